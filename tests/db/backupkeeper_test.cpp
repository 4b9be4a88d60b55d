// The program's own copies and the check at start, on real files: the day's
// copy once a day after the check, copies on demand, and a damaged database
// dealt with as the learner chooses, never written into.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "common/testutil.h"
#include "db/backupkeeper.h"
#include "db/dbdeals.h"
#include "damage_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The reports of the worker, run on this thread as the window's would be.
class Reports {
public:
    BackupKeeper::Post post() {
        return [this](std::function<void()> f) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::move(f));
        };
    }
    // Runs what came in until done() is true (deadline: two minutes).
    template <class Done>
    bool runUntil(Done done) {
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (!done()) {
            std::function<void()> f;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_queue.empty()) {
                    f = std::move(m_queue.front());
                    m_queue.pop_front();
                }
            }
            if (f) f();
            else if (std::chrono::steady_clock::now() > end) return false;
            else std::this_thread::sleep_for(2ms);
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
};

void studyDb(const std::string& path, int sentences) {
    DbDeals db;
    ASSERT_TRUE(db.openDB(path));
    DbDeals::Transaction tx(db, DbDeals::Transaction::Immediate);
    // A module whose recording is gone: the start-up would switch it off (a write).
    db.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 10001, 'gone.mp3');");
    for (int i = 0; i < sentences; ++i)
        db.exec("INSERT INTO items2 (isound, iaansw, stract, strtrn) VALUES (1, ?, ?, '');", nullptr,
                {(long long)(i % 3), "A sentence long enough to fill the pages of the table, number " + std::to_string(i)});
    tx.commit();
}

class KeeperTest : public ::testing::Test {
protected:
    ScratchDir dir{"lx-keeper"};
    std::string dbPath = dir.file("LX_01.db");
    Reports reports;
    MessageRecorder messages;
};

}  // namespace

