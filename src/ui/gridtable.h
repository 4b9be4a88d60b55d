#pragma once
// The table behind the window's one-column lists. The lists show database
// tables of any length and their cells are drawn on demand from the database,
// so the grid keeps only the number of rows and the column labels: a list of
// 100,000 sentences costs nothing to size.
#include <vector>

#include <wx/grid.h>

class RowCountTable : public wxGridTableBase {
public:
    RowCountTable(int rows, int cols);

    int GetNumberRows() override { return m_rows; }
    int GetNumberCols() override { return m_cols; }
    bool IsEmptyCell(int row, int col) override { return true; }
    wxString GetValue(int row, int col) override { return wxString(); }
    void SetValue(int row, int col, const wxString& value) override {}

    bool InsertRows(size_t pos, size_t numRows) override;
    bool AppendRows(size_t numRows) override;
    bool DeleteRows(size_t pos, size_t numRows) override;

    wxString GetColLabelValue(int col) override;
    void SetColLabelValue(int col, const wxString& label) override;

private:
    void notify(int message, int a, int b);
    int m_rows;
    int m_cols;
    std::vector<wxString> m_colLabels;
};
