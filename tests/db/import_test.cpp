// Importing modules: the rows written, the results and messages for bad
// input, the stored form of texts, the .pos edge cases, the transaction.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "db/import_support.h"
#include "fixtures/modulefiles.h"
#include "text/datetime.h"
#include "text/storedtext.h"
#include "text/message.h"

using namespace importtest;
namespace fs = std::filesystem;

namespace {

// The leading 1 marks the record as a sentence; the layout test reads sentence() as true for it.
// The six picture fields default to zero.
PosRecord sentence(int begin, int end, std::array<int16_t, 6> pics = {}) { return {1, begin, end, pics}; }
// A record whose first field is 0 marks its text line as having no sound, so that line gets no
// items2 row.
PosRecord noSentence() { return {0, 0, 0, {}}; }

// atoi yields 0 for "NULL" or any other non-numeric text, so an absent value compares as 0.
int asInt(const std::string& s) { return std::atoi(s.c_str()); }

// The length is taken from the lead byte's high bits, and each following byte must be a 10xxxxxx
// continuation byte. For "ж", D0 B6, D0 gives n=2 and B6 passes the continuation check. Lead bytes
// 80–BF and F8–FF give n=0 and fail.
bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // A multibyte sequence cut off by the end of the string fails here, before its
        // continuation bytes are read.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

// A module of a title line and four sentences: every column of every row.
TEST_F(ImportTest, WritesTheSoundsRowAndOneItemsRowPerSentence) {
    fx::ModuleSpec m;
    m.base = "Lesson1";
    m.text = fx::joinLines({"Title line", "It's here.", "  Two\twords  ", "Third one.", "Last one."}, "\r\n");
    // The title line is marked as no sentence, so it gets no row, but it still serves as strbef of
    // the first sentence. Four sentences mean four rows.
    m.pos = posFileBytes({noSentence(), sentence(100, 2000, {2, 0, 1, 0, 0, 0}), sentence(2100, 4000),
                          sentence(4100, 6000, {1, 2, 0, 0, 0, 0}), sentence(6100, 8000)});
    m.translations = fx::joinLines({"", "Это здесь.", "Два слова"});
    fx::writeModule(data(""), m);

    // before and after bracket the import so dtedit can be checked against the clock with a
    // second's slack either side.
    const time_t before = std::time(nullptr);
    ASSERT_EQ(addItems("Lesson1.txt"), kAddOk);
    const time_t after = std::time(nullptr);
    EXPECT_TRUE(messages.entries.empty());

    auto sounds = rows("SELECT * FROM sounds;");
    ASSERT_EQ(sounds.size(), 1u);
    const int id = asInt(sounds[0]["ididnt"]);
    EXPECT_EQ(sounds[0]["isigns"], "1");
    // icodes is the sounds row's own id plus 10000.
    EXPECT_EQ(asInt(sounds[0]["icodes"]), id + 10000);
    EXPECT_EQ(sounds[0]["sfname"], "Lesson1.mp3");

    auto it = items();
    ASSERT_EQ(it.size(), 4u);
    struct Want {
        int begin, end;
        const char *bef, *act, *aft, *trn;
        std::array<int, 6> pics;
    };
    const Want want[] = {
        {100, 2000, "Title line", "It#*#s here.", "Two words", "Это здесь.", {2, 0, 1, 0, 0, 0}},
        {2100, 4000, "It#*#s here.", "Two words", "Third one.", "Два слова", {0, 0, 0, 0, 0, 0}},
        {4100, 6000, "Two words", "Third one.", "Last one.", "", {1, 2, 0, 0, 0, 0}},
        {6100, 8000, "Third one.", "Last one.", "", "", {0, 0, 0, 0, 0, 0}},
    };
    // The picture fields of a .pos record map in order onto these columns. The first is the count,
    // as the .pos edge-case test shows.
    const char* picCols[] = {"ipicnm", "ipic_1", "ipic_2", "ipic_3", "ipic_4", "ipic_5"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto& r = it[i];
        EXPECT_EQ(asInt(r["isound"]), id);
        EXPECT_EQ(asInt(r["isndbg"]), want[i].begin);
        EXPECT_EQ(asInt(r["isndfn"]), want[i].end);
        EXPECT_EQ(r["isigns"], "1");
        for (const char* c : {"irange", "irng_2", "iaansw", "igansw", "iv_ord", "igrcrd"}) EXPECT_EQ(r[c], "0") << c;
        EXPECT_EQ(r["rgansw"], "0.0");
        EXPECT_EQ(r["rv_rtn"], "0.0");
        // Every row of the first module in an empty queue gets place -11.
        EXPECT_EQ(r["iplace"], "-11");
        EXPECT_EQ(r["isntbf"], "-1");
        EXPECT_EQ(r["isntaf"], "-1");
        EXPECT_EQ(r["strbef"], want[i].bef);
        EXPECT_EQ(r["stract"], want[i].act);
        EXPECT_EQ(r["straft"], want[i].aft);
        EXPECT_EQ(r["strtrn"], want[i].trn);
        EXPECT_EQ(r["strind"], "0");
        for (int k = 0; k < 6; ++k) EXPECT_EQ(asInt(r[picCols[k]]), want[i].pics[k]) << picCols[k];
        // dtansw and dtansn hold the same time, and dtedit is exactly 910 s after it.
        EXPECT_EQ(r["dtansw"], r["dtansn"]);
        const time_t answered = GetTimeFromChar(r["dtansw"].c_str());
        const time_t edited = GetTimeFromChar(r["dtedit"].c_str());
        EXPECT_GE(edited, before - 1);
        EXPECT_LE(edited, after + 1);
        EXPECT_EQ(edited - answered, 910);
    }
    // The access layer hands the apostrophe back.
    DbRows read;
    // A read through the access layer turns "#*#" back into an apostrophe, unlike the raw
    // connection above.
    db.exec("SELECT stract FROM items2 WHERE isndbg=100;", &read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]["stract"], "It's here.");
}

