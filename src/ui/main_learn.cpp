// The learning page: putting the top sentence on the board, the check that
// enables "Next sentence", recording an answer and moving on, and the score
// history the window keeps.
#include <cstdlib>
#include <string>

#include "db/dbdeals.h"
#include "puzzle/ELSentence.h"
#include "schedule/schedule.h"
#include "text/message.h"
#include "text/settings.h"
#include "ui/main.h"

int iActInpWN = 0;
int ActInpWds[3] = {-1, -1, -1};

namespace {

std::string column(const DbRow& row, const char* name) {
    const auto it = row.find(name);
    return it == row.end() ? std::string() : it->second;
}

wxString utf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

}  // namespace

void MainDialog::ShowTopItem() {
    txtBefore->Clear();
    txtAfter->Clear();
    for (int& tile : ActInpWds) tile = -1;
    iActInpWN = 0;
    iGlbActWord = -1;
    // A check made for another sentence must not let Next record this one.
    if (iTopItem != m_shownItem) {
        bDone = false;
        btnNextSent->Enable(false);
    }
    m_shownItem = iTopItem;

    // No sentence (or its row has gone since it was chosen): an empty board.
    if (!loadTopItem()) {
        sentence.iWordsN = 0;
        bDone = false;
        btnNextSent->Enable(false);
        ShowSentence();
        showMessage(kNoLessonsText, kNoLessonsCaption);
        return;
    }
    const DbRow& row = vcTopItem.front();

    sentence.stringToWords(column(row, "stract").c_str(), dcWords.get(), bByChr);
    const int typing = std::atoi(column(row, "irng_2").c_str());
    const float r = static_cast<float>(std::atof(column(row, "rgansw").c_str()));
    const float t = typing == 8 ? 100.0f : static_cast<float>(typing / 9.0);
    const float v = static_cast<float>(std::atof(column(row, "rv_rtn").c_str()));

    const wxSize board = pnlWords->GetClientSize();
    for (wxTextCtrl* field : InpWrdEDs)
        if (field) field->Hide();
    // The typing record and the word statistics: the recording line and the
    // first answer's word rating need them.
    sentence.parseTypingSigns(column(row, "strind").c_str());
    int products[kMaxTiles], indices[kMaxTiles];
    for (int i = 0; i < kMaxTiles; ++i) {
        products[i] = 65535;
        indices[i] = 0;
    }
    sentence.fillWordsTypingAndStatInfo(products, indices);

    bool recordingView = false;
    if (bRecording) {
        switch (iRecordingMod) {
            case 0: recordingView = t > v && r > v; break;  // recording lags behind both
            case 1: recordingView = t >= 100.0f && r >= 100.0f; break;
            case 2: recordingView = true; break;
            default: break;
        }
    }

    if (recordingView) {
        contextToTextBefore(sentence.getRecordingLine(v));
        ShowRecordingView();
    } else {
        // An old sentence whose typing is unfinished counts as a normal one.
        if (bTopIsTheOld && typing >= 9 && typing <= 899) bTopIsTheOld = false;
        txtBefore->AppendText("\n" + utf8(column(row, "strbef")));
        sentence.rearrangeWords(iActInpWN > 0 ? 2 : 1, board.x, board.y, iVStep);
        iGlbActWord = -1;
        ShowSentence();
        for (int k = 2; k >= 0; --k)
            if (ActInpWds[k] != -1 && InpWrdEDs[k]) {
                InpWrdEDs[k]->SetFocus();
                break;
            }
    }

    if (iShowNextSntc) txtAfter->AppendText("\n" + utf8(column(row, "straft")));
    bHaveBeenAns = false;
}

void MainDialog::DoCheckSentence() {
    // An empty board is never a right answer: there is nothing to record.
    bDone = iTopItem >= 0 && !vcTopItem.empty() && sentence.iWordsN > 0 && sentence.doCheckSentence();
    btnNextSent->Enable(bDone);
}

void MainDialog::NextBtnClick() {
    if (!bDone) return;
    if (iTopItem < 0 || vcTopItem.empty()) {
        bDone = false;
        btnNextSent->Enable(false);
        return;
    }
    const NextResult result = recordBoardAnswer(ActInpWds, iActInpWN);
    stInfo->SetLabel(wxString::FromUTF8(result.label));
    btnNextSent->Enable(false);
    // No typing field keeps the focus.
    btnGoToSite->SetFocus();
    SwapSoundsOnNext();
    ShowTopItem();
}

void MainDialog::BtnNextSentClick(wxCommandEvent& event) { NextBtnClick(); }

void MainDialog::LoadHistory() {
    dbDeals.getAnswers(&vcAnswPn);
    fHorStart = static_cast<float>(vcAnswPn.size()) - 2000.0f;
    fLvlPos = dbDeals.getFloat("SELECT min(glrang) FROM answcn;", "min(glrang)") - 5.0f;
    if (fLvlPos < 0.0f) fLvlPos = 0.0f;
    const float top = dbDeals.getFloat("SELECT max(glrang) FROM answcn;", "max(glrang)") + 5.0f;
    // Scores are never negative, so the span is at least 5; a hand-edited
    // table must not make it 0.
    if (top - fLvlPos > 0.0f) fLvlScale = 100.0f / (top - fLvlPos);
}
