// Copies of the study database on real SQLite files: made while answers are
// committed, kept by the retention over two months of starts, refused on a
// full disk, restored; and the integrity check on whole and damaged files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/testutil.h"
#include "db/backup.h"
#include "db/dbdeals.h"
#include "damage_support.h"
#include "db/dbworker.h"
#include "db/integrity.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A study database with n sentences of real length in two modules, and
// `answers` answers given (each one as the program records it: the
// sentence's count and a history row, in one transaction).
void fillStudyDb(DbDeals& db, int sentences) {
    DbDeals::Transaction tx(db, DbDeals::Transaction::Immediate);
    db.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 10001, 'talk.mp3'), (1, 10002, 'film.mp3');");
    for (int i = 0; i < sentences; ++i)
        db.exec("INSERT INTO items2 (isound, isndbg, isndfn, iaansw, igansw, iplace, stract, strtrn, strbef, straft, rgansw) "
                "VALUES (?, ?, ?, 0, 0, ?, ?, ?, '', '', 0.0);",
                nullptr,
                {(long long)(i % 2 + 1), (long long)i * 30000, (long long)i * 30000 + 25000, (long long)i,
                 "Sentence number " + std::to_string(i) + " is spoken slowly and clearly by the reader.",
                 "Перевод предложения номер " + std::to_string(i)});
    ASSERT_TRUE(tx.commit());
}

void answer(DbDeals& db, long long id) {
    DbDeals::Transaction tx(db, DbDeals::Transaction::Immediate);
    db.exec("UPDATE items2 SET iaansw=iaansw+1, dtansw=datetime('now') WHERE ididnt=?;", nullptr, {id});
    db.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) VALUES ('1.00000', 1, datetime('now'), '1.00000');");
    tx.commit();
}

long long count(const std::string& path, const char* sql) {
    DbDeals db;
    if (!db.openAsIs(path)) return -1;
    DbRows rows;
    db.exec(sql, &rows);
    return rows.empty() ? -1 : std::atoll(rows.front().begin()->second.c_str());
}

CopyStamp stamp(int y, int mo, int d, int h = 8, int mi = 30) { return CopyStamp{y, mo, d, h, mi}; }

std::vector<std::string> names(const std::vector<BackupCopy>& copies) {
    std::vector<std::string> v;
    for (const BackupCopy& c : copies) v.push_back(c.name);
    std::sort(v.begin(), v.end());
    return v;
}

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.openDB(dbPath)); }
    void touchCopy(CopyKind kind, const CopyStamp& s) {
        fs::create_directories(dir.path() / "backups");
        writeFile(freeCopyPath(dbPath, kind, s), "");
    }

    ScratchDir dir{"lx-backup"};
    std::string dbPath = dir.file("LX_01.db");
    DbDeals db;
    MessageRecorder messages;
};

}  // namespace

