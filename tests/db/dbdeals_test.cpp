// The study database layer on real SQLite files.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <functional>
#include <thread>
#include <variant>
#include <vector>

#include "common/testutil.h"
#include "db/dbdeals.h"
#include "db/sentencerow.h"
#include "text/datetime.h"
#include "text/numbers.h"

namespace {

// Each test gets its own scratch folder and a study database opened in SetUp, and the recorder
// catches any message box. Members are built in the order declared, so path has to stay below dir,
// whose file() it calls.
struct Db : ::testing::Test {
    ScratchDir dir{"lxdb"};
    DbDeals db;
    MessageRecorder messages;
    std::string path = dir.file("study.db");
    void SetUp() override { ASSERT_TRUE(db.openDB(path)); }

    // getInt looks a value up by its result column name, so the name passed must be the text
    // SQLite gives the column, here "count(*)".
    int count(const char* sql) { return db.getInt(sql, "count(*)"); }
    int objects(const char* type) {
        return db.getInt("SELECT count(*) FROM sqlite_master WHERE type=?;", "count(*)", {std::string(type)});
    }
    // All n inserts run in one transaction, so tens of thousands of rows go in quickly. Row i is
    // dated 1600000000 + firstSecond + i seconds, so dates rise with the rows, and firstSecond
    // lets a later call carry on: addHistory(1, 40500) adds the second 1600040500, just after a
    // first call of 40500 rows.
    void addHistory(int n, int firstSecond = 0) {
        db.exec("BEGIN;");
        for (int i = 0; i < n; ++i)
            db.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) VALUES ('1.00000', 10, ?, '2.00000');", nullptr,
                    {dateTimeText(1600000000 + firstSecond + i)});
        db.exec("COMMIT;");
    }
};

TEST_F(Db, NewFileGetsFourTablesAndSevenIndicesOnce) {
    // SQLite makes sqlite_sequence itself for AUTOINCREMENT tables, so it is taken off the count
    // to leave the four tables the layer makes.
    EXPECT_EQ(objects("table") - count("SELECT count(*) FROM sqlite_master WHERE name='sqlite_sequence';"), 4);
    EXPECT_EQ(objects("index"), 7);
    db.closeDB();
    // Opening the same file again must find every index there and make none a second time: the
    // count is still seven.
    ASSERT_TRUE(db.openDB(path));
    EXPECT_EQ(objects("index"), 7);
    EXPECT_TRUE(messages.entries.empty());
    // The schema text is stored as sent.
    DbRows rows;
    db.exec("SELECT sql FROM sqlite_master WHERE name='wrdstt';", &rows);
    ASSERT_EQ(rows.size(), 1u);
    // The declaration is looked for exactly as the layer sends it, so any change to the schema
    // text shows up here.
    EXPECT_NE(rows[0]["sql"].find("ianswr interger"), std::string::npos);
}

// A start killed while the file was being made could leave a table without
// its indexes; the next start makes whatever is missing, rows kept.
TEST_F(Db, MissingTablesAndIndexesAreAddedExistingOnesLeftAlone) {
    // A row written before the drops proves that reopening adds what is missing without making
    // items2 anew.
    db.exec("INSERT INTO items2 (strbef) VALUES ('kept');");
    // One exec runs every statement in the string, one after another.
    db.exec("DROP TABLE wrdstt; DROP INDEX iplace; DROP INDEX dtdata;");
    db.closeDB();
    ASSERT_TRUE(db.openDB(path));
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='wrdstt';"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN ('iplace','dtdata');"), 2);
    EXPECT_EQ(objects("index"), 7);
    EXPECT_EQ(count("SELECT count(*) FROM items2 WHERE strbef='kept';"), 1);
    DbRows rows;
    db.exec("SELECT sql FROM sqlite_master WHERE name='iplace';", &rows);
    ASSERT_EQ(rows.size(), 1u);
    // The index made again must carry exactly this definition, the same one a new file gets.
    EXPECT_EQ(rows[0]["sql"], "CREATE INDEX iplace ON items2 (iplace, ididnt)");
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(Db, SingleValueQueries) {
    // getInt gives -1 when the query has no row, 0 for a NULL value and 0 when the named column is
    // not in the result.
    EXPECT_EQ(db.getInt("SELECT ididnt FROM items2;", "ididnt"), -1);
    EXPECT_EQ(db.getInt("SELECT NULL AS v;", "v"), 0);
    EXPECT_EQ(db.getInt("SELECT 42 AS v;", "nope"), 0);
    EXPECT_EQ(db.getInt("SELECT ? AS v;", "v", {7LL}), 7);
    // getFloat on a query with no row gives 0.0, not the -1 that getInt gives.
    EXPECT_FLOAT_EQ(db.getFloat("SELECT rgansw FROM items2;", "rgansw"), 0.0f);
    EXPECT_FLOAT_EQ(db.getFloat("SELECT 12.5 AS v;", "v"), 12.5f);
    // max() over an empty table still yields one row holding NULL, which reads as 0.
    EXPECT_FLOAT_EQ(db.getFloat("SELECT max(glrang) FROM answcn;", "max(glrang)"), 0.0f);
    // A bound LIKE pattern makes SQLite prepare the statement again at its
    // first step; the column names must survive that.
    db.exec("BEGIN; INSERT INTO sounds (sfname) VALUES ('Lesson10.mp3'); COMMIT;");
    // LIKE ignores ASCII case, so the lower-case pattern matches 'Lesson10.mp3' and the count is
    // 1.
    EXPECT_EQ(db.getInt("SELECT count(*) FROM sounds WHERE sfname LIKE ?;", "count(*)", {std::string("%lesson1%")}), 1);
}

