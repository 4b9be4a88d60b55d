// A typing round as the learner does it, with real keys under Xvfb: a
// mastered sentence comes back with boxes on the tiles its word statistics
// choose, the board ignores the mouse, Ctrl moves between the boxes, typing
// the words enables "Next sentence", and Next stores the typing record, the
// typing rating and the words' right-typing counts.
#include <wx/uiaction.h>

#include <ctime>
#include <map>
#include <string>

#include "keyfilter_support.h"
#include "text/datetime.h"

namespace {

// Tiles of kText, from the last word (tile 0) to the first.
constexpr const char* kText = "The quick brown fox jumps over the lazy dog.";
enum Tile { kDog, kLazy, kThe2, kOver, kJumps, kFox, kBrown, kQuick, kThe };
// Typing sign and count per tile as stored: the signs are read again from
// the word statistics, the counts are the sentence's own.
constexpr const char* kStrind = "0 0 1 1 0 0 0 0 1 1 1 4 1 1 1 0 0 0 ";

class TypingRound : public LearnTest {
protected:
    void TearDown() override {
        sim.KeyUp(WXK_CONTROL);
        pump(10);
        LearnTest::TearDown();
    }

    // A module with kText mastered as a puzzle (its typing unfinished) and a
    // plain sentence to follow it; the word statistics of kText's words.
    void makeModule() {
        const int m = db->addModule("Lesson.mp3");
        typed = db->addSentence(m, "Before it.", kText, "After it.", 7);
        plain = db->addSentence(m, "", "Then a plain one.", "");
        dbDeals.exec("UPDATE items2 SET rgansw=100.0, irng_2=45, strind=? WHERE ididnt=?;", nullptr,
                     {std::string(kStrind), static_cast<long long>(typed)});
        // The plain sentence's puzzle is unmastered, so the dated tiers would
        // choose it first: answered "just now", it comes only as the next one.
        dbDeals.exec("UPDATE items2 SET dtansw='2999-01-01 00:00:00' WHERE ididnt=?;", nullptr,
                     {static_cast<long long>(plain)});
        // word, times in all sentences, to be typed. Keys (count x typings):
        // quick 0, brown 2, lazy 3, fox 4, jumps 9: quick, brown and lazy.
        const struct {
            const char* word;
            int icount, istate;
        } words[] = {{"quick", 5, 1}, {"brown", 2, 1}, {"fox", 1, 1},  {"jumps", 9, 1},
                     {"lazy", 3, 1},  {"over", 4, 0},  {"dog", 6, 0}};
        for (const auto& w : words)
            dbDeals.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (?, 0, ?, ?);", nullptr,
                         {static_cast<long long>(w.icount), static_cast<long long>(w.istate), std::string(w.word)});
    }
    void openFocused() {
        openLearn();
        pump(30);
    }
    void ctrl() {
        sim.KeyDown(WXK_CONTROL);
        pump(25);
        sim.KeyUp(WXK_CONTROL);
        pump(25);
    }
    void type(const char* text) {
        sim.Text(text);
        pump(40);
    }
    std::string column(int id, const char* name) {
        DbRows rows;
        dbDeals.exec("SELECT * FROM items2 WHERE ididnt=?;", &rows, {static_cast<long long>(id)});
        return rows.empty() ? std::string() : rows.front().at(name);
    }
    std::map<std::string, int> typedRight() {
        std::map<std::string, int> counts;
        DbRows rows;
        dbDeals.exec("SELECT twordd, ianswr FROM wrdstt;", &rows);
        for (DbRow& r : rows) counts[r["twordd"]] = std::atoi(r["ianswr"].c_str());
        return counts;
    }
    wxTextCtrl* box(int k) const { return win->typingBox(k); }

    AppKeyFilter filter{win, dictionary};
    int typed = -1, plain = -1;
};

}  // namespace

