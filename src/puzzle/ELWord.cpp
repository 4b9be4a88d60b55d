/*
 * Measures, snaps and draws single tiles, and supplies the shared board font and the line casing
 * that answer checks rely on. SetB resets a tile so that Show measures it on its next draw. Show
 * keeps a cached bitmap of the tile face and repaints it only when the text, size, colour or ink
 * change.
 */
#include "puzzle/ELWord.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>

#include "text/cyrilliccase.h"
#include "text/statsword.h"

namespace {
// Makes sure a dc measures and draws with the board font, whatever font its
// owner left on it; the old font comes back afterwards.
class BoardFontOn {
public:
    explicit BoardFontOn(wxDC& dc) : m_changer(dc) {
        // The font is set only when it differs; once set, the changer restores the old font when
        // it goes out of scope.
        if (!(dc.GetFont().IsOk() && dc.GetFont() == boardFont())) m_changer.Set(boardFont());
    }

private:
    wxDCFontChanger m_changer;
};

wxColour unpack(uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, wxALPHA_OPAQUE); }
}  // namespace

const wxFont& boardFont() {
    // Made on first use (wx must be running) and kept for the whole run.
    static const wxFont* font = new wxFont(wxFontInfo(16).Family(wxFONTFAMILY_DEFAULT).Style(wxFONTSTYLE_NORMAL).Weight(wxFONTWEIGHT_NORMAL));
    return *font;
}

wxString upperLine(const wxString& s) {
    wxString r = s.Upper();
    changeCaseRussian(r, true);
    return r;
}

wxString lowerLine(const wxString& s) {
    wxString r = s.Lower();
    changeCaseRussian(r, false);
    return r;
}

void ELWord::SetB(std::string_view text) {
    cWord.assign(text.data(), text.size());
    iW = iH = iRow = -1;
    lColour = DarkClw;
    bTypingBox = false;
    sTyped.clear();
}

void ELWord::SetS(wxDC* dc) {
    if (!dc) return;
    BoardFontOn font(*dc);
    wxCoord w = 0, h = 0;
    dc->GetTextExtent(text(), &w, &h);
    // The 20 and 12 px of padding leave room for the 10 px left and 6 px top inset at which Show
    // draws the text.
    iW = w + 20;
    iH = h + 12;
}

bool ELWord::CheckIn(int x, int y) const { return iX < x && x < iX + iW && iY < y && y < iY + iH; }

void ELWord::adjustVPosition(int h, int step, bool keepY) {
    if (step <= 0) return;
    // Adding half a step rounds to the nearest row. With step 60, iY 29 gives row 0 and iY 30 row
    // 1, and h 400 allows rows 0..5. A snapped tile sits at step*row+4, the y at which
    // rearrangeWords starts its rows.
    int r = (step / 2 + iY) / step;
    if (r < 0) r = 0;
    if (r >= h / step) r = h / step - 1;
    if (r < 0) r = 0;  // a board lower than one row still has row 0
    iRow = r;
    if (!keepY) iY = step * r + 4;
}

wxString ELWord::GetB() const {
    if (!bTypingBox) return text();
    const wxString typed = lowerLine(sTyped);
    wxString word = text();
    trimWordX(word);
    word = lowerLine(word);
    // A right typed word gives back the tile's full text with its punctuation, so the assembled
    // line can still match sCheckLine; a wrong one gives the lower-cased typed text.
    if (typed != word) return typed;
    return text();
}

void ELWord::Show(wxDC* dc) {
    if (!dc) return;
    if (iW == -1) SetS(dc);
    if (bTypingBox) return;
    if (iW <= 0 || iH <= 0) return;
    const wxColour ink = dc->GetTextForeground().IsOk() ? dc->GetTextForeground() : *wxBLACK;
    if (!m_face.IsOk() || m_faceText != cWord || m_faceW != iW || m_faceH != iH || m_faceColour != lColour || m_faceInk != ink) {
        wxBitmap face(iW, iH, 32);
        face.UseAlpha();
        {
            wxMemoryDC fdc(face);
            fdc.SetBackground(*wxTRANSPARENT_BRUSH);
            fdc.Clear();
            fdc.SetFont(boardFont());
            fdc.SetTextForeground(ink);
            fdc.SetBrush(wxBrush(unpack(lColour), wxBRUSHSTYLE_SOLID));
            fdc.SetPen(wxPen(wxColour(128, 128, 128), 1, wxPENSTYLE_SOLID));
            fdc.DrawRoundedRectangle(0, 0, iW, iH, 12.0);
            fdc.DrawText(text(), 10, 6);
        }
        m_face = face;
        m_faceText = cWord;
        m_faceW = iW;
        m_faceH = iH;
        m_faceColour = lColour;
        m_faceInk = ink;
    }
    dc->DrawBitmap(m_face, iX, iY, true);
}
