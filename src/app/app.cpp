#include "app/app.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/stdpaths.h>

#include "app/signals.h"
#include "app/startup.h"
#include "text/log.h"
#include "text/message.h"
#include "ui/FrameProgress.h"
#include "ui/implm_welcome.h"
#include "ui/main.h"

int iInstallModuleResult = 0;
WindowPlacement gPlacement;

namespace {
wxSingleInstanceChecker* g_instance = nullptr;
Implm_welcome* g_splash = nullptr;

void installMessageHandlers() {
    setMessageHandler([](const std::string& text, const std::string& caption, MsgKind kind) {
        const long icon = kind == MsgKind::Error ? wxICON_ERROR : kind == MsgKind::Warning ? wxICON_WARNING : wxICON_INFORMATION;
        wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxCENTRE | icon);
    });
    setProgressHandler([](const std::string& label, int done, int total) {
        if (prgrFrame) prgrFrame->ShowProgress(label, done, total);
    });
    setHideProgressHandler([] {
        if (prgrFrame) prgrFrame->HideProgress();
    });
}
}  // namespace

bool MainApp::OnInit() {
    // First, so that a signal also ends the "already running" box.
    installQuitSignals([] {
        // Close the window as the learner would; before it exists, just leave.
        if (mainDialog) mainDialog->Close(true);
        else if (g_splash && !g_splash->IsBeingDeleted()) g_splash->Destroy();
        if (!mainDialog && !g_splash) wxTheApp->ExitMainLoop();
    });
    g_instance = new wxSingleInstanceChecker;
    if (g_instance->Create(kInstanceName) && g_instance->IsAnotherRunning()) {
        wxMessageBox(kAlreadyRunning, "Ooops...", wxOK | wxICON_WARNING);
        delete g_instance;
        g_instance = nullptr;
        return false;  // ends with status 255
    }
    enterProgramFolder(argv[0].utf8_str());
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i].utf8_str());
    applyCommandLine(parseCommandLine(args));

    installMessageHandlers();
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxJPEGHandler);

    g_splash = new Implm_welcome(nullptr, [](Implm_welcome& splash) { runStartUp(splash); });
    g_splash->Bind(wxEVT_DESTROY, [](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == g_splash) g_splash = nullptr;
        e.Skip();
    });
    wxIcon icon;
    if (wxFileName::FileExists("Bmps/lexorin.png") && icon.LoadFile("Bmps/lexorin.png", wxBITMAP_TYPE_PNG))
        g_splash->SetIcon(icon);
    g_splash->SetTitle("Lexorin");
    g_splash->Show();

    onMainDialogClosing = [](MainDialog& dlg) {
        // The comments and pictures windows keep the placement they were read with.
        gPlacement.Left = dlg.GetPosition().x;
        gPlacement.Top = dlg.GetPosition().y;
        auto cfg = openSettings();
        writeSettings(*cfg, gPlacement);
        wxString error;
        if (!flushSettings(*cfg, &error)) fprintf(stderr, "Lexorin: settings not saved: %s\n", error.utf8_str().data());
    };
    return true;
}

int MainApp::OnExit() {
    uninstallQuitSignals();
    delete g_instance;
    g_instance = nullptr;
    return iInstallModuleResult;
}
