// The puzzle board's gestures with the real mouse: hover, picking a tile up,
// dropping it onto a row, pushing neighbours aside, the wraps at the left and
// right edges (and a tile wider than the board, which stays where it is), the
// right button, the double-click, and the states in which the board ignores
// the mouse.
#include <algorithm>
#include <array>
#include <climits>
#include <iterator>

#include "learning_support.h"

class BoardTest : public LearnTest {
protected:
    // Puts tile k straight onto a row, as an earlier drop would have left it.
    void placeOnRow(int k, int x, int row) {
        ELWord& t = win->sentence.aWords[k];
        t.iX = x;
        t.iRow = row;
        t.iY = row * win->iVStep + 4;
        t.lColour = DarkCla;
    }

    // A board with the sentence `text` as its top item.
    void openWith(const std::string& text) {
        const int m = db->addModule("Lesson.mp3");
        db->addSentence(m, "", text, "");
        openLearn();
        ASSERT_EQ(win->sentence.iWordsN, static_cast<int>(wordsOf(text).size()));
    }
    void TearDown() override {
        if (win) {
            win->session.bRecording = false;
            for (int& t : win->ActInpWds) t = -1;
        }
        LearnTest::TearDown();
    }
};

TEST_F(BoardTest, HoverLightsTheTileUnderThePointerAndLeavingRestoresIt) {
    openWith("red green blue");
    const int red = poolTile("red"), green = poolTile("green");
    const wxPoint r = centre(red), g = centre(green);
    moveTo(r.x, r.y);
    EXPECT_EQ(win->iGlbActWord, red);
    EXPECT_EQ(win->sentence.aWords[red].lColour, LightCl);
    wxColour c;
    ASSERT_TRUE(win->dcWords->GetPixel(win->sentence.aWords[red].iX + 3, r.y, &c));
    EXPECT_EQ(c, wxColour(255, 255, 244));

    moveTo(g.x, g.y);
    EXPECT_EQ(win->iGlbActWord, green);
    EXPECT_EQ(win->sentence.aWords[red].lColour, DarkClw);  // back to the pool colour
    EXPECT_EQ(win->sentence.aWords[green].lColour, LightCl);

    // A tile on a row gets the row colour back (and is snapped onto it).
    placeOnRow(red, 100, 1);
    win->sentence.aWords[red].iY += 7;
    moveTo(100 + win->sentence.aWords[red].iW / 2, win->iVStep + 15);
    EXPECT_EQ(win->iGlbActWord, red);
    moveTo(5, board().y / 2);  // empty board
    EXPECT_EQ(win->iGlbActWord, -1);
    EXPECT_EQ(win->sentence.aWords[red].lColour, DarkCla);
    EXPECT_EQ(win->sentence.aWords[red].iY, win->iVStep + 4);
    EXPECT_EQ(win->sentence.aWords[green].lColour, DarkClw);
}

TEST_F(BoardTest, PressingOnEmptyBoardThenMovingOntoATileDragsItFromThere) {
    openWith("alpha beta");
    const int alpha = poolTile("alpha");
    const ELWord before = win->sentence.aWords[alpha];
    const int x = centre(alpha).x;
    const int above = before.iY - 2;  // just above the tile, on no tile
    ASSERT_EQ(win->sentence.hitTest(x, above), -1);
    moveTo(x, 10);
    sim.MouseDown();
    pump(15);
    moveTo(x, above);
    EXPECT_EQ(win->iGlbActWord, -1);
    // Onto the tile with the button held: picked up here, it follows the
    // pointer from this step on.
    moveTo(x, above + 4);
    EXPECT_EQ(win->iGlbActWord, alpha);
    EXPECT_EQ(win->sentence.aWords[alpha].iY, before.iY + 4);
    moveTo(x - 30, above + 4 - 20);
    EXPECT_EQ(win->sentence.aWords[alpha].iX, before.iX - 30);
    EXPECT_EQ(win->sentence.aWords[alpha].iY, before.iY + 4 - 20);
    sim.MouseUp();
    pump(20);
    EXPECT_GE(win->sentence.aWords[alpha].iRow, 0);
}