TEST_F(ImportTest, NextModuleComesFirstInTheQueueAndKeepsTheChosenLetterCase) {
    // Both of first's rows get place -11, as in the test above.
    fx::writeModule(data(""), {"first", "A.\nB.\n", posFileBytes({sentence(1, 2), sentence(3, 4)})});
    fx::writeModule(data(""), {"Second", "C.\n", posFileBytes({sentence(5, 6)})});
    ASSERT_EQ(addItems("first.txt"), kAddOk);
    // Moving A. to 89 leaves B.'s -11 as the smallest place, so the expected -21 below is the
    // smallest minus 10.
    db.exec("UPDATE items2 SET iplace=iplace+100 WHERE stract='A.';");  // the smallest is now -11 (B.)
    // Only the file name of the chosen path counts. The module is found in Data/ and keeps the
    // case typed, hence "Second.mp3".
    ASSERT_EQ(addItems("/some/where/else/Second.txt"), kAddOk);
    auto r = rows("SELECT i.iplace, s.sfname FROM items2 i JOIN sounds s ON s.ididnt=i.isound WHERE i.stract='C.';");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["iplace"], "-21");
    EXPECT_EQ(r[0]["sfname"], "Second.mp3");
}

// Bad input: the result, the message, and a database that did not change.
TEST_F(ImportTest, BadInputIsAnsweredAndChangesNothing) {
    // Lesson10 stays installed through every case. Its name begins with "lesson1" apart from case,
    // yet only the first case expects a duplicate.
    fx::writeModule(data(""), {"Lesson10", "Old.\n", posFileBytes({sentence(1, 2)})});
    ASSERT_EQ(addItems("Lesson10.txt"), kAddOk);
    // The message names the missing files with the chosen letter case.
    const std::string missing = "There is no needed files: \nData/lesson1.mp3\nor\nData/lesson1.pos";
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> make;
        int result;
        std::string message;  // empty: no message
    };
    const std::string twoLines = "One.\nTwo.\n";
    std::vector<Case> cases = {
        {"the same name in other Latin capitals", [&](auto& f) { fx::writeModule(f, {"lesson1", twoLines, posFileBytes({sentence(1, 2)})}); },
         kAddDuplicate, "This item had already been added!"},
        {"no mp3", [&](auto& f) { fx::writeModule(f, {"lesson1", twoLines, posFileBytes({sentence(1, 2)}), {}, {}, false}); },
         kAddMissingFiles, missing},
        {"no pos", [&](auto& f) { fx::writeModule(f, {"lesson1", twoLines, posFileBytes({sentence(1, 2)})}); fs::remove(f + "/lesson1.pos"); },
         kAddMissingFiles, missing},
        {"no line marked", [&](auto& f) { fx::writeModule(f, {"lesson1", twoLines, posFileBytes({noSentence(), noSentence()})}); },
         kAddNoSentences, "There is no data in these files!"},
        {"N is 0", [&](auto& f) { fx::writeModule(f, {"lesson1", twoLines, posFileBytes({sentence(1, 2)}, 0)}); },
         kAddNoSentences, "There is no data in these files!"},
        {"N is negative", [&](auto& f) { fx::writeModule(f, {"lesson1", twoLines, posFileBytes({sentence(1, 2)}, -5)}); },
         kAddNoSentences, "There is no data in these files!"},
        {"empty text", [&](auto& f) { fx::writeModule(f, {"lesson1", "", posFileBytes({sentence(1, 2)})}); },
         kAddNoSentences, "There is no data in these files!"},
        {"pos of 3 bytes", [&](auto& f) { fx::writeModule(f, {"lesson1", twoLines, std::string("\x01\x00\x00", 3)}); },
         kAddNoSentences, "There is no data in these files!"},
        {"pos of N only", [&](auto& f) { fx::writeModule(f, {"lesson1", twoLines, posFileBytes({sentence(1, 2)}).substr(0, 4)}); },
         kAddNoSentences, "There is no data in these files!"},
        {"pos ends inside the first record", [&](auto& f) { fx::writeModule(f, {"lesson1", twoLines, posFileBytes({sentence(1, 2)}).substr(0, 13)}); },
         kAddNoSentences, "There is no data in these files!"},
        {"text unreadable", [&](auto& f) {
             // Replacing the text with a directory of the same name makes it exist but not be a
             // regular file.
             fx::writeModule(f, {"lesson1", twoLines, posFileBytes({sentence(1, 2)})});
             fs::remove(f + "/lesson1.txt");
             fs::create_directory(f + "/lesson1.txt");
         }, kAddTextUnreadable, "Data/lesson1.txt cannot be read: not a regular file.\nNothing was added."},
        {"text missing", [&](auto& f) { fx::writeModule(f, {"lesson1", twoLines, posFileBytes({sentence(1, 2)})}); fs::remove(f + "/lesson1.txt"); },
         kAddTextUnreadable, "Data/lesson1.txt cannot be read: missing.\nNothing was added."},
        {"pos unreadable", [&](auto& f) {
             // The same trick for the .pos file gives its own result and message.
             fx::writeModule(f, {"lesson1", twoLines, posFileBytes({sentence(1, 2)})});
             fs::remove(f + "/lesson1.pos");
             fs::create_directory(f + "/lesson1.pos");
         }, kAddPosUnreadable, "Data/lesson1.pos cannot be read: not a regular file.\nNothing was added."},
    };
    // Reading a named pipe waits for a writer and /dev/zero never ends: both
    // are refused before anything is read.
    auto special = [&](const std::string& ext, bool pipe, int result) {
        // The file is written complete, translations included, and then one of its files is
        // replaced. [=] copies ext, pipe and twoLines, so the stored Case still holds them after
        // this lambda returns.
        return Case{pipe ? "named pipe" : "link to /dev/zero",
                    [=](auto& f) {
                        fx::writeModule(f, {"lesson1", twoLines, posFileBytes({sentence(1, 2)}), "Eins.\nZwei.\n"});
                        const std::string path = f + "/lesson1" + ext;
                        fs::remove(path);
                        // mkfifo returns 0 on success. The pipe has no writer, so opening it for
                        // reading would block.
                        if (pipe) ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                        else fs::create_symlink("/dev/zero", path);
                    },
                    result, "Data/lesson1" + ext + " is a named pipe or a device, not a file.\nThe module cannot be added."};
    };
    // .txr and .ims special files are reported like an unreadable text, and an .mp3 pipe like
    // missing files.
    cases.push_back(special(".pos", true, kAddPosUnreadable));
    cases.push_back(special(".pos", false, kAddPosUnreadable));
    cases.push_back(special(".txt", true, kAddTextUnreadable));
    cases.push_back(special(".txt", false, kAddTextUnreadable));
    cases.push_back(special(".txr", true, kAddTextUnreadable));
    cases.push_back(special(".mp3", true, kAddMissingFiles));
    cases.push_back(special(".ims", false, kAddTextUnreadable));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all, because earlier cases leave directories or pipes where the files were.
        for (const char* ext : {".txt", ".mp3", ".pos", ".txr", ".ims"}) fs::remove_all(data(std::string("lesson1") + ext));
        c.make(data(""));
        // A duplicate is told before anything else; the other cases need the old module gone.
        if (c.result != kAddDuplicate) db.exec("UPDATE sounds SET sfname='Older.mp3';");
        else db.exec("UPDATE sounds SET sfname='LESSON1.mp3';");
        // The snapshot is taken through the raw connection after the sfname update, so only the
        // import itself can make the dumps differ.
        const std::string before = dump(raw.handle());
        messages.entries.clear();
        EXPECT_EQ(addItems("lesson1.txt"), c.result);
        if (c.message.empty()) {
            EXPECT_TRUE(messages.entries.empty());
        } else {
            // Each refusal shows exactly one message, always captioned "Ooops....".
            ASSERT_EQ(messages.entries.size(), 1u);
            EXPECT_EQ(messages.entries[0].text, c.message);
            EXPECT_EQ(messages.entries[0].caption, "Ooops....");
        }
        EXPECT_EQ(dump(raw.handle()), before);
    }
}

