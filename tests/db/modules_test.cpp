// Managing installed modules on a real study database: switching, deleting
// (whole or not at all) and saving a module's texts byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "common/testutil.h"
#include "db/dbdeals.h"
#include "db/modules.h"
#include "fixtures/modulefiles.h"

namespace fs = std::filesystem;

namespace {

// Members are built in the order they are declared: the scratch folder first, then the working
// directory is changed to it, so relative paths such as Saved/ and LX_01.db land inside the
// folder.
class ModulesTest : public ::testing::Test {
protected:
    // Runs after every member exists; a failed open ends the test here.
    void SetUp() override { ASSERT_TRUE(db.openDB(dir.file("LX_01.db"))); }
    long long addModule(const std::string& sfname, int on = 1) {
        // on goes into isigns, which switches() reads back.
        db.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (?, 0, ?);", nullptr, {(long long)on, sfname});
        // The new row's id serves as the module id for the other helpers.
        return db.lastInsertRowId();
    }
    // Texts in their stored form (apostrophes as "#*#").
    void addSentence(long long module, const std::string& text, const std::string& translation) {
        // The texts are bound exactly as given, so tests control the stored form, including the
        // older encoding.
        db.exec("INSERT INTO items2 (isound, iplace, stract, strtrn, strbef, straft) VALUES (?, 1, ?, ?, '', '');", nullptr,
                {module, text, translation});
    }
    // sql must select a column named count(*).
    int count(const std::string& sql) { return db.getInt(sql.c_str(), "count(*)"); }
    std::string switches() {
        std::string s;
        // One digit per module in ididnt order, e.g. "101" for on, off, on.
        db.exec("SELECT isigns FROM sounds ORDER BY ididnt;", [&](int, const char* const*, const char* const* v) { s += v[0]; });
        return s;
    }
    ModuleRow module(long long id) {
        ModuleRow m;
        // A failed read is reported as a test failure, but an empty ModuleRow is still returned.
        EXPECT_TRUE(readModule(db, id, m));
        return m;
    }

    ScratchDir dir{"lx-modules"};
    ChangeDir cd{dir.path()};
    DbDeals db;
    // Collects the messages shown by the code under test; tests that expect none check that
    // entries is empty.
    MessageRecorder messages;
};

}  // namespace

