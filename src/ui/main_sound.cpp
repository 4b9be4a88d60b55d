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
#include "text/translate.h"
#include "ui/main.h"
#include "ui/resources.h"

long long utcSeconds() { return static_cast<long long>(std::time(nullptr)); }

bool askShowAnswerBox() {
    return wxMessageBox(_("Show the answer?"), _("Warning"), wxYES_NO | wxNO_DEFAULT, nullptr) == wxYES;
}

bool recordingTimeIsOver(long long now, long long start, float len) {
    return now > start + static_cast<long long>(len) + 2;
}

bool playbackTimeIsOver(long long now, long long start, float len) {
    return now >= start + static_cast<long long>(len);
}

namespace {

// A long context keeps its last 65 bytes, from the first whole UTF-8
// character on.
std::string shortContext(const std::string& before) {
    if (before.size() <= 68) return before;
    size_t from = before.size() - 65;
    while (from < before.size() && (static_cast<unsigned char>(before[from]) & 0xC0) == 0x80) ++from;
    return "..." + before.substr(from);
}

}  // namespace

void MainDialog::StartWorkers() {
    // A missing device is found on a worker thread; the learner is told on this one.
    sound.notices().setHook([this] {
        CallAfter([this] {
            for (AudioNotice n = sound.notices().take(); !n.empty(); n = sound.notices().take())
                showMessage(n.text, n.caption, MsgKind::Warning);
        });
    });
    sound.setPlayDelay(settings.iPlayDelay);
    // The loader's sounds come back as events on this thread, each with its sentence id.
    sound.StartSoundWorkers([this](SoundReady ready) { CallAfter([this, ready] { onSoundReady(ready); }); });
}

void MainDialog::StopWorkers() {
    sound.StopSoundWorkers();
    sound.notices().setHook(nullptr);
}

void MainDialog::PrepareSounds() {
    sound.PrepareSentenceSounds(db, soundParams(), session.iTopItem, session.iNxtItem);
}

void MainDialog::SwapSoundsOnNext(int top, int next) {
    // The sound is stopped and a recording still running is ended with it:
    // their timers must not act on the sentence that comes now.
    stopSoundTimers();
    sound.SwapSoundBuffersOnNext(db, soundParams(), top, next);
}

void MainDialog::onSoundReady(const SoundReady& ready) {
    const std::optional<SoundSlot> slot = sound.accept(ready);
    // The recording view draws the sentence's graph (and the empty recording
    // as long as it) once the sound is there.
    if (slot == SoundSlot::Top && m_recordingView && !tmRecord->IsRunning()) drawRecordingGraphs(true, true);
}

void MainDialog::stopSoundTimers() {
    if (tmPlay->IsRunning()) {
        tmPlay->Stop();
        btnDoPlaySn->SetBitmapLabel(lxBitmap(sound.loopOn() ? "Bmps/sound-on.png" : "Bmps/sound-off.png"));
    }
    if (tmRecord->IsRunning()) tmRecord->Stop();
    btnRecordng->Enable(session.bRecording);
}

void MainDialog::ShowSndsGrph(const unsigned char* image, size_t capacity, size_t readable, wxDC* dc, int left,
                              int top, int width, int height, int, float, float, bool clear) {
    if (!dc) return;
    if (clear) {
        dc->SetPen(wxPen(kGraphFrameColour, 1, wxPENSTYLE_SOLID));
        dc->SetBrush(wxBrush(kGraphFillColour, wxBRUSHSTYLE_SOLID));
        dc->DrawRectangle(left, top, width, height);
    }
    if (width <= 0 || height <= 0) return;
    const std::vector<SoundGraphLine> lines = SoundGraphLines(image, capacity, readable, left, top, width, height);
    if (lines.empty()) return;
    // Every segment starts where the one before it ended: one polyline.
    std::vector<wxPoint> points;
    points.reserve(lines.size() + 1);
    points.emplace_back(lines.front().x1, lines.front().y1);
    for (const SoundGraphLine& l : lines) points.emplace_back(l.x2, l.y2);
    dc->SetPen(wxPen(kGraphLineColour, 1, wxPENSTYLE_SOLID));
    dc->DrawLines(static_cast<int>(points.size()), points.data());
}

void MainDialog::drawRecordingGraphs(bool upper, bool lower) {
    const wxSize size = pnlWords->GetClientSize();
    const int w = size.GetWidth(), h = size.GetHeight();
    if (upper) {
        const SoundImage& current = sound.current();
        const unsigned char* image = current ? current->data() : nullptr;
        const size_t bytes = current ? current->size() : 0;
        ShowSndsGrph(image, bytes, bytes, dcWords.get(), 5, 5, w - 10, h / 2 - 10, 0, 0, 0, true);
    }
    if (lower)
        ShowSndsGrph(sound.recording(), kSoundRSize, sound.recordingReadable(), dcWords.get(), 5, h / 2 + 5, w - 10,
                     h / 2 - 10, 0, 0, 0, true);
    pnlWords->Refresh(false);
}