// A duplicate is a module of the same whole name; only the case of Latin
// letters is ignored, and "_" or "%" in a name are just characters.
TEST_F(ImportTest, ADuplicateIsTheSameWholeName) {
    struct Case {
        const char* installed;  // sfname of the module already there
        const char* chosen;     // the .txt chosen
        bool duplicate;
    };
    const Case cases[] = {
        {"Everyday.mp3", "Every.txt", false},      // a part of the name was enough before
        {"Lesson10.mp3", "lesson1.txt", false},
        {"Everyday.mp3", "Everyday.txt", true},
        {"EVERYDAY.mp3", "everyday.txt", true},
        {"axb.mp3", "a_b.txt", false},             // "_" matched any character
        {"abc.mp3", "a%.txt", false},              // "%" matched anything
        {"a_b.mp3", "A_B.txt", true},
        {"Урок.mp3", "урок.txt", false},           // other letters are compared as they are
        {"Урок.mp3", "Урок.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " / " + c.chosen);
        // Each case starts from an empty queue holding one installed sound, bound as a parameter
        // so its name is stored exactly.
        db.exec("DELETE FROM items2; DELETE FROM sounds;");
        db.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 0, ?);", nullptr, {std::string(c.installed)});
        // Dropping the last 4 characters, ".txt", gives the module's base name; "a_b.txt" becomes
        // "a_b".
        const std::string base = std::string(c.chosen).substr(0, std::strlen(c.chosen) - 4);
        fx::writeModule(data(""), {base, "One.\n", posFileBytes({sentence(1, 2)})});
        messages.entries.clear();
        EXPECT_EQ(addItems(c.chosen), c.duplicate ? kAddDuplicate : kAddOk);
        // A refused import leaves the one installed row, and an accepted one adds its own.
        EXPECT_EQ(rows("SELECT count(*) AS n FROM sounds;")[0]["n"], c.duplicate ? "1" : "2");
        EXPECT_EQ(messages.entries.size(), c.duplicate ? 1u : 0u);
    }
}

