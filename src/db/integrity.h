#pragma once
// Is a study database file whole? SQLite's "PRAGMA quick_check" on a
// connection of its own that only reads: a damaged file is looked at, never
// written into (no journal is made, nothing is repaired).
#include <atomic>
#include <string>

enum class DbHealth {
    Ok,          // the check passed
    Damaged,     // a database file (by its header) that fails the check
    Missing,     // no file there (a new database will be made)
    Unreadable,  // it could not be opened to look (permissions, locked...), or it is
                 // no database at all (another file given by mistake): not known
    Unfinished,  // stopped before its end (the time budget ran out, or cancelled)
};

struct DbCheck {
    DbHealth health = DbHealth::Unreadable;
    std::string detail;   // SQLite's first complaint, or why it could not look
    double seconds = 0;   // time the check took
};

// Checks the file at path. budgetMs > 0 stops the check when it runs longer
// (health Unfinished); cancel (may be null) stops it when set. A file with a
// hot journal (a transaction cut short by a crash) is reported Ok when the
// file and its journal are otherwise readable: SQLite puts it right at the
// next open, as it always has.
DbCheck checkDatabaseFile(const std::string& path, int budgetMs = 0, const std::atomic<bool>* cancel = nullptr);

// What a copy holds, for a list the learner chooses from.
struct DbSummary {
    bool readable = false;
    long long sentences = 0;  // rows of items2
    long long answers = 0;    // answers given, all exercises (sum of items2.iaansw)
    long long modules = 0;
};
// Reads the counts through a connection that only reads; readable false when
// the file is no study database.
DbSummary summarizeDatabaseFile(const std::string& path);
