// The learner's data through the program as a process: -restore and
// -exportanki without a display, the day's copy at start, and a damaged
// study database caught at start (small or large) with nothing written into
// it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/childprocess.h"
#include "common/testutil.h"
#include "db/backup.h"
#include "db/backupkeeper.h"
#include "db/dbdeals.h"
#include "db/integrity.h"
#include "fixtures/audio.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The sample module in the program folder's Data, imported by the program.
void importSample(const ProgramFolder& pf) {
    for (const char* ext : {".txt", ".mp3", ".pos", ".txr", ".ims"})
        fs::copy_file(fs::path(LX_BINARY_DIR) / "Data" / (std::string("Everyday") + ext), pf.file(std::string("Data/Everyday") + ext));
    ChildProcess p({pf.program(), "-additems", pf.file("Data/Everyday.txt")}, {pf.home()});
    ASSERT_EQ(p.wait(), 0);
}

// Where a bad sector hits: the sentences' table, or the page that lists the
// tables (SQLite then fails at the first look into the file).
enum class Hit { Sentences, Schema };

// A study database of `sentences` sentences in a module whose recording is
// gone (so that a start would switch it off: a write), then damaged.
void damagedStudyDb(const std::string& path, int sentences, Hit hit = Hit::Sentences) {
    {
        DbDeals db;
        ASSERT_TRUE(db.openDB(path));
        DbDeals::Transaction tx(db, DbDeals::Transaction::Immediate);
        db.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 10001, 'gone.mp3');");
        const std::string text(240, 'w');
        for (int i = 0; i < sentences; ++i)
            db.exec("INSERT INTO items2 (isound, iplace, stract, strtrn, strbef, straft) VALUES (1, ?, ?, '', '', '');", nullptr,
                    {(long long)i, text + std::to_string(i)});
        ASSERT_TRUE(tx.commit());
    }
    long long root = 0, pageSize = 0;
    {
        DbDeals db;
        ASSERT_TRUE(db.openAsIs(path));
        root = db.getInt("SELECT rootpage FROM sqlite_master WHERE name='items2';", "rootpage");
        pageSize = db.getInt("PRAGMA page_size;", "page_size");
    }
    std::string bytes = readFile(path);
    // Page 1 begins with the file's own 100-byte header, then the page's.
    const size_t at = hit == Hit::Schema ? 100 : static_cast<size_t>((root - 1) * pageSize);
    bytes.replace(at, 64, std::string(64, '\x7f'));
    writeFile(path, bytes);
}

bool waitForText(const std::string& file, const std::string& text, ChildProcess& p, std::chrono::seconds limit = 90s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (readFile(file).find(text) != std::string::npos) return true;
        if (!p.running()) return false;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

}  // namespace

