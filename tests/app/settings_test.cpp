// The command line and the settings file.
#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <cstdlib>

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

struct SettingsFile : ::testing::Test {
    ScratchDir dir{"lxcfg"};
    Settings settings;
    int& iPlayDelay = settings.iPlayDelay;
    float& fAddSoundTime = settings.fAddSoundTime;
    int& iMaxTimesPzzl = settings.iMaxTimesPzzl;
    std::wstring& sLXClientID = settings.sLXClientID;
    void SetUp() override { setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    void readSettings(wxConfigBase& cfg, WindowPlacement& wp) { ::readSettings(cfg, settings, wp); }
    void writeSettings(wxConfigBase& cfg, const WindowPlacement& wp) { ::writeSettings(cfg, settings, wp); }
    void writeIni(const std::string& body) {
        std::filesystem::create_directories(dir.path() / "Lexorin");
        writeFile(dir.file("Lexorin/LexorinWx.ini"), "[Common]\n" + body);
    }
};

TEST_F(SettingsFile, FileLivesInTheUserConfigFolder) {
    EXPECT_EQ(userSettingsPath().ToStdString(), dir.file("Lexorin/LexorinWx.ini"));
}

TEST_F(SettingsFile, MissingFileKeepsDefaultsAndFirstWriteCreatesIt) {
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

TEST_F(SettingsFile, ValuesRoundTripAndGarbageKeepsTheDefault) {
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
TEST_F(SettingsFile, EveryNumberIsBroughtIntoItsRangeWhenRead) {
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
        {"-7", {-1, 3, 3, 3, 1, 1, 0, 1, 0, 1, -0.007f, 50}},
        {"99999999", {3600, 10, 99, 15, 1, 1, 1, 1, 2, 1, 100000.0f, 100}},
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

// The all-users file supplies what the user's file lacks, and is held to the
// same ranges.
TEST_F(SettingsFile, TheAllUsersFileIsClampedToo) {
    ScratchDir global("lxcfg-global");
    writeFile(global.file("LexorinWx.ini"), "[Common]\nMaxVoiceRcrd=0\nInputAfterGA=-4\nPlayDelay=7\n");
    writeIni("PlayDelay=5\n");
    wxFileConfig cfg("Lexorin", wxEmptyString, userSettingsPath(), global.file("LexorinWx.ini"),
                     wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    cfg.SetPath("/Common");
    WindowPlacement wp;
    readSettings(cfg, wp);
    EXPECT_EQ(settings.iMaxVoiceRcrd, 3);
    EXPECT_EQ(settings.iMaxTimesPzzl, 3);
    EXPECT_EQ(settings.iPlayDelay, 5) << "the user's own value wins";
}

// SiteHost names the site; without it there is none. The all-users file may
// name one for every learner, the learner's own file wins, and the end of the
// run keeps the line as the learner wrote it.
TEST_F(SettingsFile, SiteHostFromEitherFileEmptyByDefault) {
    WindowPlacement wp;
    readSettings(*openSettings(), wp);
    EXPECT_TRUE(settings.sSiteHost.empty());

    ScratchDir global("lxcfg-global");
    writeFile(global.file("LexorinWx.ini"), "[Common]\nSiteHost=lexorin.example.org\n");
    const auto open = [&] {
        auto cfg = std::make_unique<wxFileConfig>("Lexorin", wxEmptyString, userSettingsPath(),
                                                  global.file("LexorinWx.ini"),
                                                  wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
        cfg->SetPath("/Common");
        return cfg;
    };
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
TEST_F(SettingsFile, LastFolderIsKeptOnlyWhenItIsAFolderThatIsThere) {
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

TEST_F(SettingsFile, AddTimeIsWrittenTruncated) {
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
