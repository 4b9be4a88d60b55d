// The application's key filter on the learning page, with real key presses
// (wxUIActionSimulator under Xvfb): Ctrl sends the tile under the pointer to
// the end of the answer once per press and moves on when the sentence is
// right, Shift drags, recording mode's "1", the pages and windows it ignores.
#include <wx/uiaction.h>

#include "keyfilter_support.h"

namespace {

class KeyFilterTest : public LearnTest {
protected:
    void TearDown() override {
        sim.KeyUp(WXK_CONTROL);
        sim.KeyUp(WXK_SHIFT);
        pump(10);
        LearnTest::TearDown();
    }
    // The learning page with the focus inside the window.
    void openFocused() {
        openLearn();
        win->btnShowAnsw->SetFocus();
        pump(30);
        ASSERT_NE(wxWindow::FindFocus(), nullptr);
    }
    void press(int key) {
        sim.KeyDown(key);
        pump(25);
    }
    void release(int key) {
        sim.KeyUp(key);
        pump(25);
    }
    void hover(int k) {
        const wxPoint c = centre(k);
        moveTo(c.x, c.y, 25);
        ASSERT_EQ(win->iGlbActWord, k);
    }

    AppKeyFilter filter{win, dictionary};
};

}  // namespace

TEST_F(KeyFilterTest, CtrlSendsTheHoveredTileToTheEndOncePerPress) {
    const int m = db->addModule("Lesson.mp3");
    db->addSentence(m, "", "one two three", "");
    db->addSentence(m, "", "four five", "");
    openFocused();

    const int one = poolTile("one"), two = poolTile("two");
    hover(one);
    press(WXK_CONTROL);
    EXPECT_EQ(win->sentence.aWords[one].iX, 25);
    EXPECT_EQ(win->sentence.aWords[one].iY, 4);
    EXPECT_EQ(win->sentence.aWords[one].iRow, 0);
    EXPECT_TRUE(filter.keys.ctrlDown);

    // Held down (the key's auto-repeat) over another tile: nothing more.
    hover(two);
    press(WXK_CONTROL);
    press(WXK_CONTROL);
    EXPECT_EQ(win->sentence.aWords[two].iRow, -1);
    release(WXK_CONTROL);
    EXPECT_FALSE(filter.keys.ctrlDown);
    // A fresh press: 15 pixels after the first tile.
    press(WXK_CONTROL);
    release(WXK_CONTROL);
    EXPECT_EQ(win->sentence.aWords[two].iRow, 0);
    EXPECT_EQ(win->sentence.aWords[two].iX, 25 + win->sentence.aWords[one].iW + 15);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());

    // The last tile makes the line right; the next Ctrl moves on.
    hover(poolTile("three"));
    press(WXK_CONTROL);
    release(WXK_CONTROL);
    EXPECT_TRUE(win->session.bDone);
    EXPECT_TRUE(win->btnNextSent->IsEnabled());
    press(WXK_CONTROL);
    release(WXK_CONTROL);
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 1);
    EXPECT_EQ(countOf("SELECT count(*) FROM items2 WHERE iaansw=1;"), 1);
    EXPECT_EQ(win->sentence.sCheckLine, "FOUR FIVE ");
}

TEST_F(KeyFilterTest, ShiftDragsWithoutTheButtonAndAnyKeyReleaseDrops) {
    const int m = db->addModule("Lesson.mp3");
    db->addSentence(m, "", "red green blue", "");
    openFocused();

    const int red = poolTile("red");
    hover(red);
    const int x0 = win->sentence.aWords[red].iX, y0 = win->sentence.aWords[red].iY;
    const wxPoint c = centre(red);
    press(WXK_SHIFT);
    EXPECT_TRUE(win->bKey_MOD_SHIFT);
    // A small step first: the pointer is still on the tile when it is picked up.
    moveTo(c.x + 2, c.y + 1);
    EXPECT_EQ(win->iGlbActWord, red);
    const wxPoint to(c.x - x0 + 40, c.y - y0 + 4 + win->iVStep);
    for (int i = 1; i <= 8; ++i) moveTo(c.x + (to.x - c.x) * i / 8, c.y + (to.y - c.y) * i / 8, 15);
    EXPECT_TRUE(win->bM_leftDown);
    EXPECT_EQ(win->sentence.aWords[red].iX, 40);
    release(WXK_SHIFT);
    EXPECT_FALSE(win->bKey_MOD_SHIFT);
    EXPECT_FALSE(win->bM_leftDown);
    // Dropped and snapped onto row 1.
    EXPECT_EQ(win->sentence.aWords[red].iRow, 1);
    EXPECT_EQ(win->sentence.aWords[red].iY, win->iVStep + 4);
    EXPECT_EQ(win->sentence.aWords[red].iX, 40);
    // Moving on without Shift does not drag.
    moveTo(to.x + 100, to.y);
    EXPECT_EQ(win->sentence.aWords[red].iX, 40);
}

