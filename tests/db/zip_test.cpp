// Adding a chosen file: archives unpacked into "Data/" (and only there),
// text files imported, anything else refused.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "db/import_support.h"
#include "db/modulezip.h"
#include "fixtures/modulefiles.h"

using namespace importtest;
namespace fs = std::filesystem;

namespace {

PosRecord sentence(int begin, int end) { return {1, begin, end, {}}; }

// The module m1 as files in a folder (for the zip program) or as archive items.
std::vector<fx::ZipItem> moduleItems(const std::string& base) {
    return {{base + ".txt", "One.\nTwo.\n"},
            {base + ".mp3", fx::sampleMp3()},
            {base + ".pos", posFileBytes({sentence(10, 20), sentence(30, 40)})},
            {base + ".txr", "Один.\n"}};
}

class AddFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir.path() / "Data");
        ASSERT_TRUE(dbDeals.openDB(dir.file("LX_01.db")));
        ASSERT_TRUE(raw.open(dir.file("LX_01.db")));
    }
    void TearDown() override {
        raw.close();
        dbDeals.closeDB();
    }
    std::vector<std::map<std::string, std::string>> rows(const std::string& sql) { return rawRows(raw.handle(), sql); }
    int importModuleFile(const std::string& path) { return ::importModuleFile(dbDeals, path, 7); }
    // Files in a folder, without the zip unpacker's temporary ones.
    static std::vector<std::string> listing(const fs::path& p) {
        std::vector<std::string> v;
        for (auto& e : fs::recursive_directory_iterator(p)) v.push_back(fs::relative(e.path(), p).string());
        std::sort(v.begin(), v.end());
        return v;
    }

    ScratchDir dir{"lx-addfile"};
    ChangeDir cd{dir.path()};
    DbDeals dbDeals;
    RawDb raw;
    MessageRecorder messages;
};

}  // namespace

TEST_F(AddFileTest, AZipIsUnpackedIntoDataAndItsModuleImported) {
    // Made by the zip program (deflated), from a folder outside Data.
    ScratchDir src("lx-zipsrc");
    std::vector<std::string> names;
    for (auto& it : moduleItems("m1")) {
        writeFile(src.file(it.name), it.data);
        names.push_back(it.name);
    }
    ASSERT_TRUE(fx::zipFolder(src.file("m1.zip"), src.path().string(), names));
    EXPECT_EQ(importModuleFile(src.file("m1.zip")), kAddOk);
    EXPECT_TRUE(messages.entries.empty());
    EXPECT_EQ(listing(dir.path() / "Data"), (std::vector<std::string>{"m1.mp3", "m1.pos", "m1.txr", "m1.txt"}));
    EXPECT_EQ(readFile(dir.file("Data/m1.mp3")), fx::sampleMp3());
    auto r = rows("SELECT stract, strtrn FROM items2 ORDER BY ididnt;");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["stract"], "One.");
    EXPECT_EQ(r[0]["strtrn"], "Один.");
    EXPECT_EQ(rows("SELECT sfname FROM sounds;")[0]["sfname"], "m1.mp3");
}

TEST_F(AddFileTest, ATextFileIsImportedFromTheModuleFolder) {
    for (auto& it : moduleItems("m2")) writeFile(dir.file("Data/" + it.name), it.data);
    EXPECT_EQ(importModuleFile(dir.file("Data/m2.txt")), kAddOk);
    EXPECT_EQ(rows("SELECT count(*) AS n FROM items2;")[0]["n"], "2");
    // Chosen again: a duplicate.
    EXPECT_EQ(importModuleFile("m2.txt"), kAddDuplicate);
}

TEST_F(AddFileTest, AnyOtherFileIsAskedAboutAndNothingHappens) {
    for (auto& it : moduleItems("notes")) writeFile(dir.file("Data/" + it.name), it.data);
    writeFile(dir.file("Data/notes.doc"), "not a module");
    const std::string before = dump(raw.handle());
    for (const std::string name : {"Data/notes.doc", "Data/notes.tx", "Data/notes"}) {
        messages.entries.clear();
        EXPECT_EQ(importModuleFile(name), kImportUnknownFile);
        ASSERT_EQ(messages.entries.size(), 1u);
        EXPECT_EQ(messages.entries[0].text, name + " - what is this ?");
        EXPECT_EQ(messages.entries[0].caption, "Ooops....");
    }
    EXPECT_EQ(dump(raw.handle()), before);
}