TEST_F(TypingRound, BoxesOnTheChosenTilesTypedWordsEnableNextWhichRecordsTheTyping) {
    makeModule();
    openFocused();
    ASSERT_EQ(win->session.iTopItem, typed);
    ASSERT_EQ(win->sentence.iWordsN, 9);

    // Boxes 0, 1, 2 on lazy, brown and quick: ascending tile order.
    EXPECT_EQ(win->iActInpWN, 3);
    EXPECT_EQ(win->ActInpWds[0], kLazy);
    EXPECT_EQ(win->ActInpWds[1], kBrown);
    EXPECT_EQ(win->ActInpWds[2], kQuick);
    // Reading order on the rows; each box is shown, empty, where its tile is.
    for (int i = 0; i < win->sentence.iWordsN; ++i) EXPECT_GE(win->sentence.aWords[i].iRow, 0) << i;
    for (int i = kThe; i > 0; --i) {
        const ELWord &a = win->sentence.aWords[i], &b = win->sentence.aWords[i - 1];
        EXPECT_TRUE(a.iY < b.iY || (a.iY == b.iY && a.iX < b.iX)) << i;
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const ELWord& t = win->sentence.aWords[win->ActInpWds[k]];
        EXPECT_TRUE(box(k)->IsShown());
        EXPECT_TRUE(box(k)->IsEmpty());
        EXPECT_EQ(box(k)->GetPosition(), wxPoint(t.iX, t.iY));
        EXPECT_EQ(box(k)->GetSize().x, t.iW);
        EXPECT_TRUE(t.bTypingBox);
    }
    // The box's tile is 20 pixels wider than its text needs.
    wxCoord w = 0, h = 0;
    win->dcWords->GetTextExtent("quick", &w, &h);
    EXPECT_EQ(win->sentence.aWords[kQuick].iW, w + 40);
    EXPECT_EQ(wxWindow::FindFocus(), box(2));
    EXPECT_FALSE(win->btnNextSent->IsEnabled());

    // The board ignores the mouse while the boxes are in use.
    const ELWord before = win->sentence.aWords[kThe];
    dragTile(kThe, before.iX + 150, before.iY + 2 * win->iVStep);
    EXPECT_EQ(win->sentence.aWords[kThe].iX, before.iX);
    EXPECT_EQ(win->sentence.aWords[kThe].iY, before.iY);
    EXPECT_EQ(win->iGlbActWord, -1);
    box(2)->SetFocus();
    pump(20);

    // Typed into the focused box, Ctrl to the next one; case does not count.
    type("quick");
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    ctrl();
    ASSERT_EQ(wxWindow::FindFocus(), box(1));
    type("Brown");
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    ctrl();
    ASSERT_EQ(wxWindow::FindFocus(), box(0));
    type("LAZ");
    EXPECT_FALSE(win->session.bDone);
    type("Y");
    EXPECT_TRUE(win->session.bDone);
    EXPECT_TRUE(win->btnNextSent->IsEnabled());
    // A wrong letter makes it wrong again, taking it back right.
    type("y");
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    sim.Char(WXK_BACK);
    pump(40);
    EXPECT_TRUE(win->btnNextSent->IsEnabled());
    EXPECT_EQ(win->sentence.getPuzzleLine(), wxString(kText) + " ");

    const std::string igansw = column(typed, "igansw"), rgansw = column(typed, "rgansw");
    clickButton(win->btnNextSent);

    // Each typed word's count went up by one; the rating is the weakest
    // typed word's: min(count x times) = 4 (fox 4x1, brown 2x2) -> 4*900/20.
    EXPECT_EQ(column(typed, "strind"), "0 0 1 2 0 0 0 0 1 1 1 4 1 2 1 1 0 0 ");
    EXPECT_EQ(column(typed, "irng_2"), "180");
    EXPECT_EQ(column(typed, "iaansw"), "1");
    EXPECT_EQ(column(typed, "igansw"), igansw);  // the puzzle's own counts stay
    EXPECT_EQ(column(typed, "rgansw"), rgansw);
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 1);
    // The words typed right are counted with the answer.
    const std::map<std::string, int> want = {{"quick", 1}, {"brown", 1}, {"lazy", 1}, {"fox", 0},
                                             {"jumps", 0}, {"over", 0},  {"dog", 0}};
    EXPECT_EQ(typedRight(), want);
    EXPECT_EQ(win->session.inWordsForUp, 0);

    // The plain sentence follows as a puzzle: no boxes, the mouse works again.
    EXPECT_EQ(win->session.iTopItem, plain);
    EXPECT_EQ(win->iActInpWN, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FALSE(box(k)->IsShown());
        EXPECT_EQ(win->ActInpWds[k], -1);
    }
    for (int i = 0; i < win->sentence.iWordsN; ++i) EXPECT_EQ(win->sentence.aWords[i].iRow, -1);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    solveWithMouse("Then a plain one.");
    EXPECT_TRUE(win->btnNextSent->IsEnabled());
}

