/*
 * Reads and changes rows of sounds, the installed modules, and of the items2 sentences tied to
 * them through isound, using DbDeals queries with bound values. Names are matched after ASCII
 * lower-casing on both sides, with the four-character extension cut off in SQL just as
 * moduleBaseName cuts it in C++. Deleting runs both deletes in one immediate transaction before
 * compacting. Exporting reads a module's sentences once, builds both texts in memory and writes
 * each file through a .part file that is renamed into place.
 */
#include "db/modules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/dbdeals.h"
#include "db/sentencerow.h"
#include "text/translate.h"

namespace {

std::string asciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Writes text to path through a file beside it, renamed when whole: a full
// disk or a kill never leaves half an export in place of a good one.
bool writeWhole(const std::string& path, const std::string& text, std::string& error) {
    // The temporary file sits in the same folder as path, so the rename replaces the old file in
    // one step.
    const std::string tmp = path + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    // A short write counts as failure, and errno's text is kept for the learner.
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (!ok) error = std::strerror(errno);
    // fclose can fail while flushing buffered data, so it is checked too; the && ok keeps the
    // first error's text.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    // On any failure the .part file is removed, so nothing is left beside the target.
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

}  // namespace

std::string moduleBaseName(const std::string& sfname) {
    // For example "Everyday.mp3" gives "Everyday"; a name of fewer than four characters gives an
    // empty string.
    return sfname.size() >= 4 ? sfname.substr(0, sfname.size() - 4) : std::string();
}

// Equality rather than LIKE, so every character compares as itself; any number of matching rows,
// even several, reads as installed.
bool isModuleInstalled(DbDeals& db, const std::string& baseName) {
    // SQLite's lower() folds the Latin letters only, as asciiLower does.
    return db.getInt("SELECT count(*) FROM sounds WHERE lower(substr(sfname, 1, length(sfname) - 4)) = ?;",
                     "count(*)", {asciiLower(baseName)}) > 0;
}

bool readModule(DbDeals& db, long long id, ModuleRow& row) {
    bool found = false;
    db.exec("SELECT ididnt, isigns, sfname FROM sounds WHERE ididnt=?;",
            [&](int n, const char* const*, const char* const* v) {
                // Only the first row fills row; a NULL file name becomes "null".
                if (found || n < 3) return;
                found = true;
                row.ididnt = v[0] ? std::atoll(v[0]) : 0;
                row.isigns = v[1] ? std::atoi(v[1]) : 0;
                row.sfname = v[2] ? v[2] : "null";
            },
            {id});
    return found;
}

bool findModuleByName(DbDeals& db, const std::string& name, ModuleRow& row) {
    long long id = -1;
    // Matches either the whole file name ("everyday.mp3") or the name without extension
    // ("everyday"). When several rows match, the lowest id wins, and the row is then read in full
    // through readModule.
    db.exec("SELECT ididnt FROM sounds WHERE lower(sfname) = ? OR lower(substr(sfname, 1, length(sfname) - 4)) = ? "
            "ORDER BY ididnt LIMIT 1;",
            [&](int n, const char* const*, const char* const* v) {
                if (n > 0 && v[0]) id = std::atoll(v[0]);
            },
            {asciiLower(name), asciiLower(name)});
    // id stays -1 when no row matched, and then readModule is never called.
    return id >= 0 && readModule(db, id, row);
}

std::vector<ModuleRow> listModules(DbDeals& db) {
    std::vector<ModuleRow> modules;
    // A row with fewer than three columns is skipped; the others are built just as in readModule.
    db.exec("SELECT ididnt, isigns, sfname FROM sounds ORDER BY ididnt;", [&](int n, const char* const*, const char* const* v) {
        if (n < 3) return;
        ModuleRow m;
        m.ididnt = v[0] ? std::atoll(v[0]) : 0;
        m.isigns = v[1] ? std::atoi(v[1]) : 0;
        m.sfname = v[2] ? v[2] : "null";
        modules.push_back(std::move(m));
    });
    return modules;
}

bool forEachModuleSentence(DbDeals& db, long long moduleId, const std::function<void(const SentenceRow&)>& visit) {
    // Ordered by id, which the header takes as import order.
    return db.forEachSentence("SELECT * FROM items2 WHERE isound=? ORDER BY ididnt;", visit, {moduleId});
}

std::string noModuleAtRowText(int row) {
    // The row goes straight into the text, so row 7 gives "...LIMIT 7,1;". The query is only
    // returned here, never run.
    return "SELECT * FROM sounds ORDER BY ididnt LIMIT " + std::to_string(row) + ",1;";
}

bool flipModule(DbDeals& db, long long id) {
    ModuleRow m;
    if (!readModule(db, id, m)) return false;
    // Read first, so a missing id returns false without any update; 0 becomes 1, and any other
    // value becomes 0.
    return db.exec("UPDATE sounds set isigns=? WHERE ididnt=?;", nullptr, {m.isigns == 0 ? 1LL : 0LL, id});
}

// No WHERE, so every row of sounds is set.
void switchAllModules(DbDeals& db, bool on) { db.exec(on ? "UPDATE sounds SET isigns=1;" : "UPDATE sounds SET isigns=0;"); }

bool deleteModule(DbDeals& db, long long id) {
    {
        // Immediate takes the write lock at begin. Each early return skips commit, and the braces
        // end the transaction's scope before VACUUM, which SQLite will not run inside an open
        // transaction.
        DbDeals::Transaction tx(db, DbDeals::Transaction::Immediate);
        if (!tx.began()) return false;
        if (!db.exec("DELETE FROM sounds WHERE ididnt=?;", nullptr, {id})) return false;
        if (!db.exec("DELETE FROM items2 WHERE isound=?;", nullptr, {id})) return false;
        if (!tx.commit()) return false;
    }
    // The module is gone either way; compacting only gives the space back.
    db.exec("VACUUM;");
    // The result of VACUUM is ignored: true means only that the committed deletion happened.
    return true;
}

std::string exportModuleTexts(DbDeals& db, const ModuleRow& module, const std::string& folder) {
    std::string name = moduleBaseName(module.sfname);
    // The name comes from the database: it names a file in the folder, never another folder.
    for (char& c : name)
        if (c == '/') c = '_';
    // For folder "Saved" and name "Everyday": Saved/Everyday.txt and Saved/Everyday.txr.
    const std::string txtPath = folder + "/" + name + ".txt", txrPath = folder + "/" + name + ".txr";

    struct stat st {};
    // mkdir is tried only when stat fails; EEXIST is accepted in case the folder appeared in
    // between.
    if (::stat(folder.c_str(), &st) != 0 && ::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        return trf("The folder \"%s\" for the texts of the module '%s' could not be made:\n%s", folder, name,
                   std::strerror(errno));

    // The first line is the file's own name with a backslash and CR LF, for example
    // "Saved\Everyday.txt", followed by an empty line.
    std::string sentences = folder + "\\" + name + ".txt\r\n\r\n";
    std::string translations = folder + "\\" + name + ".txr\r\n\r\n";
    // A missing text reads as "null" elsewhere; in a file for people it is an empty line.
    auto text = [](const std::string& s) { return s == "null" ? std::string() : s; };
    // One pass fills both texts, so line k of the .txt and line k of the .txr come from the same
    // sentence.
    if (!db.forEachSentence("SELECT stract, strtrn FROM items2 WHERE isound=? ORDER BY ididnt;",
                            [&](const SentenceRow& row) {
                                sentences += text(row.stract) + "\r\n";
                                translations += text(row.strtrn) + "\r\n";
                            },
                            {module.ididnt}))
        return trf("The texts of the module '%s' could not be read from the database.", name);
    // Each text ends with two empty lines.
    sentences += "\r\n\r\n";
    translations += "\r\n\r\n";

    std::string error;
    // The .txt is written first; when the .txr then fails, the new .txt stays in place.
    if (!writeWhole(txtPath, sentences, error))
        return trf("The sentences of the module '%s' could not be saved in \"%s\":\n%s", name, txtPath, error);
    if (!writeWhole(txrPath, translations, error))
        return trf("The translations of the module '%s' could not be saved in \"%s\":\n%s", name, txrPath, error);
    // An empty text means both files were written.
    return {};
}
