#pragma once
// The cell renderers of the window's three lists. Each draws one row of its
// table, read from the database when the cell is drawn: the lists hold no
// rows of their own, only their row count (gridtable.h) and the row ids in
// their order (db/listrows.h).
#include <ctime>

#include <wx/grid.h>

class DbDeals;
class ListOrder;

// The look of a list cell: a light vertical gradient, bluish when selected.
void paintListCellBackground(wxDC& dc, const wxRect& rect, bool selected);
// The green tick of a module switched on or a word ticked for typing, its
// short stroke starting at (x, y + 7).
void paintTick(wxDC& dc, int x, int y);

// The renderers read through the window's database connection and list
// orders, which live as long as the grids draw.
class ListCellRenderer : public wxGridCellRenderer {
public:
    ListCellRenderer(DbDeals& db, ListOrder& order) : m_db(&db), m_order(&order) {}
    wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) override { return wxSize(200, 50); }

protected:
    DbDeals* m_db;
    ListOrder* m_order;
};

// The module list: the module's name, a tick when it is switched on.
class MdGridCellRenderer : public ListCellRenderer {
public:
    using ListCellRenderer::ListCellRenderer;
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new MdGridCellRenderer(*this); }
};

// The word statistics: the word, its occurrences, its right typings, a tick
// when the learner chose it for typing.
class WrGridCellRenderer : public ListCellRenderer {
public:
    using ListCellRenderer::ListCellRenderer;
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new WrGridCellRenderer(*this); }
};

// The sentence list: three rating bars, a dot that tells whether the
// sentence is due, a line of figures and the sentence. now: the time the
// due dates and the days since the last answer are measured from.
class MyGridCellRenderer : public ListCellRenderer {
public:
    MyGridCellRenderer(DbDeals& db, ListOrder& order, const time_t& now)
        : ListCellRenderer(db, order), m_now(&now) {}
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new MyGridCellRenderer(*this); }

private:
    const time_t* m_now;
};

// The texts of a sentence list cell (also for tests).
struct SentenceCellText {
    std::string figures;   // "A:... G:... I:... V:... R:... P:... D:... days"
    std::string sentence;  // the sentence, its first 80 bytes and "..." when longer than 84
};
struct SentenceRow;
SentenceCellText sentenceCellText(const SentenceRow& row, time_t now, bool debug);

// The lengths of the three bars of a sentence in a cell `width` wide (puzzle,
// typing, recording); all -1 when the sentence is mastered in all three (a
// grey cell without bars).
struct SentenceBars {
    int g = 0, i = 0, v = 0;
    bool mastered() const { return g < 0; }
};
SentenceBars sentenceBars(const SentenceRow& row, int width);
