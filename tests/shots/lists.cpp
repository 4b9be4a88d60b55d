// Pictures of the List, Statistic and Setting pages with the sample module
// and a few answers, for a person to look at. Part of the picture maker
// lx_shots (see every_page.cpp).
#include <wx/filename.h>
#include <wx/tooltip.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/window_support.h"
#include "ui/learning_support.h"

namespace {

class ListShots : public LearnTest {
protected:
    // A tool tip would show in the pictures.
    void SetUp() override {
        LearnTest::SetUp();
        wxToolTip::Enable(false);
    }
    void TearDown() override {
        wxToolTip::Enable(true);
        LearnTest::TearDown();
    }
    // Answers the sentence on the board, as a solved puzzle would.
    void answer(int times) {
        for (int i = 0; i < times; ++i) {
            win->session.bDone = true;
            win->NextBtnClick();
        }
        pump(20);
    }
};

const char* shotsFolder() {
    const char* folder = std::getenv("LX_SHOTS");
    if (!folder || !*folder) return nullptr;
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder;
}

void shoot(wxWindow* w, const std::string& file) { captureScreen(w->GetScreenRect(), file); }

}  // namespace

TEST_F(ListShots, ScreenshotsOfTheLists) {
    const char* folder = shotsFolder();
    if (!folder) GTEST_SKIP() << "set LX_SHOTS to a folder to take the pictures";
    openWindow();
    ASSERT_EQ(win->addModuleFrom("Data/Everyday.txt"), 0);
    const int travel = db->addModule("Travel phrases.mp3", false);
    db->addSentence(travel, "", "Where is the nearest underground station?", "");
    db->addSentence(travel, "", "Two tickets to Edinburgh, please.", "");
    db->addModule("Business English.mp3");
    win->Move(0, 0);
    win->Raise();
    win->bModulesSetWasChanged = true;
    goTo(kPageList);
    goTo(kPageLearn);
    answer(6);
    // The first rows of the list: one mastered in all three, others on their
    // way in the puzzle, typing and recording, one due tomorrow.
    const char* rows[] = {
        "igansw=7, rgansw=100.0, irng_2=8, rv_rtn=100.0, igrcrd=5, iaansw=14",
        "igansw=3, rgansw=42.86, irng_2=0, rv_rtn=0.0, iaansw=3",
        "igansw=7, rgansw=100.0, irng_2=450, rv_rtn=25.0, igrcrd=2, iaansw=11",
        "igansw=7, rgansw=100.0, irng_2=810, rv_rtn=87.5, igrcrd=7, iaansw=19, dtansn=datetime('now', 'localtime', '+1 day')",
    };
    std::vector<long long> first;
    dbDeals.exec("SELECT ididnt FROM items2 ORDER BY iplace, ididnt LIMIT 4;",
                 [&](int, const char* const*, const char* const* v) { first.push_back(std::atoll(v[0])); });
    for (size_t i = 0; i < first.size(); ++i)
        dbDeals.exec((std::string("UPDATE items2 SET ") + rows[i] + " WHERE ididnt=?;").c_str(), nullptr, {first[i]});
    goTo(kPageList);
    pump(200);
    shoot(win, std::string(folder) + "/list.png");

    goTo(kPageStatistic);
    clickButton(win->btnGetSttst);
    for (const char* w : {"again", "could", "edinburgh"})
        dbDeals.exec("UPDATE wrdstt SET istate=1, ianswr=2 WHERE twordd=?;", nullptr, {std::string(w)});
    win->grdWrdsStat->ForceRefresh();
    pump(200);
    shoot(win, std::string(folder) + "/statistic.png");
    clickButton(win->tglWrdStat2);
    pump(200);
    shoot(win, std::string(folder) + "/statistic-by-count.png");

    goTo(kPageSetting);
    pump(200);
    shoot(win, std::string(folder) + "/setting.png");
}
