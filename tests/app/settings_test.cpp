// The command line and the settings file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <wx/debug.h>

#include <cstdlib>
#include <functional>

#include "app/cmdline.h"
#include "app/settings.h"
#include "common/testutil.h"
#include "text/settings.h"

namespace {

TEST(CommandLine, Switches) {
    struct Case {
        std::vector<std::string> args;
        bool debug, byChr;
        std::optional<std::string> db, import;
    } cases[] = {
        {{}, false, false, {}, {}},
        {{"-debug", "-bychr"}, true, true, {}, {}},
        {{"-bname", "other.db"}, false, false, "other.db", {}},
        {{"-bname"}, false, false, {}, {}},                   // last argument: nothing
        {{"-additems"}, false, false, {}, {}},                // last argument: ignored
        {{"-additems", "a.txt", "-additems", "b.zip"}, false, false, {}, "b.zip"},  // the last one wins
        {{"-bname", "-debug"}, true, false, "-debug", {}},    // a following argument is still a switch
        {{"-DEBUG", "x", "--debug"}, false, false, {}, {}},   // exact and case-sensitive
    };
    for (const Case& c : cases) {
        const CommandLine cl = parseCommandLine(c.args);
        EXPECT_EQ(cl.debug, c.debug);
        EXPECT_EQ(cl.byChr, c.byChr);
        EXPECT_EQ(cl.dbName, c.db);
        EXPECT_EQ(cl.importFile, c.import);
    }
}

TEST(CommandLine, RestoreAndExport) {
    using Export = CommandLine::AnkiExport;
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> restore;
        std::optional<Export> anki;
    } cases[] = {
        {{"-restore", "backups/LX_01-2025-03-01-0900.db"}, "backups/LX_01-2025-03-01-0900.db", {}},
        {{"-restore"}, {}, {}},
        {{"-exportanki", "Everyday", "e.apkg"}, {}, Export{"Everyday", "e.apkg"}},
        {{"-exportanki", "Everyday"}, {}, {}},  // the file is missing: nothing
        {{"-bname", "x.db", "-exportanki", "My module", "out/m.tsv"}, {}, Export{"My module", "out/m.tsv"}},
    };
    for (const Case& c : cases) {
        const CommandLine cl = parseCommandLine(c.args);
        EXPECT_EQ(cl.restoreFile, c.restore);
        EXPECT_EQ(cl.ankiExport, c.anki);
    }
}

