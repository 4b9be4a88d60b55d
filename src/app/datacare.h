#pragma once
// The study database's care in the windowed program: the check at start
// (before the database is opened, or right after the window is up for a
// large file), the day's copy, a damaged database dealt with as the learner
// chooses, and putting a copy back, which ends the program and starts it
// again once its window and database are closed.
#include <functional>
#include <string>

#include "db/backup.h"
#include "db/backupkeeper.h"

class MainApp;
class MainDialog;

// What the application keeps of it.
struct DataCare {
    // The program's own copies and the check left for after the start; its
    // thread ends before the program does.
    BackupKeeper backups;
    // The question for a damaged study database (null: a message box).
    AskAboutDamage ask;
    // Called when the check and the day's copy after the start are over.
    std::function<void()> onStartDone;
    // Runs once the window and the study database are closed, as the program
    // ends (putting a copy back, then starting again).
    std::function<void()> afterExit;
    bool damageSeen = false;  // the learner was asked already
};

// Before the study database is opened: checks it when that is quick and
// deals with a damaged one (a question). *checkLater is set when the check
// is left for after the window is up. False: the start-up ends.
bool checkStudyDatabase(MainApp& app, bool* checkLater);
// The open found the study database damaged where the check had not looked
// yet (a large file is checked after the window is up): the same question.
// True when the program may open the file at the same place again.
bool damagedAtOpen(MainApp& app, const std::string& detail);
// The main window is built: it gets the keeper (copies before a module is
// deleted or the word statistics are counted again, the list of copies) and
// puts a chosen copy back through restoreAndRestart.
void connectDataCare(MainApp& app, MainDialog& window);
// Right after the window is up: the check left for later, then
// `housekeeping` (the start-up's writes, held back until the file passed),
// then the day's copy, on the keeper's thread; a damaged database or a
// failed copy is told to the learner.
void startDataCare(MainApp& app, bool check, std::function<void()> housekeeping);
// The open study database was found damaged (by the check after the start,
// or by a statement): nothing more is written into it; the learner chooses
// between the newest good copy (or a new database) and quitting, and the
// choice is carried out once the program has closed the file.
void databaseDamaged(MainApp& app, const std::string& detail);
// Closes the main window; once it and the database are closed, `work` runs
// (it may put a copy in place); the program then starts again when it
// returns true.
void endAndThen(MainApp& app, std::function<bool()> work);
// Puts the copy at `copy` in place of the study database (the file it
// replaces kept as keepAs) after the program ends, then starts it again.
void restoreAndRestart(MainApp& app, const std::string& copy, CopyKind keepAs);
