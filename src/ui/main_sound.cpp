// The sound side of the main window: the sound workers' start and end, the
// sentence sounds, the four sound buttons of the Learn page, the record and
// play timers, "Show answer", the level graphs and the recording view.
#include "ui/main_sound.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "puzzle/ELSentence.h"
#include "schedule/schedule.h"
#include "sound/sound.h"
#include "text/log.h"
#include "text/message.h"
#include "text/numbers.h"
#include "text/settings.h"
#include "ui/main.h"
#include "ui/resources.h"

std::function<long long()> soundTimerClock = [] { return static_cast<long long>(std::time(nullptr)); };

std::function<bool()> askShowAnswer = [] {
    return wxMessageBox(_("Show the answer?"), _("Warning"), wxYES_NO | wxNO_DEFAULT, nullptr) == wxYES;
};

bool recordingTimeIsOver(long long now, long long start, float len) {
    return now > start + static_cast<long long>(len) + 2;
}

bool playbackTimeIsOver(long long now, long long start, float len) {
    return now >= start + static_cast<long long>(len);
}

namespace {

// Shows the missing-device notices not yet shown. GUI thread only.
void showAudioNotices() {
    for (AudioNotice n = takeAudioNotice(); !n.empty(); n = takeAudioNotice())
        showMessage(n.text, n.caption, MsgKind::Warning);
}

const std::string& topColumn(const char* name) {
    static const std::string none;
    if (vcTopItem.empty()) return none;
    const auto it = vcTopItem.front().find(name);
    return it == vcTopItem.front().end() ? none : it->second;
}

float topRecordingRating() { return std::strtof(topColumn("rv_rtn").c_str(), nullptr); }

// The context and, after an empty line, `line`: what the upper text field
// shows of a sentence in recording mode. A long context keeps its last 65
// bytes, from the first whole UTF-8 character on.
wxString contextAndLine(const wxString& line) {
    const std::string& before = topColumn("strbef");
    std::string context = before;
    if (before.size() > 68) {
        size_t from = before.size() - 65;
        while (from < before.size() && (static_cast<unsigned char>(before[from]) & 0xC0) == 0x80) ++from;
        context = "..." + before.substr(from);
    }
    return wxString::FromUTF8(context) + "\n\n" + line;
}

}  // namespace

void MainDialog::StartWorkers() {
    // A missing device is found on a worker thread; the learner is told on this one.
    setAudioNoticeHook([] {
        if (wxTheApp) wxTheApp->CallAfter(&showAudioNotices);
    });
    StartSoundWorkers([] { return iNxtItem; }, [] { raiseTypedWordCounts(); });
}

void MainDialog::StopWorkers() {
    StopSoundWorkers();
    setAudioNoticeHook(nullptr);
}

void MainDialog::PrepareSounds() { PrepareSentenceSounds(iTopItem, iNxtItem); }

void MainDialog::SwapSoundsOnNext() {
    // The sound is stopped and a recording still running is ended with it:
    // their timers must not act on the sentence that comes now.
    stopSoundTimers();
    SwapSoundBuffersOnNext(iTopItem);
}

void MainDialog::stopSoundTimers() {
    if (tmPlay->IsRunning()) {
        tmPlay->Stop();
        btnDoPlaySn->SetBitmapLabel(lxBitmap(bDoPlayingLoop ? "Bmps/sound-on.png" : "Bmps/sound-off.png"));
    }
    if (tmRecord->IsRunning()) tmRecord->Stop();
    btnRecordng->Enable(bRecording);
}

void MainDialog::ShowSndsGrph(const unsigned char* image, wxDC* dc, int left, int top, int width, int height, int,
                              float, float, bool clear) {
    if (!dc) return;
    if (clear) {
        dc->SetPen(wxPen(kGraphFrameColour, 1, wxPENSTYLE_SOLID));
        dc->SetBrush(wxBrush(kGraphFillColour, wxBRUSHSTYLE_SOLID));
        dc->DrawRectangle(left, top, width, height);
    }
    if (width <= 0 || height <= 0) return;
    const std::vector<SoundGraphLine> lines =
        SoundGraphLines(image, SoundImageCapacity(image), left, top, width, height);
    if (lines.empty()) return;
    // Every segment starts where the one before it ended: one polyline.
    std::vector<wxPoint> points;
    points.reserve(lines.size() + 1);
    points.emplace_back(lines.front().x1, lines.front().y1);
    for (const SoundGraphLine& l : lines) points.emplace_back(l.x2, l.y2);
    dc->SetPen(wxPen(kGraphLineColour, 1, wxPENSTYLE_SOLID));
    dc->DrawLines(static_cast<int>(points.size()), points.data());
}

