// The learning page: putting the top sentence on the board, the check that
// enables "Next sentence", recording an answer and moving on, and the score
// history the window keeps.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "db/dbdeals.h"
#include "puzzle/ELSentence.h"
#include "schedule/schedule.h"
#include "text/message.h"
#include "text/translate.h"
#include "ui/main.h"

namespace {

wxString utf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

// Tiles laid out for the whole board moved up to its top edge, so that the
// level graphs fit below them; the height they then take, in whole rows.
int liftTilesToTop(ELSentence& s, int step) {
    if (s.iWordsN <= 0) return step;
    int top = INT_MAX, bottom = INT_MIN;
    for (int i = 0; i < s.iWordsN; ++i) {
        top = std::min(top, s.aWords[i].iY);
        bottom = std::max(bottom, s.aWords[i].iY + s.aWords[i].iH);
    }
    const int up = top - 4;
    for (int i = 0; i < s.iWordsN; ++i) s.aWords[i].iY -= up;
    return (bottom - up + 4 + step - 1) / step * step;
}

}  // namespace

MainDialog::BoardFor MainDialog::boardFor() const {
    return {session.iTopItem,         session.bTopIsTheOld,   session.bRecording, settings.iRecordingMod,
            settings.iDoInpWords != 0, settings.iShowNextSntc != 0, settings.bByChr};
}

bool MainDialog::keepBoard() {
    if (!m_board || !(*m_board == boardFor())) return false;
    // The choice made afresh is the one the board was laid out for; what the
    // layout then decided about the sentence stands.
    session.bTopIsTheOld = m_topIsOldShown;
    if (m_recordingView) {
        pnlWords->Refresh(false);
        return true;
    }
    ShowSentence();
    for (int k = 2; k >= 0; --k)
        if (ActInpWds[k] != -1 && InpWrdEDs[k]) {
            InpWrdEDs[k]->SetFocus();
            break;
        }
    return true;
}

void MainDialog::ShowTopItem() {
    txtBefore->Clear();
    txtAfter->Clear();
    for (int& tile : ActInpWds) tile = -1;
    iActInpWN = 0;
    iGlbActWord = -1;
    m_held.reset();
    m_recordingView = false;
    m_tilesHeight = 0;
    // The board is laid out afresh: nothing on it is answered yet.
    session.bDone = false;
    btnNextSent->Enable(false);
    m_board.reset();
    const BoardFor laidOutFor = boardFor();

    // No sentence (or its row has gone since it was chosen): an empty board.
    if (!loadTopItem(db, session)) {
        sentence.iWordsN = 0;
        session.bDone = false;
        btnNextSent->Enable(false);
        ShowSentence();
        showInSideWindows(nullptr);
        showMessage(trs(kNoLessonsText), trs(kNoLessonsCaption));
        return;
    }
    const SentenceRow& row = *session.vcTopItem;

    sentence.stringToWords(row.stract.c_str(), dcWords.get(), settings.bByChr);
    const int typing = row.irng_2;
    const float r = static_cast<float>(row.rgansw);
    const float t = typing == 8 ? 100.0f : static_cast<float>(typing / 9.0);
    const float v = static_cast<float>(row.rv_rtn);

    const wxSize board = pnlWords->GetClientSize();
    for (wxTextCtrl* field : InpWrdEDs)
        if (field) field->Hide();
    // The typing record and the word statistics: the recording line and the
    // first answer's word rating need them.
    sentence.parseTypingSigns(row.strind.c_str());
    int products[kMaxTiles], indices[kMaxTiles];
    for (int i = 0; i < kMaxTiles; ++i) {
        products[i] = kNoTypingKey;
        indices[i] = 0;
    }
    sentence.fillWordsTypingAndStatInfo(db, products, indices);
    m_recordingLine = sentence.getRecordingLine(v);

    bool recordingView = false;
    bool typingWithoutWords = false;  // typing is due, but no ticked word is in the sentence
    if (session.bRecording) {
        switch (settings.iRecordingMod) {
            case 0: recordingView = t > v && r > v; break;  // recording lags behind both
            case 1: recordingView = t >= 100.0f && r >= 100.0f; break;
            case 2: recordingView = true; break;
            default: break;
        }
    }

    if (recordingView) {
        contextToTextBefore(m_recordingLine);
        m_recordingView = true;
        ShowRecordingView();
    } else {
        // An old sentence whose typing is unfinished counts as a normal one.
        if (session.bTopIsTheOld && typing >= 9 && typing <= 899) session.bTopIsTheOld = false;
        // A mastered puzzle of a sentence with sound is drilled by typing its
        // weakest words (a learned sentence come back as an old one is not).
        const bool hasSound = row.isound && *row.isound != -1;
        if (r >= 100.0f && hasSound && settings.iDoInpWords != 0 && !session.bTopIsTheOld) {
            setUpTypingBoxes(products, indices);
            typingWithoutWords = iActInpWN == 0;
        }
        txtBefore->AppendText("\n" + utf8(row.strbef));
        sentence.rearrangeWords(iActInpWN > 0 ? 2 : 1, board.x, board.y, iVStep, session.rng);
        // In recording mode the tiles are read, not moved: the level graphs
        // go below them, where a recording would otherwise be drawn over them.
        if (session.bRecording) m_tilesHeight = liftTilesToTop(sentence, iVStep);
        iGlbActWord = -1;
        ShowSentence();
        for (int k = 2; k >= 0; --k)
            if (ActInpWds[k] != -1 && InpWrdEDs[k]) {
                InpWrdEDs[k]->SetFocus();
                break;
            }
    }

    if (settings.iShowNextSntc) txtAfter->AppendText("\n" + utf8(row.straft));
    // Said once: how a learner gets the typing exercise, which needs ticked words.
    if (typingWithoutWords && !m_typingHintSaid) {
        m_typingHintSaid = true;
        txtAfter->AppendText("\n\n" + _("This sentence is mastered. To type its words, tick them on the Statistic page "
                                         "(\"Get words statistic\", then double-click right of a word's figures)."));
    }
    session.bHaveBeenAns = false;
    showInSideWindows(&row);
    m_board = laidOutFor;
    m_topIsOldShown = session.bTopIsTheOld;
}

void MainDialog::DoCheckSentence() {
    // An empty board is never a right answer: there is nothing to record.
    session.bDone = session.iTopItem >= 0 && session.vcTopItem && sentence.iWordsN > 0 && sentence.doCheckSentence();
    btnNextSent->Enable(session.bDone);
}

void MainDialog::NextBtnClick() {
    if (!session.bDone) return;
    if (session.iTopItem < 0 || !session.vcTopItem) {
        session.bDone = false;
        btnNextSent->Enable(false);
        return;
    }
    // The answer is recorded and the scheduler decides which sentence is on
    // top now and which follows; the sounds follow the ids it returns.
    const NextResult result = recordBoardAnswer(db, settings, session, sentence, ActInpWds, iActInpWN);
    // Not saved (the learner was told): the board, its sounds and Next stay.
    if (!result.saved) return;
    setRatingLabel(wxString::FromUTF8(result.label));
    btnNextSent->Enable(false);
    // No typing field keeps the focus.
    btnGoToSite->SetFocus();
    SwapSoundsOnNext(result.top, result.next);
    ShowTopItem();
}

void MainDialog::BtnNextSentClick(wxCommandEvent& event) { NextBtnClick(); }

void MainDialog::LoadHistory() {
    db.getAnswers(&session.vcAnswPn);
    graphs.SetInitialView(session.vcAnswPn);
}