// How many records a .pos file gives, however its N and its length disagree
// with the text.
TEST_F(ImportTest, PosRecordsAreBoundByNTheTextTheRecordAreaAndTheFileLength) {
    auto lines = [](int n) {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) v.push_back("Line " + std::to_string(i) + ".");
        return fx::joinLines(v);
    };
    auto records = [](int n) {
        std::vector<PosRecord> v;
        // Record i spans i*10 to i*10+5 and has one picture, index i%7.
        for (int i = 0; i < n; ++i) v.push_back(sentence(i * 10, i * 10 + 5, {1, static_cast<int16_t>(i % 7), 0, 0, 0, 0}));
        return v;
    };
    struct Case {
        const char* what;
        int textLines;
        std::string pos;
        int rows;
        std::string lastStraft;  // straft of the last row
        int lastPictures;        // ipicnm of the last row
    };
    // 500 records fill the record area: 12-byte records from offset 4 end at 6004, where the
    // picture block begins. N is far past that.
    const std::string full500 = posFileBytes(records(500), 100000);
    const std::vector<Case> cases = {
        {"N larger than the text", 3, posFileBytes(records(10)), 3, "", 1},
        {"N smaller than the text", 6, posFileBytes(records(6), 4), 4, "Line 4.", 1},
        {"N past the record area", 600, full500, 500, "Line 500.", 1},
        {"file ends inside record 3", 10, posFileBytes(records(10)).substr(0, 4 + 12 * 3 + 7), 3, "Line 3.", 0},
        {"file ends inside the picture block", 10, posFileBytes(records(10)).substr(0, 6004 + 12 * 2 + 3), 10, "", 0},
        {"odd length", 10, posFileBytes(records(10)).substr(0, 6004 + 12 * 9 + 1), 10, "", 0},
    };
    // Each case needs its own base name, or it would be a duplicate of the one before.
    int module = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = "pos" + std::to_string(module++);
        fx::writeModule(data(""), {base, lines(c.textLines), c.pos});
        ASSERT_EQ(addItems(base + ".txt"), kAddOk);
        // The join on sfname picks only this case's rows out of all the modules imported so far.
        auto r = rows("SELECT i.* FROM items2 i JOIN sounds s ON s.ididnt=i.isound WHERE s.sfname='" + base +
                      ".mp3' ORDER BY i.ididnt;");
        ASSERT_EQ(static_cast<int>(r.size()), c.rows);
        EXPECT_EQ(r.back()["straft"], c.lastStraft);
        EXPECT_EQ(asInt(r.back()["ipicnm"]), c.lastPictures);
        EXPECT_EQ(r.back()["stract"], "Line " + std::to_string(c.rows - 1) + ".");
        // The last row's sound begin must be record (rows-1)'s, so records and lines pair in
        // order.
        EXPECT_EQ(asInt(r.back()["isndbg"]), (c.rows - 1) * 10);
    }
    // Pictures are read for the records the file still holds them for.
    auto r = rows("SELECT i.ipicnm, i.ipic_1 FROM items2 i JOIN sounds s ON s.ididnt=i.isound WHERE s.sfname='pos4.mp3' ORDER BY i.ididnt;");
    ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(r[1]["ipicnm"], "1");
    EXPECT_EQ(r[1]["ipic_1"], "1");
    EXPECT_EQ(r[2]["ipicnm"], "1");  // the count lies before the cut, the index after it
    EXPECT_EQ(r[2]["ipic_1"], "0");
}

