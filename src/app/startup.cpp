#include "app/startup.h"

#include <unistd.h>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/settings.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <filesystem>

#include "app/app.h"
#include "app/datacare.h"
#include "app/settings.h"
#include "app/signals.h"
#include "db/dbdeals.h"
#include "db/listrows.h"
#include "db/modulezip.h"
#include "schedule/schedule.h"
#include "text/folders.h"
#include "text/log.h"
#include "text/message.h"
#include "site/sitedesk.h"
#include "site/sitetext.h"
#include "text/settings.h"
#include "text/translate.h"
#include "ui/CommentsFrame.h"
#include "ui/FrameProgress.h"
#include "ui/images__frame.h"
#include "ui/implm_welcome.h"
#include "ui/main.h"

const std::chrono::steady_clock::time_point gProcessStart = std::chrono::steady_clock::now();

WorkingFolder enterWorkingFolder(const char* argv0) {
    // The program's own folder, wherever it was started from.
    std::error_code ec;
    std::string program = programFolder();
    if (program.empty()) program = std::filesystem::absolute(argv0 ? argv0 : "", ec).parent_path().string();
    WorkingFolder folder = chooseWorkingFolder(program);
    // Without its data folder the program stays in its own: opening the
    // database there fails and says so, rather than writing wherever it was
    // started from.
    const std::string dir = folder.error.empty() ? folder.path : program;
    if (dir.size() > 5) std::filesystem::current_path(dir, ec);
    return folder;
}

void applyCommandLine(const CommandLine& cl, Settings& settings, std::string& dbFile) {
    if (cl.debug) bDebug = true;
    if (cl.byChr) settings.bByChr = true;
    if (cl.dbName) dbFile = *cl.dbName;
}

void askSiteVersion(std::unique_ptr<SiteDesk>& desk, const Settings& settings, SiteDesk::Report report,
                    std::chrono::milliseconds limit) {
    SiteCommand command;
    command.site.host = settings.sSiteHost;
    command.site.timeout = limit;
    if (!parseSiteHost(command.site.host)) return;
    command.kind = SiteCommand::Kind::Version;
    command.clientId = settings.sLXClientID;
    command.version = wxString::FromUTF8(sVersion);
    if (!desk) desk = std::make_unique<SiteDesk>(std::move(report));
    desk->send(command);
}

void takeSiteVersion(Settings& settings, MainDialog* dlg, const wxString& siteVersion) {
    settings.sSiteVersion = siteVersion.ToStdWstring();
    if (dlg && !dlg->IsBeingDeleted()) dlg->showSiteVersion();
}

void placeSideWindows(MainDialog& dlg, const WindowPlacement& wp) {
    if (wxFrame* w = dlg.commentsWindow()) w->SetSize(wp.CmnLeft, wp.CmnTop, wp.CmnWidth, wp.CmnHeight, 0);
    if (wxFrame* w = dlg.picturesWindow()) w->SetSize(wp.ImgLeft, wp.ImgTop, wp.ImgWidth, wp.ImgHeight, 0);
}

void takePlacement(const MainDialog& dlg, WindowPlacement& wp) {
    wp.Left = dlg.GetPosition().x;
    wp.Top = dlg.GetPosition().y;
    if (const wxFrame* w = dlg.commentsWindow()) {
        wp.CmnLeft = w->GetPosition().x;
        wp.CmnTop = w->GetPosition().y;
        wp.CmnWidth = w->GetSize().x;
        wp.CmnHeight = w->GetSize().y;
    }
    if (const wxFrame* w = dlg.picturesWindow()) {
        wp.ImgLeft = w->GetPosition().x;
        wp.ImgTop = w->GetPosition().y;
        wp.ImgWidth = w->GetSize().x;
        wp.ImgHeight = w->GetSize().y;
    }
}

namespace {
// The module that comes with the program, imported on the first start so a new
// learner has sentences at once: once per settings file, and on every new
// study database (an installed program's first start, after a run from a
// build folder, starts with one). Deleting it later is respected.
constexpr const char* kSampleName = "Everyday";
constexpr const char* kSampleModule = "Data/Everyday.txt";

// An installed program's data folder starts without the sample: its files are
// copied there from the program folder, the .txt last, so that a .txt in Data
// means the module is whole. True when Data holds the sample.
bool sampleModuleInData() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(kSampleModule, ec)) return true;
    const std::string program = programFolder();
    if (program.empty()) return false;
    const fs::path from = fs::path(program) / "Data";
    if (!fs::exists(from / (std::string(kSampleName) + ".txt"), ec)) return false;
    fs::create_directories("Data", ec);
    for (const char* ext : {".mp3", ".pos", ".txr", ".ims", ".txt"}) {
        const std::string name = kSampleName + std::string(ext);
        if (!fs::exists(from / name, ec)) continue;
        const fs::path to = fs::path("Data") / name, part = fs::path("Data") / (name + ".part");
        fs::copy_file(from / name, part, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(part, to, ec);
        if (ec) {
            fs::remove(part, ec);
            if (bDebug) addToLog(0, ("sample module: cannot copy " + name + "\n").c_str());
            return false;
        }
    }
    return true;
}