// stract and strtrn are turned into UTF-8 and have their stored apostrophe mark (#*#) undone on
// reading. strind, checked below, comes back exactly as stored.
TEST_F(Db, StoredTextsComeBackAsUtf8WithApostrophes) {
    const std::string cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2";  // "Привет" in Windows-1251
    struct Case {
        std::string stored, expected;
    } cases[] = {
        {cp1251, "Привет"},
        {"Привет", "Привет"},
        {"plain ascii", "plain ascii"},
        {"it#*#s here", "it's here"},
        {"\xd0\x81\x21", "Ё!"},
        // English with accents and curly quotes, as stored by this version
        // and as an old database in Windows-1251 holds it.
        {"Caf\xc3\xa9 isn\xe2\x80\x99t na\xc3\xafve", "Café isn’t naïve"},
        {"isn\x92t \x93so\x94 \x96 \xcf\xf0\xe8\xe2\xe5\xf2", "isn’t “so” – Привет"},
        // Read as UTF-8 for its letter: what starts no character is replaced.
        {"\xd0\x96\xff\xfe", "Ж\xef\xbf\xbd\xef\xbf\xbd"},
    };
    // The table is emptied each round, so the one row read back is this case's row.
    for (const Case& c : cases) {
        db.exec("DELETE FROM items2;");
        // The same value goes into all three columns, so the turned columns can be set against the
        // untouched one.
        db.exec("INSERT INTO items2 (stract, strtrn, strind) VALUES (?, ?, ?);", nullptr, {c.stored, c.stored, c.stored});
        DbRows rows;
        db.exec("SELECT stract, strtrn, strind FROM items2;", &rows);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["stract"], c.expected) << c.stored;
        EXPECT_EQ(rows[0]["strtrn"], c.expected) << c.stored;
        EXPECT_EQ(rows[0]["strind"], c.stored) << "other columns are passed unchanged";
    }
    DbRows rows;
    db.exec("SELECT NULL AS stract;", &rows);
    // A NULL comes back in the generic rows as the text "null", not as an empty string.
    EXPECT_EQ(rows[0]["stract"], "null");
}

// The text is bound as a parameter, so its quote and semicolon are stored as data. items2 still
// exists afterwards and sfname holds the text unchanged.
TEST_F(Db, BoundTextsCannotChangeTheStatement) {
    const std::string hostile = "x'); DROP TABLE items2; --";
    EXPECT_TRUE(db.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 0, ?);", nullptr, {hostile}));
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name='items2';"), 1);
    DbRows rows;
    db.exec("SELECT sfname FROM sounds;", &rows);
    EXPECT_EQ(rows.at(0)["sfname"], hostile);
}

// The first of the two statements runs and keeps its row in rows. The second fails and gives
// exactly one box, whose text names the missing table.
TEST_F(Db, FailingStatementShowsOneBoxAndKeepsTheRows) {
    DbRows rows;
    EXPECT_FALSE(db.exec("SELECT 1 AS a; SELECT * FROM nowhere;", &rows));
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].caption, "sqlite exec error:");
    EXPECT_NE(messages.entries[0].text.find("nowhere"), std::string::npos);
    EXPECT_EQ(rows.size(), 1u);  // the rows of the statement before it
    // A failing getInt gives -1 and shows its own box, which makes two in all.
    EXPECT_EQ(db.getInt("SELECT x FROM nowhere;", "x"), -1);
    EXPECT_EQ(messages.entries.size(), 2u);
}

// An exec that fails on another thread returns false but shows no box. The join comes before the
// check, so the worker has finished.
TEST_F(Db, FailureOffTheGuiThreadIsSilent) {
    std::thread worker([&] { EXPECT_FALSE(db.exec("SELECT * FROM nowhere;")); });
    worker.join();
    EXPECT_TRUE(messages.entries.empty());
}

// A file that is not SQLite is refused without a box. The connection is not left open, and the
// file's bytes are as before.
TEST(DbOpen, NotADatabaseIsRefusedAndLeftAlone) {
    ScratchDir dir;
    const std::string path = dir.file("notes.db");
    const std::string text(5000, 'x');
    writeFile(path, text);
    MessageRecorder messages;
    DbDeals db;
    EXPECT_FALSE(db.openDB(path));
    EXPECT_FALSE(db.isOpen());
    EXPECT_NE(db.lastOpenError().find("not a database"), std::string::npos);
    EXPECT_TRUE(messages.entries.empty());
    EXPECT_EQ(readFile(path), text);
}

