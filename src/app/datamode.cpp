/*
 * Runs -restore and -exportanki without a window. Each one starts wx's base under a console
 * application object and finds the study database path from the defaults and the command line
 * alone. It does its work, reports in plain lines on stderr, and returns one of the statuses in
 * datamode.h. Restore refuses while another instance holds the instance lock. Export only reads
 * the database, and it closes the database before it writes the file.
 */
#include "app/datamode.h"

#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/intl.h>
#include <wx/snglinst.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "app/startup.h"
#include "db/backup.h"
#include "db/dbdeals.h"
#include "db/integrity.h"
#include "db/modules.h"
#include "export/ankiexport.h"
#include "text/settings.h"

namespace {

std::string tr(const wxString& s) { return std::string(s.utf8_str()); }
wxString u(const std::string& s) { return wxString::FromUTF8(s); }

void say(const wxString& text) { std::fprintf(stderr, "%s\n", text.utf8_str().data()); }

// wx's base only, with a console application object: no display needed.
struct Console {
    // The comma expression lets SetInstance run as a member initializer. Members are built in
    // declaration order, so the console object exists when wxInitializer starts wx.
    bool instance = (wxApp::SetInstance(new wxAppConsole), true);  // before the initializer below
    wxInitializer init;
};

// A fresh Settings holding only defaults: no settings file is read, and applyCommandLine gets the
// defaults and the parsed switches.
std::string studyDatabase(const CommandLine& cl) {
    Settings settings;
    std::string dbFile = kDefaultDbFile;
    applyCommandLine(cl, settings, dbFile);
    return dbFile;
}

}  // namespace

int runRestoreMode(const std::string& copy, const CommandLine& cl) {
    Console console;
    if (!console.init.IsOk()) return kNotRestored;
    wxSingleInstanceChecker guard;
    // If Create fails, the check is left out and the restore goes on. Only a confirmed other
    // instance refuses, with status 255.
    if (guard.Create(kInstanceName) && guard.IsAnotherRunning()) {
        say(_("Lexorin is running: close it first, then restore the copy."));
        return kRestoreWhileRunning;
    }
    const std::string dbFile = studyDatabase(cl);
    // The file it replaces is called what it is.
    const CopyKind keepAs = checkDatabaseFile(dbFile).health == DbHealth::Damaged ? CopyKind::Damaged : CopyKind::Replaced;
    const RestoreResult r = restoreCopy(dbFile, copy, CopyStamp::fromTime(std::time(nullptr)), keepAs);
    if (!r.ok) {
        say(u(r.message));
        return kNotRestored;
    }
    const DbSummary s = summarizeDatabaseFile(dbFile);
    say(wxString::Format(_("Restored %s into %s: %lld sentences, %lld answers."), u(copy), u(dbFile), s.sentences, s.answers));
    // An empty keptPath prints no second line.
    if (!r.keptPath.empty()) say(wxString::Format(_("The study database it replaced is kept as %s."), u(r.keptPath)));
    return kRestored;
}

int runExportMode(const std::string& module, const std::string& file, const CommandLine& cl) {
    Console console;
    if (!console.init.IsOk()) return kExportFailed;
    const std::string dbFile = studyDatabase(cl);
    DbDeals db;
    // A missing file and a failed open are reported alike, as kNoStudyDatabase.
    if (!std::filesystem::exists(dbFile) || !db.openAsIs(dbFile)) {
        say(wxString::Format(_("There is no study database %s."), u(dbFile)));
        return kNoStudyDatabase;
    }
    ModuleExport m;
    std::string error;
    if (!readModuleExportByName(db, module, &m, &error)) {
        say(u(error));
        wxString names;
        // Names are joined with ", " so the learner sees what to type: modules a and b give "a,
        // b".
        for (const ModuleRow& row : listModules(db)) names += (names.empty() ? "" : ", ") + u(moduleBaseName(row.sfname));
        say(names.empty() ? wxString(_("The study database holds no modules.")) : wxString::Format(_("Its modules: %s"), names));
        // A database error during the lookup counts as no study database rather than no such
        // module.
        return db.lastErrorCode() ? kNoStudyDatabase : kNoSuchModule;
    }
    // Closed before the export, which works only from m.
    db.closeDB();
    const bool tty = isatty(fileno(stderr));
    ExportOptions o;
    int lastShown = -1;
    // A terminal sees the export go; a log gets only its result.
    if (tty)
        o.progress = [&](int done, int total) {
            // Whole percent, drawn only when it changes: 37 of 120 gives 30 (3700/120 truncated),
            // and a total of 0 counts as 100. The carriage return redraws one line, and the last
            // report ends it.
            const int percent = total ? done * 100 / total : 100;
            if (percent == lastShown) return;
            lastShown = percent;
            std::fprintf(stderr, "\r%s %d%%%s", tr(_("Exporting")).c_str(), percent, done == total ? "\n" : "");
        };
    const ExportResult r = exportModule(m, file, o);
    if (!r.ok) {
        say(u(r.message));
        return kExportFailed;
    }
    say(wxString::Format(_("Exported %d sentences of the module '%s' to %s (%d sounds, %d pictures)."), r.notes,
                         u(m.moduleName), u(r.path), r.sounds, r.pictures));
    if (!r.message.empty()) say(u(r.message));
    return kExported;
}