void MainDialog::ShowRecordingView() {
    // The text above the board is ShowTopItem's.
    dcWords->GradientFillLinear(wxRect(0, 0, 998, 498), wxColour(230, 255, 255), wxColour(224, 255, 255), wxSOUTH);
    drawRecordingGraphs(true, true);
}

void MainDialog::contextToTextBefore(const wxString& line) {
    const std::string before = session.vcTopItem ? session.vcTopItem->strbef : std::string();
    txtBefore->AppendText(wxString::FromUTF8(shortContext(before)) + "\n\n" + line);
}

void MainDialog::OnProgressTimer(wxTimerEvent& event) {
    const long long now = soundTimerClock();
    if (event.GetId() == kRecordTimerId) {
        if (recordingTimeIsOver(now, iStrtR, fTLen)) {
            tmRecord->Stop();
            session.bDone = true;
            session.bHaveBeenAns = false;
            btnNextSent->Enable(true);
            btnRecordng->Enable(true);
        }
        // The recording grows while the device fills the buffer.
        drawRecordingGraphs(false, true);
        pnlWords->Update();
    } else if (event.GetId() == kPlayTimerId) {
        if (!playbackTimeIsOver(now, iStrtL, fTLen)) return;
        tmPlay->Stop();
        txtBefore->Clear();
        if (session.vcTopItem)
            contextToTextBefore(sentence.getRecordingLine(static_cast<float>(session.vcTopItem->rv_rtn)));
        btnDoPlaySn->SetBitmapLabel(lxBitmap("Bmps/sound-off.png"));
    }
}

void MainDialog::BtnSwchRcrdClick(wxCommandEvent& event) {
    session.bRecording = !session.bRecording;
    btnSwchRcrd->SetBitmapLabel(lxBitmap(session.bRecording ? "Bmps/microphone_onn.png" : "Bmps/microphone_off.png"));
    btnPlayRcrd->Enable(session.bRecording);
    btnRecordng->Enable(session.bRecording);
    // Both sentences are chosen anew: a recording or playback still timed,
    // or an answer finished in the other mode, belongs to none of them.
    stopSoundTimers();
    session.bDone = false;
    btnNextSent->Enable(false);

    showProgress(trs("Preparing sounds"), 99, 100);
    ChooseTopAndNext();
    PrepareSounds();
    ShowTopItem();
    hideProgress();

    sound.setLoop(false);
    btnDoPlaySn->SetBitmapLabel(lxBitmap("Bmps/sound-off.png"));
}

void MainDialog::BtnDoPlaySnClick(wxCommandEvent& event) {
    if (session.bRecording) {
        fTLen = SoundDuration(sound.current()) + 0.5f;
        iStrtL = static_cast<int>(soundTimerClock());
        tmPlay->Start(200, wxTIMER_CONTINUOUS);
        btnDoPlaySn->SetBitmapLabel(lxBitmap("Bmps/sound-on.png"));
        sound.PlayCurrent();
        return;
    }
    sound.setLoop(!sound.loopOn());
    btnDoPlaySn->SetBitmapLabel(lxBitmap(sound.loopOn() ? "Bmps/sound-on.png" : "Bmps/sound-off.png"));
}

void MainDialog::BtnRecordngClick(wxCommandEvent& event) {
    sound.InitializeRecordMemory();
    fTLen = SoundDuration(sound.current()) + 0.5f;
    iStrtR = static_cast<int>(soundTimerClock());
    btnRecordng->Enable(false);
    tmRecord->Start(200, wxTIMER_CONTINUOUS);
    sound.Record();
}

void MainDialog::recordingKey(int code) {
    if (!session.bRecording) return;
    wxCommandEvent click(wxEVT_BUTTON);
    switch (code) {
        case '1':
            if (session.bDone) NextBtnClick();
            break;
        case '2': BtnPlayRcrdClick(click); break;
        case '3': BtnRecordngClick(click); break;
        case '4': BtnDoPlaySnClick(click); break;
        default: break;
    }
}

void MainDialog::BtnPlayRcrdClick(wxCommandEvent& event) {
    sound.PlayRecording();
    BtnShowAnswClick(event);
}

void MainDialog::BtnShowAnswClick(wxCommandEvent& event) {
    // With no sentence on the board there is nothing to show (the sentence
    // model may still hold the last one).
    if (!session.vcTopItem) return;
    if (session.bRecording) {
        txtBefore->Clear();
        contextToTextBefore(wxString::FromUTF8(session.vcTopItem->stract));
        return;
    }
    if (!askShowAnswer()) return;
    txtBefore->Clear();
    txtBefore->AppendText("\n" + sentence.sSentence);
    session.bHaveBeenAns = true;
}

void MainDialog::infoDClickEvent(wxMouseEvent& event) {
    if (!bDebug) return;
    session.bByDate = !session.bByDate;
    const float daysLeft = static_cast<float>(CountDaysLeft(session));
    session.fDayToAimPrev = daysLeft;
    stInfo->SetLabel(wxString::FromUTF8(cFormat("%.4f %.1f", session.fRating, static_cast<double>(daysLeft))));
}