// SQL run straight on a file, outside the access layer.
void rawExec(const std::string& path, const std::string& sql) {
    // This goes straight to SQLite, so no schema is made and no box is shown. A failed ASSERT here
    // only leaves this function.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
    char* error = nullptr;
    // The error text is printed only when set. sqlite3_free accepts a null pointer, so it is
    // called either way.
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(h);
}

// A study database made by the program, then changed behind its back.
void studyDbThen(const std::string& path, const std::string& sql) {
    {
        // The program's connection is closed at the end of this scope, before the raw SQL runs on
        // the file.
        DbDeals made;
        ASSERT_TRUE(made.openDB(path));
        // A data row makes the file a used study database rather than an empty one.
        made.exec("INSERT INTO items2 (stract) VALUES ('kept');");
    }
    rawExec(path, sql);
}

// Files that are no study database are refused before anything is written:
// no tables or sample module added to another program's file, no raw SQL
// boxes about a damaged schema. The learner is told what is wrong with the
// file, not to check that its folder can be written.
TEST(DbOpen, WhatIsNoStudyDatabaseIsRefusedUntouchedAndSaidForWhatItIs) {
    using F = DbDeals::OpenFailure;
    // Each case builds a file, gives the failure kind openFailure() must report, a piece of
    // lastOpenError() and a piece of the learner's message.
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        F failure;
        const char* detail;  // in lastOpenError()
        const char* said;    // in the learner's message
    } cases[] = {
        {"another program's SQLite file",
         [](const std::string& p) {
             // A valid SQLite file whose table names are not the study tables. The detail lists
             // them as "notes, tags".
             rawExec(p, "CREATE TABLE notes (id integer primary key, body text); CREATE TABLE tags (name text);"
                        "INSERT INTO notes (body) VALUES ('buy milk');");
         },
         F::OtherProgram, "notes, tags", "database of another program"},
        {"a column renamed in the schema text",
         [](const std::string& p) {
             // writable_schema lets the stored CREATE text be edited. items2 then declares isndbx
             // in place of isndbg, and the detail names the missing column as table.column.
             studyDbThen(p, "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql=replace(sql, 'isndbg integer', "
                            "'isndbx integer') WHERE name='items2';");
         },
         F::MissingColumns, "items2.isndbg", "lack columns Lexorin needs (items2.isndbg)"},
        {"the schema text cut short",
         [](const std::string& p) {
             // The stored CREATE text no longer parses, so SQLite itself reports a malformed
             // schema and the file counts as damaged.
             studyDbThen(p, "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql='CREATE TABLE items2 (ididnt "
                            "integer primary key' WHERE name='items2';");
         },
         F::Damaged, "malformed database schema", "is damaged"},
        {"text, not a database", [](const std::string& p) { writeFile(p, std::string(5000, 'x')); },
         F::NotADatabase, "not a database", "no SQLite database at all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.file("study.db");
        c.make(path);
        // The bytes taken before opening are compared after the refusal, proving nothing was
        // written.
        const std::string before = readFile(path);
        MessageRecorder messages;
        DbDeals db;
        EXPECT_FALSE(db.openDB(path));
        EXPECT_FALSE(db.isOpen());
        EXPECT_EQ(db.openFailure(), c.failure);
        EXPECT_NE(db.lastOpenError().find(c.detail), std::string::npos) << db.lastOpenError();
        // gtest evaluates the streamed text only when the check fails, that is, only when there is
        // an entry, so front() is never reached on an empty list.
        EXPECT_TRUE(messages.entries.empty()) << messages.entries.front().text;
        EXPECT_EQ(readFile(path), before);
        // No journal file left behind is a second sign that no write was begun.
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
        // The message must name the path and the reason and say the file was left as it is. It
        // must never send the learner off to check that the folder can be written.
        const std::string said = openFailureMessage(db, path);
        for (const std::string& part : {path, std::string(c.said), std::string("left the file as it is")})
            EXPECT_NE(said.find(part), std::string::npos) << part << " in\n" << said;
        EXPECT_EQ(said.find("can be written"), std::string::npos) << said;
    }
}

// Another program holds the file: the learner is told it is in use.
TEST(DbOpen, AFileHeldByAnotherProgramIsSaidToBeInUse) {
    ScratchDir dir;
    const std::string path = dir.file("study.db");
    // An empty SQL string only leaves the program-made study file as it is.
    studyDbThen(path, "");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN EXCLUSIVE followed by a write keeps the other connection's lock held until its
    // ROLLBACK, so openDB cannot read the file.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE items2 SET stract='theirs';", nullptr, nullptr, nullptr),
              SQLITE_OK);
    DbDeals db;
    EXPECT_FALSE(db.openDB(path));
    EXPECT_EQ(db.openFailure(), DbDeals::OpenFailure::Locked);
    EXPECT_NE(openFailureMessage(db, path).find("in use by another program (database is locked)"), std::string::npos)
        << openFailureMessage(db, path);
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the other connection has let go, the same object opens the file.
    EXPECT_TRUE(db.openDB(path));
}

