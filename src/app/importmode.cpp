/*
 * Runs -additems: imports one module file into the study database without a window. wx's base runs
 * under a console application object, messages and progress are routed to stderr, and the windowed
 * program's instance lock applies. The exit status is importModuleFile's result. It is 255 when wx
 * cannot start or another instance runs, 7 when the open fails and 6 for any negative result.
 */
#include <unistd.h>
#include <wx/filename.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/snglinst.h>
#include <wx/time.h>

#include <cstdio>

#include "app/startup.h"
#include "db/dbdeals.h"
#include "db/modulezip.h"
#include "schedule/schedule.h"
#include "text/message.h"
#include "text/settings.h"
#include "text/translate.h"

int runImportMode(const std::string& file, const CommandLine& cl) {
    // wx's base only, with a console application object: no display needed.
    wxApp::SetInstance(new wxAppConsole);
    wxInitializer init;
    if (!init.IsOk()) {
        std::fprintf(stderr, "Lexorin: cannot start.\n");
        return 255;
    }
    wxSingleInstanceChecker guard;
    // Only a confirmed other instance stops the import; if Create fails, the import goes on.
    if (guard.Create(kInstanceName) && guard.IsAnotherRunning()) {
        std::fprintf(stderr, "%s %s\n", trs("Ooops...").c_str(), trs(kAlreadyRunning).c_str());
        return 255;
    }
    const bool tty = isatty(fileno(stderr));
    setMessageHandler([](const std::string& text, const std::string& caption, MsgKind) {
        std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
    });
    wxLongLong last = 0;
    bool shown = false;
    setProgressHandler([&](const std::string& label, int done, int total) {
        const wxLongLong now = wxGetUTCTimeMillis();
        // Prints at most once per 500 ms. On a terminal one line is redrawn with a carriage
        // return, and in a log each report is a line of its own.
        if (now - last < 500) return;
        last = now;
        shown = true;
        // 3 of 8 shows 37.50%; a total of 0 shows 0.00%.
        const double percent = total ? done * 100.0 / total : 0.0;
        std::fprintf(stderr, tty ? "\r%s %.2f%%" : "%s %.2f%%\n", label.c_str(), percent);
        std::fflush(stderr);
    });
    setHideProgressHandler([&] {
        // Ends the redrawn line only when something was drawn, so the next message starts on a
        // fresh line.
        if (shown && tty) std::fprintf(stderr, "\n");
        shown = false;
    });
    // Import mode reads no settings file: the defaults stand (the schema
    // upgrade before an import takes its puzzle maximum from them).
    Settings settings;
    std::string dbFile = kDefaultDbFile;
    applyCommandLine(cl, settings, dbFile);
    DbDeals db;
    if (!db.openDB(dbFile)) {
        std::fprintf(stderr, "Lexorin: %s\n", openFailureMessage(db, dbFile).c_str());
        return 7;
    }
    const int result = importModuleFile(db, file, settings.iMaxTimesPzzl);
    db.closeDB();
    if (result == kAddOk) std::fprintf(stderr, "%s\n", wxString::Format(_("Module imported: %s"), wxString::FromUTF8(file)).utf8_str().data());
    // A negative result becomes status 6. Any other result, kAddOk included, is returned as it is.
    return result < 0 ? 6 : result;
}
