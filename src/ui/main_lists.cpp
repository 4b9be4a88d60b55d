// The List and Statistic pages: finding the current sentence in the sentence
// list, and the word statistics with their rebuild, orders, search and ticks.
#include <algorithm>

#include "db/listrows.h"
#include "puzzle/ELWord.h"
#include "schedule/schedule.h"
#include "schedule/wordstats.h"
#include "text/dictword.h"
#include "text/message.h"
#include "text/numbers.h"
#include "ui/main.h"

namespace {

// The grid as tall as rows: rows are appended or taken from its end.
void setRowCount(wxGrid* grid, int rows) {
    const int now = grid->GetNumberRows();
    if (rows > now) grid->AppendRows(rows - now);
    else if (rows < now) grid->DeleteRows(rows, now - rows);
}

// Row n selected alone, with the grid's cursor on it.
void selectRow(wxGrid* grid, int n) {
    grid->ClearSelection();
    grid->SetGridCursor(n, 0);
    grid->SelectRow(n);
}

// The x of a grid event within its cell: the event gives it in the grid's
// own window, labels included, as it shows after scrolling.
int xInCell(wxGrid* grid, const wxGridEvent& event) {
    const wxPoint inCells = event.GetPosition() - wxPoint(grid->GetRowLabelSize(), grid->GetColLabelSize());
    return grid->CalcUnscrolledPosition(inCells).x - grid->CellToRect(event.GetRow(), event.GetCol()).x;
}

}  // namespace

void MainDialog::syncListRows(int page) {
    // Each action that adds or removes rows sizes its lists; this catches
    // whatever changed the tables otherwise, before a list is seen.
    if (page == kPageList || page == kPageStatistic) {
        session.iItemN = sentenceOrder.size(db);
        setRowCount(grdList, session.iItemN);
        iWordsStN = wordOrder.size(db);
        setRowCount(grdWrdsStat, iWordsStN);
    } else if (page == kPageSetting) {
        setRowCount(grdMdlsList, moduleOrder.size(db));
    }
}

void MainDialog::onListGridDClick(wxGridEvent& event) {
    // The row of the sentence on the board itself: a module's sentences all
    // share one place in the queue until they are answered, so the first row
    // of that place may lie hundreds of rows away from it.
    const int n = session.iTopItem < 0 ? -1 : sentenceOrder.rowOf(db, session.iTopItem);
    if (n < 0 || n >= grdList->GetNumberRows()) return;
    selectRow(grdList, n);
    grdList->MakeCellVisible(std::min(n + 3, grdList->GetNumberRows() - 1), 0);
    grdList->MakeCellVisible(std::max(n - 3, 0), 0);
    grdList->ForceRefresh();
}

void MainDialog::GetStatistic() {
    const int words = rebuildWordStatistics(db);
    iWordsStN = words >= 0 ? words : wordCount(db);
    setRowCount(grdWrdsStat, iWordsStN);
    grdWrdsStat->ForceRefresh();
}

void MainDialog::BtnGetSttstClick(wxCommandEvent&) {
    afterACopy(_("Count the words again without a copy?"), [this] {
        GetStatistic();
        if (!UpdateSentsRatings(db, settings))
            showMessage(wxString::Format(_("The sentences' ratings were not updated: the study database did not take "
                                           "them (%s). They stay as they were; try again later."),
                                         wxString::FromUTF8(db.lastErrorText()))
                            .utf8_string(),
                        "Lexorin", MsgKind::Warning);
        stWordsNum->SetLabel(cFormat("%i", iWordsStN));
        pnlStatistic->Layout();
    });
}

void MainDialog::setWordOrder(int order) {
    static const char* const kOrders[] = {kWordOrderAbc, kWordOrderCount, kWordOrderTyped};
    iWrdStatToggle = order;
    // The button of the order stays pressed, also when it was clicked again.
    tglWrdStat1->SetValue(order == 1);
    tglWrdStat2->SetValue(order == 2);
    tglWrdStat3->SetValue(order == 3);
    txtSearchWrd->Enable(order == 1);
    wordOrder.setQuery(kOrders[order - 1]);
    grdWrdsStat->ForceRefresh();
}

void MainDialog::OnWrdStatToggle1(wxCommandEvent&) { setWordOrder(1); }
void MainDialog::OnWrdStatToggle2(wxCommandEvent&) { setWordOrder(2); }
void MainDialog::OnWrdStatToggle3(wxCommandEvent&) { setWordOrder(3); }

void MainDialog::SearchWrdClick(wxCommandEvent&) {
    const int rows = grdWrdsStat->GetNumberRows();
    if (rows <= 0) return;
    // The words are kept in lower case: "M" finds the words from "m" on.
    const std::string text(lowerLine(txtSearchWrd->GetValue()).utf8_str());
    const int n = std::min(wordsBefore(db, text), rows - 1);
    selectRow(grdWrdsStat, n);
    grdWrdsStat->MakeCellVisible(n, 0);
    grdWrdsStat->ForceRefresh();
}

void MainDialog::WrdsStatDClick(wxGridEvent& event) {
    WordRow w;
    const long long id = wordOrder.idAt(db, event.GetRow());
    if (id < 0 || !readWord(db, id, w)) return;
    // The word and its figures lie left of x 230 in the cell, the tick right of it.
    if (xInCell(grdWrdsStat, event) < 230) {
        ShowDictionary(TrimWord(w.twordd));
        return;
    }
    flipWordTick(db, id);
    grdWrdsStat->ForceRefresh();
}
