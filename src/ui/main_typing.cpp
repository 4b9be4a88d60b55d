// The typing exercise on the board: boxes put on the chosen tiles of a
// mastered sentence, the check after every change of a box, and the
// dictionary look-up of a typed word.
#include <wx/textctrl.h>

#include "puzzle/ELSentence.h"
#include "text/dictword.h"
#include "ui/main.h"

void MainDialog::setUpTypingBoxes(int* products, int* indices) {
    int tiles[kTypingBoxes];
    const int n = sentence.chooseTypingTiles(products, indices, tiles);
    sentence.attachTypingBoxes(tiles, n);
    for (int k = 0; k < n; ++k) {
        const ELWord& t = sentence.aWords[tiles[k]];
        ActInpWds[k] = tiles[k];
        // No text event: the sentence is not checked before anything is typed.
        InpWrdEDs[k]->ChangeValue(wxEmptyString);
        // The board's layout moves the box onto its tile (ShowSentence).
        InpWrdEDs[k]->SetSize(t.iW, t.iH);
    }
    iActInpWN = n;
}

void MainDialog::nextTypingBox() {
    const auto shown = [](const wxWindow* w) { return w && w->IsShown(); };
    // Box 2 -> 1 -> 0, from anywhere else to the last one shown.
    const wxWindow* focus = wxWindow::FindFocus();
    if (focus == InpWrdEDs[2]) {
        if (shown(InpWrdEDs[1])) InpWrdEDs[1]->SetFocus();
    } else if (focus == InpWrdEDs[1]) {
        InpWrdEDs[0]->SetFocus();
    } else if (shown(InpWrdEDs[2])) {
        InpWrdEDs[2]->SetFocus();
    } else if (shown(InpWrdEDs[1])) {
        InpWrdEDs[1]->SetFocus();
    }
}

void MainDialog::txtKillFcsEvents(wxCommandEvent& event) {
    event.Skip();
    if (iActInpWN <= 0) return;
    for (int k = 0; k < kTypingBoxes; ++k) {
        const int tile = ActInpWds[k];
        if (tile >= 0 && tile < sentence.iWordsN && InpWrdEDs[k]) sentence.aWords[tile].sTyped = InpWrdEDs[k]->GetValue();
    }
    DoCheckSentence();
}

void MainDialog::txt0_MouseDClick(wxMouseEvent& event) {
    // The box still selects the word under the pointer.
    event.Skip();
    if (!session.bDone) return;
    const auto* box = dynamic_cast<const wxTextCtrl*>(event.GetEventObject());
    if (!box) return;
    const std::string word = TrimWord(box->GetValue().utf8_string());
    if (!word.empty()) ShowDictionary(word);
}