TEST_F(ModulesTest, SwitchingOneOrAll) {
    const long long a = addModule("a.mp3", 1), b = addModule("b.mp3", 0);
    addModule("c.mp3", 1);
    // a was on, so after the flip the switches read a off, b off, c on.
    EXPECT_TRUE(flipModule(db, a));
    EXPECT_EQ(switches(), "001");
    EXPECT_TRUE(flipModule(db, b));
    EXPECT_TRUE(flipModule(db, a));
    EXPECT_EQ(switches(), "111");  // twice is as before
    // An id with no row gives false.
    EXPECT_FALSE(flipModule(db, 999));
    switchAllModules(db, false);
    EXPECT_EQ(switches(), "000");
    switchAllModules(db, true);
    EXPECT_EQ(switches(), "111");
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(ModulesTest, DeletingTakesTheModuleWithItsSentencesOnly) {
    const long long a = addModule("a.mp3"), b = addModule("b.mp3");
    for (int i = 0; i < 3; ++i) addSentence(a, "A sentence.", "");
    addSentence(b, "B sentence.", "");
    db.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (1, 0, 1, 'sentence');");
    EXPECT_TRUE(deleteModule(db, a));
    EXPECT_EQ(count("SELECT count(*) FROM sounds;"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM items2;"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM items2 WHERE isound=" + std::to_string(b) + ";"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM wrdstt;"), 1);  // words wait for the next rebuild
    EXPECT_TRUE(deleteModule(db, b));  // the only module
    EXPECT_EQ(count("SELECT count(*) FROM sounds;"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM items2;"), 0);
    EXPECT_TRUE(messages.entries.empty());
}

// When the sentences cannot be deleted, the module stays whole: its row is
// not deleted alone.
TEST_F(ModulesTest, ADeletionThatFailsHalfwayChangesNothing) {
    const long long a = addModule("a.mp3");
    addSentence(a, "One.", "");
    addSentence(a, "Two.", "");
    // The trigger aborts every delete from items2, so the sentence deletion fails partway.
    db.exec("CREATE TRIGGER keep BEFORE DELETE ON items2 BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    EXPECT_FALSE(deleteModule(db, a));
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].caption, "sqlite exec error:");
    // No transaction is left open after the failure.
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count("SELECT count(*) FROM sounds;"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM items2;"), 2);
}

TEST_F(ModulesTest, ExportWritesBothFilesByteForByte) {
    // empty has no sentences, and other's sentence must not appear in talk's files.
    const long long talk = addModule("talk.mp3"), other = addModule("other.mp3"), empty = addModule("empty.mp3");
    addSentence(talk, "It#*#s fine.", "Всё хорошо.");
    addSentence(other, "Not this one.", "");
    addSentence(talk, "Don#*#t say \"never\".", "");
    // Stored in windows-1251, yet expected in the file below in the same form as the other lines.
    addSentence(talk, fx::toCp1251("Старая база."), fx::toCp1251("Перевод в старой кодировке."));
    // A NULL translation gives an empty line in talk.txr, and its line is still kept in talk.txt.
    db.exec("INSERT INTO items2 (isound, iplace, stract, strtrn) VALUES (?, 1, 'No translation.', NULL);", nullptr, {talk});
    ASSERT_FALSE(fs::exists("Saved"));

    // An empty answer means both files were saved.
    EXPECT_EQ(exportModuleTexts(db, module(talk)), "");
    // Each file opens with its own path written with a backslash, then a blank line; every line
    // ends in CRLF, #*# comes back as an apostrophe, and two empty lines close the file.
    EXPECT_EQ(readFile("Saved/talk.txt"),
              "Saved\\talk.txt\r\n\r\nIt's fine.\r\nDon't say \"never\".\r\nСтарая база.\r\nNo translation.\r\n\r\n\r\n");
    EXPECT_EQ(readFile("Saved/talk.txr"),
              "Saved\\talk.txr\r\n\r\nВсё хорошо.\r\n\r\nПеревод в старой кодировке.\r\n\r\n\r\n\r\n");

    EXPECT_EQ(exportModuleTexts(db, module(empty)), "");
    // With no sentences, only the opening and closing lines remain.
    EXPECT_EQ(readFile("Saved/empty.txt"), "Saved\\empty.txt\r\n\r\n\r\n\r\n");
    EXPECT_EQ(readFile("Saved/empty.txr"), "Saved\\empty.txr\r\n\r\n\r\n\r\n");

    // Saved again: the files are written anew, nothing else is left in the folder.
    db.exec("UPDATE items2 SET stract='Changed.' WHERE stract='It#*#s fine.';");
    EXPECT_EQ(exportModuleTexts(db, module(talk)), "");
    // 28 characters are the 14-character path, two CRLFs and "Changed." with its CRLF.
    EXPECT_EQ(readFile("Saved/talk.txt").substr(0, 28), "Saved\\talk.txt\r\n\r\nChanged.\r\n");
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator("Saved")) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    // Rewriting leaves no leftover files, such as .part files, beside the four.
    EXPECT_EQ(files, (std::vector<std::string>{"empty.txr", "empty.txt", "talk.txr", "talk.txt"}));
    EXPECT_TRUE(messages.entries.empty());
}

// A file that cannot be written is told, and a good file from before stays.
TEST_F(ModulesTest, ExportThatCannotBeWrittenSaysWhy) {
    const long long talk = addModule("talk.mp3");
    addSentence(talk, "One.", "Один.");
    struct Case {
        const char* what;
        // make puts the obstacle in place after Saved has been removed.
        std::function<void()> make;
        std::string start;  // of the answer
    };
    const std::vector<Case> cases = {
        {"Saved is a file", [] { writeFile("Saved", "a file"); },
         "The sentences of the module 'talk' could not be saved in \"Saved/talk.txt\":\nNot a directory"},
        {"talk.txr is a folder", [] {
             fs::create_directories("Saved/talk.txr/inside");
         }, "The translations of the module 'talk' could not be saved in \"Saved/talk.txr\":\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without Saved, so the previous case's obstacle cannot affect it.
        fs::remove_all("Saved");
        c.make();
        const std::string answer = exportModuleTexts(db, module(talk));
        // Only the start of the answer is compared, because the rest may carry the system's error
        // text.
        EXPECT_EQ(answer.substr(0, c.start.size()), c.start) << answer;
    }
    // The folder standing in place of talk.txr is left as it was.
    EXPECT_TRUE(fs::is_directory("Saved/talk.txr"));
    // Neither failure leaves a .part file behind.
    EXPECT_FALSE(fs::exists("Saved/talk.txr.part"));
    EXPECT_FALSE(fs::exists("Saved/talk.txt.part"));
}