// A database the learner cannot write is found out when it is opened, and
// said with the file and the reason, before a single answer is lost. Root
// writes through any permission, so the opening runs as an unprivileged user
// in a child process.
TEST(DbOpen, ADatabaseThatCannotBeWrittenIsRefusedAtOpening) {
    // Running as root, the child drops to the nobody account. When there is no such account, or it
    // is root itself, there is no one to open the file as, so the test is skipped.
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() == 0 && (!nobody || nobody->pw_uid == 0)) GTEST_SKIP() << "no unprivileged user to open it as";
    const struct {
        const char* what;
        mode_t file, folder;
        const char* said;
    } cases[] = {
        {"the file is write-protected", 0444, 0777, "the file cannot be written (Permission denied)"},
        {"its folder is write-protected", 0666, 0555, "cannot be written (Permission denied), and Lexorin writes a "
                                                      "journal file there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        // The scratch folder is made 0755 so the unprivileged child can reach the data folder
        // inside it.
        std::filesystem::permissions(scratch.path(), std::filesystem::perms(0755));
        const std::filesystem::path folder = scratch.path() / "data";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "study.db").string();
        studyDbThen(path, "");
        const std::string before = readFile(path);
        // Permissions are set only after the study file is made, so making it still works.
        chmod(path.c_str(), c.file);
        chmod(folder.c_str(), c.folder);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        // In the child, groups and gid go first because they need privilege, which setuid then
        // gives up. Exit code 2 means dropping privilege failed, 3 means the pipe write failed, 1
        // means it opened and 0 means it refused.
        if (child == 0) {
            close(fds[0]);
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                                   setuid(nobody->pw_uid) != 0))
                _exit(2);
            DbDeals db;
            const bool opened = db.openDB(path);
            // The first line is the failure kind as a number and the rest is the learner's
            // message. The parent splits them at the first newline.
            const std::string out = std::to_string(static_cast<int>(db.openFailure())) + "\n" +
                                    openFailureMessage(db, path);
            if (write(fds[1], out.data(), out.size()) < 0) _exit(3);
            // _exit skips the atexit handlers and static destructors the parent's copy would
            // otherwise run in the child.
            _exit(opened ? 1 : 0);
        }
        // The parent closes its write end so read() ends at EOF once the child has exited.
        close(fds[1]);
        std::string out;
        char buf[4096];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // The folder is given its write permission back so ScratchDir can remove it.
        chmod(folder.c_str(), 0755);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "opened, or the child failed: " << status;
        // Both a read-only file and a read-only folder must be reported as ReadOnly, whatever else
        // the message says.
        EXPECT_EQ(out.substr(0, out.find('\n')), std::to_string(static_cast<int>(DbDeals::OpenFailure::ReadOnly)));
        for (const std::string& part : {path, std::string(c.said), std::string("Your answers could not be saved")})
            EXPECT_NE(out.find(part), std::string::npos) << part << " in\n" << out;
        EXPECT_EQ(readFile(path), before);
    }
}

TEST(DbOpen, FolderThatCannotBeWrittenFails) {
    DbDeals db;
    // A path below /proc cannot be made. openDB fails with a reason, and closeDB on the unopened
    // object returns 0.
    EXPECT_FALSE(db.openDB("/proc/no-such-dir/study.db"));
    EXPECT_FALSE(db.lastOpenError().empty());
    EXPECT_EQ(db.closeDB(), 0);
}

TEST(DbOpen, LockedByAnotherConnectionReportsTheLock) {
    ScratchDir dir;
    const std::string path = dir.file("study.db");
    DbDeals a, b;
    ASSERT_TRUE(a.openDB(path));
    ASSERT_TRUE(b.openDB(path));
    // While a holds an exclusive transaction, b's write fails on the lock and shows one box that
    // says so.
    a.exec("BEGIN EXCLUSIVE TRANSACTION;");
    MessageRecorder messages;
    EXPECT_FALSE(b.exec("INSERT INTO sounds (isigns) VALUES (1);"));
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_NE(messages.entries[0].text.find("locked"), std::string::npos);
    // After a ends its transaction, the same insert through b succeeds.
    a.exec("END TRANSACTION;");
    EXPECT_TRUE(b.exec("INSERT INTO sounds (isigns) VALUES (1);"));
}

// clearAnswers leaves 40500 rows alone. At 40501 rows it keeps the newest 40001: the rows dated
// seconds 0 to 40500 lose seconds 0 to 499, so the oldest left is second 500.
TEST_F(Db, HistoryIsTrimmedAbove40500Rows) {
    addHistory(40500);
    db.clearAnswers();
    EXPECT_EQ(count("SELECT count(*) FROM answcn;"), 40500);
    addHistory(1, 40500);
    db.clearAnswers();
    EXPECT_EQ(count("SELECT count(*) FROM answcn;"), 40001);
    // The newest rows stay.
    DbRows rows;
    db.exec("SELECT min(dtdate) AS first FROM answcn;", &rows);
    EXPECT_EQ(rows[0]["first"], dateTimeText(1600000000 + 500));
}

