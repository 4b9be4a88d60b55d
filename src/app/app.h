#pragma once
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/weakref.h>

#include "app/settings.h"
#include "app/datacare.h"
#include "app/signals.h"
#include "db/dbdeals.h"
#include "text/folders.h"
#include "dict/DictW.h"
#include "site/sitedesk.h"
#include "text/settings.h"

// What the key filter remembers between key events.
struct LearnPageKeys {
    bool ctrlDown = false;  // Ctrl already seen down: its auto-repeat does nothing
};

class MainDialog;
class FrameProgress;
class Implm_welcome;
class wxSingleInstanceChecker;

// The application: it owns the learner's settings, the window placements and
// the study database (the GUI thread's connection), and hands them to the
// main window it builds.
class MainApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    // Sees every event: works the learning page's keys (filterLearnPageKeys).
    int FilterEvent(wxEvent& event) override;

    Settings settings;
    WindowPlacement placement;               // window placements read at start, written at the end
    // Set once the windows stand where placement says: a close before that
    // (a signal during the start-up) must not store where they stood then.
    bool windowsPlaced = false;
    DbDeals db;
    Dictionary dictionary;                   // the plug-in beside the program; the key filter counts its keys
    LearnPageKeys learnKeys;                 // the key filter's memory
    std::string sDbFile = kDefaultDbFile;    // -bname names another (relative: in the working folder)
    WorkingFolder folder;                    // where the learner's files are (the working directory)
    MainDialog* mainDialog = nullptr;        // null before it is built and after it is gone
    wxWeakRef<FrameProgress> prgrFrame;      // the progress window (a child of the main window)
    int iInstallModuleResult = 0;            // result of the -additems import
    std::unique_ptr<SiteDesk> siteDesk;      // the site's worker, made when the start-up asks the site

    QuitSignals quitSignals;  // SIGTERM/SIGINT close the window as the learner would
    // Copies of the study database, its check, a damaged one (app/datacare.h).
    DataCare dataCare;

    // The start-up built the main window: the app keeps it in reach (signals,
    // key filter) and writes the settings when it closes.
    void mainWindowBuilt(MainDialog* dlg);

private:
    // SIGTERM/SIGINT: closes the main window, or ends the start-up.
    void endOnSignal();

    wxSingleInstanceChecker* m_instance = nullptr;
    Implm_welcome* m_splash = nullptr;
    bool m_startingUp = false;  // the start-up is running on the splash
};

// The learning page's keys, for every key event of the application, asked of
// the main window as its gestures: Shift drags on the board, Ctrl sends the
// tile to the end of the answer or moves on, the digits work the recording
// mode. Never consumes the event (-1). The dictionary's own simulated keys
// pass untouched.
int filterLearnPageKeys(Dictionary& dictionary, LearnPageKeys& keys, MainDialog* dlg, wxEvent& event);

wxDECLARE_APP(MainApp);