TEST_F(BoardTest, ADroppedTileLandsOnTheRowHalfARowBelowItsTopEdge) {
    openWith("one two three");
    const int lastRow = board().y / win->iVStep - 1;
    struct Case {
        int top;  // the tile's top edge when it is let go
        int row;
    };
    const int s = win->iVStep;
    const Case cases[] = {
        {4, 0},
        {s - s / 2 - 1, 0},
        {s - s / 2, 1},
        {2 * s - s / 2 + 1, 2},
        {-15, 0},                    // above the board
        {board().y - 10, lastRow},   // below the last whole row
    };
    const int one = poolTile("one");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        dragTile(one, 200, c.top);
        EXPECT_EQ(win->sentence.aWords[one].iRow, c.row);
        EXPECT_EQ(win->sentence.aWords[one].iY, c.row * win->iVStep + 4);
        EXPECT_EQ(win->sentence.aWords[one].iX, 200);
    }
}

TEST_F(BoardTest, NeighboursArePushedApartFromTheDroppedTile) {
    openWith("aa bb cc");
    const int aa = poolTile("aa"), bb = poolTile("bb"), cc = poolTile("cc");
    placeOnRow(aa, 100, 0);
    placeOnRow(cc, 300, 0);
    win->ShowSentence();
    // bb dropped right behind aa's left half: aa goes left, 3 px before bb.
    dragTile(bb, 110, 4);
    EXPECT_EQ(win->sentence.aWords[bb].iX, 110);
    EXPECT_EQ(win->sentence.aWords[aa].iX + win->sentence.aWords[aa].iW, 110 - 3);
    EXPECT_EQ(win->sentence.aWords[cc].iX, 300);  // far enough, not touched
    // cc dropped exactly on bb's position: bb goes to its left.
    dragTile(cc, 110, 4);
    EXPECT_EQ(win->sentence.aWords[cc].iX, 110);
    EXPECT_EQ(win->sentence.aWords[bb].iX + win->sentence.aWords[bb].iW, 110 - 3);
}

TEST_F(BoardTest, LeftEdgeMovesTilesRightUntilTheyAreInside) {
    openWith("left middle right");
    const int left = poolTile("left"), middle = poolTile("middle");
    placeOnRow(middle, 30, 0);
    win->ShowSentence();
    dragTile(left, 1, 4);
    const ELWord& l = win->sentence.aWords[left];
    const ELWord& m = win->sentence.aWords[middle];
    EXPECT_EQ(l.iX, 6);  // 1, then +5
    EXPECT_EQ(m.iX, 5 + l.iW + 4);  // pushed 3 px after it

    // A tile dropped at the far left pushes a whole row to the right.
    const int right = poolTile("right");
    dragTile(right, -30, 4);
    EXPECT_GT(win->sentence.aWords[right].iX, 4);
    std::vector<std::pair<int, int>> row;
    for (int i = 0; i < win->sentence.iWordsN; ++i) row.push_back({win->sentence.aWords[i].iX, win->sentence.aWords[i].iW});
    std::sort(row.begin(), row.end());
    EXPECT_GT(row[0].first, 4);
    for (size_t i = 1; i < row.size(); ++i) EXPECT_GE(row[i].first, row[i - 1].first + row[i - 1].second + 2);
}