TEST_F(Db, ModulesWithoutTheirRecordingAreSwitchedOff) {
    // Recordings are looked for under Data relative to the working folder, so the test runs from
    // the scratch folder.
    ChangeDir cd(dir.path());
    std::filesystem::create_directories(dir.path() / "Data");
    writeFile(dir.file("Data/here.mp3"), "ID3");
    // A named pipe is no recording (and opening it must not wait for a writer).
    ASSERT_EQ(mkfifo(dir.file("Data/pipe.mp3").c_str(), 0600), 0);
    // The four modules: one on, with its file; one on, without a file; one already off; and one
    // on, whose file is a pipe.
    db.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 0, 'here.mp3'), (1, 0, 'gone.mp3'), (0, 0, 'off.mp3'), "
            "(1, 0, 'pipe.mp3');");
    db.checkSoundFiles();
    DbRows rows;
    db.exec("SELECT sfname, isigns FROM sounds ORDER BY ididnt;", &rows);
    ASSERT_EQ(rows.size(), 4u);
    // Only here.mp3 stays on. off.mp3 stays off, and the missing file and the pipe turn theirs
    // off.
    EXPECT_EQ(rows[0]["isigns"], "1");
    EXPECT_EQ(rows[1]["isigns"], "0");
    EXPECT_EQ(rows[2]["isigns"], "0");
    EXPECT_EQ(rows[3]["isigns"], "0");
    // A module switched off stays off when its file comes back.
    writeFile(dir.file("Data/gone.mp3"), "ID3");
    // The check only switches modules off. gone.mp3's file is back, but the module stays at 0.
    db.checkSoundFiles();
    EXPECT_EQ(db.getInt("SELECT isigns FROM sounds WHERE sfname='gone.mp3';", "isigns"), 0);
}

// items2 as the oldest versions made it, before the upgrade's columns.
const std::string kOldItems2 =
    "CREATE TABLE items2 (ididnt integer primary key autoincrement, isound integer, isndbg integer, "
    "isndfn integer, isigns integer, irange integer, irng_2 integer, iaansw integer, igansw integer, "
    "dtansw datetime, dtansn datetime, iplace integer, isntbf integer, isntaf integer, strbef text, "
    "stract text, straft text, strtrn text, strind text, ipicnm integer, ipic_1 integer, ipic_2 integer, "
    "ipic_3 integer, ipic_4 integer, ipic_5 integer";

TEST(DbUpgrade, OldDatabaseGetsTheNewColumns) {
    ScratchDir dir;
    const std::string path = dir.file("old.db");
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        // kOldItems2 is left without its closing parenthesis, so each caller closes it or adds
        // columns first.
        sqlite3_exec(raw,
                     (kOldItems2 + ");"
                      "INSERT INTO items2 (isound, igansw, stract) VALUES (1, 0, 'a'), (1, 3, 'b'), (1, 9, 'c');")
                         .c_str(),
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    MessageRecorder messages;
    DbDeals db;
    ASSERT_TRUE(db.openDB(path));
    const std::string before = nowDateTimeText();
    // With 7 as the argument, rgansw is igansw*100/7 and at most 100: 0 gives 0, 3 gives 42.857…,
    // and 9 gives 100, not 128.57.
    db.dbMaintenance(7);
    const std::string after = nowDateTimeText();
    EXPECT_TRUE(messages.entries.empty());
    DbRows rows;
    db.exec("SELECT igansw, rgansw, iv_ord, rv_rtn, igrcrd, dtedit FROM items2 ORDER BY ididnt;", &rows);
    ASSERT_EQ(rows.size(), 3u);
    const double expected[] = {0.0, 3 * 100.0 / 7, 100.0};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NEAR(std::stod(rows[i]["rgansw"]), expected[i], 1e-4);
        EXPECT_EQ(rows[i]["iv_ord"], "0");
        EXPECT_EQ(std::stod(rows[i]["rv_rtn"]), 0.0);
        EXPECT_EQ(rows[i]["igrcrd"], "0");
        // Datetime texts are fixed-width, so comparing them as strings orders them as times;
        // dtedit must fall between the two readings.
        EXPECT_GE(rows[i]["dtedit"], before);
        EXPECT_LE(rows[i]["dtedit"], after);
    }
    // A database with every column is not touched again.
    db.exec("UPDATE items2 SET rgansw=55;");
    // All the columns are there, so the upgrade runs no update and the hand-set 55s survive.
    db.dbMaintenance(3);
    EXPECT_EQ(db.getInt("SELECT count(*) FROM items2 WHERE rgansw=55;", "count(*)"), 3);
}

