// Minimal bodies of the main window's learning, sound and graph methods. Each
// keeps the window in a valid, quiet state (an empty board, no sound, an empty
// graph) until the source that implements it replaces it here.
#include "ui/main.h"

void MainDialog::ShowTopItem() {
    txtBefore->Clear();
    txtAfter->Clear();
    dcWords->Blit(0, 0, 999, 500, dcWordsBack.get(), 0, 0);
    pnlWords->Refresh(false);
}

void MainDialog::ShowGrphs() {}

void MainDialog::txtKillFcsEvents(wxCommandEvent& event) { event.Skip(); }

void MainDialog::txt0_MouseDClick(wxMouseEvent& event) { event.Skip(); }

void MainDialog::LoadHistory() {}