// A module made on another system: its extensions in capitals, chosen as
// B.TXT or B.ZIP (once "what is this ?"); its recording is stored by its own
// name, which the sound loader opens.
TEST_F(AddFileTest, ExtensionsInCapitalsAreModulesToo) {
    for (auto& it : moduleItems("LESSON")) {
        std::string upper = it.name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        writeFile(dir.file("Data/" + upper), it.data);
    }
    EXPECT_EQ(importModuleFile(dir.file("Data/LESSON.TXT")), kAddOk);
    EXPECT_TRUE(messages.entries.empty()) << messages.entries.front().text;
    EXPECT_EQ(rows("SELECT sfname FROM sounds;").at(0)["sfname"], "LESSON.MP3");
    EXPECT_EQ(rows("SELECT strtrn FROM items2 ORDER BY ididnt;").at(0)["strtrn"], "Один.");
    writeFile(dir.file("M1.ZIP"), fx::zipBytes(moduleItems("M1")));
    EXPECT_EQ(importModuleFile(dir.file("M1.ZIP")), kAddOk);
    EXPECT_EQ(rows("SELECT count(*) AS n FROM sounds;").at(0)["n"], "2");
    // The same chosen in another folder: its files come into Data by their names.
    ScratchDir downloads("lx-downloads");
    for (auto& it : moduleItems("TALK")) {
        std::string upper = it.name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        writeFile(downloads.file(upper), it.data);
    }
    EXPECT_EQ(importModuleFile(downloads.file("TALK.TXT")), kAddOk);
    EXPECT_TRUE(messages.entries.empty()) << messages.entries.front().text;
    EXPECT_TRUE(fs::exists(dir.path() / "Data" / "TALK.MP3"));
    EXPECT_EQ(rows("SELECT count(*) AS n FROM sounds;").at(0)["n"], "3");
}

// A module file that is there but cannot be read (a folder by its name, which
// no file mode keeps root from reading): the import names
// it with the reason and adds nothing. (It returned without a word.)
TEST_F(AddFileTest, AFileThatCannotBeReadIsNamedAndNothingIsAdded) {
    const struct {
        const char* ext;
        int result;
    } cases[] = {{".txt", kAddTextUnreadable}, {".pos", kAddPosUnreadable}, {".txr", kAddTextUnreadable}};
    const std::string before = dump(raw.handle());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        const std::string base = std::string("u") + (c.ext + 1);
        for (auto& it : moduleItems(base)) writeFile(dir.file("Data/" + it.name), it.data);
        fs::remove(dir.file("Data/" + base + c.ext));
        fs::create_directory(dir.file("Data/" + base + c.ext));
        messages.entries.clear();
        EXPECT_EQ(importModuleFile("Data/" + base + ".txt"), c.result);
        ASSERT_EQ(messages.entries.size(), 1u);
        EXPECT_EQ(messages.entries[0].text,
                  "Data/" + base + c.ext + " cannot be read: not a regular file.\nNothing was added.");
        EXPECT_EQ(dump(raw.handle()), before);
    }
    messages.entries.clear();
}

TEST_F(AddFileTest, AFileThatIsNoZipArchiveImportsNothing) {
    writeFile(dir.file("bad.zip"), "PK\x03\x04 this is not really an archive");
    EXPECT_FALSE(extractModuleZip(dir.file("bad.zip"), "Data").opened);
    const std::string before = dump(raw.handle());
    EXPECT_EQ(importModuleFile(dir.file("bad.zip")), kImportZipRefused);
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].text, dir.file("bad.zip") + " is not a zip archive that can be read.\nNothing was added.");
    EXPECT_EQ(dump(raw.handle()), before);
    EXPECT_TRUE(listing(dir.path() / "Data").empty());
}