void offerSampleModule(MainApp& app, SettingsFile& cfg, Implm_welcome& splash, bool newDatabase) {
    long offered = 0;
    if (cfg.Read("SampleOffered", &offered) && offered && !newDatabase) return;
    if (moduleCount(app.db) == 0 && sampleModuleInData()) {
        splash.ShowStatus(_("Adding the sample module"));
        importModuleFile(app.db, kSampleModule, app.settings.iMaxTimesPzzl);
    }
    cfg.Write("SampleOffered", 1L);
    flushSettings(cfg);
}

// A study database in the program's own folder while the learner's files go
// to the data folder (the folder became read-only, or the program was
// installed over a copy that was used): a new database is about to be made,
// so the learner is told where their data now lives and that the old file
// is still there. Nothing is copied or moved.
std::string dataFolderNotice(const WorkingFolder& folder, const std::string& dbFile) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string program = programFolder();
    if (!folder.installed || program.empty() || fs::path(dbFile).is_absolute()) return {};
    const fs::path old = fs::path(program) / dbFile;
    if (fs::equivalent(program, fs::current_path(ec), ec) || !fs::is_regular_file(old, ec)) return {};
    const wxString data = wxString::FromUTF8(fs::current_path(ec).string());
    return wxString::Format(_("Lexorin keeps your study data in\n%s\nand not in its own folder\n%s\nwhich it "
                              "cannot write to (or which belongs to an installed copy). A new study database was "
                              "made there.\n\nYour earlier study database\n%s\nwas found and left as it is. To "
                              "go on with it, close Lexorin and move it, with the Data folder beside it, into %s "
                              "(or make Lexorin's folder writable again)."),
                            data, wxString::FromUTF8(program), wxString::FromUTF8(old.string()), data)
        .utf8_string();
}

void pause(int ms) {
    wxMilliSleep(ms);
    wxYield();
}
}  // namespace