TEST_F(TypingRound, ARevealedAnswerLowersTheCountsAndCountsNoWord) {
    makeModule();
    openFocused();
    ASSERT_EQ(win->iActInpWN, 3);
    win->setAskShowAnswer([] { return true; });
    clickButton(win->btnShowAnsw);
    EXPECT_TRUE(win->session.bHaveBeenAns);
    EXPECT_EQ(win->txtBefore->GetValue(), "\n" + wxString(kText).Upper());

    // The learner still types the words.
    for (int k = 2; k >= 0; --k) {
        box(k)->SetFocus();
        pump(20);
        type(win->sentence.aWords[win->ActInpWds[k]].cWord.c_str());
    }
    ASSERT_TRUE(win->btnNextSent->IsEnabled());
    const time_t start = std::time(nullptr);
    clickButton(win->btnNextSent);

    // 1 - 2 and 0 - 2 stay at 0; the weakest product is now 0 -> rating 10.
    EXPECT_EQ(column(typed, "strind"), "0 0 1 0 0 0 0 0 1 1 1 4 1 0 1 0 0 0 ");
    EXPECT_EQ(column(typed, "irng_2"), "10");
    EXPECT_NEAR(GetTimeFromChar(column(typed, "dtansn").c_str()) - start, 1728, 2);
    for (const auto& [word, count] : typedRight()) EXPECT_EQ(count, 0) << word;
}

TEST_F(TypingRound, CtrlGoesRoundTheBoxesInUse) {
    makeModule();
    openFocused();
    ASSERT_EQ(wxWindow::FindFocus(), box(2));
    // 2 -> 1 -> 0, then from 0 (as from anywhere else) back to 2.
    for (int k : {1, 0, 2, 1}) {
        ctrl();
        EXPECT_EQ(wxWindow::FindFocus(), box(k)) << k;
    }
    // Ctrl never touches the tiles while boxes are in use.
    for (int i = 0; i < win->sentence.iWordsN; ++i) EXPECT_GE(win->sentence.aWords[i].iRow, 0);

    // Two boxes: the focus starts in box 1 and goes 1 -> 0 -> 1.
    dbDeals.exec("UPDATE wrdstt SET istate=0 WHERE twordd IN ('quick', 'fox', 'jumps');");
    win->ShowTopItem();
    pump(30);
    ASSERT_EQ(win->iActInpWN, 2);
    EXPECT_EQ(win->ActInpWds[0], kLazy);
    EXPECT_EQ(win->ActInpWds[1], kBrown);
    EXPECT_FALSE(box(2)->IsShown());
    EXPECT_EQ(wxWindow::FindFocus(), box(1));
    for (int k : {0, 1, 0}) {
        ctrl();
        EXPECT_EQ(wxWindow::FindFocus(), box(k)) << k;
    }

    // Once the words are in, Ctrl moves on.
    box(1)->SetFocus();
    pump(20);
    type("brown");
    box(0)->SetFocus();
    pump(20);
    type("lazy");
    ASSERT_TRUE(win->session.bDone);
    ctrl();
    EXPECT_EQ(win->session.iTopItem, plain);
    EXPECT_EQ(column(typed, "iaansw"), "1");
}
