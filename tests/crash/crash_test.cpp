// The study database survives the program being killed (SIGKILL: no clean-up
// of any kind) at random moments, and a full disk: after each kill the file
// passes SQLite's integrity check, a module is there whole or not at all, an
// answer is recorded whole or not at all, the history holds no half row, the
// word statistics are as before their rebuild or as after it.
//
// Each kill point runs kKills times with a random delay; the seed is printed
// so that a failure can be replayed (LX_CRASH_SEED=<seed>).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "common/childprocess.h"
#include "common/testutil.h"
#include "fixtures/modulefiles.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = ChildProcess::Clock;

constexpr int kKills = 50;
constexpr int kModuleSentences = 500;
const std::string kDriver = std::string(LX_BINARY_DIR) + "/tests/lx_crash_driver";

// A read-write connection, as the program's next start would open it: a
// journal left by the killed process is rolled back here.
class Db {
public:
    explicit Db(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path;
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~Db() { sqlite3_close(m_db); }
    bool ok() const { return m_db != nullptr; }
    // The first column of the first row as text ("" without a row, "NULL" for NULL).
    std::string text(const std::string& sql) {
        std::string v;
        rows(sql, [&](sqlite3_stmt* st) {
            if (v.empty()) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                v = t ? t : "NULL";
            }
        });
        return v;
    }
    long long number(const std::string& sql) { return std::atoll(text(sql).c_str()); }
    void rows(const std::string& sql, const std::function<void(sqlite3_stmt*)>& visit) {
        sqlite3_stmt* st = nullptr;
        if (!m_db || sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << (m_db ? sqlite3_errmsg(m_db) : "no database") << " in " << sql;
            return;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) visit(st);
        if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(m_db) << " in " << sql;
        sqlite3_finalize(st);
    }
    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << err << " in " << sql;
        sqlite3_free(err);
    }
    // Every row of a table (ids included), for "as it was" checks.
    std::string table(const std::string& name) {
        std::string s;
        rows("SELECT * FROM " + name + " ORDER BY ididnt;", [&](sqlite3_stmt* st) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                s += v ? v : "NULL";
                s += ";";
            }
            s += "\n";
        });
        return s;
    }
    // Every row of the study tables, for "nothing changed" checks.
    std::string dump() {
        std::string s;
        for (const char* t : {"sounds", "items2", "answcn", "wrdstt"}) s += std::string("[") + t + "]\n" + table(t);
        return s;
    }

private:
    sqlite3* m_db = nullptr;
};

unsigned seedForRun() {
    if (const char* s = std::getenv("LX_CRASH_SEED")) return static_cast<unsigned>(std::strtoul(s, nullptr, 10));
    return std::random_device{}();
}

void removeDb(const std::string& db) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(db + suffix);
}

void copyDb(const std::string& from, const std::string& to) {
    removeDb(to);
    fs::copy_file(from, to);
}

// A module of kModuleSentences sentences, each line its own text.
void writeBigModule(const std::string& dataFolder, const std::string& base) {
    std::vector<PosRecord> records;
    std::string text, translations;
    for (int i = 0; i < kModuleSentences; ++i) {
        records.push_back({1, i * 100, i * 100 + 90, {}});
        text += "Sentence number " + std::to_string(i) + " of the module " + base + ".\n";
        translations += "Предложение " + std::to_string(i) + ".\n";
    }
    fx::writeModule(dataFolder, {base, text, posFileBytes(records), translations});
}

