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
#include "app/settings.h"
#include "app/signals.h"
#include "db/dbdeals.h"
#include "db/modulezip.h"
#include "schedule/schedule.h"
#include "text/log.h"
#include "text/message.h"
#include "text/settings.h"
#include "ui/FrameProgress.h"
#include "ui/implm_welcome.h"
#include "ui/main.h"

const std::chrono::steady_clock::time_point gProcessStart = std::chrono::steady_clock::now();

void enterProgramFolder(const char* argv0) {
    // The program's own file, wherever it was started from.
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) exe = std::filesystem::absolute(argv0 ? argv0 : "", ec);
    const std::string dir = exe.parent_path().string();
    if (dir.size() > 5) std::filesystem::current_path(dir, ec);
}

void applyCommandLine(const CommandLine& cl, Settings& settings, std::string& dbFile) {
    if (cl.debug) bDebug = true;
    if (cl.byChr) settings.bByChr = true;
    if (cl.dbName) dbFile = *cl.dbName;
}

namespace {
// The module that comes with the program, imported on the first start so a new
// learner has sentences at once. Offered once: deleting it later is respected.
constexpr const char* kSampleModule = "Data/Everyday.txt";

void offerSampleModule(MainApp& app, wxFileConfig& cfg, Implm_welcome& splash) {
    long offered = 0;
    if (cfg.Read("SampleOffered", &offered) && offered) return;
    if (app.db.getInt("SELECT count(*) FROM sounds;", "count(*)") == 0 && wxFileExists(kSampleModule)) {
        splash.ShowStatus("Adding the sample module");
        importModuleFile(app.db, kSampleModule, app.settings.iMaxTimesPzzl);
    }
    cfg.Write("SampleOffered", 1L);
    flushSettings(cfg);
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
        splash.ShowStatus(text);
        return !quitRequested(app.quitSignals);
    };
    auto leave = [&splash] {
        splash.Destroy();
        wxTheApp->ExitMainLoop();
    };

    if (!stage("Reading settings")) return leave();
    std::unique_ptr<wxFileConfig> cfg = openSettings();
    readSettings(*cfg, app.settings, app.gPlacement);

    if (!stage("Check new version")) return leave();
    if (clientIdNeedsRenewal(app.settings.sLXClientID)) {
        renewClientId(*cfg, app.settings);
        wxString error;
        if (!flushSettings(*cfg, &error) && bDebug) addToLog(0, ("settings: " + error + "\n").utf8_str());
    }
    checkPlacement(app.gPlacement, sw, sh);

    if (!stage("Open data base")) return leave();
    if (!app.db.openDB(app.sDbFile)) {
        // The splash has no frame to close it by: say what is wrong, then end.
        showMessage("Lexorin cannot open its study database \"" + app.sDbFile + "\":\n" + app.db.lastOpenError() +
                        "\n\nThe file was left as it is. Check that the program's folder can be written, "
                        "or start Lexorin with -bname <file> to use another database.",
                    "Ooops....", MsgKind::Error);
        return leave();
    }
    if (!stage("Check answers number")) return leave();
    app.db.clearAnswers();
    if (!stage("Check sound files")) return leave();
    app.db.checkSoundFiles();
    if (!stage("Updating DB")) return leave();
    app.db.dbMaintenance(app.settings.iMaxTimesPzzl);
    offerSampleModule(app, *cfg, splash);

    if (!stage("Creating dialogs")) return leave();
    MainDialog* dlg = new MainDialog(nullptr, app.settings, app.db);
    app.mainWindowBuilt(dlg);
    wxIcon icon;
    if (icon.LoadFile("Bmps/lexorin.png", wxBITMAP_TYPE_PNG)) dlg->SetIcon(icon);
    dlg->SetTitle("Lexorin");
    app.prgrFrame = new FrameProgress(dlg, wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT, -1);
    pause(100);
    wxTheApp->SetTopWindow(dlg);
    pause(100);
    dlg->Show();
    dlg->Move(app.gPlacement.Left, app.gPlacement.Top);
    for (int i = 0; i < 4; ++i) pause(20);

    splash.ShowStatus("Launching main dialog");
    dlg->ShowTopItem();
    wxYield();
    pause(20);
    wxMilliSleep(100);
    splash.Destroy();
    // The queue copy is taken once the window is on screen; the window may be
    // gone by then (a signal during the start-up).
    wxWeakRef<MainDialog> weak(dlg);
    wxTheApp->CallAfter([weak] {
        if (weak) preloadQueue(weak->db, weak->session);
    });
    if (bDebug) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gProcessStart);
        addToLog(0, ("Main window ready after " + std::to_string(ms.count()) + " ms\n").c_str());
    }
}
