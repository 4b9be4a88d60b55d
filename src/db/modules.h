#pragma once
// The installed modules (table sounds): the duplicate test of an import,
// switching modules on and off, deleting one with its sentences, and saving
// a module's sentences and translations as text files.
#include <functional>
#include <string>
#include <vector>

class DbDeals;
struct SentenceRow;

// One row of sounds.
struct ModuleRow {
    long long ididnt = 0;
    int isigns = 0;      // 1: on, 0: off (the scheduler leaves its sentences out)
    std::string sfname;  // the recording's file name, e.g. "Everyday.mp3"
};

// A module's name: its file name without the last four characters (".mp3").
std::string moduleBaseName(const std::string& sfname);

// A module of that name is installed: the whole name compared, Latin letters
// in either case, every other character (also "_" and "%") as itself.
bool isModuleInstalled(DbDeals& db, const std::string& baseName);

// The sounds row of id; false when there is none.
bool readModule(DbDeals& db, long long id, ModuleRow& row);
// The module called name ("Everyday", or its file name "Everyday.mp3"; Latin
// letters in either case); false when there is none.
bool findModuleByName(DbDeals& db, const std::string& name, ModuleRow& row);
// Every module, in the order of the module list.
std::vector<ModuleRow> listModules(DbDeals& db);
// Each sentence of the module, in import order (the order of its recording).
bool forEachModuleSentence(DbDeals& db, long long moduleId, const std::function<void(const SentenceRow&)>& visit);
// What the learner is told when the module list has no module at row (under
// the caption "Row:<row>"): the query of that row, as the list once read it.
std::string noModuleAtRowText(int row);

// Switches module id off when it is on and on when it is off; false when the
// module is not there.
bool flipModule(DbDeals& db, long long id);
// Every module on (or off).
void switchAllModules(DbDeals& db, bool on);

// Deletes module id and all of its sentences in one transaction (a kill
// leaves the module whole or gone), then compacts the file. Its files in
// Data and its words in the statistics stay. False when nothing was deleted.
bool deleteModule(DbDeals& db, long long id);

// Writes "<folder>/N.txt" (the sentences) and "<folder>/N.txr" (the
// translations) of the module, N its name: the file's own name ("Saved\N.txt")
// on the first line, an empty line, one line per sentence in import order,
// two empty lines; CR LF line ends, apostrophes as apostrophes. The folder is
// made when missing; each file is written whole or left as it was. Returns an
// empty text when both were written, else what went wrong for the learner.
std::string exportModuleTexts(DbDeals& db, const ModuleRow& module, const std::string& folder = "Saved");