// The checks every file passes after a kill.
void expectIntact(Db& db) {
    EXPECT_EQ(db.text("PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(db.text("PRAGMA foreign_key_check;"), "");
}

// The schema is there whole (or not yet at all: killed before its commit).
void expectWholeSchema(Db& db) {
    const long long tables = db.number(
        "SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('answcn','items2','sounds','wrdstt');");
    const long long indexes = db.number(
        "SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN "
        "('dtdata','igansw','iplace','iranges','ianswr','icount','twordd');");
    EXPECT_TRUE((tables == 0 && indexes == 0) || (tables == 4 && indexes == 7)) << tables << " tables, " << indexes
                                                                                 << " indexes";
}

// Module `base` is in the database whole (its sounds row and every sentence)
// or not at all. Returns whether it is there.
bool expectWholeOrNoModule(Db& db, const std::string& base) {
    if (db.number("SELECT count(*) FROM sqlite_master WHERE name='sounds';") == 0) return false;
    const long long sounds = db.number("SELECT count(*) FROM sounds WHERE sfname='" + base + ".mp3';");
    const long long items = db.number("SELECT count(*) FROM items2 WHERE isound IN (SELECT ididnt FROM sounds WHERE sfname='" +
                                      base + ".mp3');");
    const long long orphans = db.number("SELECT count(*) FROM items2 WHERE isound NOT IN (SELECT ididnt FROM sounds);");
    EXPECT_LE(sounds, 1);
    EXPECT_EQ(items, sounds * kModuleSentences);
    EXPECT_EQ(orphans, 0);
    return sounds == 1;
}

class Crash : public ::testing::Test {
protected:
    void SetUp() override {
        writeBigModule(folder.file("Data"), "Base");
        writeBigModule(folder.file("Data"), "Big");
        // The base database: one module imported by the program itself.
        removeDb(base);
        ChildProcess c({folder.program(), "-bname", base, "-additems", folder.file("Data/Base.txt")}, {folder.home()});
        ASSERT_EQ(c.wait(), 0);
        importTime = c.ranFor();
        seed = seedForRun();
        rng.seed(seed);
        std::printf("seed %u (LX_CRASH_SEED replays it)\n", seed);
    }
    Clock::duration randomUpTo(Clock::duration limit) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
        return std::chrono::microseconds(std::uniform_int_distribution<long long>(0, std::max<long long>(us, 1))(rng));
    }

    // A child whose output goes to out, emptied first: a "ready" left there
    // by the run before must not be taken for this one's.
    std::unique_ptr<ChildProcess> start(std::vector<std::string> args) {
        fs::remove(out);
        return std::make_unique<ChildProcess>(std::move(args), ChildProcess::Options{folder.home(), RLIM_INFINITY, out});
    }
    // How long after its start the driver said "ready" (into out); nothing
    // when it ended without.
    std::optional<Clock::duration> readyAfter(ChildProcess& c) {
        for (;;) {
            const bool alive = c.running();  // before reading: a line written just before the end counts
            if (readFile(out).rfind("ready\n", 0) == 0) return Clock::now() - c.started();
            if (!alive) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    // Where a run's kill moment is counted from: its start, or its "ready"
    // (the work to hit comes after a start whose length varies).
    enum class From { Start, Ready };

    // kKills runs, each killed (SIGKILL) at a random moment within window:
    // prepare(run) readies the file and gives the command line, check(run,
    // killed) looks at the file afterwards. A run that ends before its kill
    // narrows the window to its own length: on a busy machine the first
    // measure may be long, and most kills would miss. Stops at the first
    // failure; returns how many runs were killed.
    int killRuns(Clock::duration window, From from, const std::function<std::vector<std::string>(int run)>& prepare,
                 const std::function<void(int run, bool killed)>& check) {
        int killed = 0;
        for (int i = 0; i < kKills && !HasFailure(); ++i) {
            const std::vector<std::string> args = prepare(i);
            const auto at = randomUpTo(window);
            SCOPED_TRACE("run " + std::to_string(i) + ", kill after " +
                         std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(at).count()) + " us" +
                         (from == From::Ready ? " from ready" : "") + ", seed " + std::to_string(seed));
            bool wasKilled = false;
            {
                const auto c = start(args);
                Clock::duration offset{};
                if (from == From::Ready) {
                    const auto ready = readyAfter(*c);
                    if (!ready) {
                        ADD_FAILURE() << "ended without ready: " << readFile(out);
                        break;
                    }
                    offset = *ready;
                }
                wasKilled = c->killAt(offset + at);
                if (wasKilled) ++killed;
                else window = std::min(window, c->ranFor() - offset);
            }
            check(i, wasKilled);
        }
        return killed;
    }

    ProgramFolder folder;
    std::string base = folder.file("base.db"), db = folder.file("study.db"), out = folder.file("run.out");
    Clock::duration importTime{};
    unsigned seed = 0;
    std::mt19937 rng;
};

// The even runs import into a database that does not exist yet: the kill
// may also fall into the first start's making of the schema.
TEST_F(Crash, KilledImportsLeaveTheModuleWholeOrAbsent) {
    int present = 0;
    const int killed = killRuns(
        importTime, From::Start,
        [&](int run) {
            if (run % 2 == 0) removeDb(db);
            else copyDb(base, db);
            return std::vector<std::string>{folder.program(), "-bname", db, "-additems", folder.file("Data/Big.txt")};
        },
        [&](int run, bool) {
            if (!fs::exists(db)) return;  // killed before the file was made
            Db check(db);
            ASSERT_TRUE(check.ok());
            expectIntact(check);
            expectWholeSchema(check);
            present += expectWholeOrNoModule(check, "Big");
            if (run % 2 == 1) {
                EXPECT_TRUE(expectWholeOrNoModule(check, "Base"));
            }
        });
    if (HasFailure()) return;
    std::printf("%d of %d imports killed, the module whole in %d\n", killed, kKills, present);
    EXPECT_GT(killed, kKills / 2);
    // The file of the last run takes the module (again) after the kill.
    ChildProcess again({folder.program(), "-bname", db, "-additems", folder.file("Data/Big.txt")}, {folder.home()});
    const int status = again.wait();
    EXPECT_TRUE(status == 0 || status == 1) << status;
    Db check(db);
    expectWholeSchema(check);
    EXPECT_TRUE(expectWholeOrNoModule(check, "Big"));
}

// The answers of the stand-in learner (puzzle, typing, recording in turn, by
// the number of history rows) against what the file holds.
struct AnswerLedger {
    long long answers = 0;  // history rows
    long long sumAnswered = 0, sumRecorded = 0, typedWord = 0;

    static AnswerLedger read(Db& db) {
        AnswerLedger l;
        l.answers = db.number("SELECT count(*) FROM answcn;");
        l.sumAnswered = db.number("SELECT total(iaansw) FROM items2;");
        l.sumRecorded = db.number("SELECT total(igrcrd) FROM items2;");
        l.typedWord = db.number("SELECT ianswr FROM wrdstt WHERE twordd='apple';");
        return l;
    }
};

long long ofKind(long long answers, int kind) {
    long long n = 0;
    for (long long i = 0; i < answers; ++i) n += i % 3 == kind;
    return n;
}

// One answer: its sentence's counters, the typed word and one history row,
// all in one commit.
void expectWholeAnswers(Db& db, const AnswerLedger& start) {
    const AnswerLedger now = AnswerLedger::read(db);
    const long long n = now.answers - start.answers;
    EXPECT_EQ(now.sumAnswered - start.sumAnswered, n);
    EXPECT_EQ(now.typedWord - start.typedWord, ofKind(now.answers, 1) - ofKind(start.answers, 1));
    EXPECT_EQ(now.sumRecorded - start.sumRecorded, ofKind(now.answers, 2) - ofKind(start.answers, 2));
    EXPECT_EQ(db.number("SELECT count(*) FROM answcn WHERE glrang IS NULL OR isentn IS NULL OR dtdate IS NULL OR "
                        "glansn IS NULL OR length(dtdate) <> 19 OR glrang = '' OR glansn = '';"),
              0);
}

TEST_F(Crash, KilledAnswersAreWholeOrAbsent) {
    copyDb(base, db);
    {
        Db setup(db);
        setup.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (3, 0, 0, 'apple');");
    }
    // How long the driver takes to be ready and to give ten answers.
    Clock::duration ten{};
    {
        ChildProcess c({kDriver, "next", db, "10"}, {folder.home(), RLIM_INFINITY, out});
        ASSERT_EQ(c.wait(), 0) << readFile(out);
        ten = c.ranFor();
    }
    Db first(db);
    const AnswerLedger start{};
    expectWholeAnswers(first, start);
    ASSERT_EQ(AnswerLedger::read(first).answers, 10);
    const int killed = killRuns(
        ten * 2, From::Start, [&](int) { return std::vector<std::string>{kDriver, "next", db}; },
        [&](int, bool) {
            Db check(db);
            ASSERT_TRUE(check.ok());
            expectIntact(check);
            expectWholeAnswers(check, start);
        });
    if (HasFailure()) return;
    Db last(db);
    std::printf("%d runs killed, %lld answers recorded\n", killed, AnswerLedger::read(last).answers);
    EXPECT_EQ(killed, kKills);
}

// Deleting a module: its sentences in one transaction with it, then the file
// is compacted (VACUUM): a kill anywhere leaves it whole or gone, and the
// other module whole.
TEST_F(Crash, KilledDeletionsLeaveTheModuleWholeOrGone) {
    copyDb(base, db);
    {
        ChildProcess c({folder.program(), "-bname", db, "-additems", folder.file("Data/Big.txt")}, {folder.home()});
        ASSERT_EQ(c.wait(), 0);
    }
    const std::string both = folder.file("both.db");
    copyDb(db, both);
    Clock::duration took{};
    {
        ChildProcess c({kDriver, "delete", db, "Big.mp3"}, {folder.home()});
        ASSERT_EQ(c.wait(), 0);
        took = c.ranFor();
    }
    int gone = 0;
    const int killed = killRuns(
        took, From::Start,
        [&](int) {
            copyDb(both, db);
            return std::vector<std::string>{kDriver, "delete", db, "Big.mp3"};
        },
        [&](int, bool) {
            Db check(db);
            ASSERT_TRUE(check.ok());
            expectIntact(check);
            expectWholeSchema(check);
            gone += !expectWholeOrNoModule(check, "Big");
            EXPECT_TRUE(expectWholeOrNoModule(check, "Base"));
        });
    if (HasFailure()) return;
    std::printf("%d of %d deletions killed, the module gone in %d\n", killed, kKills, gone);
    EXPECT_GT(killed, kKills / 2);
}

// Sentences for the word statistics: kWordSentences of a module "Words"
// beside Base, each with "speaker", "told", "again" and three of kCoinedWords
// made-up words ("qaaa" ...), so the rebuild has thousands of words to count.
constexpr int kWordSentences = 5000;
constexpr int kCoinedWords = 26 * 26 * 26;
constexpr int kVanishedWords = 26 * 26 * 26;

std::string coinedWord(const std::string& k) {
    return "'q' || char(97 + (" + k + ") % 26, 97 + (" + k + ") / 26 % 26, 97 + (" + k + ") / 676 % 26)";
}

// The statistics as an older count left them: stale counts, ticks and right
// typings on words that still occur (every fifth coined word, "speaker",
// "sentence"), kVanishedWords words that no longer occur, and no row yet for
// most of the words. Coined word i occurs (at least) in sentence i.
void addWordStatisticsWork(Db& db) {
    const std::string n = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ";
    db.exec("BEGIN;"
            "INSERT INTO sounds (isigns, icodes, sfname) VALUES (0, 0, 'Words.mp3');" +
            n + std::to_string(kWordSentences) +
            ") INSERT INTO items2 (isound, iplace, stract) SELECT (SELECT ididnt FROM sounds WHERE sfname='Words.mp3'), "
            "i, 'The speaker ' || " + coinedWord("i") + " || ' told ' || " + coinedWord("i * 7 + 3") +
            " || ' about ' || " + coinedWord("i * 31 + 11") + " || ' again.' FROM n;"
            "INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (1, 7, 1, 'speaker'), (900, 2, 0, 'sentence');" +
            n + std::to_string(std::min(kWordSentences, kCoinedWords)) +
            ") INSERT INTO wrdstt (icount, ianswr, istate, twordd) SELECT 99, i % 4, i % 2, " + coinedWord("i") +
            " FROM n WHERE i % 5 = 0;" +
            n + std::to_string(kVanishedWords) +
            ") INSERT INTO wrdstt (icount, ianswr, istate, twordd) SELECT 4, i % 3, 1, 'lost' || char(97 + i % 26, "
            "97 + i / 26 % 26, 97 + i / 676 % 26) FROM n;"
            "COMMIT;");
}

// The word statistics rebuild counts every sentence again in one exclusive
// transaction (and may compact the file after it): a kill leaves wrdstt
// exactly as it was or exactly as a whole rebuild leaves it, never a table
// half counted, with its words' ticks or right typings lost, or without an
// index.
TEST_F(Crash, KilledWordStatisticsRebuildsLeaveTheOldOrTheNewTable) {
    const std::string before = folder.file("before.db");
    copyDb(base, before);
    {
        Db setup(before);
        addWordStatisticsWork(setup);
    }
    // One whole rebuild: the table after it, and how long it takes from ready.
    copyDb(before, db);
    Clock::duration took{};
    {
        const auto c = start({kDriver, "wordstats", db});
        const auto ready = readyAfter(*c);
        ASSERT_TRUE(ready) << readFile(out);
        ASSERT_EQ(c->wait(), 0) << readFile(out);
        took = c->ranFor() - *ready;
    }
    std::string oldTable, newTable;
    {
        Db a(db);
        newTable = a.table("wrdstt");
        a.exec("ATTACH DATABASE '" + before + "' AS old;");
        oldTable = a.table("old.wrdstt");
        // The lost words leave enough free space for the file to be
        // compacted after the commit: the kills also fall into that.
        EXPECT_LT(a.number("PRAGMA main.page_count;"), a.number("PRAGMA old.page_count;"));
        EXPECT_EQ(a.number("PRAGMA main.freelist_count;"), 0);
        // The whole rebuild did the work: every sentence counted, the marks
        // of words that still occur kept (on their rows), the lost words
        // gone, the new ones unmarked.
        EXPECT_EQ(a.number("SELECT icount FROM wrdstt WHERE twordd='speaker';"), kWordSentences);
        EXPECT_EQ(a.number("SELECT icount FROM wrdstt WHERE twordd='sentence';"), kModuleSentences);
        EXPECT_EQ(a.number("SELECT count(*) FROM wrdstt n JOIN old.wrdstt o USING (twordd) WHERE n.ididnt <> o.ididnt "
                           "OR n.istate IS NOT o.istate OR n.ianswr IS NOT o.ianswr;"),
                  0);
        EXPECT_EQ(a.number("SELECT count(*) FROM wrdstt n JOIN old.wrdstt o USING (twordd) WHERE o.istate <> 0 OR "
                           "o.ianswr <> 0;"),
                  a.number("SELECT count(*) FROM old.wrdstt WHERE istate <> 0 OR ianswr <> 0;") - kVanishedWords);
        EXPECT_EQ(a.number("SELECT count(*) FROM old.wrdstt WHERE twordd NOT IN (SELECT twordd FROM wrdstt);"),
                  kVanishedWords);
        EXPECT_GT(a.number("SELECT count(*) FROM wrdstt WHERE twordd NOT IN (SELECT twordd FROM old.wrdstt);"), 0);
        EXPECT_EQ(a.number("SELECT count(*) FROM wrdstt WHERE twordd NOT IN (SELECT twordd FROM old.wrdstt) AND "
                           "(istate <> 0 OR ianswr <> 0);"),
                  0);
        EXPECT_NE(newTable, oldTable);
    }
    if (HasFailure()) return;
    std::printf("a whole rebuild takes %lld ms from ready\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    // The last stage a killed run reached (its last line: "Words statistic
    // N/N" is the writing of the counts), by what the kill left.
    std::map<std::string, int> leftOld, leftNew;
    const int killed = killRuns(
        took, From::Ready,
        [&](int) {
            copyDb(before, db);
            return std::vector<std::string>{kDriver, "wordstats", db};
        },
        [&](int, bool wasKilled) {
            Db check(db);
            ASSERT_TRUE(check.ok());
            expectIntact(check);
            expectWholeSchema(check);
            EXPECT_TRUE(expectWholeOrNoModule(check, "Base"));
            const std::string now = check.table("wrdstt");
            const bool old = now == oldTable;
            EXPECT_TRUE(old || now == newTable) << "a half rebuilt word statistics table";
            if (!wasKilled) return;
            std::string said = readFile(out);
            while (!said.empty() && said.back() == '\n') said.pop_back();
            (old ? leftOld : leftNew)[said.substr(said.rfind('\n') + 1)]++;
        });
    if (HasFailure()) return;
    auto stages = [](const std::map<std::string, int>& m) {
        std::string s;
        for (const auto& [stage, n] : m) s += (s.empty() ? "" : ", ") + std::to_string(n) + " at \"" + stage + "\"";
        return s;
    };
    // Killed after the rebuild began and before its commit.
    int midRebuild = 0;
    for (const auto& [stage, n] : leftOld) midRebuild += stage == "ready" ? 0 : n;
    std::printf("%d of %d rebuilds killed, %d of them mid-rebuild; the table as before: %s; as after: %s\n", killed,
                kKills, midRebuild, stages(leftOld).c_str(), stages(leftNew).c_str());
    EXPECT_GT(killed, kKills / 2);
    EXPECT_GT(midRebuild, kKills / 4);
}

// A disk that fills up during the work: the program says so and the file is
// as it was before.
TEST_F(Crash, AFullDiskDuringAnImportOrAnAnswerChangesNothing) {
    copyDb(base, db);
    {
        Db setup(db);
        setup.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (3, 0, 0, 'apple');");
    }
    const auto size = fs::file_size(db);
    std::string before;
    {
        Db d(db);
        before = d.dump();
    }
    const std::string err = folder.file("err.txt");
    for (rlim_t room : {rlim_t(0), rlim_t(4096), rlim_t(64 * 1024)}) {
        SCOPED_TRACE("room " + std::to_string(room));
        ChildProcess c({folder.program(), "-bname", db, "-additems", folder.file("Data/Big.txt")},
                {folder.home(), size + room, "", err});
        EXPECT_EQ(c.wait(), 8);
        const std::string said = readFile(err);
        EXPECT_NE(said.find("disk is full"), std::string::npos) << said;
        Db d(db);
        expectIntact(d);
        EXPECT_EQ(d.dump(), before);
    }
    // An answer rewrites pages inside the file: the disk is full for the
    // rollback journal, which cannot take a page (or not even its header).
    // The limit holds for the message file too: it must leave room for it.
    // With no room for a journal's page the opening already finds the file
    // cannot be written and says so before any answer (exit 2); with room
    // for one page the answer is refused (exit 1).
    const struct {
        rlim_t limit;
        int status;
    } limits[] = {{1024, 2}, {6000, 1}};
    for (const auto& [limit, status] : limits) {
        SCOPED_TRACE("answer, files limited to " + std::to_string(limit) + " bytes");
        ChildProcess c({kDriver, "next", db, "1"}, {folder.home(), limit, "", err});
        EXPECT_EQ(c.wait(), status);
        const std::string said = readFile(err);
        EXPECT_NE(said.find("disk is full"), std::string::npos) << said;
        Db d(db);
        expectIntact(d);
        EXPECT_EQ(d.dump(), before);
    }
}

}  // namespace