void MainDialog::ShowRecordingView() {
    // The text above the board is ShowTopItem's.
    dcWords->GradientFillLinear(wxRect(0, 0, 998, 498), wxColour(230, 255, 255), wxColour(224, 255, 255), wxSOUTH);
    const wxSize size = pnlWords->GetClientSize();
    const int w = size.GetWidth(), h = size.GetHeight();
    ShowSndsGrph(pcSoundPiece.load(), dcWords.get(), 5, 5, w - 10, h / 2 - 10, 0, 0, 0, true);
    ShowSndsGrph(SoundR, dcWords.get(), 5, h / 2 + 5, w - 10, h / 2 - 10, 0, 0, 0, true);
    pnlWords->Refresh(false);
}

void MainDialog::contextToTextBefore(const wxString& line) { txtBefore->AppendText(contextAndLine(line)); }

void MainDialog::OnProgressTimer(wxTimerEvent& event) {
    const long long now = soundTimerClock();
    if (event.GetId() == kRecordTimerId) {
        const wxSize size = pnlWords->GetClientSize();
        const int w = size.GetWidth(), h = size.GetHeight();
        if (recordingTimeIsOver(now, iStrtR, fTLen)) {
            tmRecord->Stop();
            bDone = true;
            bHaveBeenAns = false;
            btnNextSent->Enable(true);
            btnRecordng->Enable(true);
        }
        // The recording grows while the device fills the buffer.
        ShowSndsGrph(SoundR, dcWords.get(), 5, h / 2 + 5, w - 10, h / 2 - 10, 0, 0, 0, true);
        pnlWords->Refresh(false);
        pnlWords->Update();
    } else if (event.GetId() == kPlayTimerId) {
        if (!playbackTimeIsOver(now, iStrtL, fTLen)) return;
        tmPlay->Stop();
        txtBefore->Clear();
        if (!vcTopItem.empty()) contextToTextBefore(sentence.getRecordingLine(topRecordingRating()));
        btnDoPlaySn->SetBitmapLabel(lxBitmap("Bmps/sound-off.png"));
    }
}

void MainDialog::BtnSwchRcrdClick(wxCommandEvent& event) {
    bRecording = !bRecording;
    btnSwchRcrd->SetBitmapLabel(lxBitmap(bRecording ? "Bmps/microphone_onn.png" : "Bmps/microphone_off.png"));
    btnPlayRcrd->Enable(bRecording);
    btnRecordng->Enable(bRecording);
    // Both sentences are chosen anew: a recording or playback still timed,
    // or an answer finished in the other mode, belongs to none of them.
    stopSoundTimers();
    bDone = false;
    btnNextSent->Enable(false);

    showProgress("Preparing sounds", 99, 100);
    ChooseTopAndNext();
    PrepareSounds();
    ShowTopItem();
    hideProgress();

    bDoPlayingLoop = false;
    btnDoPlaySn->SetBitmapLabel(lxBitmap("Bmps/sound-off.png"));
}

void MainDialog::BtnDoPlaySnClick(wxCommandEvent& event) {
    if (bRecording) {
        fTLen = SoundDuration(pcSoundPiece.load()) + 0.5f;
        iStrtL = static_cast<int>(soundTimerClock());
        tmPlay->Start(200, wxTIMER_CONTINUOUS);
        btnDoPlaySn->SetBitmapLabel(lxBitmap("Bmps/sound-on.png"));
        SetPlayerFlag(1);
        return;
    }
    bDoPlayingLoop = !bDoPlayingLoop;
    btnDoPlaySn->SetBitmapLabel(lxBitmap(bDoPlayingLoop ? "Bmps/sound-on.png" : "Bmps/sound-off.png"));
}

void MainDialog::BtnRecordngClick(wxCommandEvent& event) {
    InitializeRecordMemory();
    fTLen = SoundDuration(pcSoundPiece.load()) + 0.5f;
    iStrtR = static_cast<int>(soundTimerClock());
    btnRecordng->Enable(false);
    tmRecord->Start(200, wxTIMER_CONTINUOUS);
    SetRecorderFlag(1);
}

void MainDialog::BtnPlayRcrdClick(wxCommandEvent& event) {
    SetPlayerFlag(3);
    BtnShowAnswClick(event);
}

void MainDialog::BtnShowAnswClick(wxCommandEvent& event) {
    // With no sentence on the board there is nothing to show (the sentence
    // model may still hold the last one).
    if (vcTopItem.empty()) return;
    if (bRecording) {
        txtBefore->Clear();
        contextToTextBefore(wxString::FromUTF8(topColumn("stract")));
        return;
    }
    if (!askShowAnswer()) return;
    txtBefore->Clear();
    txtBefore->AppendText("\n" + sentence.sSentence);
    bHaveBeenAns = true;
}

void MainDialog::infoDClickEvent(wxMouseEvent& event) {
    if (!bDebug) return;
    bByDate = !bByDate;
    const float daysLeft = static_cast<float>(CountDaysLeft());
    fDayToAimPrev = daysLeft;
    stInfo->SetLabel(wxString::FromUTF8(cFormat("%.4f %.1f", fRating, static_cast<double>(daysLeft))));
}