// Line ends, blanks, code pages and over-long lines all end in the same
// stored form, and a line never turns into two.
TEST_F(ImportTest, TextsAreStoredInOneFormWhateverTheFileLooksLike) {
    const std::string ru = "Мне нравится этот город.";
    const std::string longWord(3000, 'x');
    std::string longCyr;
    // "ж" is 2 bytes in UTF-8, so 1500 of them make 3000 bytes.
    for (int i = 0; i < 1500; ++i) longCyr += "ж";  // 3000 bytes, two per letter
    struct Case {
        const char* what;
        std::string text, translations;
        std::string stract0, strtrn0, stract1;
    };
    // Windows-1251 translations come out as UTF-8, a byte order mark is dropped, and blanks are
    // trimmed and collapsed. An over-long ASCII line is cut to exactly kStoredTextMax. An empty
    // strtrn0 sends the check to the cut-translation branch below.
    const std::vector<Case> cases = {
        {"LF, UTF-8", "I like it.\nNext.\n", ru + "\n", "I like it.", ru, "Next."},
        {"CRLF, Windows-1251", "I like it.\r\nNext.\r\n", fx::toCp1251(ru) + "\r\n", "I like it.", ru, "Next."},
        {"no final line break", "I like it.\nNext.", fx::toCp1251(ru), "I like it.", ru, "Next."},
        {"byte order mark", "\xEF\xBB\xBFI like it.\nNext.\n", "\xEF\xBB\xBF" + ru + "\n", "I like it.", ru, "Next."},
        {"tabs and runs of spaces", " \t I   like\t\tit. \t\nNext.\n", "  " + ru + "   \n", "I like it.", ru, "Next."},
        {"apostrophes", "It's Bob's.\nNext.\n", "Bob's\n", "It#*#s Bob#*#s.", "Bob#*#s", "Next."},
        {"long ASCII line", longWord + "\nNext.\n", longCyr + "\n", std::string(kStoredTextMax, 'x'), "", "Next."},
        {"long Windows-1251 line", "A.\nNext.\n", fx::toCp1251(longCyr) + "\n", "A.", "", "Next."},
    };
    int module = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = "txt" + std::to_string(module++);
        // Two sentences, with the translation file as the fourth member.
        fx::writeModule(data(""), {base, c.text, posFileBytes({sentence(1, 2), sentence(3, 4)}), c.translations});
        ASSERT_EQ(addItems(base + ".txt"), kAddOk);
        auto r = rows("SELECT i.* FROM items2 i JOIN sounds s ON s.ididnt=i.isound WHERE s.sfname='" + base +
                      ".mp3' ORDER BY i.ididnt;");
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0]["stract"], c.stract0);
        EXPECT_EQ(r[1]["stract"], c.stract1);
        // Each row's neighbour texts hold the same stored form as the neighbour's own stract.
        EXPECT_EQ(r[1]["strbef"], c.stract0);
        EXPECT_EQ(r[0]["straft"], c.stract1);
        // The translation file has one line, so the second sentence gets none.
        EXPECT_EQ(r[1]["strtrn"], "");
        if (!c.strtrn0.empty()) {
            EXPECT_EQ(r[0]["strtrn"], c.strtrn0);
        } else {
            // Cut between characters to the stored maximum, still the whole first line.
            const std::string& t = r[0]["strtrn"];
            EXPECT_LE(t.size(), kStoredTextMax);
            // The cut may stop one byte short so that a two-byte letter is not split, giving
            // kStoredTextMax or one less.
            EXPECT_GE(t.size(), kStoredTextMax - 1);
            EXPECT_TRUE(validUtf8(t));
            // "жж" is the first 4 bytes, so the cut kept the start of the line.
            EXPECT_EQ(t.substr(0, 4), "жж");
        }
    }
}

