// The Edit page: the sentence on the board with its two context lines, and
// "Save changes", which stores them in their stored form.
#include "db/sentencerow.h"
#include "db/sentencetexts.h"
#include "text/storedtext.h"
#include "ui/main.h"

void MainDialog::showEditPage() {
    SentenceRow row;
    txtEditBefore->Clear();
    txtEditSentence->Clear();
    txtEditAfter->Clear();
    stEditSaved->SetLabel(wxEmptyString);
    m_editItem = -1;
    if (session.iTopItem < 0 || !db.readSentence(session.iTopItem, row)) return;
    m_editItem = session.iTopItem;
    txtEditSentence->AppendText(wxString::FromUTF8(row.stract));
    txtEditBefore->AppendText(wxString::FromUTF8(row.strbef));
    txtEditAfter->AppendText(wxString::FromUTF8(row.straft));
}

void MainDialog::BtnSaveEditClick(wxCommandEvent& event) {
    // The fields belong to the sentence they were filled from.
    if (m_editItem < 0) return;
    // Line breaks become spaces, runs of spaces one, every apostrophe "#*#";
    // each text is cut to the stored length between two characters.
    const auto stored = [](const wxTextCtrl* field) { return AdjustString(field->GetValue().utf8_string(), true); };
    const std::string before = stored(txtEditBefore), text = stored(txtEditSentence), after = stored(txtEditAfter);
    if (!saveSentenceTexts(db, m_editItem, before, text, after)) {
        stEditSaved->SetLabel(_("The texts were not saved."));
        return;
    }
    stEditSaved->SetLabel(_("Saved. The Learn page shows the sentence with the new text."));
    // The board kept for this sentence holds tiles of the old text: it is laid
    // out afresh, with Next dark, when the learner goes back.
    m_board.reset();
    // The fields show what was stored (as the page shows it when opened again).
    const int item = m_editItem;
    SentenceRow row;
    if (!db.readSentence(item, row)) return;
    txtEditBefore->ChangeValue(wxString::FromUTF8(row.strbef));
    txtEditSentence->ChangeValue(wxString::FromUTF8(row.stract));
    txtEditAfter->ChangeValue(wxString::FromUTF8(row.straft));
}