TEST_F(BoardTest, RightEdgeWrapsTheTileOntoTheNextRow) {
    openWith("wrapme short other");
    const int wrap = poolTile("wrapme"), shortT = poolTile("short"), other = poolTile("other");
    placeOnRow(shortT, 30, 1);
    placeOnRow(other, 400, 1);
    win->ShowSentence();
    const int W = board().x;
    const int wW = win->sentence.aWords[wrap].iW;
    dragTile(wrap, W - wW - 2, 4);  // reaches past the right edge

    const ELWord& w = win->sentence.aWords[wrap];
    EXPECT_EQ(w.iRow, 1);
    EXPECT_EQ(w.iY, win->iVStep + 4);
    EXPECT_EQ(w.iX, 5);  // 0, then +5 by the left edge
    // short was moved 3 right, then pushed 3 px after the wrapped tile.
    EXPECT_EQ(win->sentence.aWords[shortT].iX, 4 + wW + 4);
    EXPECT_EQ(win->sentence.aWords[other].iX, 403);

    // Just inside the edge nothing wraps.
    dragTile(wrap, W - wW - 5 - 200, 4);
    dragTile(wrap, W - wW - 5, 4);
    EXPECT_EQ(win->sentence.aWords[wrap].iRow, 0);
    EXPECT_EQ(win->sentence.aWords[wrap].iX, W - wW - 5);
}

TEST_F(BoardTest, ARowThatGrewTooLongWrapsItsLastTiles) {
    openWith("aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeeeeeee ffffffffff gggggggggg");
    // Everything on row 0 side by side, then a drop at the front pushes the
    // row past the right edge: the tiles that stick out go down a row.
    int x = 20;
    for (int k = 1; k < win->sentence.iWordsN; ++k) {
        placeOnRow(k, x, 0);
        x += win->sentence.aWords[k].iW + 4;
    }
    win->ShowSentence();
    dragTile(0, 10, 4);
    const int W = board().x;
    int rows = 0;
    for (int i = 0; i < win->sentence.iWordsN; ++i) {
        const ELWord& t = win->sentence.aWords[i];
        ASSERT_GE(t.iRow, 0);
        EXPECT_LT(t.iX + t.iW, W - 4) << i;
        EXPECT_GT(t.iX, 4) << i;
        rows = std::max(rows, t.iRow + 1);
    }
    EXPECT_GE(rows, 2);
}

TEST_F(BoardTest, ATileWiderThanTheBoardStaysWhereItIsDropped) {
    const std::string wide(45, 'W');
    openWith(wide + " end");
    const int k = poolTile(wide), end = poolTile("end");
    ASSERT_GE(win->sentence.aWords[k].iW + 9, board().x) << "the word must be wider than the board";
    dragTile(k, 30, win->iVStep + 4);
    EXPECT_EQ(win->sentence.aWords[k].iRow, 1);
    EXPECT_EQ(win->sentence.aWords[k].iX, 30);
    // Its row neighbour still moves out of its way, and a wrap of another tile
    // onto its row works as usual.
    dragTile(end, board().x - win->sentence.aWords[end].iW - 1, 4);
    EXPECT_EQ(win->sentence.aWords[end].iRow, 1);
    EXPECT_EQ(win->sentence.aWords[end].iX, 5);
    EXPECT_EQ(win->sentence.aWords[k].iX, 4 + win->sentence.aWords[end].iW + 4);
    // Sent to the end it goes to a new row; the check still works.
    rightClickTile(k);
    EXPECT_EQ(win->sentence.aWords[k].iRow, 2);
    EXPECT_EQ(win->sentence.aWords[k].iX, 25);
    EXPECT_TRUE(win->btnNextSent->IsEnabled() == (win->sentence.doCheckSentence()));
}