void runStartUp(MainApp& app, Implm_welcome& splash) {
    const int sw = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    const int sh = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    auto stage = [&splash, &app](const char* text) {
        splash.ShowStatus(wxGetTranslation(text));
        return !quitRequested(app.quitSignals);
    };
    auto leave = [&splash] {
        splash.Destroy();
        wxTheApp->ExitMainLoop();
    };

    if (!stage(wxTRANSLATE("Reading settings"))) return leave();
    std::unique_ptr<SettingsFile> cfg = openSettings();
    readSettings(*cfg, app.settings, app.placement);
    const std::string settingsNotice = settingsFaultNotice(cfg->faults());

    if (!stage(wxTRANSLATE("Check new version"))) return leave();
    if (clientIdNeedsRenewal(app.settings.sLXClientID)) {
        renewClientId(*cfg, app.settings);
        wxString error;
        if (!flushSettings(*cfg, &error) && bDebug) addToLog(0, ("settings: " + error + "\n").utf8_str());
    }
    askSiteVersion(app.siteDesk, app.settings, [&app](SiteReport report) {
        app.CallAfter([&app, report] { takeSiteVersion(app.settings, app.mainDialog, report.siteVersion); });
    });
    checkPlacement(app.placement, sw, sh);

    // A damaged file is caught before anything is written into it.
    if (!stage(wxTRANSLATE("Check data base"))) return leave();
    bool checkLater = false;
    if (!checkStudyDatabase(app, &checkLater)) return leave();

    if (!stage(wxTRANSLATE("Open data base"))) return leave();
    std::error_code ec;
    bool newDatabase = !std::filesystem::exists(app.sDbFile, ec);
    const std::string movedNotice = newDatabase ? dataFolderNotice(app.folder, app.sDbFile) : std::string();
    bool opened = app.db.openDB(app.sDbFile);
    // The open may find damage the check has not looked at yet (a large file
    // is checked after the window is up): the same offer of a good copy.
    if (!opened && app.db.openFailure() == DbDeals::OpenFailure::Damaged) {
        if (!damagedAtOpen(app, app.db.lastOpenError())) return leave();
        newDatabase = !std::filesystem::exists(app.sDbFile, ec);
        opened = app.db.openDB(app.sDbFile);
    }
    if (!opened) {
        // The splash has no frame to close it by: say what is wrong, then end.
        std::string text = openFailureMessage(app.db, app.sDbFile);
        if (!app.folder.error.empty()) text += "\n\n" + (_("Its data folder could not be made: ") + app.folder.error).utf8_string();
        showMessage(text, trs("Ooops...."), MsgKind::Error);
        return leave();
    }
    // A statement that finds the file damaged stops the writing and asks the learner.
    app.db.setOnDamage([&app](const std::string& detail) {
        wxTheApp->CallAfter([&app, detail] { databaseDamaged(app, detail); });
    });
    // A file checked after the window is up gets these two writes only once it passed.
    auto housekeeping = [&app] {
        app.db.clearAnswers();
        app.db.checkSoundFiles();
    };
    if (!stage(wxTRANSLATE("Check answers number"))) return leave();
    if (!stage(wxTRANSLATE("Check sound files"))) return leave();
    if (!checkLater) housekeeping();
    if (!stage(wxTRANSLATE("Updating DB"))) return leave();
    bool upToDate;
    {
        DbDeals::QuietScope quiet(app.db);
        upToDate = app.db.dbMaintenance(app.settings.iMaxTimesPzzl);
    }
    if (!upToDate) {
        // Each column goes in with its values or not at all: the file is as
        // it was, and the window would fail at every answer without them.
        showMessage(wxString::Format(_("Lexorin could not bring its study database\n%s\nup to date: %s.\n\n"
                                       "The file was left as it was. Free some disk space or make it writable, "
                                       "then start Lexorin again."),
                                     wxString::FromUTF8(app.sDbFile), wxString::FromUTF8(app.db.lastErrorText()))
                        .utf8_string(),
                    trs("Ooops...."), MsgKind::Error);
        return leave();
    }
    offerSampleModule(app, *cfg, splash, newDatabase);

    if (!stage(wxTRANSLATE("Creating dialogs"))) return leave();
    MainDialog* dlg = new MainDialog(nullptr, app.settings, app.db, app.dictionary);
    app.mainWindowBuilt(dlg);
    connectDataCare(app, *dlg);
    wxIcon icon;
    if (icon.LoadFile(wxString::FromUTF8(shippedFile("Bmps/lexorin.png")), wxBITMAP_TYPE_PNG)) dlg->SetIcon(icon);
    dlg->SetTitle("Lexorin");
    dlg->createSideWindows();
    app.prgrFrame = new FrameProgress(dlg, wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT, -1);
    // A signal while events are drained below closes the window as the learner
    // would, and it is gone at the next idle time: the start-up then just ends.
    wxWeakRef<MainDialog> weak(dlg);
    const auto closed = [&weak] { return !weak || weak->IsBeingDeleted(); };
    const auto stop = [&splash] { splash.Destroy(); };
    pause(100);
    if (closed()) return stop();
    wxTheApp->SetTopWindow(dlg);
    pause(100);
    if (closed()) return stop();
    dlg->Show();
    dlg->Move(app.placement.Left, app.placement.Top);
    placeSideWindows(*dlg, app.placement);
    app.windowsPlaced = true;
    for (int i = 0; i < 4; ++i) pause(20);

    // Said once the window stands, and without waiting: the learner may
    // answer meanwhile, and a signal still ends the program.
    if (!settingsNotice.empty()) showMessage(settingsNotice, _("Lexorin settings").utf8_string(), MsgKind::Notice);
    if (!movedNotice.empty()) showMessage(movedNotice, _("Lexorin data folder").utf8_string(), MsgKind::Notice);

    splash.ShowStatus(_("Launching main dialog"));
    if (closed()) return stop();
    dlg->ShowTopItem();
    wxYield();
    pause(20);
    wxMilliSleep(100);
    splash.Destroy();
    // The queue copy is taken once the window is on screen; the window may be
    // gone by then (a signal during the start-up).
    wxTheApp->CallAfter([weak] {
        if (weak) weak->preloadQueue();
    });
    startDataCare(app, checkLater, [&app, checkLater, housekeeping] {
        if (checkLater && app.db.isOpen()) housekeeping();
    });
    if (bDebug) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gProcessStart);
        addToLog(0, ("Main window ready after " + std::to_string(ms.count()) + " ms\n").c_str());
    }
}
