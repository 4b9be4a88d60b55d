// Pictures of the Learn page for a person to look at: a sentence half
// assembled on the board, and the same sentence solved. Part of the picture
// maker lx_shots (see every_page.cpp).
#include <wx/filename.h>

#include <cstdlib>

#include "ui/learning_support.h"
#include "common/window_support.h"

namespace {

void shoot(wxWindow* win, const char* folder, const char* name) {
    pump(300);
    captureScreen(win->GetScreenRect(), std::string(folder) + "/" + name + ".png");
}

}  // namespace

TEST_F(LearnTest, ScreenshotsOfAPuzzleHalfDoneAndSolved) {
    const char* folder = std::getenv("LX_SHOTS");
    if (!folder || !*folder) GTEST_SKIP() << "set LX_SHOTS to a folder to take the pictures";
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);

    const int m = db->addModule("Everyday.mp3");
    const std::string text = "I would like a cup of tea, please, and a slice of lemon cake.";
    db->addSentence(m, "Waiter: Good afternoon! What can I get you?", text, "Waiter: Of course. Milk or sugar?");
    db->addSentence(m, "", "Here you are.", "");
    db->addHistory("2024-05-01 10:00:00", 37.5, 2);
    openLearn();

    const std::vector<std::string> words = wordsOf(text);
    int x = 20, row = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const int k = poolTile(words[i]);
        ASSERT_GE(k, 0);
        if (x + win->sentence.aWords[k].iW > board().x - 30) {
            x = 20;
            ++row;
        }
        if (i == 6) {
            // Half way: one more tile in hand, under the pointer.
            const wxPoint c = centre(k);
            moveTo(c.x, c.y);
            sim.MouseDown();
            pump(20);
            moveTo(c.x - 60, c.y - 70);
            shoot(win, folder, "learn-midpuzzle");
            moveTo(c.x, c.y);
            sim.MouseUp();
            pump(20);
            // Half an answer survives a visit to another page.
            goTo(kPageList);
            goTo(kPageLearn);
            shoot(win, folder, "learn-midpuzzle-after-switch");
        }
        dragTile(k, x, row * win->iVStep + 4);
        x = win->sentence.aWords[k].iX + win->sentence.aWords[k].iW + 15;
    }
    moveTo(board().x - 5, board().y - 5);
    ASSERT_TRUE(win->btnNextSent->IsEnabled());
    shoot(win, folder, "learn-solved");
    goTo(kPageEdit);
    goTo(kPageLearn);
    ASSERT_TRUE(win->btnNextSent->IsEnabled());
    shoot(win, folder, "learn-solved-after-switch");
}