TEST_F(BoardTest, RightButtonSendsTheTileToTheEndOfTheLowestRow) {
    openWith("first second third fourth");
    const int first = poolTile("first"), second = poolTile("second"), third = poolTile("third"),
              fourth = poolTile("fourth");
    // The only tile on any row goes to (25, 4).
    placeOnRow(first, 300, 2);
    win->ShowSentence();
    rightClickTile(first);
    EXPECT_EQ(win->sentence.aWords[first].iX, 25);
    EXPECT_EQ(win->sentence.aWords[first].iY, 4);
    EXPECT_EQ(win->sentence.aWords[first].iRow, 0);
    EXPECT_EQ(win->sentence.aWords[first].lColour, DarkCla);

    rightClickTile(second);
    EXPECT_EQ(win->sentence.aWords[second].iX, 25 + win->sentence.aWords[first].iW + 15);
    EXPECT_EQ(win->sentence.aWords[second].iRow, 0);
    // The last tile of the lowest row: 15 px after the others, itself not counted.
    rightClickTile(second);
    EXPECT_EQ(win->sentence.aWords[second].iX, 25 + win->sentence.aWords[first].iW + 15);

    // The lowest row is the one with the largest y, wherever its tiles are.
    placeOnRow(third, 200, 1);
    win->ShowSentence();
    rightClickTile(fourth);
    EXPECT_EQ(win->sentence.aWords[fourth].iRow, 1);
    EXPECT_EQ(win->sentence.aWords[fourth].iX, 200 + win->sentence.aWords[third].iW + 15);

    // A full row: the tile starts the next one at x 25.
    placeOnRow(third, board().x - 44 - win->sentence.aWords[fourth].iW - win->sentence.aWords[third].iW, 1);
    win->ShowSentence();
    rightClickTile(fourth);
    EXPECT_EQ(win->sentence.aWords[fourth].iRow, 2);
    EXPECT_EQ(win->sentence.aWords[fourth].iX, 25);
    EXPECT_EQ(win->sentence.aWords[fourth].iY, 2 * win->iVStep + 4);

    // A right click on empty board does nothing.
    const ELWord before = win->sentence.aWords[first];
    moveTo(board().x - 3, 2);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    pump(20);
    EXPECT_EQ(win->sentence.aWords[first].iX, before.iX);
    EXPECT_EQ(win->iGlbActWord, -1);
}

TEST_F(BoardTest, DoubleClickNeverMovesATile) {
    openWith("look this up");
    const int look = poolTile("look");
    placeOnRow(look, 100, 1);
    win->ShowSentence();
    std::vector<wxPoint> before;
    for (int i = 0; i < win->sentence.iWordsN; ++i) before.push_back({win->sentence.aWords[i].iX, win->sentence.aWords[i].iY});
    const wxPoint c = centre(look);
    moveTo(c.x, c.y);
    sim.MouseDblClick();
    pump(40);
    moveTo(5, 5);  // between tiles
    sim.MouseDblClick();
    pump(40);
    for (int i = 0; i < win->sentence.iWordsN; ++i) {
        EXPECT_EQ(wxPoint(win->sentence.aWords[i].iX, win->sentence.aWords[i].iY), before[i]) << i;
    }
}

TEST_F(BoardTest, RecordingModeAndTypingBoxesLeaveTheBoardAlone) {
    openWith("quiet please");
    const int quiet = poolTile("quiet");
    const ELWord before = win->sentence.aWords[quiet];
    win->session.bRecording = true;
    dragTile(quiet, 100, 4);
    rightClickTile(quiet);
    win->iGlbActWord = quiet;
    win->RightButtonPress(true);
    EXPECT_EQ(win->sentence.aWords[quiet].iX, before.iX);
    EXPECT_EQ(win->sentence.aWords[quiet].iRow, -1);
    win->session.bRecording = false;

    win->ActInpWds[0] = 1;  // a typing box in use
    win->iGlbActWord = -1;
    dragTile(quiet, 100, 4);
    EXPECT_EQ(win->sentence.aWords[quiet].iX, before.iX);
    EXPECT_EQ(win->iGlbActWord, -1);
    win->ActInpWds[0] = -1;
    win->ShowSentence();
    pump(600);  // the next press is not the second of a double-click
    dragTile(quiet, 100, 4);

    EXPECT_EQ(win->sentence.aWords[quiet].iX, 100);
}

