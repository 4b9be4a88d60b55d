/*
 * Draws the cells of the module, word and sentence lists. Each renderer asks its list order for
 * the row id at the grid row, reads that row from the database, paints the list background and
 * then the row's text and marks. A row that cannot be read keeps only its background. Sentence
 * cells take their bar lengths from sentenceBars and their texts from sentenceCellText, which do
 * no drawing and can be computed on their own.
 */
#include "ui/my_grid.h"

#include <wx/dc.h>

#include <algorithm>

#include "db/dbdeals.h"
#include "db/listrows.h"
#include "db/modules.h"
#include "db/sentencerow.h"
#include "text/codepage.h"
#include "text/datetime.h"
#include "text/log.h"
#include "text/numbers.h"
#include "ui/resources.h"

namespace {

// The figures line of the sentence list, small and monospaced so its columns
// line up from row to row.
const wxFont& figuresFont() {
    // Built once, on the first call, and shared by every sentence cell after that.
    static const wxFont font = lxFont(8, wxFONTFAMILY_DEFAULT, "Lucida Console");
    return font;
}

wxString fromStored(const std::string& s) { return wxString::FromUTF8(cp1251toUtf8(s, true)); }

// A cell shows the row under the grid's cursor as selected: it is the row the
// buttons of its page act on.
bool shownSelected(wxGrid& grid, int row, bool isSelected) { return isSelected || row == grid.GetGridCursorRow(); }

// text, shortened with "..." until it fits width on dc.
wxString fitted(wxDC& dc, const wxString& text, int width) {
    // Text that fits comes back unchanged. Otherwise characters are dropped from the end, one at a
    // time, until the cut text plus "..." fits. When nothing fits, the result is "..." alone.
    if (dc.GetTextExtent(text).GetWidth() <= width) return text;
    wxString cut = text;
    while (!cut.empty() && dc.GetTextExtent(cut + "...").GetWidth() > width) cut.RemoveLast();
    return cut + "...";
}

// One rating bar: a gradient while the rating is below its limit, its full
// colour at or above it.
void paintBar(wxDC& dc, int x, int y, int length, bool below, const wxColour& from, const wxColour& to) {
    // A length of zero or less draws nothing; each bar is 4 pixels high.
    if (length <= 0) return;
    const wxRect r(x, y, length, 4);
    if (below) {
        dc.GradientFillLinear(r, from, to, wxEAST);
    } else {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(to));
        dc.DrawRectangle(r);
    }
}

}  // namespace

void paintListCellBackground(wxDC& dc, const wxRect& rect, bool selected) {
    if (selected) dc.GradientFillLinear(rect, wxColour(187, 187, 255), wxColour(187, 187, 238), wxSOUTH);
    else dc.GradientFillLinear(rect, wxColour(255, 255, 255), wxColour(248, 248, 248), wxSOUTH);
}

// Two strokes: a short one 5 pixels wide, going down to the right, then a longer one 3 pixels
// wide, going up to (x + 15, y + 2).
void paintTick(wxDC& dc, int x, int y) {
    const wxColour green(0, 128, 0);
    wxPen pen(green, 5, wxPENSTYLE_SOLID);
    dc.SetPen(pen);
    dc.DrawLine(x, y + 7, x + 5, y + 15);
    pen.SetWidth(3);
    dc.SetPen(pen);
    dc.DrawLine(x + 5, y + 16, x + 15, y + 2);
}

void MdGridCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
                              bool isSelected) {
    // The clipper keeps all drawing inside this cell until it goes out of scope.
    wxDCClipper clip(dc, rect);
    paintListCellBackground(dc, rect, shownSelected(grid, row, isSelected));
    ModuleRow m;
    // Only column 0 has content; any other column gets the background alone, through the id -1.
    const long long id = col == 0 ? m_order->idAt(*m_db, row) : -1;
    if (id < 0 || !readModule(*m_db, id, m)) return;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(attr.GetFont());
    dc.SetTextForeground(attr.GetTextColour());
    dc.DrawText(fromStored(moduleBaseName(m.sfname)), rect.x + 2, rect.y + 2);
    if (m.isigns == 1) paintTick(dc, rect.x + 240, rect.y);
}

void WrGridCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
                              bool isSelected) {
    wxDCClipper clip(dc, rect);
    paintListCellBackground(dc, rect, shownSelected(grid, row, isSelected));
    WordRow w;
    const long long id = col == 0 ? m_order->idAt(*m_db, row) : -1;
    if (id < 0 || !readWord(*m_db, id, w)) return;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(attr.GetFont());
    dc.SetTextForeground(attr.GetTextColour());
    wxString word = wxString::FromUTF8(w.twordd);
    // The stored word holds "*" where an apostrophe is shown.
    word.Replace("*", "'");
    // 174 pixels leaves a gap before the count column, which starts at x + 180.
    dc.DrawText(fitted(dc, word, 174), rect.x + 2, rect.y + 2);
    dc.DrawText(cFormat("%i", w.icount), rect.x + 180, rect.y + 2);
    dc.DrawText(cFormat("%i", w.ianswr), rect.x + 220, rect.y + 2);
    if (w.istate == 1) paintTick(dc, rect.x + 260, rect.y);
}