TEST(BackupNames, OnlyTheDatabasesOwnCopiesAreRead) {
    struct Case {
        const char* name;
        bool ok;
        CopyKind kind;
        CopyStamp made;
        int sequence;
    };
    const Case cases[] = {
        {"LX_01-2025-03-14-0905.db", true, CopyKind::Automatic, stamp(2025, 3, 14, 9, 5), 1},
        {"LX_01-2025-03-14-0905-3.db", true, CopyKind::Automatic, stamp(2025, 3, 14, 9, 5), 3},
        {"LX_01-replaced-2025-12-31-2359.db", true, CopyKind::Replaced, stamp(2025, 12, 31, 23, 59), 1},
        {"LX_01-damaged-2024-02-29-0000-2.db", true, CopyKind::Damaged, stamp(2024, 2, 29, 0, 0), 2},
        {"LX_01-2025-03-14-0905.db-journal", false, {}, {}, 0},
        {".LX_01-2025-03-14-0905.db.part", false, {}, {}, 0},
        {"LX_02-2025-03-14-0905.db", false, {}, {}, 0},    // another database's
        {"LX_01-2025-13-14-0905.db", false, {}, {}, 0},    // month 13
        {"LX_01-2025-03-14-2460.db", false, {}, {}, 0},    // 24:60
        {"LX_01-2025-03-14-0905-1.db", false, {}, {}, 0},  // a first copy has no number
        {"LX_01-2025-03-14-0905-x.db", false, {}, {}, 0},
        {"LX_01-2025-3-14-0905.db", false, {}, {}, 0},
        {"LX_01-old-2025-03-14-0905.db", false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        BackupCopy copy;
        SCOPED_TRACE(c.name);
        ASSERT_EQ(parseCopyName("LX_01", c.name, &copy), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(copy.kind, c.kind);
        EXPECT_EQ(copy.made, c.made);
        EXPECT_EQ(copy.sequence, c.sequence);
    }
    // A database of another name (-bname) has copies of its own name, beside it.
    EXPECT_EQ(backupFolder("/data/my-words.db"), "/data/backups");
    EXPECT_EQ(backupFolder("LX_01.db"), "backups");
    EXPECT_EQ(backupBaseName("/data/my-words.db"), "my-words");
    EXPECT_TRUE(parseCopyName("my-words", "my-words-2025-01-01-1200.db", nullptr));
}

// Two months of starts, a copy at each one when none was made that day, and
// copies before deletions; the retention runs after each copy.
TEST_F(BackupTest, RetentionOverTwoMonthsOfStarts) {
    touchCopy(CopyKind::Replaced, stamp(2024, 11, 2));  // never the retention's to delete
    touchCopy(CopyKind::Damaged, stamp(2024, 11, 3));
    const time_t first = [] {
        std::tm tm{};
        tm.tm_year = 2025 - 1900, tm.tm_mon = 0, tm.tm_mday = 6, tm.tm_hour = 8, tm.tm_min = 30, tm.tm_isdst = -1;
        return std::mktime(&tm);
    }();
    for (int day = 0; day < 60; ++day) {
        std::tm tm{};
        const time_t t = first;
        localtime_r(&t, &tm);
        tm.tm_mday += day;
        tm.tm_isdst = -1;
        const CopyStamp now = CopyStamp::fromTime(std::mktime(&tm));
        if (dailyCopyDue(dbPath, now)) touchCopy(CopyKind::Automatic, now);
        ASSERT_FALSE(dailyCopyDue(dbPath, now));
        if (day == 40) {
            // Two modules deleted in the same minute: both copies stay today.
            const CopyStamp later{now.year, now.month, now.day, 14, 0};
            touchCopy(CopyKind::Automatic, later);
            applyRetention(dbPath, later);
            touchCopy(CopyKind::Automatic, later);
            applyRetention(dbPath, later);
            int today = 0;
            for (const BackupCopy& c : listCopies(dbPath)) today += c.made.days() == now.days();
            EXPECT_EQ(today, 3) << "day " << day;
        }
        applyRetention(dbPath, now);
        int automatic = 0;
        for (const BackupCopy& c : listCopies(dbPath)) automatic += c.kind == CopyKind::Automatic;
        EXPECT_LE(automatic, 7 + 8) << "day " << day;
    }
    // The last start is Thursday 2025-03-06: the seven days up to it, and the
    // newest copy (a Sunday's) of each of the seven weeks before its own.
    EXPECT_EQ(names(listCopies(dbPath)),
              (std::vector<std::string>{
                  "LX_01-2025-01-19-0830.db", "LX_01-2025-01-26-0830.db", "LX_01-2025-02-02-0830.db",
                  "LX_01-2025-02-09-0830.db", "LX_01-2025-02-16-0830.db", "LX_01-2025-02-23-0830.db",
                  "LX_01-2025-02-28-0830.db", "LX_01-2025-03-01-0830.db", "LX_01-2025-03-02-0830.db",
                  "LX_01-2025-03-03-0830.db", "LX_01-2025-03-04-0830.db", "LX_01-2025-03-05-0830.db",
                  "LX_01-2025-03-06-0830.db", "LX_01-damaged-2024-11-03-0830.db", "LX_01-replaced-2024-11-02-0830.db"}));

    // Back after three months away: the newest old copies are still the last
    // ones there are, and stay beside the new one.
    const CopyStamp back = stamp(2025, 6, 10);
    ASSERT_TRUE(dailyCopyDue(dbPath, back));
    touchCopy(CopyKind::Automatic, back);
    applyRetention(dbPath, back);
    EXPECT_EQ(names(listCopies(dbPath)),
              (std::vector<std::string>{"LX_01-2025-03-01-0830.db", "LX_01-2025-03-02-0830.db", "LX_01-2025-03-03-0830.db",
                                        "LX_01-2025-03-04-0830.db", "LX_01-2025-03-05-0830.db", "LX_01-2025-03-06-0830.db",
                                        "LX_01-2025-06-10-0830.db", "LX_01-damaged-2024-11-03-0830.db",
                                        "LX_01-replaced-2024-11-02-0830.db"}));
}

// Answers are committed on this thread (as the window does) while the worker
// copies the file a few pages at a time.
TEST_F(BackupTest, CopyWhileAnswersAreCommitted) {
    fillStudyDb(db, 4000);
    for (int i = 1; i <= 25; ++i) answer(db, i);
    const long long before = db.getInt("SELECT count(*) FROM answcn;", "count(*)");

    DbWorker worker;
    std::atomic<bool> done{false};
    BackupResult result;
    worker.post([&](const std::atomic<bool>& cancel) {
        BackupOptions o;
        o.pagesPerStep = 4;
        o.pauseMicros = 3000;
        o.cancel = &cancel;
        result = makeBackup(dbPath, stamp(2025, 5, 1), o);
        done = true;
    });
    int during = 0;
    while (!done) {
        answer(db, 100 + during % 3000);
        ++during;
        std::this_thread::sleep_for(std::chrono::milliseconds(during % 7));
        ASSERT_LT(during, 200000) << "the copy never ends";
    }
    worker.stop();
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_GT(during, 0);
    EXPECT_TRUE(messages.entries.empty());

    EXPECT_EQ(checkDatabaseFile(result.path).health, DbHealth::Ok);
    const long long inCopy = count(result.path, "SELECT count(*) FROM answcn;");
    EXPECT_GE(inCopy, before);
    EXPECT_LE(inCopy, before + during);
    // Each answer is two writes in one transaction: the copy holds both or neither.
    EXPECT_EQ(count(result.path, "SELECT total(iaansw) FROM items2;"), inCopy);
    EXPECT_EQ(count(result.path, "SELECT count(*) FROM items2;"), 4000);
    EXPECT_EQ(names(listCopies(dbPath)), std::vector<std::string>{"LX_01-2025-05-01-0830.db"});
    // Nothing else is left in the folder (the part file was renamed).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "backups"), fs::directory_iterator()), 1);
}

TEST_F(BackupTest, FullDiskLeavesTheDatabaseAndNoCopy) {
    fillStudyDb(db, 1500);
    answer(db, 1);
    const std::string bytes = readFile(dbPath);
    ASSERT_GT(bytes.size(), 200000u);

    // A disk that is full after 64 KiB (the test process's file size limit).
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const BackupResult r = makeBackup(dbPath, stamp(2025, 5, 2));
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(r.error, BackupError::NoRoom) << r.message;
    EXPECT_NE(r.message.find("disk is full"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("not changed"), std::string::npos) << r.message;
    EXPECT_TRUE(listCopies(dbPath).empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "backups"), fs::directory_iterator()), 0);
    EXPECT_EQ(readFile(dbPath), bytes);
    // And the learner goes on.
    answer(db, 2);
    EXPECT_EQ(db.getInt("SELECT count(*) FROM answcn;", "count(*)"), 2);
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(BackupTest, RestoreKeepsTheReplacedFile) {
    fillStudyDb(db, 300);
    for (int i = 1; i <= 10; ++i) answer(db, i);
    const BackupResult copy = makeBackup(dbPath, stamp(2025, 5, 3, 9, 0));
    ASSERT_TRUE(copy.ok()) << copy.message;
    for (int i = 11; i <= 30; ++i) answer(db, i);
    db.exec("DELETE FROM items2 WHERE isound=2;");  // the mistake to undo
    db.closeDB();
    const std::string replacedBytes = readFile(dbPath);

    const RestoreResult r = restoreCopy(dbPath, copy.path, stamp(2025, 5, 3, 9, 40));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(fs::path(r.keptPath).filename(), "LX_01-replaced-2025-05-03-0940.db");
    EXPECT_EQ(readFile(r.keptPath), replacedBytes);
    EXPECT_EQ(count(dbPath, "SELECT count(*) FROM items2;"), 300);
    EXPECT_EQ(count(dbPath, "SELECT count(*) FROM answcn;"), 10);
    EXPECT_TRUE(fs::exists(copy.path));  // the copy itself stays
    EXPECT_FALSE(fs::exists(dbPath + "-journal"));
    // The program opens and writes the restored file.
    ASSERT_TRUE(db.openDB(dbPath));
    answer(db, 1);
    EXPECT_EQ(db.getInt("SELECT count(*) FROM answcn;", "count(*)"), 11);

    // A second restore in the same minute keeps both replaced files.
    db.closeDB();
    const RestoreResult again = restoreCopy(dbPath, copy.path, stamp(2025, 5, 3, 9, 40));
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(fs::path(again.keptPath).filename(), "LX_01-replaced-2025-05-03-0940-2.db");
    EXPECT_EQ(count(again.keptPath, "SELECT count(*) FROM answcn;"), 11);
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(BackupTest, RestoreRefusesWhatIsNoGoodCopy) {
    fillStudyDb(db, 200);
    db.closeDB();
    const std::string bytes = readFile(dbPath);
    const BackupResult good = makeBackup(dbPath, stamp(2025, 5, 4));
    ASSERT_TRUE(good.ok());
    const std::string damaged = dir.file("damaged.db");
    fs::copy_file(good.path, damaged);
    damageTable(damaged, "items2");
    const std::string foreign = dir.file("foreign.db");
    {
        DbDeals other;
        ASSERT_TRUE(other.openAsIs(foreign, true));
        other.exec("CREATE TABLE notes (id integer);");
    }
    const std::string text = dir.file("notes.txt");
    writeFile(text, "not a database at all, but long enough to have a header of sorts......................");

    struct Case {
        std::string from, says;
    } cases[] = {{damaged, "damaged"}, {foreign, "not a Lexorin study database"}, {text, "could not be read"},
                 {dir.file("missing.db"), "There is no file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const RestoreResult r = restoreCopy(dbPath, c.from, stamp(2025, 5, 4, 10, 0));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_EQ(readFile(dbPath), bytes);
        EXPECT_TRUE(r.keptPath.empty());
    }
    EXPECT_EQ(listCopies(dbPath).size(), 1u);  // no replaced file appeared
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(BackupTest, IntegrityCheckLooksWithoutWriting) {
    fillStudyDb(db, 2000);
    db.closeDB();
    const std::string good = dir.file("good.db"), damaged = dir.file("damaged.db"), garbage = dir.file("garbage.db");
    fs::copy_file(dbPath, good);
    fs::copy_file(dbPath, damaged);
    damageTable(damaged, "items2");
    writeFile(garbage, std::string("SQLite format 3") + '\0' + std::string(8176, 'x'));  // a header, then junk
    const std::string notes = dir.file("notes.db");
    writeFile(notes, std::string(8192, 'x'));  // no database at all
    writeFile(dir.file("empty.db"), "");

    struct Case {
        std::string path;
        DbHealth health;
    } cases[] = {{good, DbHealth::Ok},          {damaged, DbHealth::Damaged},          {garbage, DbHealth::Damaged},
                 {notes, DbHealth::Unreadable},
                 {dir.file("empty.db"), DbHealth::Ok}, {dir.file("none.db"), DbHealth::Missing}, {dir.path().string(), DbHealth::Unreadable}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const bool exists = fs::is_regular_file(c.path);
        const std::string bytes = exists ? readFile(c.path) : "";
        const auto mtime = exists ? fs::last_write_time(c.path) : fs::file_time_type();
        const DbCheck check = checkDatabaseFile(c.path);
        EXPECT_EQ(check.health, c.health) << check.detail;
        if (c.health == DbHealth::Damaged) {
            EXPECT_FALSE(check.detail.empty());
        }
        if (!exists) continue;
        EXPECT_EQ(readFile(c.path), bytes);
        EXPECT_EQ(fs::last_write_time(c.path), mtime);
        EXPECT_FALSE(fs::exists(c.path + "-journal"));
    }
    // Stopped by its owner: neither whole nor damaged.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(checkDatabaseFile(good, 0, &cancel).health, DbHealth::Unfinished);
    EXPECT_TRUE(messages.entries.empty());
}

// A run killed in the middle of a transaction leaves a journal that only a
// connection that may write can roll back: the check cannot tell yet.
TEST_F(BackupTest, IntegrityCheckAfterACrashWaitsForTheRollback) {
    fillStudyDb(db, 2000);
    db.closeDB();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DbDeals d;
        d.setQuiet(true);
        if (!d.openAsIs(dbPath, true)) _exit(2);
        d.exec("PRAGMA cache_size=1; BEGIN IMMEDIATE; UPDATE items2 SET stract=stract||stract;");
        _exit(0);  // no commit, no rollback
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(fs::exists(dbPath + "-journal"));
    EXPECT_EQ(checkDatabaseFile(dbPath).health, DbHealth::Unfinished);
    ASSERT_TRUE(db.openDB(dbPath));  // the program's own open puts it right
    EXPECT_EQ(db.getInt("SELECT count(*) FROM items2;", "count(*)"), 2000);
    db.closeDB();
    EXPECT_EQ(checkDatabaseFile(dbPath).health, DbHealth::Ok);
}