// A statement of the upgrade that fails (here a trigger of the file refuses
// the values) leaves its column out too: a column added without its values
// would count as done at the next start. Once the file takes it, it is made.
TEST(DbUpgrade, AColumnGoesInWithItsValuesOrNotAtAll) {
    ScratchDir dir;
    const std::string path = dir.file("old.db");
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        // The trigger aborts any update of the 'c' row, so the upgrade's filling of values fails
        // partway.
        ASSERT_EQ(sqlite3_exec(raw,
                               (kOldItems2 + ");"
                                "INSERT INTO items2 (isound, igansw, stract) VALUES (1, 0, 'a'), (1, 3, 'c');"
                                "CREATE TRIGGER refuse BEFORE UPDATE ON items2 WHEN OLD.stract='c' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    MessageRecorder messages;
    DbDeals db;
    ASSERT_TRUE(db.openDB(path));
    auto columns = [&db] {
        DbRows rows;
        db.exec("pragma table_info(items2);", &rows);
        std::string names;
        for (DbRow& r : rows) names += r["name"] + " ";
        return names;
    };
    // The failed upgrade returns false and leaves rgansw out of the table. Its error text is the
    // trigger's message.
    EXPECT_FALSE(db.dbMaintenance(7));
    EXPECT_EQ(columns().find("rgansw"), std::string::npos);
    EXPECT_EQ(db.lastErrorText(), "refused");
    ASSERT_TRUE(db.exec("DROP TRIGGER refuse;"));
    // Once the trigger is dropped, the next run adds the columns together with their values and
    // returns true.
    EXPECT_TRUE(db.dbMaintenance(7));
    EXPECT_NE(columns().find("rgansw"), std::string::npos);
    EXPECT_NE(columns().find("dtedit"), std::string::npos);
}

TEST(DbUpgrade, OnlyDteditMissingGetsTheStartTime) {
    ScratchDir dir;
    const std::string path = dir.file("old.db");
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        // Every new column but dtedit is already there, with values set by hand.
        sqlite3_exec(raw,
                     (kOldItems2 + ", rgansw real, iv_ord integer, rv_rtn real, igrcrd integer);"
                      "INSERT INTO items2 (igansw, rgansw, iv_ord, rv_rtn, igrcrd) VALUES (2, 40.0, 5, 12.5, 3);")
                         .c_str(),
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    DbDeals db;
    ASSERT_TRUE(db.openDB(path));
    db.dbMaintenance(7);
    DbRows rows;
    db.exec("SELECT * FROM items2;", &rows);
    // The values already stored are left as they were. "40.0" is how SQLite writes a real as text.
    EXPECT_EQ(rows.at(0)["rgansw"], "40.0");
    EXPECT_EQ(rows.at(0)["iv_ord"], "5");
    EXPECT_EQ(rows.at(0)["igrcrd"], "3");
    // dtedit gets a full "YYYY-MM-DD HH:MM:SS" text, which is 19 characters.
    EXPECT_EQ(rows.at(0)["dtedit"].size(), 19u);
}

TEST_F(Db, HistoryPointsAreReadInTableOrder) {
    // A decimal comma is read as a point. An all-NULL row gives zeros, and a count of 100000 is
    // taken as it stands.
    db.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) VALUES ('12,50000', 300, '2014-03-07 12:00:00', '3.25000'),"
            " (NULL, NULL, NULL, NULL), ('1.0', 100000, '2014-03-08 12:00:00', '1.0');");
    std::vector<ELAnswPnt> points;
    db.getAnswers(&points);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2].iSentN, 100000);  // past 32,767 sentences the count does not wrap
    EXPECT_DOUBLE_EQ(points[0].dRating, 12.5);
    EXPECT_EQ(points[0].iSentN, 300);
    EXPECT_DOUBLE_EQ(points[0].dAnsPerDay, 3.25);
    // dDay is the parsed time in seconds divided by 86400, a day count with its fraction.
    EXPECT_DOUBLE_EQ(points[0].dDay, GetTimeFromChar("2014-03-07 12:00:00") / 86400.0);
    EXPECT_EQ(points[1].dRating, 0.0);
    EXPECT_EQ(points[1].dDay, 0.0);
}

