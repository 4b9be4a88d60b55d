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

struct Settings : ::testing::Test {
    ScratchDir dir{"lxcfg"};
    void SetUp() override { setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        iPlayDelay = 2;
        fAddSoundTime = 3.0f;
        iMaxTimesPzzl = 7;
        sLXClientID.clear();
    }
    void writeIni(const std::string& body) {
        std::filesystem::create_directories(dir.path() / "Lexorin");
        writeFile(dir.file("Lexorin/LexorinWx.ini"), "[Common]\n" + body);
    }
};

TEST_F(Settings, FileLivesInTheUserConfigFolder) {
    EXPECT_EQ(userSettingsPath().ToStdString(), dir.file("Lexorin/LexorinWx.ini"));
}

TEST_F(Settings, MissingFileKeepsDefaultsAndFirstWriteCreatesIt) {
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

TEST_F(Settings, ValuesRoundTripAndGarbageKeepsTheDefault) {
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

TEST_F(Settings, AddTimeIsWrittenTruncated) {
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
