// A settings file edited by hand into nonsense: the program still starts,
// answers in all three exercises and records only numbers. (A zero maximum
// once stopped the program on the first recording, and made a revealed
// puzzle answer compute 0/0, which lost the answer.)
#include <wx/fileconf.h>

#include <cmath>
#include <cstdlib>

#include "app/settings.h"
#include "ui/main_window_support.h"

namespace {

class BadSettingsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        setenv("XDG_CONFIG_HOME", m_config.path().c_str(), 1);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        unsetenv("XDG_CONFIG_HOME");
    }
    // Every numeric key of the file at `value`, read as the start-up reads it.
    void readFileWith(const std::string& value) {
        std::string body = "[Common]\n";
        for (const char* key : {"PlayDelay", "AddSTime", "InputAfterGA", "MaxWordInput", "MaxVoiceRcrd", "DoInpWords",
                                "ShowNextSntc", "Dictionary", "WorkWOldSntc", "RecordingMod", "AdjustSLevel", "Left",
                                "Top", "CmnLeft", "CmnTop", "CmnWidth", "CmnHeight", "ImgLeft", "ImgTop", "ImgWidth",
                                "ImgHeight"})
            body += std::string(key) + "=" + value + "\n";
        std::filesystem::create_directories(m_config.path() / "Lexorin");
        writeFile(m_config.file("Lexorin/LexorinWx.ini"), body);
        settings = Settings();
        WindowPlacement wp;
        readSettings(*openSettings(), settings, wp);
    }
    // One answer through the window's Next, as the learner gives it.
    void answer() {
        ASSERT_GE(win->session.iTopItem, 0);
        win->session.bDone = true;
        win->NextBtnClick();
        pump(10);
    }

private:
    ScratchDir m_config{"lx-badcfg"};
};

TEST_F(BadSettingsTest, TheProgramStartsAnswersAndRecordsNumbersOnly) {
    for (const char* value : {"0", "-5", "2147483647", "-2147483648", "99999999999999999999", "garbage", ""}) {
        SCOPED_TRACE(std::string("every key = ") + value);
        dbDeals.exec("DELETE FROM items2; DELETE FROM sounds; DELETE FROM answcn;");
        const int m = db->addModule("Lesson.mp3");
        std::vector<int> ids;
        for (int i = 0; i < 6; ++i) ids.push_back(db->addSentence(m, "", "one two three " + std::to_string(i), "", 3, 3));
        readFileWith(value);
        openWindow();
        win->ShowTopItem();  // as the start-up does once the window is there

        answer();                            // a puzzle
        win->session.bHaveBeenAns = true;    // a puzzle with the answer shown
        answer();
        win->ActInpWds[0] = 0;               // a word typed in a box
        win->iActInpWN = 1;
        answer();
        wxCommandEvent click(wxEVT_BUTTON);  // a voice recording
        win->BtnSwchRcrdClick(click);
        ASSERT_TRUE(win->session.bRecording);
        answer();
        answer();

        EXPECT_EQ(dbDeals.getInt("SELECT count(*) FROM answcn;", "count(*)"), 5) << "every answer has its history row";
        EXPECT_EQ(dbDeals.getInt("SELECT sum(iaansw) FROM items2;", "sum(iaansw)"), 5) << "every answer was recorded";
        DbRows rows;
        dbDeals.exec("SELECT ididnt, typeof(rgansw) AS tr, rgansw, typeof(rv_rtn) AS tv, rv_rtn, irng_2, igrcrd, "
                     "iplace, dtansn FROM items2;", &rows);
        for (DbRow& r : rows) {
            SCOPED_TRACE(r["ididnt"]);
            EXPECT_EQ(r["tr"], "real");
            EXPECT_EQ(r["tv"], "real");
            for (const char* column : {"rgansw", "rv_rtn"}) {
                const double v = std::atof(r[column].c_str());
                EXPECT_TRUE(std::isfinite(v) && v >= 0.0 && v <= 100.0) << column << " " << r[column];
            }
            EXPECT_NE(r["dtansn"], "null");
        }
        const std::string score = dbDeals.getInt("SELECT count(*) FROM answcn WHERE glrang LIKE '%nan%' OR glrang LIKE '%inf%';",
                                                 "count(*)") == 0 ? "numbers" : "not numbers";
        EXPECT_EQ(score, "numbers");
        EXPECT_TRUE(messages.entries.empty()) << messages.entries.front().text;
        closeWindow();
        dbDeals.openDB(db->file());
    }
}

}  // namespace
