// Pictures of the typing exercise (boxes on the board, some words typed) and
// of the Edit page, for a person to look at. Part of the picture maker
// lx_shots (see every_page.cpp).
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

TEST_F(LearnTest, ScreenshotsOfATypingRoundAndTheEditPage) {
    const char* folder = std::getenv("LX_SHOTS");
    if (!folder || !*folder) GTEST_SKIP() << "set LX_SHOTS to a folder to take the pictures";
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);

    const int m = db->addModule("Everyday.mp3");
    const int id = db->addSentence(m, "Waiter: Good afternoon! What can I get you?",
                                   "I would like a cup of tea, please, and a slice of lemon cake.",
                                   "Waiter: Of course. Milk or sugar?", 7);
    const int next = db->addSentence(m, "", "Here you are.", "");
    // Answered "just now", the unmastered puzzle comes only after the typed one.
    dbDeals.exec("UPDATE items2 SET dtansw='2999-01-01 00:00:00' WHERE ididnt=?;", nullptr,
                 {static_cast<long long>(next)});
    dbDeals.exec("UPDATE items2 SET rgansw=100.0, irng_2=10 WHERE ididnt=?;", nullptr, {static_cast<long long>(id)});
    for (const char* w : {"would", "like", "cup", "tea", "please", "slice", "lemon", "cake"})
        dbDeals.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (?, 0, 1, ?);", nullptr,
                     {static_cast<long long>(std::string(w).size()), std::string(w)});
    openLearn();
    ASSERT_EQ(win->iActInpWN, 3);

    // Two of the three words typed, the cursor in the last box.
    win->typingBox(2)->SetFocus();
    pump(20);
    sim.Text(win->sentence.aWords[win->ActInpWds[2]].cWord.c_str());
    pump(40);
    win->typingBox(1)->SetFocus();
    pump(20);
    sim.Text(win->sentence.aWords[win->ActInpWds[1]].cWord.c_str());
    pump(40);
    win->typingBox(0)->SetFocus();
    pump(20);
    sim.Text("c");
    pump(40);
    shoot(win, folder, "typing-round");

    goTo(kPageEdit);
    win->txtEditSentence->SetFocus();
    win->txtEditSentence->SetInsertionPointEnd();
    shoot(win, folder, "edit-page");
}