// English with accents and typographic quotes keeps its text whether the
// files are UTF-8 or Windows-1251, and whatever is stored is well-formed
// UTF-8, even from a line of stray bytes beside a Cyrillic letter.
TEST_F(ImportTest, AccentsAndCurlyQuotesKeepTheirTextInBothCodePages) {
    // A UTF-8 line with é, ï, a right single quote and curly double quotes.
    const std::string cafe = "Caf\xC3\xA9 au lait isn\xE2\x80\x99t \xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D.";
    const std::string ru = "Кофе с молоком.";
    struct Case {
        const char* what;
        std::string text, translations;
        std::string stract0, strtrn0;
    };
    // The expected values show 0x92, 0x93, 0x94 and 0x97 stored as ’ “ ” —. The all-stray text
    // line is read as Windows-1251, becoming two Cyrillic letters. The translation has a valid Я,
    // so it stays UTF-8, and each of its three stray bytes becomes U+FFFD (EF BF BD).
    const std::vector<Case> cases = {
        {"UTF-8", cafe + "\nIt's fine.\n", ru + "\n", cafe, ru},
        {"Windows-1251 with its own quotes", "It isn\x92t \x93so\x94 \x97 really.\nIt's fine.\n", fx::toCp1251(ru) + "\n",
         "It isn\xE2\x80\x99t \xE2\x80\x9Cso\xE2\x80\x9D \xE2\x80\x94 really.", ru},
        {"stray bytes beside a Cyrillic letter", "Bad \xFF\xFE bytes.\nIt's fine.\n", "\xD0\xAF \xC0\x80\xFE!\n",
         "Bad \xD1\x8F\xD1\x8E bytes.", "\xD0\xAF \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!"},
    };
    int module = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = "enc" + std::to_string(module++);
        fx::writeModule(data(""), {base, c.text, posFileBytes({sentence(1, 2), sentence(3, 4)}), c.translations});
        ASSERT_EQ(addItems(base + ".txt"), kAddOk);
        auto r = rows("SELECT i.* FROM items2 i JOIN sounds s ON s.ididnt=i.isound WHERE s.sfname='" + base +
                      ".mp3' ORDER BY i.ididnt;");
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0]["stract"], c.stract0);
        EXPECT_EQ(r[0]["strtrn"], c.strtrn0);
        // The plain apostrophe on the second line is still stored as "#*#" beside the other text.
        EXPECT_EQ(r[1]["stract"], "It#*#s fine.");
        for (auto& row : r)
            for (const char* col : {"strbef", "stract", "straft", "strtrn"}) EXPECT_TRUE(validUtf8(row[col])) << col;
        // Read back through the access layer: the same text, apostrophes restored.
        DbRows back;
        // The id is bound as a 64-bit integer parameter.
        db.exec("SELECT stract FROM items2 WHERE ididnt=?;", &back, {std::stoll(r[0]["ididnt"])});
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0]["stract"], c.stract0);
    }
}

