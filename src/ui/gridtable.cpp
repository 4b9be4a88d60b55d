/*
 * Keeps a grid's row count and column labels without any cell data, and tells the attached grid
 * after every row change so it redraws at the new size.
 */
#include "ui/gridtable.h"

#include <algorithm>

RowCountTable::RowCountTable(int rows, int cols) : m_rows(rows), m_cols(cols), m_colLabels(cols > 0 ? cols : 0) {}

void RowCountTable::notify(int message, int a, int b) {
    // Before SetTable attaches the table there is no view to tell, so the count changes silently.
    if (!GetView()) return;
    wxGridTableMessage msg(this, message, a, b);
    GetView()->ProcessTableMessage(msg);
}

bool RowCountTable::InsertRows(size_t pos, size_t numRows) {
    m_rows += static_cast<int>(numRows);
    notify(wxGRIDTABLE_NOTIFY_ROWS_INSERTED, static_cast<int>(pos), static_cast<int>(numRows));
    return true;
}

bool RowCountTable::AppendRows(size_t numRows) {
    m_rows += static_cast<int>(numRows);
    notify(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, static_cast<int>(numRows), 0);
    return true;
}

bool RowCountTable::DeleteRows(size_t pos, size_t numRows) {
    if (pos >= static_cast<size_t>(m_rows)) return false;
    // Clamps the count to the rows that exist: with 10 rows, pos 8 and numRows 5, only 2 go and 8
    // remain.
    numRows = std::min(numRows, static_cast<size_t>(m_rows) - pos);
    m_rows -= static_cast<int>(numRows);
    notify(wxGRIDTABLE_NOTIFY_ROWS_DELETED, static_cast<int>(pos), static_cast<int>(numRows));
    return true;
}

wxString RowCountTable::GetColLabelValue(int col) {
    if (col >= 0 && col < static_cast<int>(m_colLabels.size()) && !m_colLabels[col].empty()) return m_colLabels[col];
    // An empty or out-of-range label falls back to the base class's letter names.
    return wxGridTableBase::GetColLabelValue(col);
}

void RowCountTable::SetColLabelValue(int col, const wxString& label) {
    if (col >= 0 && col < static_cast<int>(m_colLabels.size())) m_colLabels[col] = label;
}
