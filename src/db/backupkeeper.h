#pragma once
// The copies the program makes by itself, and the check of the study
// database at start, run on a thread of their own beside the learner.
//
// At start the file is checked before it is opened when that is quick (a
// file of up to kCheckBeforeOpenBytes, within kCheckBeforeOpenMs); a larger
// file is checked right after the window is up, on the worker, followed by
// the day's copy when none was made today. Before a module is deleted or the
// word statistics are rebuilt, the owner asks for a copy and goes on when it
// is reported. Every copy is followed by the retention (db/backup.h).
#include <functional>
#include <string>

#include "db/backup.h"
#include "db/dbworker.h"
#include "db/integrity.h"

// 41 MB took 130 ms of processor time to check here, and up to 670 ms on a
// loaded machine: a file up to this size is checked before it is opened.
inline constexpr long long kCheckBeforeOpenBytes = 16LL << 20;
inline constexpr int kCheckBeforeOpenMs = 300;

// The check before the study database is opened: Ok, Damaged, Missing or
// Unreadable when it was made; Unfinished when it is left for the worker (a
// large file, the time ran out, or a crash's journal waits for the open).
DbCheck checkBeforeOpen(const std::string& dbPath);

// The newest copy of the database at dbPath that passes the check (a
// replaced file counts, a damaged one does not); false when there is none.
bool findNewestGoodCopy(const std::string& dbPath, BackupCopy* copy, DbSummary* summary);

// What the learner chooses for a damaged study database.
enum class DamageAnswer { Restore, NewDatabase, Quit };
// Asks the learner: the text says what is wrong and what each answer does;
// withCopy tells whether Restore is offered (else NewDatabase).
using AskAboutDamage = std::function<DamageAnswer(const std::string& text, bool withCopy)>;
// What to offer for a damaged study database: the newest good copy, or a
// new database when there is none, and the text that says so.
struct DamagePlan {
    std::string text;
    bool withCopy = false;
    BackupCopy copy;
};
DamagePlan planForDamage(const std::string& dbPath, const DbCheck& check);
// Does what the learner chose (no connection may have dbPath open): Restore
// puts the copy in place and the damaged file aside, New puts it aside;
// neither writes into it. Quit changes nothing. True when the program may go
// on with the file at dbPath; *said is what became of it.
bool carryOut(const std::string& dbPath, const DamagePlan& plan, DamageAnswer answer, std::string* said);
// The plan, the question and the answer carried out, in one.
bool dealWithDamage(const std::string& dbPath, const DbCheck& check, const AskAboutDamage& ask, std::string* said);

class BackupKeeper {
public:
    // Runs a report on the GUI thread (the application's CallAfter; tests
    // keep a queue).
    using Post = std::function<void(std::function<void()>)>;

    BackupKeeper() = default;
    ~BackupKeeper() { stop(); }
    BackupKeeper(const BackupKeeper&) = delete;
    BackupKeeper& operator=(const BackupKeeper&) = delete;

    void setDatabase(const std::string& dbPath, Post post);
    const std::string& database() const { return m_dbPath; }

    struct StartReports {
        std::function<void(const DbCheck&)> damaged;          // the check failed: no copy was made
        std::function<void()> checked;                        // the check passed (or was not asked for)
        std::function<void(const BackupResult&)> copyFailed;  // the day's copy could not be made
        std::function<void()> done;                           // all of it is over (tests wait for it)
    };
    // After the window is up: the check when check is set, then the day's
    // copy when none was made on the day of now.
    void startOfDay(bool check, StartReports reports);
    // A copy now; done(result) on the GUI thread when it is made or failed.
    void copyNow(std::function<void(const BackupResult&)> done);
    // Jobs waiting or running.
    size_t pending() { return m_worker.pending(); }
    // Cancels the running job (a copy leaves nothing behind) and waits for it.
    void stop() { m_worker.stop(); }

private:
    std::string m_dbPath;
    Post m_post;
    DbWorker m_worker;
};
