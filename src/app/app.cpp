#include "app/app.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/stdpaths.h>

#include "app/language.h"
#include "app/signals.h"
#include "app/startup.h"
#include "text/folders.h"
#include "text/log.h"
#include "text/message.h"
#include "ui/FrameProgress.h"
#include "ui/NoticeDialog.h"
#include "ui/implm_welcome.h"
#include "ui/main.h"

namespace {

void installMessageHandlers(MainApp& app) {
    setMessageHandler([&app](const std::string& text, const std::string& caption, MsgKind kind) {
        if (kind == MsgKind::Notice) {
            wxWindow* parent = app.mainDialog ? static_cast<wxWindow*>(app.mainDialog) : app.GetTopWindow();
            new NoticeDialog(parent, wxString::FromUTF8(text), wxString::FromUTF8(caption));
            return;
        }
        const long icon = kind == MsgKind::Error ? wxICON_ERROR : kind == MsgKind::Warning ? wxICON_WARNING : wxICON_INFORMATION;
        wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxCENTRE | icon);
        // Without a window manager nobody else hands the keys back.
        if (app.mainDialog) app.mainDialog->takeKeysBack();
    });
    setProgressHandler([&app](const std::string& label, int done, int total) {
        if (app.prgrFrame) app.prgrFrame->ShowProgress(label, done, total);
    });
    setHideProgressHandler([&app] {
        if (app.prgrFrame) app.prgrFrame->HideProgress();
    });
}
}  // namespace

bool MainApp::OnInit() {
    // First, so that a signal also ends the "already running" box.
    quitSignals = installQuitSignals([this] { endOnSignal(); });
    useSystemLanguage(programFolder());
    m_instance = new wxSingleInstanceChecker;
    if (m_instance->Create(kInstanceName) && m_instance->IsAnotherRunning()) {
        wxMessageBox(wxGetTranslation(kAlreadyRunning), _("Ooops..."), wxOK | wxICON_WARNING);
        delete m_instance;
        m_instance = nullptr;
        return false;  // ends with status 255
    }
    folder = enterWorkingFolder(argv[0].utf8_str());
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i].utf8_str());
    applyCommandLine(parseCommandLine(args), settings, sDbFile);

    installMessageHandlers(*this);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxJPEGHandler);

    m_splash = new Implm_welcome(nullptr, [this](Implm_welcome& splash) {
        m_startingUp = true;
        runStartUp(*this, splash);
        m_startingUp = false;
        // A signal that came after the start-up's last look at it.
        if (quitRequested(quitSignals)) endOnSignal();
    });
    m_splash->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == m_splash) m_splash = nullptr;
        e.Skip();
    });
    wxIcon icon;
    const wxString iconFile = wxString::FromUTF8(shippedFile("Bmps/lexorin.png"));
    if (wxFileName::FileExists(iconFile) && icon.LoadFile(iconFile, wxBITMAP_TYPE_PNG))
        m_splash->SetIcon(icon);
    m_splash->SetTitle("Lexorin");
    m_splash->Show();
    return true;
}

void MainApp::endOnSignal() {
    // Close the window as the learner would; before it exists, just leave.
    if (mainDialog) {
        if (!mainDialog->IsBeingDeleted()) mainDialog->Close(true);
    } else if (m_startingUp) {
        // The start-up works on the splash in nested event loops (a message
        // box, the stages' yields): it sees the request at its next stage and
        // leaves, and the splash must live until then.
        return;
    } else if (m_splash && !m_splash->IsBeingDeleted()) {
        m_splash->Destroy();
    }
    if (!mainDialog && !m_splash) ExitMainLoop();
}

void MainApp::mainWindowBuilt(MainDialog* dlg) {
    mainDialog = dlg;
    dlg->setClosingHook([this](MainDialog& closing) {
        if (windowsPlaced) takePlacement(closing, placement);
        auto cfg = openSettings();
        writeSettings(*cfg, settings, placement);
        wxString error;
        if (!flushSettings(*cfg, &error)) fprintf(stderr, "Lexorin: settings not saved: %s\n", error.utf8_str().data());
        mainDialog = nullptr;
    });
}

int MainApp::OnExit() {
    siteDesk.reset();  // a call under way is abandoned, not waited for
    // The main window is gone by now; the database it was handed is closed here.
    db.closeDB();
    quitSignals.reset();
    dataCare.backups.stop();
    delete m_instance;
    m_instance = nullptr;
    if (dataCare.afterExit) {
        db.closeDB();
        dataCare.afterExit();
    }
    return iInstallModuleResult;
}
