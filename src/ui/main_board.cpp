// The puzzle board: its repaint, the gestures of the mouse (hover, drag, drop
// with snapping, pushing apart and wrapping at the edges) and of the keys
// (Shift drags, Ctrl sends a tile to the end of the answer or moves on), and
// the double-click that looks a word up.
#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "puzzle/ELSentence.h"
#include "schedule/schedule.h"
#include "text/dictword.h"
#include "ui/main.h"

namespace {

bool validTile(const ELSentence& s, int k) { return k >= 0 && k < s.iWordsN; }

// A tile let go before it has moved this far (in both directions) was
// clicked, not dragged: a pool tile stays in the pool, a tile on a row where
// it was.
constexpr int kClickSlop = 4;

// The pointer left tile k (or another tile became active): a tile in the pool
// gets its pool colour back, a tile on a row is snapped onto it.
void releaseTile(ELSentence& s, int k, int boardH, int step) {
    if (!validTile(s, k)) return;
    ELWord& t = s.aWords[k];
    if (t.iRow < 0) {
        t.lColour = DarkClw;
    } else {
        t.adjustVPosition(boardH, step, false);
        t.lColour = DarkCla;
    }
}

// A tile that would still reach the right edge at the start of a row: the
// right-edge wrap would move it to a new row on every pass, so it stays put.
bool widerThanBoard(const ELWord& t, int boardW) { return t.iW + 9 >= boardW; }

}  // namespace

void MainDialog::ShowSentence() {
    dcWords->Blit(0, 0, 999, 500, dcWordsBack.get(), 0, 0);
    const int act = iGlbActWord;
    for (int i = 0; i < sentence.iWordsN; ++i)
        if (i != act) sentence.aWords[i].Show(dcWords.get());
    // The active tile last, so that it lies on top.
    if (validTile(sentence, act)) sentence.aWords[act].Show(dcWords.get());
    if (m_tilesHeight > 0) drawRecordingPanel();
    // A typing box stands where its tile is.
    for (int k = 0; k < 3; ++k) {
        if (!InpWrdEDs[k]) continue;
        const bool used = validTile(sentence, ActInpWds[k]);
        if (used) InpWrdEDs[k]->Move(sentence.aWords[ActInpWds[k]].iX, sentence.aWords[ActInpWds[k]].iY);
        InpWrdEDs[k]->Show(used);
    }
    // The paint handler copies the composed image onto the panel; GTK 3 draws
    // only from paint events.
    pnlWords->Refresh(false);
    pnlWords->Update();
}

void MainDialog::pnlOnMouseEvents(wxMouseEvent& event) {
    event.Skip();
    if (session.bRecording || ActInpWds[0] != -1) return;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DCLICK) return;
    bool left = event.LeftIsDown();
    bool right = event.RightIsDown();
    // The button of the event itself counts as it is after the event.
    if (type == wxEVT_LEFT_DOWN) left = true;
    else if (type == wxEVT_LEFT_UP) left = false;
    else if (type == wxEVT_RIGHT_DOWN) right = true;
    else if (type == wxEVT_RIGHT_UP) right = false;
    if (bKey_MOD_SHIFT) left = true;
    const int x = event.GetX(), y = event.GetY();
    // The first press of what may become a double-click: the board as it is
    // before it, for the look-up to put back.
    if (type == wxEVT_LEFT_DOWN) {
        const long now = event.GetTimestamp();
        const int dclick = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
        const bool second = m_beforeClick && now - m_beforeClick->time <= (dclick > 0 ? dclick : 500) &&
                            std::abs(x - m_beforeClick->x) <= 4 && std::abs(y - m_beforeClick->y) <= 4;
        if (!second) {
            BoardBeforeClick b{now, x, y, {}};
            for (int i = 0; i < sentence.iWordsN; ++i) {
                const ELWord& t = sentence.aWords[i];
                b.tiles.push_back({t.iX, t.iY, t.iRow, t.lColour});
            }
            m_beforeClick = std::move(b);
        }
    }
    if (x == iM_X && y == iM_Y && left == bM_leftDown && right == bM_rightDown) return;
    TreatMouseEvents(x, y, left, right);
}

void MainDialog::TreatMouseEvents(int x, int y, bool leftDown, bool rightDown) {
    // The key filter drops a Shift-drag through here: while typing boxes
    // stand in the line the tiles stay where they are.
    if (session.bRecording || ActInpWds[0] != -1) return;
    if (x == iM_X && y == iM_Y && leftDown == bM_leftDown && rightDown == bM_rightDown) return;
    const bool wasLeft = bM_leftDown, wasRight = bM_rightDown;
    const int act = validTile(sentence, iGlbActWord) ? iGlbActWord : -1;
    const wxSize board = pnlWords->GetClientSize();
    bool repaint = false, check = false;

    // 1. A right-button release sends the active tile to the end.
    if (wasRight && !rightDown && act >= 0) {
        RightButtonPress(false);
        repaint = check = true;
    }

    // 2. Which tile is meant: a dragged tile stays in hand.
    int hit;
    if (wasLeft && leftDown && act >= 0) hit = act;
    else if (act >= 0 && sentence.aWords[act].CheckIn(x, y)) hit = act;
    else hit = sentence.hitTest(x, y);

    // 3. Hover change.
    int active = act;
    if (hit != act) {
        releaseTile(sentence, act, board.y, iVStep);
        if (hit != -1) sentence.aWords[hit].lColour = LightCl;
        active = hit;
        repaint = true;
    }

    // 4. Drag: the tile follows the pointer, its row without snapping.
    if (active != -1 && leftDown) {
        if (!wasLeft || act < 0) {
            const ELWord& t = sentence.aWords[active];
            m_held = HeldTile{active, t.iX, t.iY, t.iRow};
        }
        sentence.moveWord(active, x - iM_X, y - iM_Y, board.y, iVStep);
        bM_leftDown = true;
        iM_X = x;
        iM_Y = y;
        bM_rightDown = rightDown;
        iGlbActWord = active;
        ShowSentence();
        if (check) DoCheckSentence();
        return;
    }

    // 5. Anything but a left-button release.
    if (!wasLeft || leftDown) {
        iM_X = x;
        iM_Y = y;
        bM_leftDown = leftDown;
        bM_rightDown = rightDown;
        iGlbActWord = active;
        if (repaint) ShowSentence();
        if (check) DoCheckSentence();
        return;
    }

    // 6. Drop; a click puts the tile back where it was taken from.
    if (!putBackClickedTile(active)) dropTile(act, active, board.x, board.y);
    m_held.reset();
    iM_X = x;
    iM_Y = y;
    bM_leftDown = false;
    bM_rightDown = rightDown;
    iGlbActWord = active;
    ShowSentence();
    DoCheckSentence();
}