// Every sentence's own insert may fail; the others still go in, and the
// failure is reported.
TEST_F(ImportTest, AFailingSentenceIsReportedAndTheOthersGoIn) {
    // The trigger aborts only the insert whose stract is 'Bad.', and RAISE's text becomes the
    // error message.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON items2 WHEN NEW.stract='Bad.' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    fx::writeModule(data(""), {"m1", "Good.\nBad.\nAlso good.\n", posFileBytes({sentence(1, 2), sentence(3, 4), sentence(5, 6)})});
    // One sentence failing does not fail the import.
    EXPECT_EQ(addItems("m1.txt"), kAddOk);
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].caption, "sqlite exec error:");
    EXPECT_EQ(messages.entries[0].text, "refused");
    auto r = items();
    // Good. and Also good. are still stored, in their order.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["stract"], "Good.");
    EXPECT_EQ(r[1]["stract"], "Also good.");
}

TEST_F(ImportTest, AModuleTheDatabaseRefusesLeavesNothingBehind) {
    // Refusing the sounds row refuses the module itself.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON sounds BEGIN SELECT RAISE(ABORT, 'full'); END;");
    fx::writeModule(data(""), {"m1", "Good.\n", posFileBytes({sentence(1, 2)})});
    const std::string before = dump(raw.handle());
    EXPECT_EQ(addItems("m1.txt"), kAddDbError);
    // Nothing is left behind, not even items2 rows.
    EXPECT_EQ(dump(raw.handle()), before);
    // The message text is the one from RAISE.
    ASSERT_FALSE(messages.entries.empty());
    EXPECT_EQ(messages.entries[0].text, "full");
}