// Each day's offset is looked up once while the history is read, and plain
// decimals are read on a short path; every row still comes back as reading it
// alone gives it: around summer time's start and end, at midnight, after days
// without answers, out of order, in other shapes.
TEST_F(Db, HistoryIsReadAsEachRowAlone) {
    // Central European rules: clocks jump from 02:00 to 03:00 on 31 March 2024 and go back from
    // 03:00 on 27 October 2024. The dates include a time in the skipped hour, one in the hour that
    // happens twice, a date alone, a short form, an empty text and an integer.
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const DbValue dates[] = {
        "2024-03-30 23:59:59", "2024-03-31 00:00:00", "2024-03-31 01:59:59", "2024-03-31 02:30:00",
        "2024-03-31 03:00:00", "2024-04-03 00:00:01", "2024-10-27 02:30:00", "2024-10-27 03:00:00",
        "2024-10-27 23:59:59", "2024-12-31 23:59:59", "2024-03-31 12:00:00", "2024-10-27",
        "2024-10-27 2:5:7",    "",                    20241027LL,
    };
    const char* const decimals[] = {"12.34567", "12,5", "-0.5", " 3.5", "+2", "0x1A", "1e400", "1e-400",
                                    "4.5abc",   "abc",  "",     "7",    "0.1", "1,5,5"};
    // 15 dates and 14 decimals, so 15 rows, with both lists wrapping. Row 14 pairs the integer
    // date with "12.34567" as rating and "12,5" as answers per day.
    const size_t rows = std::max(std::size(dates), std::size(decimals));
    auto date = [&](size_t i) { return dates[i % std::size(dates)]; };
    auto decimal = [&](size_t i) { return std::string(decimals[i % std::size(decimals)]); };
    for (size_t i = 0; i < rows; ++i)
        db.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) VALUES (?, 3, ?, ?);", nullptr,
                {decimal(i), date(i), decimal(i + 1)});
    std::vector<ELAnswPnt> points;
    db.getAnswers(&points);
    ASSERT_EQ(points.size(), rows);
    // The reference reads one value alone. Every comma becomes a point before cToDouble, so
    // "1,5,5" is read as "1.5.5".
    auto alone = [](std::string s) {
        for (char& c : s)
            if (c == ',') c = '.';
        return cToDouble(s.c_str());
    };
    for (size_t i = 0; i < rows; ++i) {
        const std::string text = std::holds_alternative<std::string>(date(i))
                                     ? std::get<std::string>(date(i))
                                     : std::to_string(std::get<long long>(date(i)));
        // Comparisons are exact: the shortcuts must give the very same double as reading each row
        // by itself. An integer date is turned into its decimal text first.
        EXPECT_EQ(points[i].dDay, static_cast<double>(GetTimeFromChar(text.c_str())) / 24 / 60 / 60) << text;
        EXPECT_EQ(points[i].dRating, alone(decimal(i))) << decimal(i);
        EXPECT_EQ(points[i].dAnsPerDay, alone(decimal(i + 1))) << decimal(i + 1);
    }
}

