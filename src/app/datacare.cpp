/*
 * Carries out the study database's care in the windowed program: the check before the open, the
 * keeper started once the window is up, and the way out when damage is found or a copy is chosen.
 * Damage and restores both go through endAndThen. It stores the work in dataCare.afterExit and
 * closes the main window, or leaves the main loop. The work runs later, and startAgain spawns the
 * program again when the work returns true.
 */
#include "app/datacare.h"

#include <spawn.h>
#include <unistd.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "app/app.h"
#include "db/backupkeeper.h"
#include "text/log.h"
#include "text/message.h"
#include "ui/main.h"

extern char** environ;

namespace {

std::string tr(const wxString& s) { return std::string(s.utf8_str()); }

// Yes carries the learner's way on (the copy, or a new database) and No is Quit, the default. Any
// answer but Yes, closing the box included, counts as Quit.
DamageAnswer askWithDialog(const std::string& text, bool withCopy) {
    wxMessageDialog dlg(nullptr, wxString::FromUTF8(text), _("The study database is damaged"),
                        wxYES_NO | wxNO_DEFAULT | wxICON_ERROR | wxCENTRE);
    dlg.SetYesNoLabels(withCopy ? _("Restore the copy") : _("Start a new database"), _("Quit"));
    if (dlg.ShowModal() != wxID_YES) return DamageAnswer::Quit;
    return withCopy ? DamageAnswer::Restore : DamageAnswer::NewDatabase;
}

// A question set in dataCare.ask takes the place of the message box, so the damage path can run
// without a dialog.
AskAboutDamage asker(MainApp& app) { return app.dataCare.ask ? app.dataCare.ask : AskAboutDamage(askWithDialog); }

// The program again, with the arguments it had.
void startAgain(MainApp& app) {
    // The arguments are copied as UTF-8 strings first, so the char* array below points into
    // storage that lives until posix_spawn returns. The array ends with a null, as exec expects.
    std::vector<std::string> args;
    for (int i = 0; i < app.argc; ++i) args.emplace_back(app.argv[i].utf8_str());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // /proc/self/exe is this process's own executable on Linux, and the new process gets the same
    // environment. The child is not waited for, and only a failed spawn is reported.
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
        std::fprintf(stderr, "Lexorin: cannot start again; start it yourself.\n");
}

// Before the study database is opened: the learner's choice carried out.
bool askAboutDamageAtStart(MainApp& app, const DbCheck& check) {
    std::string said;
    // dealWithDamage carries out the choice and fills said. With no window up yet, a refusal goes
    // to stderr, while going on is shown as a message.
    const bool goOn = dealWithDamage(app.sDbFile, check, asker(app), &said);
    if (!goOn) std::fprintf(stderr, "Lexorin: %s\n", said.c_str());
    else showMessage(said, tr(_("Study database")), MsgKind::Info);
    return goOn;
}

}  // namespace

bool checkStudyDatabase(MainApp& app, bool* checkLater) {
    // Runs before any connection is open. Unfinished health means the check was left for
    // startDataCare, and that is passed back through checkLater.
    const DbCheck check = checkBeforeOpen(app.sDbFile);
    if (bDebug) {
        // Indexed by the DbHealth value, so this list follows that enum's order.
        static const char* const names[] = {"whole", "damaged", "missing", "unreadable", "left for after the start"};
        addToLog(0, ("study database check: " + std::string(names[static_cast<int>(check.health)]) + " in " +
                     std::to_string(static_cast<int>(check.seconds * 1000)) + " ms\n")
                        .c_str());
    }
    *checkLater = check.health == DbHealth::Unfinished;
    // Only a damaged file asks the learner. Every other health lets the start go on.
    if (check.health != DbHealth::Damaged) return true;
    return askAboutDamageAtStart(app, check);
}