// A typing box stands where its tile is and is shown only while it is in use;
// the tile itself draws nothing under it.
TEST_F(BoardTest, TypingBoxesStandOnTheirTiles) {
    openWith("box over this");
    const int k = 1;
    ELWord& tile = win->sentence.aWords[k];
    placeOnRow(k, 130, 2);
    tile.bTypingBox = true;
    win->ActInpWds[0] = k;
    win->ShowSentence();
    pump(20);
    ASSERT_TRUE(win->typingBox(0));
    EXPECT_TRUE(win->typingBox(0)->IsShown());
    EXPECT_EQ(win->typingBox(0)->GetPosition(), wxPoint(tile.iX, tile.iY));
    EXPECT_FALSE(win->typingBox(1)->IsShown());
    EXPECT_FALSE(win->typingBox(2)->IsShown());
    win->ActInpWds[0] = -1;
    win->ShowSentence();
    EXPECT_FALSE(win->typingBox(0)->IsShown());
}

namespace {
// A gesture of the learner's on the tile showing `word`.
struct Gesture {
    enum Kind {
        Click,       // press and release without moving
        Nudge,       // press, move the pointer by (a, b) pixels, release
        RightClick,  // the right button
        Ctrl,        // Ctrl with the pointer over the tile
        Drag,        // a real drag: the tile's top left to (a, row b's top + 9)
        DragLow,     // a real drag to x 20 at the height of the pool's top line
    } kind;
    const char* word;
    int a = 0, b = 0;
};

struct Place {
    const char* word;
    int x, row;
};

bool overlap(const ELWord& p, const ELWord& q) {
    return p.iX < q.iX + q.iW && q.iX < p.iX + p.iW && p.iY < q.iY + q.iH && q.iY < p.iY + p.iH;
}
}  // namespace