struct SettingsFileTest : ::testing::Test {
    ScratchDir dir{"lxcfg"};
    Settings settings;
    int& iPlayDelay = settings.iPlayDelay;
    float& fAddSoundTime = settings.fAddSoundTime;
    int& iMaxTimesPzzl = settings.iMaxTimesPzzl;
    std::wstring& sLXClientID = settings.sLXClientID;
    void SetUp() override { setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    void readSettings(const SettingsFile& cfg, WindowPlacement& wp) { ::readSettings(cfg, settings, wp); }
    void writeSettings(SettingsFile& cfg, const WindowPlacement& wp) { ::writeSettings(cfg, settings, wp); }
    void writeIni(const std::string& body) {
        std::filesystem::create_directories(dir.path() / "Lexorin");
        writeFile(dir.file("Lexorin/LexorinWx.ini"), "[Common]\n" + body);
    }
};

TEST_F(SettingsFileTest, FileLivesInTheUserConfigFolder) {
    EXPECT_EQ(userSettingsPath().ToStdString(), dir.file("Lexorin/LexorinWx.ini"));
}

TEST_F(SettingsFileTest, MissingFileKeepsDefaultsAndFirstWriteCreatesIt) {
    WindowPlacement wp;
    auto cfg = openSettings();
    readSettings(*cfg, wp);
    EXPECT_EQ(wp.CmnTop, 500);
    EXPECT_EQ(wp.ImgHeight, 600);
    EXPECT_EQ(iPlayDelay, 2);
    EXPECT_FLOAT_EQ(fAddSoundTime, 3.0f);
    writeSettings(*cfg, wp);
    wxString error;
    ASSERT_TRUE(flushSettings(*cfg, &error)) << error;
    const std::string text = readFile(dir.file("Lexorin/LexorinWx.ini"));
    EXPECT_NE(text.find("[Common]"), std::string::npos);
    EXPECT_NE(text.find("AddSTime=3000"), std::string::npos);
    EXPECT_EQ(text.find("LXClientID"), std::string::npos);  // not rewritten at the end
}

TEST_F(SettingsFileTest, ValuesRoundTripAndGarbageKeepsTheDefault) {
    writeIni("PlayDelay=7\nAddSTime=2500\nInputAfterGA=banana\nCmnTop=0\nImgWidth=0\nLXClientID=ABCDEFGHIJKLMNOPQRSTUV\n");
    WindowPlacement wp;
    auto cfg = openSettings();
    readSettings(*cfg, wp);
    EXPECT_EQ(iPlayDelay, 7);
    EXPECT_FLOAT_EQ(fAddSoundTime, 2.5f);
    EXPECT_EQ(iMaxTimesPzzl, 7);
    EXPECT_EQ(sLXClientID, L"ABCDEFGHIJKLMNOPQRSTUV");
    EXPECT_FALSE(clientIdNeedsRenewal(sLXClientID));
    checkPlacement(wp, 1280, 1024);
    EXPECT_EQ(wp.CmnTop, 0);      // y = 0 stays 0
    EXPECT_EQ(wp.ImgWidth, 300);  // width 0 becomes the default
    writeSettings(*cfg, wp);
    ASSERT_TRUE(flushSettings(*cfg));
    EXPECT_NE(readFile(dir.file("Lexorin/LexorinWx.ini")).find("AddSTime=2500"), std::string::npos);
}

// Whatever a hand-edited file holds, every value is in its range once read:
// the maximums are divisors of the rating arithmetic, the modes index tables.
TEST_F(SettingsFileTest, EveryNumberIsBroughtIntoItsRangeWhenRead) {
    struct Want {
        int playDelay, maxTimes, maxWord, maxVoice, doInp, showNext, dictionary, oldSntc, recording, adjust;
        float addTime;
        int speed;
    };
    const struct Case {
        const char* value;
        Want want;
    } cases[] = {
        {"0", {-1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0.0f, 50}},
        {"-7", {-1, 3, 3, 3, 1, 1, 0, 1, 0, 1, 0.0f, 50}},
        {"99999999", {3600, 10, 99, 15, 1, 1, 1, 1, 2, 1, 10.0f, 100}},
        {"99999999999999999999", {2, 7, 20, 8, 1, 1, 0, 0, 0, 0, 3.0f, 100}},  // no number: the defaults stay
        {"banana", {2, 7, 20, 8, 1, 1, 0, 0, 0, 0, 3.0f, 100}},
        {"", {2, 7, 20, 8, 1, 1, 0, 0, 0, 0, 3.0f, 100}},
        {"5", {5, 5, 5, 5, 1, 1, 1, 1, 2, 1, 0.005f, 50}},
        {"74", {74, 10, 74, 15, 1, 1, 1, 1, 2, 1, 0.074f, 70}},  // the nearest speed offered,
    };
    const char* const keys[] = {"PlayDelay", "AddSTime", "InputAfterGA", "MaxWordInput", "MaxVoiceRcrd", "DoInpWords",
                                "ShowNextSntc", "Dictionary", "WorkWOldSntc", "RecordingMod", "AdjustSLevel", "PlaySpeed"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string body;
        for (const char* k : keys) body += std::string(k) + "=" + c.value + "\n";
        writeIni(body);
        settings = Settings();
        WindowPlacement wp;
        readSettings(*openSettings(), wp);
        const Settings& s = settings;
        EXPECT_EQ(s.iPlayDelay, c.want.playDelay);
        EXPECT_FLOAT_EQ(s.fAddSoundTime, c.want.addTime);
        EXPECT_EQ(s.iMaxTimesPzzl, c.want.maxTimes);
        EXPECT_EQ(s.iMaxWordInput, c.want.maxWord);
        EXPECT_EQ(s.iMaxVoiceRcrd, c.want.maxVoice);
        EXPECT_EQ(s.iDoInpWords, c.want.doInp);
        EXPECT_EQ(s.iShowNextSntc, c.want.showNext);
        EXPECT_EQ(s.iDictionary, c.want.dictionary);
        EXPECT_EQ(s.iWorkWOldSntc, c.want.oldSntc);
        EXPECT_EQ(s.iRecordingMod, c.want.recording);
        EXPECT_EQ(s.iAdjustSLevel, c.want.adjust);
        EXPECT_EQ(s.iPlaySpeed, c.want.speed);
    }
}

// Lines a hand edit broke are ignored one by one, named to the learner and
// written back as they stood; the rest of the file counts. (The toolkit's own
// reader stopped on some of them with an assertion box, and showed modal
// error boxes for others.)
TEST_F(SettingsFileTest, DamagedLinesAreIgnoredNamedAndKeptAsTheyStood) {
    wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString& cond, const wxString& msg) {
        ADD_FAILURE() << "toolkit assertion: " << cond << " " << msg;
    });
    const std::vector<std::string> lines = {
        "[Common]",           // 1
        "PlayDelay=5",        // 2
        "=x",                 // 3: no name
        "just some words",    // 4: no "="
        "[Common]",           // 5: the group again; its keys still count
        "InputAfterGA=4",     // 6
        "[Broken",            // 7: no "]"
        "MaxVoiceRcrd=3",     // 8: set again below
        "MaxVoiceRcrd=12",    // 9
        "; Left=999",         // 10: a comment
        "[Other]",            // 11
        "Left=777",           // 12: another group's key
    };
    std::string body;
    for (const std::string& l : lines) body += l + "\n";
    std::filesystem::create_directories(dir.path() / "Lexorin");
    writeFile(dir.file("Lexorin/LexorinWx.ini"), body);

    WindowPlacement wp;
    auto cfg = openSettings("");
    readSettings(*cfg, wp);
    EXPECT_EQ(iPlayDelay, 5);
    EXPECT_EQ(iMaxTimesPzzl, 4);
    EXPECT_EQ(settings.iMaxVoiceRcrd, 12);
    EXPECT_EQ(wp.Left, 0);
    ASSERT_EQ(cfg->faults().size(), 1u);
    const SettingsFileFault& f = cfg->faults()[0];
    EXPECT_EQ(f.path, dir.file("Lexorin/LexorinWx.ini"));
    EXPECT_TRUE(f.refused.empty());
    std::vector<int> ignored;
    for (const SettingsFileFault::Line& l : f.lines) ignored.push_back(l.number);
    EXPECT_EQ(ignored, (std::vector<int>{3, 4, 5, 7, 8}));
    const std::string notice = settingsFaultNotice(cfg->faults());
    for (const char* part : {"LexorinWx.ini", "line 3: =x  (no name", "line 4: just some words", "line 8: MaxVoiceRcrd=3"})
        EXPECT_NE(notice.find(part), std::string::npos) << part << " in\n" << notice;

    writeSettings(*cfg, wp);
    ASSERT_TRUE(flushSettings(*cfg));
    const std::string saved = readFile(dir.file("Lexorin/LexorinWx.ini"));
    EXPECT_EQ(saved.rfind(body.substr(0, body.find("MaxVoiceRcrd=12")), 0), 0u) << saved;
    for (const char* line : {"\nMaxVoiceRcrd=12\n", "\nLeft=777\n", "\nAddSTime=3000\n", "\nImgHeight=600\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
    // The keys it adds go into [Common], before the other group.
    EXPECT_LT(saved.find("\nImgHeight=600\n"), saved.find("[Other]"));
    EXPECT_LT(saved.find("\nLeft=0\n"), saved.find("[Other]"));
    wxSetAssertHandler(nullptr);
}

// A file that cannot be a settings file is not read at all: too large (the
// toolkit's reader took minutes over 25 MB), a pipe (reading it waits for a
// writer), a folder. The defaults stand, the learner is told, and the first
// write keeps the old file as <name>.bad.
TEST_F(SettingsFileTest, WhatIsNoSettingsFileIsRefusedWholeAndKeptAside) {
    const std::string path = dir.file("Lexorin/LexorinWx.ini");
    std::string large = "[Common]\nPlayDelay=5\n";
    for (int i = 0; large.size() <= kMaxSettingsFileSize; ++i) large += "Key" + std::to_string(i) + "=1\n";
    const struct {
        const char* what;
        std::function<void()> make;
        bool plainFile;
    } cases[] = {
        {"larger than 1 MB", [&] { writeFile(path, large); }, true},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, false},
        {"a folder", [&] { std::filesystem::create_directories(path); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.path() / "Lexorin");
        std::filesystem::create_directories(dir.path() / "Lexorin");
        c.make();
        settings = Settings();
        WindowPlacement wp;
        auto cfg = openSettings("");
        readSettings(*cfg, wp);
        EXPECT_EQ(iPlayDelay, 2);
        ASSERT_EQ(cfg->faults().size(), 1u);
        EXPECT_FALSE(cfg->faults()[0].refused.empty());
        EXPECT_NE(settingsFaultNotice(cfg->faults()).find(path + ".bad"), std::string::npos);
        writeSettings(*cfg, wp);
        ASSERT_TRUE(flushSettings(*cfg));
        EXPECT_NE(readFile(path).find("\nPlayDelay=2\n"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(path + ".bad"));
        if (c.plainFile) {
            EXPECT_EQ(readFile(path + ".bad"), large);
        }
        std::filesystem::remove_all(path + ".bad");
    }
    writeFile(path, large);
    { openSettings("")->Flush(); }
    EXPECT_EQ(readFile(path), large) << "a refused file is only put aside when settings are written";
}

// The all-users file supplies what the user's file lacks, and is held to the
// same ranges.
TEST_F(SettingsFileTest, TheAllUsersFileIsClampedToo) {
    ScratchDir global("lxcfg-global");
    writeFile(global.file("LexorinWx.ini"), "[Common]\nMaxVoiceRcrd=0\nInputAfterGA=-4\nPlayDelay=7\n=x\n");
    writeIni("PlayDelay=5\n");
    WindowPlacement wp;
    auto cfg = openSettings(global.file("LexorinWx.ini"));
    readSettings(*cfg, wp);
    EXPECT_EQ(settings.iMaxVoiceRcrd, 3);
    EXPECT_EQ(settings.iMaxTimesPzzl, 3);
    EXPECT_EQ(settings.iPlayDelay, 5) << "the user's own value wins";
    // Its broken line is named with its own path; it is never written.
    ASSERT_EQ(cfg->faults().size(), 1u);
    EXPECT_EQ(cfg->faults()[0].path, global.file("LexorinWx.ini"));
    EXPECT_EQ(cfg->faults()[0].lines.at(0).number, 5);
}

// SiteHost names the site; without it there is none. The all-users file may
// name one for every learner, the learner's own file wins, and the end of the
// run keeps the line as the learner wrote it.
TEST_F(SettingsFileTest, SiteHostFromEitherFileEmptyByDefault) {
    WindowPlacement wp;
    readSettings(*openSettings(), wp);
    EXPECT_TRUE(settings.sSiteHost.empty());

    ScratchDir global("lxcfg-global");
    writeFile(global.file("LexorinWx.ini"), "[Common]\nSiteHost=lexorin.example.org\n");
    const auto open = [&] { return openSettings(global.file("LexorinWx.ini")); };
    writeIni("PlayDelay=5\n");
    readSettings(*open(), wp);
    EXPECT_EQ(settings.sSiteHost, L"lexorin.example.org");

    writeIni("SiteHost= 127.0.0.1:8080 \n");
    {
        auto cfg = open();
        readSettings(*cfg, wp);
        EXPECT_EQ(settings.sSiteHost, L"127.0.0.1:8080");
        writeSettings(*cfg, wp);
        ASSERT_TRUE(flushSettings(*cfg));
    }
    EXPECT_NE(readFile(dir.file("Lexorin/LexorinWx.ini")).find("SiteHost= 127.0.0.1:8080"), std::string::npos);
}

// The folder the file dialogs open in: kept only while it names a folder
// that is there; a value edited by hand or a folder removed since gives the
// home folder again.
TEST_F(SettingsFileTest, LastFolderIsKeptOnlyWhenItIsAFolderThatIsThere) {
    ScratchDir learner("lxcfg-last");
    const std::string folder = learner.file("Downloads/My lessons, 2");
    std::filesystem::create_directories(folder);
    writeFile(learner.file("file.txt"), "not a folder");
    struct Case {
        const char* what;
        std::string value, kept;
    } cases[] = {
        {"a folder", folder, folder},
        {"not there any more", learner.file("gone"), ""},
        {"a file", learner.file("file.txt"), ""},
        {"relative", "Downloads", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.sLastFolder = "/stale";
        writeIni("LastFolder=" + c.value + "\n");
        WindowPlacement wp;
        readSettings(*openSettings(), wp);
        EXPECT_EQ(settings.sLastFolder, c.kept);
    }

    // Written back as it was read, spaces and commas and all.
    settings.sLastFolder = folder;
    writeIni("");
    {
        auto cfg = openSettings();
        writeSettings(*cfg, WindowPlacement{});
        ASSERT_TRUE(flushSettings(*cfg));
    }
    settings.sLastFolder.clear();
    WindowPlacement wp;
    readSettings(*openSettings(), wp);
    EXPECT_EQ(settings.sLastFolder, folder);
}

// The sound added around a sentence is 0 to 10 s like the other settings have
// their ranges; a number beyond it once came back from the file negated.
TEST_F(SettingsFileTest, AddTimeIsHeldToZeroToTenSecondsAndWrittenBackSo) {
    const struct {
        const char* inFile;
        float seconds;
        const char* writtenBack;
    } cases[] = {
        {"2500", 2.5f, "AddSTime=2500"},       {"10000", 10.0f, "AddSTime=10000"},
        {"10001", 10.0f, "AddSTime=10000"},    {"2147483647", 10.0f, "AddSTime=10000"},
        {"-99999", 0.0f, "AddSTime=0"},        {"-2147483648", 0.0f, "AddSTime=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inFile);
        writeIni(std::string("AddSTime=") + c.inFile + "\n");
        settings = Settings();
        WindowPlacement wp;
        {
            auto cfg = openSettings();
            readSettings(*cfg, wp);
            EXPECT_FLOAT_EQ(fAddSoundTime, c.seconds);
            writeSettings(*cfg, wp);
            ASSERT_TRUE(flushSettings(*cfg));
        }
        EXPECT_NE(readFile(dir.file("Lexorin/LexorinWx.ini")).find(std::string(c.writtenBack) + "\n"),
                  std::string::npos);
    }
}

TEST_F(SettingsFileTest, AddTimeIsWrittenTruncated) {
    fAddSoundTime = 2.55f;
    WindowPlacement wp;
    auto cfg = openSettings();
    writeSettings(*cfg, wp);
    long v = 0;
    ASSERT_TRUE(cfg->Read("AddSTime", &v));
    EXPECT_EQ(v, 2549);
}

TEST(ClientId, FormatAndRenewal) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 16;
    tm.tm_hour = 7;
    tm.tm_min = 44;
    tm.tm_sec = 5;
    const std::wstring id = makeClientId(tm, L'U', 6, 1, 65535 + 0xBEEF);
    EXPECT_EQ(id, L"7EAB10072C05U06001BEEF");
    EXPECT_EQ(id.size(), 22u);
    for (const std::wstring& bad : {std::wstring(), std::wstring(21, L'A'), std::wstring(23, L'A')})
        EXPECT_TRUE(clientIdNeedsRenewal(bad));
}

TEST(Placement, ValuesOffTheScreenAreReset) {
    WindowPlacement wp;
    wp.Left = 1900;
    wp.Top = 900;  // beyond SH - 200
    wp.CmnLeft = 50;
    wp.CmnTop = 980;
    wp.CmnWidth = 2000;
    wp.CmnHeight = 80;
    wp.ImgLeft = -5;
    wp.ImgTop = 100;
    wp.ImgWidth = 250;
    wp.ImgHeight = 990;
    checkPlacement(wp, 1280, 1024);
    EXPECT_EQ(wp.Left, 0);
    EXPECT_EQ(wp.Top, 0);
    EXPECT_EQ(wp.CmnLeft, 50);
    EXPECT_EQ(wp.CmnTop, 0);
    EXPECT_EQ(wp.CmnWidth, 400);
    EXPECT_EQ(wp.CmnHeight, 80);
    EXPECT_EQ(wp.ImgLeft, 0);
    EXPECT_EQ(wp.ImgTop, 100);
    EXPECT_EQ(wp.ImgWidth, 250);
    EXPECT_EQ(wp.ImgHeight, 600);
}

}  // namespace