bool MainDialog::putBackClickedTile(int active) {
    if (!m_held || !validTile(sentence, m_held->tile)) return false;
    ELWord& t = sentence.aWords[m_held->tile];
    if (std::abs(t.iX - m_held->x) >= kClickSlop || std::abs(t.iY - m_held->y) >= kClickSlop) return false;
    t.iX = m_held->x;
    t.iY = m_held->y;
    t.iRow = m_held->row;
    // Let go off the tile, it was released as the pointer left it.
    if (m_held->tile != active) t.lColour = t.iRow < 0 ? DarkClw : DarkCla;
    return true;
}

// The dropped tile lands on its row, its neighbours move aside, and rows that
// reach past the board's edges are mended: a tile at the left edge moves right,
// the tile that reaches furthest past the right edge starts the next row.
void MainDialog::dropTile(int act, int active, int boardW, int boardH) {
    ELSentence& s = sentence;
    if (active != -1) s.snapWord(active, boardH, iVStep);
    if (act >= 0) s.doCheckWordsOverlap(act, boardW, boardH);
    for (;;) {
        for (;;) {
            int k = -1;
            for (int i = 0; i < s.iWordsN && k < 0; ++i)
                if (s.aWords[i].iRow >= 0 && s.aWords[i].iX <= 4) k = i;
            if (k < 0) break;
            s.aWords[k].iX += 5;
            s.doCheckWordsOverlap(k, boardW, boardH);
        }

        int k = -1, furthest = INT_MIN;
        for (int i = 0; i < s.iWordsN; ++i) {
            const ELWord& t = s.aWords[i];
            if (t.iRow < 0 || t.iX < boardW - t.iW - 4 || widerThanBoard(t, boardW)) continue;
            if (t.iX + t.iW > furthest) {
                furthest = t.iX + t.iW;
                k = i;
            }
        }
        if (k < 0) break;
        ELWord& wrapped = s.aWords[k];
        wrapped.iX = 0;
        wrapped.iRow += 1;
        wrapped.iY = iVStep * wrapped.iRow + 4;
        for (int i = 0; i < s.iWordsN; ++i)
            if (i != k && s.aWords[i].iRow == wrapped.iRow) s.aWords[i].iX += 3;
    }
}

void MainDialog::RightButtonPress(bool showAndCheck) {
    if (!validTile(sentence, iGlbActWord) || session.bRecording) return;
    const int a = iGlbActWord;
    const wxSize board = pnlWords->GetClientSize();
    // Never over another tile: on a board with no free place it stays.
    if (const auto slot = sentence.endOfAnswerSlot(a, board.x, board.y, iVStep)) {
        ELWord& tile = sentence.aWords[a];
        tile.iX = slot->x;
        tile.iY = slot->y;
        tile.iRow = slot->row;
        tile.lColour = DarkCla;
        // Sent away while in hand: letting go later is a drop from here.
        if (m_held && m_held->tile == a) m_held.reset();
    }
    if (showAndCheck) {
        ShowSentence();
        DoCheckSentence();
    }
}

void MainDialog::setShiftHeld(bool held) { bKey_MOD_SHIFT = held; }

void MainDialog::keyReleased() {
    if (bKey_MOD_SHIFT) TreatMouseEvents(iM_X, iM_Y, false, false);
    bKey_MOD_SHIFT = false;
}

void MainDialog::ctrlGesture() {
    if (session.bDone) NextBtnClick();
    else if (InpWrdEDs[0] && InpWrdEDs[0]->IsShown()) nextTypingBox();
    else RightButtonPress(true);
}

void MainDialog::pnlOnMouseDClick(wxMouseEvent& event) {
    event.Skip();
    // The clicks of a look-up leave the board as it was: the first one may
    // have dropped a tile (from the pool onto a row), which is undone before
    // the word under the pointer is looked for.
    if (m_beforeClick && !session.bRecording && ActInpWds[0] == -1 &&
        m_beforeClick->tiles.size() == static_cast<size_t>(sentence.iWordsN)) {
        for (int i = 0; i < sentence.iWordsN; ++i) {
            ELWord& t = sentence.aWords[i];
            const TilePlace& p = m_beforeClick->tiles[static_cast<size_t>(i)];
            t.iX = p.x;
            t.iY = p.y;
            t.iRow = p.row;
            if (i != iGlbActWord) t.lColour = p.colour;
        }
        // The second press, where it came, no longer holds a tile.
        bM_leftDown = false;
        m_held.reset();
        ShowSentence();
        DoCheckSentence();
    }
    m_beforeClick.reset();
    const int k = sentence.hitTest(event.GetX(), event.GetY());
    if (k >= 0) ShowDictionary(TrimWord(sentence.aWords[k].cWord));
}
