// Pictures of every page of the main window, for a person to look at. Part
// of the picture maker lx_shots, a tool rather than a test: ctest does not run
// it. Takes the pictures into the folder LX_SHOTS names:
//   LX_SHOTS=/tmp/shots xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/lx_shots
// Needs ImageMagick's "import".
#include <wx/filename.h>

#include <cstdlib>

#include "ui/main_window_support.h"
#include "common/window_support.h"

TEST_F(MainWindowTest, ScreenshotOfEveryPage) {
    const char* folder = std::getenv("LX_SHOTS");
    if (!folder || !*folder) GTEST_SKIP() << "set LX_SHOTS to a folder to take the pictures";
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);

    const int lesson = db->addModule("Everyday.mp3");
    db->addModule("Travel phrases.mp3", false);
    const char* sentences[] = {"Good morning, how are you?", "I would like a cup of tea.", "Where is the station?",
                               "It's a lovely day today.", "Could you help me, please?"};
    for (const char* s : sentences) db->addSentence(lesson, "Context before the sentence.", s, "And after it.");
    for (const char* w : {"morning", "tea", "station", "lovely", "help"}) db->addWord(w);
    for (int i = 0; i < 20; ++i)
        db->addHistory("2024-05-0" + std::to_string(1 + i / 5) + " 10:0" + std::to_string(i % 10) + ":00", 20.0 + i,
                       5);
    bDebug = std::getenv("LX_SHOTS_DEBUG") != nullptr;
    openWindow();
    win->Move(0, 0);
    win->Raise();

    const char* names[] = {"learn", "edit", "list", "graphs", "statistic", "setting", "about"};
    for (int page = 0; page < 7; ++page) {
        goTo(page);
        if (page == kPageLearn) {
            win->txtBefore->ChangeValue("\nThe text before the sentence.");
            win->txtAfter->ChangeValue("\nThe next sentence is shown here.");
        }
        if (page == kPageEdit) {
            win->session.iTopItem = 1;
            goTo(kPageLearn);
            goTo(kPageEdit);
        }
        pump(300);
        captureScreen(win->GetScreenRect(),
                      std::string(folder) + "/" + std::to_string(page) + "-" + names[page] + ".png");
    }
}