TEST_F(KeeperTest, TheDaysCopyOnceThenCopiesOnDemand) {
    studyDb(dbPath, 500);
    BackupKeeper keeper;
    keeper.setDatabase(dbPath, reports.post());
    bool done = false, damaged = false, failed = false;
    auto start = [&] {
        done = false;
        BackupKeeper::StartReports r;
        r.damaged = [&](const DbCheck&) { damaged = true; };
        r.copyFailed = [&](const BackupResult&) { failed = true; };
        r.done = [&] { done = true; };
        keeper.startOfDay(true, r);
        ASSERT_TRUE(reports.runUntil([&] { return done; }));
    };
    start();
    EXPECT_EQ(listCopies(dbPath).size(), 1u);
    start();  // the same day: no second copy
    EXPECT_EQ(listCopies(dbPath).size(), 1u);
    EXPECT_FALSE(damaged);
    EXPECT_FALSE(failed);

    // Before two deletions: a copy each, both kept today.
    for (int i = 0; i < 2; ++i) {
        bool copied = false;
        keeper.copyNow([&](const BackupResult& r) {
            EXPECT_TRUE(r.ok()) << r.message;
            copied = true;
        });
        ASSERT_TRUE(reports.runUntil([&] { return copied; }));
    }
    EXPECT_EQ(listCopies(dbPath).size(), 3u);
    EXPECT_EQ(keeper.pending(), 0u);
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(KeeperTest, ADamagedFileFoundAfterTheStartIsReportedAndNotCopied) {
    studyDb(dbPath, 800);
    damageTable(dbPath, "items2");
    const std::string bytes = readFile(dbPath);
    BackupKeeper keeper;
    keeper.setDatabase(dbPath, reports.post());
    bool done = false;
    std::string detail;
    bool checked = false;
    BackupKeeper::StartReports r;
    r.damaged = [&](const DbCheck& c) { detail = c.detail; };
    r.checked = [&] { checked = true; };
    r.done = [&] { done = true; };
    keeper.startOfDay(true, r);
    ASSERT_TRUE(reports.runUntil([&] { return done; }));
    EXPECT_FALSE(detail.empty());
    EXPECT_FALSE(checked);  // the start-up's held-back writes do not run
    EXPECT_TRUE(listCopies(dbPath).empty());  // a damaged file is not copied over the good copies
    EXPECT_EQ(readFile(dbPath), bytes);
}

TEST_F(KeeperTest, CheckBeforeOpenIsLeftForLaterOnALargeFile) {
    studyDb(dbPath, 100);
    EXPECT_EQ(checkBeforeOpen(dbPath).health, DbHealth::Ok);
    EXPECT_EQ(checkBeforeOpen(dir.file("new.db")).health, DbHealth::Missing);
    damageTable(dbPath, "items2");
    EXPECT_EQ(checkBeforeOpen(dbPath).health, DbHealth::Damaged);
    // Larger than the limit: not read now (a sparse file stands for it).
    const std::string large = dir.file("large.db");
    fs::copy_file(dbPath, large);
    fs::resize_file(large, kCheckBeforeOpenBytes + 4096);
    EXPECT_EQ(checkBeforeOpen(large).health, DbHealth::Unfinished);
}

// The learner's three answers to a damaged database with copies, and the two
// without copies; the damaged file is never written into: it is kept, byte
// for byte, or left where it was.
TEST_F(KeeperTest, DamageDealtWithAsTheLearnerChooses) {
    struct Case {
        bool copies;
        DamageAnswer answer;
        bool goOn;
        long long sentencesAfter;  // in the file at dbPath afterwards; -1: the damaged file is still there
    } cases[] = {
        {true, DamageAnswer::Restore, true, 300},       {true, DamageAnswer::Quit, false, -1},
        {false, DamageAnswer::NewDatabase, true, 0},     {false, DamageAnswer::Quit, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.copies) + " " + std::to_string(int(c.answer)));
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        studyDb(dbPath, 300);
        if (c.copies) {
            ASSERT_TRUE(makeBackup(dbPath, CopyStamp{2025, 3, 1, 9, 0}).ok());
            // A newer copy that is itself damaged is passed over.
            const BackupResult bad = makeBackup(dbPath, CopyStamp{2025, 3, 2, 9, 0});
            ASSERT_TRUE(bad.ok());
            damageTable(bad.path, "items2");
        }
        {
            DbDeals db;
            ASSERT_TRUE(db.openDB(dbPath));
            db.exec("DELETE FROM items2 WHERE ididnt > 250;");
        }
        damageTable(dbPath, "items2");
        const std::string bytes = readFile(dbPath);
        const DbCheck check = checkDatabaseFile(dbPath);
        ASSERT_EQ(check.health, DbHealth::Damaged);

        std::string asked, said;
        bool offeredCopy = false;
        const bool goOn = dealWithDamage(dbPath, check, [&](const std::string& text, bool withCopy) {
            asked = text;
            offeredCopy = withCopy;
            return c.answer;
        }, &said);
        EXPECT_EQ(goOn, c.goOn) << said;
        EXPECT_EQ(offeredCopy, c.copies);
        EXPECT_NE(asked.find("is damaged"), std::string::npos) << asked;
        if (c.copies) {
            EXPECT_NE(asked.find("300 sentences"), std::string::npos) << asked;
        }
        EXPECT_FALSE(fs::exists(dbPath + "-journal"));
        if (c.sentencesAfter < 0) {
            EXPECT_EQ(readFile(dbPath), bytes);  // left as it was
            continue;
        }
        // The damaged file is kept aside as it was.
        bool kept = false;
        for (const BackupCopy& k : listCopies(dbPath))
            if (k.kind == CopyKind::Damaged) kept = readFile(k.path) == bytes;
        EXPECT_TRUE(kept);
        if (c.sentencesAfter > 0) {
            EXPECT_EQ(summarizeDatabaseFile(dbPath).sentences, c.sentencesAfter);
        } else {
            EXPECT_FALSE(fs::exists(dbPath));  // the program makes a new one when it opens
        }
    }
    EXPECT_TRUE(messages.entries.empty());
}