namespace {

// Every file under a folder with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& p) {
    std::map<std::string, std::string> m;
    for (auto& e : fs::recursive_directory_iterator(p))
        m[fs::relative(e.path(), p).string()] = e.is_regular_file() ? readFile(e.path().string()) : "<folder>";
    return m;
}

}  // namespace

// An archive never changes what is in Data unless its module goes in: not
// when the module is already there, not for another module's files, not for
// a damaged entry, not when the import itself fails. Real archives, made by
// the zip program (deflated) or entry by entry.
TEST_F(AddFileTest, AnArchiveChangesDataOnlyWhenItsModuleGoesIn) {
    ScratchDir src("lx-zipsrc");
    auto zipOf = [&](const std::string& zipName, const std::vector<fx::ZipItem>& items) {
        std::vector<std::string> names;
        for (auto& it : items) {
            writeFile(src.file(it.name), it.data);
            names.push_back(it.name);
        }
        const std::string path = src.file(zipName);
        fs::remove(path);
        EXPECT_TRUE(fx::zipFolder(path, src.path().string(), names));
        for (auto& n : names) fs::remove(src.file(n));
        return path;
    };
    // Installed: Daily (from its own archive) and m2 (from a text file).
    ASSERT_EQ(importModuleFile(zipOf("Daily.zip", moduleItems("Daily"))), kAddOk);
    for (auto& it : moduleItems("m2")) writeFile(dir.file("Data/" + it.name), it.data);
    ASSERT_EQ(importModuleFile(dir.file("Data/m2.txt")), kAddOk);
    writeFile(dir.file("Data/About.htm"), "<html>about</html>");
    writeFile(dir.file("Data/Help.htm"), "<html>help</html>");
    ASSERT_TRUE(messages.entries.empty());

    // A changed Daily.zip: new words, another recording, other positions.
    std::vector<fx::ZipItem> changed = {{"Daily.txt", "Changed.\n"},
                                        {"Daily.mp3", "not the recording"},
                                        {"Daily.pos", posFileBytes({sentence(500, 900)})}};
    std::vector<fx::ZipItem> newWithOthers = moduleItems("New");
    newWithOthers.push_back({"Daily.mp3", "another recording"});
    newWithOthers.push_back({"Daily.pos", posFileBytes({sentence(1, 2)})});
    std::vector<fx::ZipItem> noPosButOthersTxr = {{"Half.txt", "One.\n"}, {"Half.mp3", fx::sampleMp3()},
                                                  {"m2.txr", "чужой перевод\n"}};
    std::vector<fx::ZipItem> noPos = {{"Broken.txt", "One.\n"}, {"Broken.mp3", fx::sampleMp3()},
                                      {"Broken.txr", "Перевод\n"}};
    std::vector<fx::ZipItem> withAbout = moduleItems("Other");
    withAbout.push_back({"About.htm", "<html>replaced</html>"});
    std::vector<fx::ZipItem> withHelp = moduleItems("Help");
    withHelp.push_back({"Help.htm", "<html>the module's help</html>"});
    std::string damaged = fx::zipBytes(moduleItems("Damaged"));
    damaged[damaged.find("One.\nTwo.")] = 'X';
    writeFile(src.file("Damaged.zip"), damaged);

    struct Case {
        const char* what;
        std::string zip;
        int result;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a changed archive of an installed module", zipOf("Daily.zip", changed), kAddDuplicate,
         "This item had already been added!"},
        {"another module's files in the archive", zipOf("New.zip", newWithOthers), kImportZipRefused,
         "The archive New.zip holds Daily.mp3, which would replace a file in \"Data\" that is not the module "
         "New's.\nNothing was added."},
        {"no .pos, and another module's translations", zipOf("Half.zip", noPosButOthersTxr), kImportZipRefused,
         "The archive Half.zip holds m2.txr, which would replace a file in \"Data\" that is not the module "
         "Half's.\nNothing was added."},
        {"no .pos", zipOf("Broken.zip", noPos), kAddMissingFiles,
         "There is no needed files: \nData/Broken.mp3\nor\nData/Broken.pos"},
        {"a file of the program", zipOf("Other.zip", withAbout), kImportZipRefused,
         "The archive Other.zip holds About.htm, a file that comes with Lexorin.\nNothing was added."},
        {"a page of the program under the module's name", zipOf("Help.zip", withHelp), kImportZipRefused,
         "The archive Help.zip holds Help.htm, a file that comes with Lexorin.\nNothing was added."},
        {"the sample module's name", zipOf("Everyday.zip", moduleItems("Everyday")), kImportZipRefused,
         "The module Everyday would take the place of the sample module that comes with Lexorin.\nNothing was added."},
        {"a name like the unpack folders'", zipOf(".lx-unzip-a.zip", moduleItems(".lx-unzip-a")), kImportUnknownFile,
         src.file(".lx-unzip-a.zip") + ": a module's name may not be empty or begin with a dot.\nNothing was added."},
        {"no name", zipOf(".zip", moduleItems("")), kImportUnknownFile,
         src.file(".zip") + ": a module's name may not be empty or begin with a dot.\nNothing was added."},
        {"a damaged entry", src.file("Damaged.zip"), kImportZipRefused,
         "The archive Damaged.zip could not be unpacked whole (a damaged entry).\nNothing was added."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dataBefore = snapshot(dir.path() / "Data");
        const std::string dbBefore = dump(raw.handle());
        messages.entries.clear();
        EXPECT_EQ(importModuleFile(c.zip), c.result);
        ASSERT_EQ(messages.entries.size(), 1u);
        EXPECT_EQ(messages.entries[0].text, c.message);
        EXPECT_EQ(snapshot(dir.path() / "Data"), dataBefore);
        EXPECT_EQ(dump(raw.handle()), dbBefore);
    }
    EXPECT_EQ(readFile(dir.file("Data/Daily.mp3")), fx::sampleMp3());
}