// A process that dies in the middle of an import (kill, power cut) leaves
// no half module behind.
TEST_F(ImportTest, AnInterruptedImportLeavesNoHalfModule) {
    std::vector<PosRecord> recs;
    std::string text;
    for (int i = 0; i < 50; ++i) {
        recs.push_back(sentence(i, i + 1));
        text += "Sentence " + std::to_string(i) + ".\n";
    }
    fx::writeModule(data(""), {"m1", text, posFileBytes(recs)});
    const std::string before = dump(raw.handle());
    // EXPECT_EXIT runs the block in a child process. _exit(9) at the 25th progress call ends it
    // mid-import with no destructors or cleanup. Reaching _exit(0) would mean the import finished,
    // and the exit code check would fail.
    EXPECT_EXIT(
        {
            setProgressHandler([](const std::string&, int done, int) {
                if (done == 25) _exit(9);
            });
            addItems("m1.txt");
            _exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    // The parent reopens the file. The raw dump can match the snapshot only if the child's writes
    // never became visible.
    db.closeDB();
    ASSERT_TRUE(db.openDB(dir.file("LX_01.db")));
    EXPECT_EQ(dump(raw.handle()), before);
    // The same module then imports whole.
    EXPECT_EQ(addItems("m1.txt"), kAddOk);
    EXPECT_EQ(items().size(), 50u);
}

TEST_F(ImportTest, ProgressIsReportedPerLineAndHiddenAtTheEnd) {
    std::vector<std::tuple<std::string, int, int>> seen;
    int hidden = 0;
    // setProgressHandler returns the previous handler, which is put back after the import.
    auto oldProgress = setProgressHandler([&](const std::string& l, int d, int t) { seen.emplace_back(l, d, t); });
    setHideProgressHandler([&] { ++hidden; });
    fx::writeModule(data(""), {"m1", "A.\nB.\nC.\n", posFileBytes({sentence(1, 2), noSentence(), sentence(3, 4)})});
    EXPECT_EQ(addItems("m1.txt"), kAddOk);
    setProgressHandler(oldProgress);
    setHideProgressHandler(nullptr);
    const std::vector<std::tuple<std::string, int, int>> want = {
        {"Adding module", 0, 3}, {"Adding module", 1, 3}, {"Adding module", 2, 3}};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(hidden, 1);
}

// The schema of an old database is brought up to date before its first
// import, so the new rows can be written at all.
TEST_F(ImportTest, AnOldDatabaseIsUpgradedBeforeTheImport) {
    // The file is rebuilt holding only an items2 table without the rgansw, igrcrd and dtedit
    // columns the import writes.
    db.closeDB();
    fs::remove(dir.file("LX_01.db"));
    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("LX_01.db").c_str(), &old), SQLITE_OK);
    sqlite3_exec(old,
                 "CREATE TABLE items2 (ididnt integer primary key autoincrement, isound integer, isndbg integer, "
                 "isndfn integer, isigns integer, irange integer, irng_2 integer, iaansw integer, igansw integer, "
                 "dtansw datetime, dtansn datetime, iplace integer, isntbf integer, isntaf integer, strbef text, "
                 "stract text, straft text, strtrn text, strind text, ipicnm integer, ipic_1 integer, ipic_2 integer, "
                 "ipic_3 integer, ipic_4 integer, ipic_5 integer);",
                 nullptr, nullptr, nullptr);
    // The file must be closed before the access layer opens it.
    sqlite3_close(old);
    ASSERT_TRUE(db.openDB(dir.file("LX_01.db")));
    // The raw connection from SetUp still points at the removed file, so it is reopened on the new
    // one.
    ASSERT_TRUE(raw.open(dir.file("LX_01.db")));
    fx::writeModule(data(""), {"m1", "A.\n", posFileBytes({sentence(1, 2)})});
    EXPECT_EQ(addItems("m1.txt"), kAddOk);
    EXPECT_TRUE(messages.entries.empty());
    auto r = items();
    ASSERT_EQ(r.size(), 1u);
    // The added columns are filled for the new row: a zero rate and grade, and an edit time.
    EXPECT_EQ(r[0]["rgansw"], "0.0");
    EXPECT_EQ(r[0]["igrcrd"], "0");
    EXPECT_NE(r[0]["dtedit"], "NULL");
}