bool damagedAtOpen(MainApp& app, const std::string& detail) {
    if (bDebug) addToLog(0, ("study database damaged at the open: " + detail + "\n").c_str());
    // A DbCheck built by hand as Damaged, so damage found at the open takes the same question and
    // the same dealWithDamage path.
    DbCheck check;
    check.health = DbHealth::Damaged;
    check.detail = detail;
    return askAboutDamageAtStart(app, check);
}

void connectDataCare(MainApp& app, MainDialog& window) {
    // The keeper's reports are posted back to the GUI thread with CallAfter.
    app.dataCare.backups.setDatabase(app.sDbFile, [](std::function<void()> f) { wxTheApp->CallAfter(std::move(f)); });
    window.setBackups(&app.dataCare.backups);
    window.setRestoreChosenCopy([&app](const std::string& copy) { restoreAndRestart(app, copy, CopyKind::Replaced); });
}

void startDataCare(MainApp& app, bool check, std::function<void()> housekeeping) {
    DataCare& care = app.dataCare;
    BackupKeeper::StartReports reports;
    reports.damaged = [&app](const DbCheck& c) { databaseDamaged(app, c.detail); };
    reports.copyFailed = [](const BackupResult& r) { showMessage(r.message, tr(_("Backup")), MsgKind::Warning); };
    reports.checked = std::move(housekeeping);
    reports.done = [&care] {
        if (bDebug) addToLog(0, "study database care done\n");
        if (care.onStartDone) care.onStartDone();
    };
    // Damage found by the check goes to databaseDamaged, and a failed copy becomes a warning.
    // Housekeeping runs as the checked report, and done calls onStartDone only when one is set.
    care.backups.startOfDay(check, std::move(reports));
}

void databaseDamaged(MainApp& app, const std::string& detail) {
    // Damage can be reported more than once (the check and a failing statement); only the first
    // report asks and plans the end.
    if (app.dataCare.damageSeen) return;
    app.dataCare.damageSeen = true;
    if (bDebug) addToLog(0, ("study database damaged: " + detail + "\n").c_str());
    // Writes are refused before the question, so nothing more lands in the damaged file while the
    // dialog is up.
    app.db.refuseWrites();
    DbCheck c;
    c.health = DbHealth::Damaged;
    c.detail = detail;
    // The plan (the question's text, whether a copy is offered) is made now. The answer is carried
    // out only after the program has closed the database.
    const DamagePlan plan = planForDamage(app.sDbFile, c);
    const DamageAnswer answer = asker(app)(plan.text, plan.withCopy);
    // plan and answer are captured by value because this runs after the function has returned. A
    // Quit answer shows nothing, and the return value decides whether the program starts again.
    endAndThen(app, [&app, plan, answer] {
        std::string said;
        const bool done = carryOut(app.sDbFile, plan, answer, &said);
        if (answer != DamageAnswer::Quit) showMessage(said, tr(_("Study database")), done ? MsgKind::Info : MsgKind::Error);
        return done;
    });
}

void endAndThen(MainApp& app, std::function<bool()> work) {
    // afterExit is only stored here; it runs once the window and the database are closed.
    app.dataCare.afterExit = [&app, work] {
        if (work()) startAgain(app);
    };
    if (app.mainDialog) {
        // A window already being deleted is closing anyway. Close(true) forces the close, so no
        // veto keeps it open.
        if (!app.mainDialog->IsBeingDeleted()) app.mainDialog->Close(true);
    } else {
        wxTheApp->ExitMainLoop();  // the start-up ended before its window
    }
}

void restoreAndRestart(MainApp& app, const std::string& copy, CopyKind keepAs) {
    endAndThen(app, [&app, copy, keepAs] {
        // The current time stamps the file that is kept aside. restoreCopy works on the closed
        // file.
        const RestoreResult r = restoreCopy(app.sDbFile, copy, CopyStamp::fromTime(std::time(nullptr)), keepAs);
        if (!r.ok) showMessage(r.message, tr(_("Restore a backup")), MsgKind::Error);
        // Also after a refused restore: the learner goes on with the database as it was.
        return true;
    });
}