// What a learner who only clicks does to the board: a click is no drag, and a
// tile sent to the end of the answer never lands on another tile, whatever
// lies where the answer ends.
TEST_F(BoardTest, ClicksLeaveTilesAloneAndTilesSentToTheEndCoverNoTile) {
    using G = Gesture;
    struct Case {
        const char* name;
        std::vector<Gesture> gestures;
        const char* answer;          // the line the board reads afterwards; null: not checked
        std::vector<Place> places;   // where these tiles lie afterwards
    } cases[] = {
        {"a click on a pool tile", {{G::Click, "kitten"}}, "", {}},
        {"a press that moves 3 px", {{G::Nudge, "garden", 3, -3}, {G::Nudge, "small", -2, 3}}, "", {}},
        {"a click on an answer tile", {{G::Drag, "found", 120, 1}, {G::Click, "found"}}, "found ", {{"found", 120, 1}}},
        {"clicks, then right-clicks",
         {{G::Click, "kitten"}, {G::Click, "bench"}, {G::RightClick, "one"}, {G::RightClick, "morning"},
          {G::RightClick, "my"}},
         "one morning my ",
         {{"one", 25, 0}}},
        {"right-clicks after a tile was dragged down among the pool",
         {{G::DragLow, "kitten"}, {G::RightClick, "one"}, {G::RightClick, "morning"}, {G::RightClick, "my"},
          {G::RightClick, "brother"}, {G::RightClick, "found"}},
         nullptr,
         {}},
        {"a real drag moves and snaps", {{G::Drag, "grey", 150, 2}}, "grey ", {{"grey", 150, 2}}},
        {"Ctrl sends to the end", {{G::Ctrl, "under"}, {G::Ctrl, "our"}}, "under our ", {{"under", 25, 0}}},
    };
    const std::string text = "one morning my brother found a small grey kitten under our garden bench";
    const int m = db->addModule("Lesson.mp3");
    for (size_t i = 0; i < std::size(cases); ++i) db->addSentence(m, "", text, "");
    openLearn();
    ELSentence& s = win->sentence;
    auto tileOf = [&](const char* word) {
        for (int i = 0; i < s.iWordsN; ++i)
            if (s.aWords[i].cWord == word) return i;
        return -1;
    };
    auto places = [&] {
        std::vector<std::array<int, 3>> v;
        for (int i = 0; i < s.iWordsN; ++i) v.push_back({s.aWords[i].iX, s.aWords[i].iY, s.aWords[i].iRow});
        return v;
    };
    auto dump = [&] {
        std::string d;
        for (int i = 0; i < s.iWordsN; ++i) {
            const ELWord& t = s.aWords[i];
            d += wxString::Format("\n  %s at (%d, %d) %dx%d, row %d", t.cWord, t.iX, t.iY, t.iW, t.iH, t.iRow).utf8_string();
        }
        return d;
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win->ShowTopItem();  // the same sentence, shuffled afresh
        pump(30);
        pump(600);  // no press of this case is the second of a double-click
        SCOPED_TRACE("board before: " + dump());
        const int step = win->iVStep;
        std::vector<int> sent;
        for (const Gesture& g : c.gestures) {
            const int k = tileOf(g.word);
            ASSERT_GE(k, 0) << g.word;
            const auto before = places();
            const wxPoint p = centre(k);
            switch (g.kind) {
                case G::Click:
                case G::Nudge:
                    moveTo(p.x, p.y);
                    sim.MouseDown();
                    ASSERT_TRUE(waitFor([&] { return win->bM_leftDown; }, 5000));
                    if (g.kind == G::Nudge) moveTo(p.x + g.a, p.y + g.b);
                    sim.MouseUp();
                    ASSERT_TRUE(waitFor([&] { return !win->bM_leftDown; }, 5000));
                    EXPECT_EQ(places(), before) << g.word << " moved:" << dump();
                    break;
                case G::RightClick:
                    rightClickTile(k);
                    sent.push_back(k);
                    break;
                case G::Ctrl:
                    moveTo(p.x, p.y);
                    ASSERT_EQ(win->iGlbActWord, k);
                    win->ctrlGesture();
                    sent.push_back(k);
                    break;
                case G::Drag:
                    dragTile(k, g.a, g.b * step + 4 + 9);
                    break;
                case G::DragLow: {
                    int top = INT_MAX;
                    for (int i = 0; i < s.iWordsN; ++i)
                        if (s.aWords[i].iRow < 0) top = std::min(top, s.aWords[i].iY);
                    dragTile(k, 20, top);
                    ASSERT_GE(s.aWords[k].iRow, 0);
                    break;
                }
            }
        }
        pump(30);
        for (int i = 0; i < s.iWordsN; ++i)
            for (int j = i + 1; j < s.iWordsN; ++j)
                EXPECT_FALSE(overlap(s.aWords[i], s.aWords[j]))
                    << s.aWords[i].cWord << " and " << s.aWords[j].cWord << " overlap:" << dump();
        // A tile sent to the end is on a row, on the board, and read in the answer.
        for (int k : sent) {
            const ELWord& t = s.aWords[k];
            EXPECT_GE(t.iRow, 0) << t.cWord;
            EXPECT_TRUE(wxRect(wxPoint(0, 0), board()).Contains(wxRect(t.iX, t.iY, t.iW, t.iH))) << t.cWord;
            EXPECT_EQ(t.lColour, DarkCla) << t.cWord;
            EXPECT_NE(s.getPuzzleLine().Find(wxString::FromUTF8(t.cWord) + " "), wxNOT_FOUND) << t.cWord;
        }
        if (c.answer) {
            EXPECT_EQ(s.getPuzzleLine().utf8_string(), c.answer) << dump();
        }
        for (const Place& p : c.places) {
            const ELWord& t = s.aWords[tileOf(p.word)];
            EXPECT_EQ(t.iX, p.x) << p.word;
            EXPECT_EQ(t.iRow, p.row) << p.word;
            EXPECT_EQ(t.iY, p.row * step + 4) << p.word;
        }
        moveTo(board().x - 3, 3);  // off the tiles
    }
}
