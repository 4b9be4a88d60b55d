#pragma once
// Copies of the study database, kept in the folder "backups" beside it.
//
//   LX_01-2025-03-14-0905.db            a copy made by the program (at start
//   LX_01-2025-03-14-0905-2.db          once a day, before a module is deleted
//                                       or the word statistics are rebuilt);
//                                       a second one in the same minute gets -2
//   LX_01-replaced-2025-03-14-0912.db   the file a restore replaced
//   LX_01-damaged-2025-03-14-0912.db    a damaged file, put aside untouched
//
// Copies are made with SQLite's online backup API on a connection of their
// own, a few pages at a time, so that the learner's writes go on meanwhile;
// the copy is written beside its final name and renamed when whole. Only the
// program's own copies are ever deleted (retention); replaced and damaged
// files stay until the learner removes them.
#include <atomic>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// Local date and time to the minute, as the names carry it.
struct CopyStamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    static CopyStamp fromTime(std::time_t t);  // local time
    long long days() const;                    // days since 1970-01-01 of the date
    long long minutes() const;                 // minutes since 1970-01-01 00:00 of the date and time
    std::string text() const;                  // "2025-03-14-0905"
    bool operator==(const CopyStamp&) const = default;
};

// "14.03.2025 09:05" as the learner's language writes a date, with the time.
std::string copyDateText(const CopyStamp& s);

enum class CopyKind { Automatic, Replaced, Damaged };

struct BackupCopy {
    std::string path;   // the file
    std::string name;   // its file name
    CopyKind kind = CopyKind::Automatic;
    CopyStamp made;
    int sequence = 1;   // 2, 3, ... for further copies of the same minute
};

// The folder of the copies of the database at dbPath ("backups" beside it).
std::string backupFolder(const std::string& dbPath);
// "LX_01" for "LX_01.db" (the file name without its last extension).
std::string backupBaseName(const std::string& dbPath);
// Reads a copy's name: false when it is no copy of the database named base.
bool parseCopyName(const std::string& base, const std::string& fileName, BackupCopy* copy);
// The copies of the database at dbPath, newest first (by the time in their
// names). Files of other names are left out.
std::vector<BackupCopy> listCopies(const std::string& dbPath);
// A free name for a copy of the given kind made at `made`.
std::string freeCopyPath(const std::string& dbPath, CopyKind kind, const CopyStamp& made);

// Retention: of the automatic copies (others are never chosen), those to
// delete at `now`. Kept are every copy of the last 24 hours (the learner may
// want to undo today's deletion), the newest copy of each of the seven most
// recent days that have copies, and the newest copy of each of the eight most
// recent calendar weeks (Monday to Sunday), counting the week of now.
std::vector<BackupCopy> copiesToDelete(const std::vector<BackupCopy>& copies, const CopyStamp& now);
// Deletes what copiesToDelete names for the database at dbPath; returns the
// names deleted.
std::vector<std::string> applyRetention(const std::string& dbPath, const CopyStamp& now);
// No automatic copy of the database at dbPath was made on now's day.
bool dailyCopyDue(const std::string& dbPath, const CopyStamp& now);

struct BackupOptions {
    int pagesPerStep = 128;  // pages copied while the source is read-locked
    // After each step the copy yields for this long, so that a writer
    // waiting for its lock gets it.
    int pauseMicros = 200;
    const std::atomic<bool>* cancel = nullptr;  // set: stop, leave nothing behind
    // Called after each step with pages done and pages in all (on the copying thread).
    std::function<void(int done, int total)> progress;
};

enum class BackupError { None, NoRoom, SourceUnreadable, Cancelled, Failed };

struct BackupResult {
    BackupError error = BackupError::None;
    std::string path;      // the copy made (empty on failure)
    std::string message;   // for the learner, when it failed
    int restarts = 0;      // times the copy began again because the file changed under it
    double seconds = 0;
    long long bytes = 0;   // size of the copy
    bool ok() const { return error == BackupError::None; }
};

// Copies the database at dbPath into a new copy of the given kind (on the
// calling thread, with its own connections; run it on a worker). The copy
// holds everything committed before it began, and is whole: a commit of
// another connection while it runs makes it begin again (each time with
// larger steps, so it ends under any load). A copy that cannot be finished
// (a full disk, a cancel) leaves nothing behind; the database is only read.
BackupResult makeBackup(const std::string& dbPath, const CopyStamp& made, const BackupOptions& options = {},
                        CopyKind kind = CopyKind::Automatic);

struct RestoreResult {
    bool ok = false;
    std::string keptPath;  // where the file it replaced went (empty when there was none)
    std::string message;   // for the learner, when it failed
};

// Puts the copy at `from` in place of the database at dbPath. The copy must
// pass the integrity check and hold the study tables; the file it replaces
// (with its journal, if any) is kept in backups under the given kind
// (Replaced, or Damaged for a file that failed its check), by renaming:
// nothing is written into it. The copy is written beside dbPath first and
// renamed over it when whole, so a kill leaves the old file or the new one.
// No connection may have dbPath open meanwhile.
RestoreResult restoreCopy(const std::string& dbPath, const std::string& from, const CopyStamp& now,
                          CopyKind keepAs = CopyKind::Replaced);

// Puts the damaged database at dbPath aside (renamed into backups as a
// Damaged copy, with its journal). Returns where it went; empty and *error
// set when it could not be moved.
std::string putAside(const std::string& dbPath, const CopyStamp& now, CopyKind kind, std::string* error);