TEST_F(KeyFilterTest, KeysActOnlyOnTheLearningPageAndNotForTheDictionary) {
    const int m = db->addModule("Lesson.mp3");
    db->addSentence(m, "", "alpha beta", "");
    openFocused();
    const int alpha = poolTile("alpha");
    hover(alpha);

    // The dictionary's Ctrl+C, Ctrl+C: four key events pass untouched.
    dictionary->iDictionaryShow = 4;
    press(WXK_CONTROL);
    release(WXK_CONTROL);
    EXPECT_EQ(dictionary->iDictionaryShow, 2);
    EXPECT_EQ(win->sentence.aWords[alpha].iRow, -1);
    dictionary->iDictionaryShow = 0;

    // In recording mode Ctrl does not touch the board.
    win->session.bRecording = true;
    press(WXK_CONTROL);
    release(WXK_CONTROL);
    EXPECT_EQ(win->sentence.aWords[alpha].iRow, -1);
    win->session.bRecording = false;

    // On another page nothing happens.
    win->nbPages->SetSelection(kPageList);
    pump(20);
    win->nbPages->SetFocus();
    pump(20);
    win->iGlbActWord = alpha;
    press(WXK_CONTROL);
    release(WXK_CONTROL);
    EXPECT_EQ(win->sentence.aWords[alpha].iRow, -1);
}

TEST_F(KeyFilterTest, RecordingModeOneMovesOnWhenDone) {
    const int m = db->addModule("Lesson.mp3");
    const int first = db->addSentence(m, "", "Yes.", "");
    db->addSentence(m, "", "No.", "");
    openFocused();
    win->session.bRecording = true;
    press('1');
    release('1');
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 0);  // not done yet
    win->session.bDone = true;  // the recording has run its time
    press('1');
    release('1');
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 1);
    DbRows rows;
    dbDeals.exec("SELECT igrcrd FROM items2 WHERE ididnt=?;", &rows, {static_cast<long long>(first)});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("igrcrd"), "1");
}

TEST_F(KeyFilterTest, CtrlMovesTheFocusAmongTheTypingFields) {
    const int m = db->addModule("Lesson.mp3");
    db->addSentence(m, "", "type these words", "");
    openFocused();
    for (wxTextCtrl* f : win->typingBoxes()) f->Show();
    // From outside the fields to the last one, then 2 -> 1 -> 0 -> 2.
    wxWindow* const expected[] = {win->typingBox(2), win->typingBox(1), win->typingBox(0), win->typingBox(2)};
    for (wxWindow* w : expected) {
        press(WXK_CONTROL);
        release(WXK_CONTROL);
        EXPECT_EQ(wxWindow::FindFocus(), w);
    }
    // With field 2 hidden, from outside to field 1; the board is left alone.
    win->typingBox(2)->Hide();
    win->btnShowAnsw->SetFocus();
    pump(20);
    win->iGlbActWord = 0;
    press(WXK_CONTROL);
    release(WXK_CONTROL);
    EXPECT_EQ(wxWindow::FindFocus(), win->typingBox(1));
    EXPECT_EQ(win->sentence.aWords[0].iRow, -1);
    for (wxTextCtrl* f : win->typingBoxes()) f->Hide();
}

// Without a window manager nobody hands the keys back when a window of the
// program closes: the learning page takes them itself.
TEST_F(KeyFilterTest, KeysWorkRightAfterAMessageBoxAndTheDictionaryWindowClose) {
    const int m = db->addModule("Lesson.mp3");
    const int first = db->addSentence(m, "", "Yes.", "");
    const int second = db->addSentence(m, "", "No.", "");
    db->addSentence(m, "", "Maybe.", "");
    openFocused();

    // "Show answer" asks in a real message box, closed with Esc (No).
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { sim.Char(WXK_ESCAPE); });
    closer.Start(300);
    clickButton(win->btnShowAnsw);
    closer.Stop();
    pump(100);
    EXPECT_FALSE(win->session.bHaveBeenAns);
    win->session.bRecording = true;
    win->session.bDone = true;  // as if the recording had run its time
    press('1');
    release('1');
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 1);
    EXPECT_EQ(win->session.iTopItem, second);
    (void)first;

    // A window of the main window's own (as the dictionary's) took the keys
    // and closed.
    auto* popup = new wxFrame(win, wxID_ANY, "popup", wxPoint(700, 500), wxSize(200, 100),
                              wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT);
    popup->Show();
    popup->Raise();
    pump(100);
    popup->Destroy();
    pump(100);
    win->session.bDone = true;
    press('1');
    release('1');
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 2);
}
