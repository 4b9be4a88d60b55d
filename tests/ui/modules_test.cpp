// The "Add module" path of the Setting page: the lists follow the import.
#include <wx/uiaction.h>

#include "ui/FrameProgress.h"
#include "ui/main_window_support.h"

namespace {

TEST_F(MainWindowTest, AddingAModuleGrowsTheListsOnce) {
    auto* w = openWindow();
    const int modules = w->grdMdlsList->GetNumberRows();
    ASSERT_EQ(w->addModuleFrom("Data/Everyday.txt"), 0);
    EXPECT_EQ(w->grdMdlsList->GetNumberRows(), modules + 1);
    EXPECT_EQ(win->session.iItemN, dbDeals.getInt("SELECT count(*) FROM items2;", "count(*)"));
    EXPECT_GT(win->session.iItemN, 0);
    EXPECT_EQ(w->grdList->GetNumberRows(), win->session.iItemN);
    EXPECT_TRUE(messages.entries.empty());

    // The same module again, and a file that is no module: told, lists unchanged.
    EXPECT_EQ(w->addModuleFrom("Data/Everyday.txt"), 1);
    EXPECT_EQ(w->addModuleFrom("/tmp/notes.doc"), -1);
    ASSERT_EQ(messages.entries.size(), 2u);
    EXPECT_EQ(messages.entries[0].text, "This item had already been added!");
    EXPECT_EQ(messages.entries[1].text, "/tmp/notes.doc - what is this ?");
    EXPECT_EQ(w->grdMdlsList->GetNumberRows(), modules + 1);
    EXPECT_EQ(w->grdList->GetNumberRows(), win->session.iItemN);
}

// The import runs in one transaction behind the progress window. The window
// repaints itself, but a click of the learner meanwhile waits until the
// import is over: it must not run inside the import's transaction.
TEST_F(MainWindowTest, AClickDuringAnImportWaitsForItsEnd) {
    auto* w = openWindow();
    w->Move(0, 0);
    w->Raise();
    pump(50);
    auto* progress = new FrameProgress(w, wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT, -1);
    w->setAskShowAnswer([] { return false; });
    std::vector<bool> clicks;  // whether a transaction was open when each click was handled
    w->btnShowAnsw->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) {
        clicks.push_back(dbDeals.inTransaction());
        e.Skip();
    });
    bool clicked = false, shownInTransaction = false;
    const ProgressHandler previous = setProgressHandler([&](const std::string& label, int done, int total) {
        if (!clicked) {
            clicked = true;
            wxUIActionSimulator sim;
            const wxRect r = w->btnShowAnsw->GetScreenRect();
            sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
            sim.MouseClick();
            // Time for the click to reach the program's queue, so that the
            // import runs with it waiting there (were it late, the test would
            // only ask less, never fail).
            wxMilliSleep(300);
        }
        shownInTransaction = shownInTransaction || dbDeals.inTransaction();
        progress->ShowProgress(label, done, total);
    });
    setHideProgressHandler([&] { progress->HideProgress(); });
    ASSERT_EQ(w->addModuleFrom("Data/Everyday.txt"), 0);
    const std::vector<bool> duringImport = clicks;
    waitFor([&] { return !clicks.empty(); });
    pump(50);  // a second handling of the click would come now
    setProgressHandler(previous);
    setHideProgressHandler(nullptr);
    EXPECT_TRUE(shownInTransaction) << "the progress was shown while the transaction was open";
    EXPECT_TRUE(duringImport.empty()) << "no click is handled before the import has ended";
    ASSERT_EQ(clicks.size(), 1u) << "the click is handled afterwards, not lost";
    EXPECT_FALSE(clicks[0]);
    EXPECT_TRUE(messages.entries.empty());

    // The next long work shows the window again, on the screen.
    ScratchDir shots("lx-progress");
    auto pixelAtProgress = [&] {
        const std::string file = shots.file("screen.png");
        EXPECT_EQ(std::system(("import -window root '" + file + "'").c_str()), 0);
        wxImage screen(file, wxBITMAP_TYPE_PNG);
        const wxPoint c = progress->GetScreenRect().GetPosition() + wxPoint(250, 60);
        return screen.IsOk() ? wxColour(screen.GetRed(c.x, c.y), screen.GetGreen(c.x, c.y), screen.GetBlue(c.x, c.y))
                             : wxColour();
    };
    // The screen without the progress window: the import's end hid it, and
    // the display shows that once two looks a moment apart agree.
    wxColour underneath = pixelAtProgress();
    waitFor([&] {
        pump(100);
        const wxColour again = pixelAtProgress();
        const bool settled = again.GetRGB() == underneath.GetRGB();
        underneath = again;
        return settled;
    });
    progress->ShowProgress("Again", 1, 2);
    EXPECT_TRUE(waitFor([&] { return pixelAtProgress().GetRGB() != underneath.GetRGB(); }))
        << "the progress window is on the screen";
    if (const char* folder = std::getenv("LX_SHOTS"); folder && *folder)
        captureScreen(w->GetScreenRect(), std::string(folder) + "/progress.png");
    progress->HideProgress();
    pump(100);
}

}  // namespace
