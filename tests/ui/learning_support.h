#pragma once
// The learning page driven as the learner drives it: the real mouse over the
// puzzle board and the buttons (wxUIActionSimulator under Xvfb).
#include <wx/uiaction.h>

#include <sstream>
#include <string>
#include <vector>

#include "main_window_support.h"
#include "puzzle/ELSentence.h"

inline std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}


class LearnTest : public MainWindowTest {
protected:
    int countOf(const std::string& sql) { return dbDeals.getInt(sql.c_str(), "count(*)"); }
    // The window shown at the top left with the first sentence on the board.
    void openLearn() {
        openWindow();
        win->Move(0, 0);
        win->Raise();
        pump(50);
        win->ShowTopItem();
        pump(50);
    }

    wxPoint onScreen(int x, int y) const { return win->pnlWords->ClientToScreen(wxPoint(x, y)); }
    wxSize board() const { return win->pnlWords->GetClientSize(); }
    wxPoint centre(int k) const {
        const ELWord& t = win->sentence.aWords[k];
        return {t.iX + t.iW / 2, t.iY + t.iH / 2};
    }

    void moveTo(int x, int y, int wait = 15) {
        sim.MouseMove(onScreen(x, y));
        pump(wait);
        // On a busy machine the motion may come later: wait until the board has seen it.
        const wxSize b = board();
        if (x < 0 || y < 0 || x >= b.x || y >= b.y) return;
        waitFor([&] { return win->iM_X == x && win->iM_Y == y; }, 2000);
    }
    // Presses the left button at `from` and lets it go at `to` (board points),
    // moving in a few steps as a hand would.
    void drag(wxPoint from, wxPoint to, int steps = 4) {
        moveTo(from.x, from.y);
        sim.MouseDown();
        pump(15);
        // A press that came as the second of a double-click is no press for
        // the board: the tile is then picked up by the first small motion.
        moveTo(from.x + (to.x > from.x ? 1 : -1), from.y, 10);
        moveTo(from.x, from.y, 10);
        for (int i = 1; i <= steps; ++i)
            moveTo(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps, 10);
        sim.MouseUp();
        pump(25);
    }
    // Moves tile k with the mouse so that its top-left corner ends at (x, y).
    void dragTile(int k, int x, int y) {
        const wxPoint from = centre(k);
        const ELWord& t = win->sentence.aWords[k];
        drag(from, {from.x + x - t.iX, from.y + y - t.iY});
    }
    void rightClickTile(int k) {
        const wxPoint c = centre(k);
        moveTo(c.x, c.y);
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        pump(25);
    }
    void clickButton(wxWindow* button) {
        sim.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
        pump(20);
        sim.MouseClick();
        pump(60);
    }

    // The lowest-index tile with this text that is still in the pool.
    int poolTile(const std::string& word) const {
        for (int i = 0; i < win->sentence.iWordsN; ++i)
            if (win->sentence.aWords[i].iRow < 0 && win->sentence.aWords[i].cWord == word) return i;
        return -1;
    }
    // Drags the tiles into the order of text with the mouse, row by row.
    void solveWithMouse(const std::string& text) {
        int x = 20, row = 0;
        for (const std::string& w : wordsOf(text)) {
            const int k = poolTile(w);
            ASSERT_GE(k, 0) << w;
            if (x + win->sentence.aWords[k].iW > board().x - 30) {
                x = 20;
                ++row;
            }
            dragTile(k, x, row * win->iVStep + 4);
            ASSERT_EQ(win->sentence.aWords[k].iRow, row) << w;
            x = win->sentence.aWords[k].iX + win->sentence.aWords[k].iW + 15;
        }
        moveTo(board().x - 5, board().y - 5);  // off the tiles
    }

    wxUIActionSimulator sim;
};