// The files a deleted module left in Data are its own: its archive may bring
// them anew. What a killed unpacking left behind goes with the next one.
TEST_F(AddFileTest, AModuleMayReplaceItsOwnOldFiles) {
    writeFile(dir.file("Data/m1.mp3"), "the old recording");
    writeFile(dir.file("Data/m1.txt"), "Old.\n");
    fs::create_directory(dir.path() / "Data" / ".lx-unzip-AbC123");
    writeFile(dir.file("Data/.lx-unzip-AbC123/m9.mp3"), "left by a killed import");
    writeFile(dir.file("m1.zip"), fx::zipBytes(moduleItems("m1")));
    EXPECT_EQ(importModuleFile(dir.file("m1.zip")), kAddOk);
    EXPECT_TRUE(messages.entries.empty());
    EXPECT_EQ(listing(dir.path() / "Data"), (std::vector<std::string>{"m1.mp3", "m1.pos", "m1.txr", "m1.txt"}));
    EXPECT_EQ(readFile(dir.file("Data/m1.mp3")), fx::sampleMp3());
    EXPECT_EQ(rows("SELECT stract FROM items2 ORDER BY ididnt;")[0]["stract"], "One.");
}

// A B.txt chosen in a download folder: its module's files beside it are
// copied into Data (an old file of B's own there is replaced), the learner's
// files stay, and a module that cannot go in leaves Data as it was.
TEST_F(AddFileTest, ATextFileElsewhereBringsItsModulesFilesIntoData) {
    ScratchDir downloads("lx-downloads");
    auto put = [&](const std::vector<fx::ZipItem>& items) {
        for (auto& it : items) writeFile(downloads.file(it.name), it.data);
    };
    put(moduleItems("m1"));
    writeFile(downloads.file("m1.ims"), "pictures");
    writeFile(downloads.file("m1.en.srt"), "not the module's");
    writeFile(dir.file("Data/m1.txr"), "an old translation of m1");
    const auto learnersFiles = snapshot(downloads.path());
    EXPECT_EQ(importModuleFile(downloads.file("m1.txt")), kAddOk);
    EXPECT_TRUE(messages.entries.empty());
    EXPECT_EQ(listing(dir.path() / "Data"),
              (std::vector<std::string>{"m1.ims", "m1.mp3", "m1.pos", "m1.txr", "m1.txt"}));
    EXPECT_EQ(readFile(dir.file("Data/m1.txr")), "Один.\n");
    EXPECT_EQ(snapshot(downloads.path()), learnersFiles);
    EXPECT_EQ(rows("SELECT strtrn FROM items2 ORDER BY ididnt;")[0]["strtrn"], "Один.");

    put({{"NoPos.txt", "One.\n"}, {"NoPos.mp3", fx::sampleMp3()}});
    put({{"Empty.txt", ""}, {"Empty.mp3", fx::sampleMp3()}, {"Empty.pos", posFileBytes({})}});
    struct Case {
        const char* what;
        std::string txt;
        int result;
        std::string message;
    };
    const Case cases[] = {
        {"chosen again", downloads.file("m1.txt"), kAddDuplicate, "This item had already been added!"},
        {"no .pos beside it", downloads.file("NoPos.txt"), kAddMissingFiles,
         "There is no needed files: \n" + downloads.file("NoPos.mp3") + "\nor\n" + downloads.file("NoPos.pos")},
        {"no sentences", downloads.file("Empty.txt"), kAddNoSentences, "There is no data in these files!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dataBefore = snapshot(dir.path() / "Data");
        const std::string dbBefore = dump(raw.handle());
        messages.entries.clear();
        EXPECT_EQ(importModuleFile(c.txt), c.result);
        ASSERT_EQ(messages.entries.size(), 1u);
        EXPECT_EQ(messages.entries[0].text, c.message);
        EXPECT_EQ(snapshot(dir.path() / "Data"), dataBefore);
        EXPECT_EQ(dump(raw.handle()), dbBefore);
    }
}

// Names and kinds of entries that must never be written.
TEST_F(AddFileTest, UnsafeEntriesAreNeverWritten) {
    fs::create_directory(dir.path() / "Data" / "sub");
    writeFile(dir.file("victim.txt"), "keep me");
    // A link the learner (or anyone) left in Data: unpacking must replace the
    // link, never write through it.
    fs::create_symlink(dir.file("victim.txt"), dir.path() / "Data" / "linked.txt");
    std::vector<fx::ZipItem> items = {
        {"ok.txt", "fine"},
        {"sub/inner.txt", "inner"},
        {"/tmp/lx-abs-" + std::to_string(getpid()) + ".txt", "absolute"},
        {"../up.txt", "parent"},
        {"sub/../../up2.txt", "parent inside"},
        {"..\\up3.txt", "windows parent"},
        {"\\up4.txt", "windows absolute"},
        {"C:\\up5.txt", "drive"},
        {"./dot.txt", "dot part"},
        {"a//b.txt", "empty part"},
        {"link.txt", "/etc/passwd", true},
        {"folder", "", false, true},
        {"nofolder/x.txt", "folder missing"},
        {"linked.txt", "new content"},
    };
    writeFile(dir.file("hostile.zip"), fx::zipBytes(items));
    const ZipReport rep = extractModuleZip(dir.file("hostile.zip"), "Data");
    EXPECT_TRUE(rep.opened);
    EXPECT_EQ(rep.written, 3);
    EXPECT_EQ(rep.refused, 10);
    EXPECT_EQ(rep.failed, 1);
    EXPECT_EQ(listing(dir.path() / "Data"),
              (std::vector<std::string>{"linked.txt", "ok.txt", "sub", "sub/inner.txt"}));
    EXPECT_FALSE(fs::is_symlink(dir.path() / "Data" / "linked.txt"));
    EXPECT_EQ(readFile(dir.file("Data/linked.txt")), "new content");
    EXPECT_EQ(readFile(dir.file("victim.txt")), "keep me");
    EXPECT_FALSE(fs::exists("/tmp/lx-abs-" + std::to_string(getpid()) + ".txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "up.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "up2.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "Data" / "link.txt"));
}

TEST_F(AddFileTest, AFolderLinkInsideDataDoesNotLeadOut) {
    ScratchDir outside("lx-outside");
    fs::create_directory_symlink(outside.path(), dir.path() / "Data" / "away");
    writeFile(dir.file("x.zip"), fx::zipBytes({{"away/evil.txt", "x"}}));
    const ZipReport rep = extractModuleZip(dir.file("x.zip"), "Data");
    EXPECT_EQ(rep.written, 0);
    EXPECT_FALSE(fs::exists(outside.path() / "evil.txt"));
}

// Size limits: an entry over its limit is not written (no part of it), and
// the archive stops at the total.
TEST_F(AddFileTest, SizeAndCountLimitsHold) {
    ZipLimits lim;
    lim.maxEntryBytes = 100 * 1024;
    lim.maxTotalBytes = 250 * 1024;
    lim.maxEntries = 6;
    const std::string k90(90 * 1024, 'a'), k120(120 * 1024, 'b');
    struct Case {
        const char* what;
        std::vector<fx::ZipItem> items;
        std::vector<std::string> written;
    };
    const std::vector<Case> cases = {
        {"one entry too big", {{"a.txt", k90}, {"big.mp3", k120}, {"c.txt", "small"}}, {"a.txt", "c.txt"}},
        {"total reached", {{"a.txt", k90}, {"b.txt", k90}, {"c.txt", k90}, {"d.txt", "x"}}, {"a.txt", "b.txt"}},
        {"too many entries",
         {{"1", "x"}, {"2", "x"}, {"3", "x"}, {"4", "x"}, {"5", "x"}, {"6", "x"}, {"7", "x"}, {"8", "x"}},
         {"1", "2", "3", "4", "5", "6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path() / "Data");
        fs::create_directory(dir.path() / "Data");
        writeFile(dir.file("lim.zip"), fx::zipBytes(c.items));
        extractModuleZip(dir.file("lim.zip"), "Data", lim);
        EXPECT_EQ(listing(dir.path() / "Data"), c.written);
    }
}

TEST_F(AddFileTest, AnEntryWithBrokenDataIsNotWritten) {
    std::string z = fx::zipBytes({{"good.txt", "good data"}, {"bad.txt", "some data here"}});
    // Damage the second entry's stored bytes so its checksum no longer holds.
    const size_t at = z.find("some data here");
    ASSERT_NE(at, std::string::npos);
    z[at] = 'S';
    writeFile(dir.file("crc.zip"), z);
    const ZipReport rep = extractModuleZip(dir.file("crc.zip"), "Data");
    EXPECT_EQ(rep.written, 1);
    EXPECT_EQ(rep.failed, 1);
    EXPECT_EQ(listing(dir.path() / "Data"), (std::vector<std::string>{"good.txt"}));
}

TEST_F(AddFileTest, NothingIsWrittenAfterDamagedData) {
    // Found by fuzzing: after an entry whose data cannot be read, the stream
    // took bytes in the middle of the archive for an entry "xtf%" of no
    // bytes, which no directory record names, and it was written.
    const std::string found = std::string(LX_SOURCE_DIR) + "/fuzz/corpus/zip/entry-read-after-damaged-data";
    ASSERT_TRUE(std::filesystem::exists(found));
    const ZipReport rep = extractModuleZip(found, "Data");
    EXPECT_EQ(rep.written, 0);
    EXPECT_GE(rep.broken, 2);
    EXPECT_TRUE(listing(dir.path() / "Data").empty());
}

TEST_F(AddFileTest, AnEntryReadAfterDamagedDataIsNotWrittenShort) {
    // Two directory records naming the same stored data, whose checksum in
    // the local header is wrong: the first read fails, and the second must
    // not be taken for an empty file.
    std::string z = fx::zipBytes({{"a.txt", "some data here"}, {"b.txt", "some data here"}});
    z[14] ^= 1;  // the first local header's checksum
    const size_t second = z.rfind("PK\x01\x02");
    ASSERT_NE(second, std::string::npos);
    z.replace(second + 42, 4, std::string(4, '\0'));  // b.txt's data at a.txt's header
    writeFile(dir.file("shared.zip"), z);
    const ZipReport rep = extractModuleZip(dir.file("shared.zip"), "Data");
    EXPECT_EQ(rep.written, 0);
    EXPECT_EQ(rep.broken, 2);
    EXPECT_TRUE(listing(dir.path() / "Data").empty());
}