SentenceBars sentenceBars(const SentenceRow& row, int width) {
    const double g = row.rgansw;
    // irng_2 / 9 turns 900 into 100 and 450 into 50; the value 8 is taken as 100.
    const double i = row.irng_2 == 8 ? 100.0 : row.irng_2 / 9.0;
    const double v = row.rv_rtn;
    // A rating above 99.9 in all three means the cell is mastered: {-1, -1, -1}.
    if (g > 99.9 && i > 99.9 && v > 99.9) return {-1, -1, -1};
    const int w3 = width / 3;
    // A rating above 100 (a lowered maximum) or below 0 stays inside its third.
    auto length = [w3](double x) { return std::clamp(static_cast<int>(x), 0, w3); };
    // Nothing to type (8, as when no word of it is ticked) counts as done for
    // the schedule, but nothing was typed: the bar stays empty.
    const double typed = row.irng_2 == 8 ? 0.0 : i;
    // For width 300, each third is 100 pixels: g 45.5 gives 45, irng_2 450 gives 50, and v 120 is
    // clamped to 100.
    return {length(w3 * g / 100), length(typed / 100 * w3), length(w3 * v / 100)};
}

SentenceCellText sentenceCellText(const SentenceRow& row, time_t now, bool debug) {
    // Fractional days since the last answer; 129600 seconds gives 1.5.
    const float days = static_cast<float>(now - GetTimeFromChar(row.dtansw.c_str())) / 24 / 60 / 60;
    const std::string answers = std::to_string(row.iaansw), place = std::to_string(row.iplace);
    SentenceCellText t;
    // The debug line also shows isound (or "null") and ididnt.
    if (debug) {
        t.figures = cFormat("A:%3s G:%-6.2f I:%-3i V:%-6.2f R:%-4i P:%-6s D:%s %s %s %7.2f", answers.c_str(), row.rgansw,
                            row.irng_2, row.rv_rtn, row.iv_ord, place.c_str(), row.dtansn.c_str(),
                            row.isound ? std::to_string(*row.isound).c_str() : "null",
                            std::to_string(row.ididnt).c_str(), days);
    } else {
        t.figures = cFormat("A:%3s G:%-6.2f I:%-3i V:%-6.2f R:%-4i P:%-6s D:%s %7.2f", answers.c_str(), row.rgansw,
                            row.irng_2, row.rv_rtn, row.iv_ord, place.c_str(), row.dtansn.c_str(), days);
    }
    t.sentence = row.stract;
    // A sentence of up to 84 bytes stays whole; a longer one is cut by cutUtf8 and gets "..."
    // added.
    if (t.sentence.size() > 84) {
        cutUtf8(t.sentence, 80);
        t.sentence += "...";
    }
    return t;
}

void MyGridCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
                              bool isSelected) {
    // Cells of other columns are left untouched, not even given a background.
    if (col != 0) return;
    wxDCClipper clip(dc, rect);
    SentenceRow s;
    const long long id = m_order->idAt(*m_db, row);
    // A row that cannot be read leaves found false and the bars zero, so only the white background
    // is drawn.
    const bool found = id >= 0 && m_db->readSentence(id, s);
    const SentenceBars bars = found ? sentenceBars(s, rect.width) : SentenceBars{};

    // The row found by a double-click (the sentence on the board) is marked
    // as the other lists mark theirs.
    if (isSelected) {
        paintListCellBackground(dc, rect, true);
    } else {
        dc.SetPen(*wxTRANSPARENT_PEN);
        // Here only isSelected counts, not the grid cursor. An unselected mastered sentence gets a
        // grey cell.
        dc.SetBrush(wxBrush(found && bars.mastered() ? wxColour(244, 244, 244) : wxColour(255, 255, 255)));
        dc.DrawRectangle(rect);
    }
    if (!found) return;

    if (!bars.mastered()) {
        const int w3 = rect.width / 3;
        // The bars take the cell's lowest 7 pixels: each one starts 7 pixels above the bottom
        // edge.
        const int top = rect.GetBottom() + 1 - 7;
        const int right = rect.x + rect.width;
        const double i = s.irng_2 == 8 ? 100.0 : s.irng_2 / 9.0;
        // Each bar is aligned to the right of its own third: g in the right third, i in the
        // middle, v in the left. A bar shows as a gradient until its rating reaches its limit
        // (100, 100 and 99.9).
        paintBar(dc, right - bars.g, top, bars.g, s.rgansw < 100, wxColour(7, 125, 180), wxColour(112, 191, 228));
        paintBar(dc, right - w3 - bars.i, top, bars.i, i < 100, wxColour(116, 212, 7), wxColour(186, 228, 113));
        paintBar(dc, right - 2 * w3 - bars.v, top, bars.v, s.rv_rtn < 99.9, wxColour(255, 84, 51),
                 wxColour(255, 170, 154));
    }

    // Due later (reddish) or due now (greenish).
    const bool later = GetTimeFromChar(s.dtansn.c_str()) > *m_now;
    const wxColour dot = later ? wxColour(238, 161, 155) : wxColour(155, 238, 203);
    dc.SetPen(wxPen(later ? wxColour(214, 120, 112) : wxColour(96, 196, 150)));
    dc.SetBrush(wxBrush(dot));
    // A 15-pixel dot at the cell's top right, 20 pixels in from the right edge.
    dc.DrawEllipse(rect.x + rect.width - 20, rect.y, 15, 15);

    const SentenceCellText text = sentenceCellText(s, *m_now, bDebug);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(attr.GetTextColour());
    dc.SetFont(figuresFont());
    // The figures go at y + 2 and the sentence below them at y + 20, fitted into the cell width
    // minus 8.
    dc.DrawText(wxString::FromUTF8(text.figures), rect.x + 4, rect.y + 2);
    dc.SetFont(attr.GetFont());
    dc.DrawText(fitted(dc, wxString::FromUTF8(text.sentence), rect.width - 8), rect.x + 4, rect.y + 20);
}
