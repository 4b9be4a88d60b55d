#pragma once
// The program's start-up outside wx's own start: the working directory,
// the command line, the import mode. main() calls these.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "site/sitedesk.h"
#include "text/folders.h"
#include "text/translate.h"

class Implm_welcome;
class MainApp;
class MainDialog;
struct Settings;
struct WindowPlacement;

// Makes the folder of the learner's files the working directory: the
// program's own folder, or the data folder of an installed program (see
// text/folders.h). Says which.
WorkingFolder enterWorkingFolder(const char* argv0);
// Applies -debug, -bychr and -bname.
void applyCommandLine(const CommandLine& cl, Settings& settings, std::string& dbFile);
// Imports one module without a window; progress and messages go to the
// terminal. Returns the process exit status (the import result).
int runImportMode(const std::string& file, const CommandLine& cl);
// The staged start-up behind the splash window.
void runStartUp(MainApp& app, Implm_welcome& splash);
// The start-up's question to the site named by SiteHost, its newest version,
// sent to the site desk (made here at the first question, reporting through
// report) and never waited for. Without a site nothing goes to the network
// and no worker is started. limit: of each phase of each request.
void askSiteVersion(std::unique_ptr<SiteDesk>& desk, const Settings& settings, SiteDesk::Report report,
                    std::chrono::milliseconds limit = SiteConfig{}.timeout);
// The site's answer on the GUI thread: kept in settings.sSiteVersion (the
// main window built later shows it) and shown on dlg's help button when the
// window is up.
void takeSiteVersion(Settings& settings, MainDialog* dlg, const wxString& siteVersion);
// The comments and pictures windows to the places and sizes of wp.
void placeSideWindows(MainDialog& dlg, const WindowPlacement& wp);
// The main window's position and the side windows' places and sizes, as the
// settings file keeps them.
void takePlacement(const MainDialog& dlg, WindowPlacement& wp);
// Name of the single-instance lock.
inline constexpr const char* kInstanceName = "Lexorin_070917";
inline constexpr const char* kAlreadyRunning = wxTRANSLATE("It seems that program 'Lexorin' is already running.");

// When the process started (static initialisation, before main); the
// start-up's length goes to the debug log.
extern const std::chrono::steady_clock::time_point gProcessStart;