// The transaction guard: a scope commits only when told to; anything else
// (an early return, a failed commit) rolls back. Inside a transaction already
// open the guard leaves the outer one alone.
TEST_F(Db, TransactionGuardCommitsOnlyWhenToldTo) {
    auto rows = [&] { return count("SELECT count(*) FROM wrdstt;"); };
    {
        // With no transaction open, the guard begins one and reports that it did.
        DbDeals::Transaction tx(db, DbDeals::Transaction::Immediate);
        EXPECT_TRUE(tx.began());
        EXPECT_TRUE(db.inTransaction());
        db.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (1, 0, 0, 'kept');");
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(rows(), 1);
    {
        // Leaving the scope without commit() rolls back, so 'dropped' is gone.
        DbDeals::Transaction tx(db, DbDeals::Transaction::Exclusive);
        db.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (1, 0, 0, 'dropped');");
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(rows(), 1) << "left without a commit: rolled back";

    db.exec("BEGIN;");
    {
        // Inside a transaction already open, the guard begins nothing. Its commit returns true and
        // leaves the outer transaction running.
        DbDeals::Transaction inner(db, DbDeals::Transaction::Immediate);
        EXPECT_FALSE(inner.began()) << "joins the open one";
        db.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (1, 0, 0, 'outer');");
        EXPECT_TRUE(inner.commit());
        EXPECT_TRUE(db.inTransaction()) << "the outer transaction is its owner's to end";
    }
    EXPECT_TRUE(db.inTransaction());
    // Rolling back the outer transaction takes 'outer' with it, so the count stays 1.
    db.exec("ROLLBACK;");
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(messages.entries.empty());

    // Another connection holding the database: BEGIN fails (after the busy
    // wait), the guard has begun nothing and ends nothing.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // The other connection's exclusive lock makes the guard's BEGIN fail after the busy wait. That
    // shows one box with SQLite's own text, and commit() still returns true with nothing to end.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        DbDeals::Transaction tx(db, DbDeals::Transaction::Immediate);
        EXPECT_FALSE(tx.began());
        EXPECT_TRUE(tx.commit());
    }
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].text, "database is locked");
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// A sentence row read into its struct: numbers as numbers, NULLs as the
// generic rows have always shown them, stored texts turned back.
TEST_F(Db, SentenceRowsAreReadIntoTheirStruct) {
    // The row has a large negative iplace, past 32 bits, the apostrophe mark in strbef and a bound
    // stract. dtansn and straft get NULL.
    db.exec("INSERT INTO items2 (isound, isndbg, isndfn, isigns, irng_2, iaansw, igansw, dtansw, iplace, strbef, stract, "
            "straft, strtrn, strind, ipic_3, rgansw, iv_ord, rv_rtn, igrcrd) VALUES (4, 11025, 33075, 1, 675, 6, 3, "
            "'2024-01-02 03:04:05', -123456789012, 'I#*#m here.', ?, NULL, 'x', '1 2 ', 7, 42.857142857142854, 9, 12.5, 2);",
            nullptr, {std::string("Don#*#t \xc2\xab\xd1\x87\xd1\x82\xd0\xbe\xc2\xbb")});
    const long long id = db.lastInsertRowId();
    SentenceRow r;
    ASSERT_TRUE(db.readSentence(id, r));
    EXPECT_EQ(r.ididnt, id);
    ASSERT_TRUE(r.isound.has_value());
    EXPECT_EQ(*r.isound, 4);
    EXPECT_EQ(r.isndbg, 11025);
    EXPECT_EQ(r.isndfn, 33075);
    EXPECT_EQ(r.irng_2, 675);
    EXPECT_EQ(r.iaansw, 6);
    EXPECT_EQ(r.igansw, 3);
    EXPECT_EQ(r.dtansw, "2024-01-02 03:04:05");
    // A NULL text column reads as "null", as the generic rows give it.
    EXPECT_EQ(r.dtansn, "null");
    EXPECT_EQ(r.iplace, -123456789012LL);
    EXPECT_EQ(r.strbef, "I'm here.");
    EXPECT_EQ(r.stract, "Don't \xc2\xab\xd1\x87\xd1\x82\xd0\xbe\xc2\xbb");
    EXPECT_EQ(r.straft, "null");
    EXPECT_EQ(r.strind, "1 2 ");
    EXPECT_EQ(r.ipic_3, 7);
    // rgansw is read through SQLite's text form of the real, 15 significant digits, so it comes
    // back as 42.8571428571429.
    EXPECT_DOUBLE_EQ(r.rgansw, 42.8571428571429);  // as SQLite's text gives it
    EXPECT_EQ(r.iv_ord, 9);
    EXPECT_DOUBLE_EQ(r.rv_rtn, 12.5);
    EXPECT_EQ(r.igrcrd, 2);

    // A NULL in isound leaves the optional empty instead of giving 0.
    db.exec("UPDATE items2 SET isound=NULL WHERE ididnt=?;", nullptr, {id});
    ASSERT_TRUE(db.readSentence(id, r));
    EXPECT_FALSE(r.isound.has_value());
    SentenceRow untouched;
    untouched.stract = "as it was";
    // An id with no row returns false and leaves every field of the struct as it was.
    EXPECT_FALSE(db.readSentence(id + 1, untouched));
    EXPECT_EQ(untouched.stract, "as it was");

    std::vector<long long> seen;
    // The query selects only two columns; the row is still passed on, with its ididnt set.
    db.forEachSentence("SELECT ididnt, stract FROM items2 ORDER BY ididnt;",
                       [&](const SentenceRow& row) { seen.push_back(row.ididnt); });
    EXPECT_EQ(seen, std::vector<long long>{id});
}

// The update hook reports every row this connection changes, to its one owner.
TEST_F(Db, UpdateHookNamesTheChangedRows) {
    std::vector<std::string> changes;
    int owner = 0, other = 0;
    // setUpdateHook returns the owner it replaces, nullptr the first time. The hook gets the
    // schema name, table and rowid of each changed row.
    EXPECT_EQ(db.setUpdateHook(&owner, [&](const char* dbName, const char* table, long long rowid) {
        changes.push_back(std::string(dbName) + "." + table + ":" + std::to_string(rowid));
    }), nullptr);
    const long long before = db.totalChanges();
    db.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (1, 0, 0, 'a'), (1, 0, 0, 'b');");
    db.exec("UPDATE wrdstt SET icount=2 WHERE twordd='b';");
    // Two inserted rows and one update give three reports; the update reports row 2 again.
    EXPECT_EQ(changes, (std::vector<std::string>{"main.wrdstt:1", "main.wrdstt:2", "main.wrdstt:2"}));
    EXPECT_EQ(db.totalChanges() - before, 3);
    // Clearing the hook returns the old owner and leaves no owner, so the delete after it goes
    // unreported.
    EXPECT_EQ(db.setUpdateHook(&other, nullptr), &owner);
    EXPECT_EQ(db.updateHookOwner(), nullptr) << "no hook, no owner";
    db.exec("DELETE FROM wrdstt WHERE twordd='a';");
    EXPECT_EQ(changes.size(), 3u);

    // Another connection's commit is seen as a new data version, not by the hook.
    const int version = db.dataVersion();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (1, 0, 0, 'c');", nullptr, nullptr,
                 nullptr);
    sqlite3_close(raw);
    EXPECT_NE(db.dataVersion(), version);
    // A connection opened anew has no hook.
    db.setUpdateHook(&owner, [](const char*, const char*, long long) {});
    db.closeDB();
    ASSERT_TRUE(db.openDB(path));
    EXPECT_EQ(db.updateHookOwner(), nullptr);
}

}  // namespace