TEST(DataFromTheCommandLine, ExportAndRestoreWithoutADisplay) {
    ProgramFolder pf;
    importSample(pf);
    const std::string db = pf.file("LX_01.db"), err = pf.file("err.txt");

    {
        ChildProcess p({pf.program(), "-exportanki", "everyday", pf.file("out/e.apkg")}, {pf.home(), RLIM_INFINITY, {}, err});
        EXPECT_EQ(p.wait(), 2) << readFile(err);  // its folder is not there
    }
    fs::create_directories(pf.file("out"));
    {
        ChildProcess p({pf.program(), "-exportanki", "everyday", pf.file("out/e.apkg")}, {pf.home(), RLIM_INFINITY, {}, err});
        ASSERT_EQ(p.wait(), 0) << readFile(err);
        EXPECT_NE(readFile(err).find("Exported 20 sentences"), std::string::npos) << readFile(err);
        EXPECT_TRUE(fx::run("unzip -tq " + fx::shellQuote(pf.file("out/e.apkg"))));
    }
    {
        ChildProcess p({pf.program(), "-exportanki", "Nobody", pf.file("out/n.apkg")}, {pf.home(), RLIM_INFINITY, {}, err});
        EXPECT_EQ(p.wait(), 1);
        EXPECT_NE(readFile(err).find("Its modules: Everyday"), std::string::npos) << readFile(err);
        EXPECT_FALSE(fs::exists(pf.file("out/n.apkg")));
    }

    // A copy, then a mistake, then the copy back.
    fs::copy_file(db, pf.file("copy.db"));
    {
        DbDeals d;
        ASSERT_TRUE(d.openDB(db));
        d.exec("DELETE FROM items2 WHERE ididnt > 5;");
    }
    const std::string mistaken = readFile(db);
    writeFile(pf.file("notes.txt"), "not a database");
    {
        ChildProcess p({pf.program(), "-restore", pf.file("notes.txt")}, {pf.home(), RLIM_INFINITY, {}, err});
        EXPECT_EQ(p.wait(), 1);
        EXPECT_NE(readFile(err).find("nothing was restored"), std::string::npos) << readFile(err);
        EXPECT_EQ(readFile(db), mistaken);
    }
    {
        ChildProcess p({pf.program(), "-restore", pf.file("copy.db")}, {pf.home(), RLIM_INFINITY, {}, err});
        ASSERT_EQ(p.wait(), 0) << readFile(err);
        EXPECT_NE(readFile(err).find("20 sentences"), std::string::npos) << readFile(err);
    }
    EXPECT_EQ(summarizeDatabaseFile(db).sentences, 20);
    const std::vector<BackupCopy> kept = listCopies(db);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].kind, CopyKind::Replaced);
    EXPECT_EQ(readFile(kept[0].path), mistaken);
}

// The day's copy is made once the window is up, once a day.
TEST(DataAtStart, TheDaysCopyOnceADay) {
    ProgramFolder pf;
    importSample(pf);
    const std::string db = pf.file("LX_01.db"), log = pf.file("lx_log.txt");
    for (int start = 0; start < 2; ++start) {
        fs::remove(log);
        ChildProcess p({pf.program(), "-debug"}, [&] {
            ChildProcess::Options o(pf.home());
            o.display = true;
            return o;
        }());
        ASSERT_TRUE(waitForText(log, "study database care done", p)) << readFile(log);
        EXPECT_EQ(listCopies(db).size(), 1u) << "start " << start;
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(), 0);
    }
    const std::vector<BackupCopy> copies = listCopies(db);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(checkDatabaseFile(copies[0].path).health, DbHealth::Ok);
    EXPECT_EQ(summarizeDatabaseFile(copies[0].path).sentences, 20);
}

// A damaged database: a small one is caught before it is opened, a large one
// right after the window is up, or by the open when the list of its tables
// is hit; the learner is asked, and until then (and when the program is
// ended instead of answering) nothing is written into it.
TEST(DataAtStart, ADamagedDatabaseIsCaughtAndNotWrittenInto) {
    struct Case {
        int sentences;
        Hit hit;
        const char* logged;
    } cases[] = {{300, Hit::Sentences, "study database check: damaged"},
                 {75000, Hit::Sentences, "study database damaged: "},
                 {75000, Hit::Schema, "study database damaged at the open"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        ProgramFolder pf;
        const std::string db = pf.file("LX_01.db"), log = pf.file("lx_log.txt");
        damagedStudyDb(db, c.sentences, c.hit);
        if (c.sentences > 1000) {
            ASSERT_GT((long long)fs::file_size(db), kCheckBeforeOpenBytes);
        }
        const std::string bytes = readFile(db);
        ChildProcess p({pf.program(), "-debug"}, [&] {
            ChildProcess::Options o(pf.home());
            o.display = true;
            return o;
        }());
        ASSERT_TRUE(waitForText(log, c.logged, p)) << readFile(log);
        std::this_thread::sleep_for(1s);  // the question waits for the learner
        EXPECT_TRUE(p.running());
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(), 0);
        EXPECT_EQ(readFile(db), bytes);
        EXPECT_FALSE(fs::exists(db + "-journal"));
        EXPECT_TRUE(listCopies(db).empty());  // neither copied nor put aside
    }
}
