// Adding a chosen file: archives unpacked into "Data/" (and only there),
// text files imported, anything else refused.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "db/import_support.h"
#include "db/modulezip.h"
#include "fixtures/modulefiles.h"

using namespace importtest;
namespace fs = std::filesystem;

namespace {

fx::PosRecord sentence(int begin, int end) { return {1, begin, end, {}}; }

// The module m1 as files in a folder (for the zip program) or as archive items.
std::vector<fx::ZipItem> moduleItems(const std::string& base) {
    return {{base + ".txt", "One.\nTwo.\n"},
            {base + ".mp3", fx::sampleMp3()},
            {base + ".pos", fx::posBytes({sentence(10, 20), sentence(30, 40)})},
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
    for (const std::string name : {"Data/notes.doc", "Data/notes.TXT", "Data/notes"}) {
        messages.entries.clear();
        EXPECT_EQ(importModuleFile(name), kImportUnknownFile);
        ASSERT_EQ(messages.entries.size(), 1u);
        EXPECT_EQ(messages.entries[0].text, name + " - what is this ?");
        EXPECT_EQ(messages.entries[0].caption, "Ooops....");
    }
    EXPECT_EQ(dump(raw.handle()), before);
}

TEST_F(AddFileTest, AFileThatIsNoZipArchiveImportsNothing) {
    writeFile(dir.file("bad.zip"), "PK\x03\x04 this is not really an archive");
    EXPECT_FALSE(extractModuleZip(dir.file("bad.zip"), "Data").opened);
    const std::string before = dump(raw.handle());
    EXPECT_EQ(importModuleFile(dir.file("bad.zip")), kAddMissingFiles);
    EXPECT_EQ(dump(raw.handle()), before);
    EXPECT_TRUE(listing(dir.path() / "Data").empty());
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
