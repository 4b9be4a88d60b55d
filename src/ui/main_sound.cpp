// The sound side of the main window: the sound workers' start and end, the
// sentence sounds, the four sound buttons of the Learn page, the record and
// play timers, "Show answer", the level graphs and the recording view with
// its comparison of the recording with the sentence.
#include "ui/main_sound.h"

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "db/speechscores.h"
#include "puzzle/ELSentence.h"
#include "schedule/schedule.h"
#include "sound/slowdown.h"
#include "sound/sound.h"
#include "sound/wavimage.h"
#include "text/codepage.h"
#include "text/datetime.h"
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

// The recording view's parts over the board below top.
RecordingViewLayout recordingPartsBelow(const wxSize& board, int top) {
    const int w = board.GetWidth(), h = std::max(0, board.GetHeight() - top);
    constexpr int kWordsBand = 60;  // two lines of the words
    const int graph = std::max(0, (h - kWordsBand) * 3 / 10);
    RecordingViewLayout l;
    l.words = wxRect(5, top + 5, w - 10, kWordsBand - 10);
    l.sentence = wxRect(5, top + kWordsBand, w - 10, std::max(0, graph - 5));
    l.recording = wxRect(5, top + kWordsBand + graph, w - 10, std::max(0, graph - 5));
    l.pitch = wxRect(5, top + kWordsBand + 2 * graph, w - 10, std::max(0, h - kWordsBand - 2 * graph - 5));
    return l;
}

}  // namespace

RecordingViewLayout recordingViewLayout(const wxSize& board) { return recordingPartsBelow(board, 0); }

RecordingViewLayout puzzleRecordingLayout(const wxSize& board, int tilesHeight) {
    RecordingViewLayout l = recordingPartsBelow(board, tilesHeight);
    l.tiles = wxRect(0, 0, board.GetWidth(), tilesHeight);
    return l;
}

namespace {

// A WAV image's samples as mono -1..1 (the channels averaged); false when it
// holds none.
bool monoSamples(const SoundImage& image, std::vector<float>& out, int& rate) {
    if (!image || image->size() <= kWavHeaderSize) return false;
    const WavInfo h = ReadWavHeader(image->data());
    if (h.channels <= 0 || h.sampleRate <= 0) return false;
    const size_t bytes = std::min(static_cast<size_t>(std::max(h.dataLength, 0)), image->size() - kWavHeaderSize);
    const size_t frames = bytes / 2 / static_cast<size_t>(h.channels);
    const unsigned char* samples = image->data() + kWavHeaderSize;
    out.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        int sum = 0;
        for (int c = 0; c < h.channels; ++c) sum += SampleAt(samples, static_cast<long>(i * h.channels + c));
        out[i] = static_cast<float>(sum) / (32768.0f * static_cast<float>(h.channels));
    }
    rate = h.sampleRate;
    return frames > 0;
}

// The two pitch curves over r, on a logarithmic scale of the range both use:
// the sentence's and the learner's at the moments the comparison paired.
void drawPitchCurves(wxDC& dc, const wxRect& r, const makemodule::Comparison& c) {
    const size_t n = std::min(c.referencePitch.size(), c.learnerPitch.size());
    float lo = 1e9f, hi = 0;
    for (const std::vector<float>* curve : {&c.referencePitch, &c.learnerPitch})
        for (float f : *curve)
            if (f > 0) lo = std::min(lo, f), hi = std::max(hi, f);
    if (n < 2 || hi <= 0 || r.width < 20 || r.height < 20) return;
    const double logLo = std::log(lo / 1.1), logHi = std::log(hi * 1.1);
    const auto x = [&](size_t i) { return r.x + 5 + static_cast<int>(static_cast<double>(i) * (r.width - 10) / static_cast<double>(n - 1)); };
    const auto y = [&](float f) {
        return r.GetBottom() - 5 - static_cast<int>((std::log(f) - logLo) / (logHi - logLo) * (r.height - 10));
    };
    for (const auto& [curve, colour] : {std::pair{&c.referencePitch, kPitchSentenceColour}, std::pair{&c.learnerPitch, kPitchLearnerColour}}) {
        dc.SetPen(wxPen(colour, 2, wxPENSTYLE_SOLID));
        for (size_t i = 1; i < n; ++i)
            if ((*curve)[i - 1] > 0 && (*curve)[i] > 0) dc.DrawLine(x(i - 1), y((*curve)[i - 1]), x(i), y((*curve)[i]));
    }
}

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

void MainDialog::addSpeedChoice() {
    wxSizer* row = btnDoPlaySn->GetContainingSizer();
    if (!row) return;
    wxArrayString speeds;
    for (int speed : kPlaySpeeds) speeds.Add(wxString::Format(L"%.1f\u00D7", speed / 100.0));
    chcSpeed = new wxChoice(pnlLearn, wxID_ANY, wxDefaultPosition, wxDefaultSize, speeds, 0, wxDefaultValidator,
                            "chcSpeed");
    chcSpeed->SetToolTip(_("Speed of the sentence's sound (its pitch stays); key 5 in recording mode"));
    size_t at = 0;
    while (at < row->GetItemCount() && row->GetItem(at)->GetWindow() != btnDoPlaySn) ++at;
    row->Insert(at + 1, chcSpeed, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    chcSpeed->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        const int sel = e.GetSelection();
        if (sel >= 0 && sel < static_cast<int>(std::size(kPlaySpeeds))) setPlaySpeed(kPlaySpeeds[sel]);
    });
    setPlaySpeed(settings.iPlaySpeed);
    pnlLearn->Layout();
}

void MainDialog::setPlaySpeed(int percent) {
    const int before = settings.iPlaySpeed;
    settings.iPlaySpeed = percent;
    settings.clamp();
    for (size_t k = 0; k < std::size(kPlaySpeeds); ++k)
        if (kPlaySpeeds[k] == settings.iPlaySpeed && chcSpeed) chcSpeed->SetSelection(static_cast<int>(k));
    // Both sounds are made again at the new speed; the recording and its
    // comparison go with the old sound (a recording under way is ended).
    if (settings.iPlaySpeed != before) {
        stopSoundTimers();
        PrepareSounds();
        speechView = SpeechView{};
        speechView.sentenceId = session.iTopItem;
        if (recordingGraphsShown()) drawRecordingGraphs(true, true);
    }
}

void MainDialog::StopWorkers() {
    speechDesk.reset();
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
    if (slot == SoundSlot::Top && recordingGraphsShown() && !tmRecord->IsRunning()) drawRecordingGraphs(true, true);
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

RecordingViewLayout MainDialog::recordingLayout() const {
    const wxSize board = pnlWords->GetClientSize();
    return m_recordingView ? recordingViewLayout(board) : puzzleRecordingLayout(board, m_tilesHeight);
}

void MainDialog::drawRecordingGraphs(bool upper, bool lower) {
    const RecordingViewLayout l = recordingLayout();
    if (upper) {
        const SoundImage& current = sound.current();
        const unsigned char* image = current ? current->data() : nullptr;
        const size_t bytes = current ? current->size() : 0;
        ShowSndsGrph(image, bytes, bytes, dcWords.get(), l.sentence.x, l.sentence.y, l.sentence.width,
                     l.sentence.height, 0, 0, 0, true);
        drawSpeechComparison();
    }
    if (lower)
        ShowSndsGrph(sound.recording(), kSoundRSize, sound.recordingReadable(), dcWords.get(), l.recording.x,
                     l.recording.y, l.recording.width, l.recording.height, 0, 0, 0, true);
    pnlWords->Refresh(false);
}

void MainDialog::ShowRecordingView() {
    // The text above the board is ShowTopItem's.
    drawRecordingPanel();
}

void MainDialog::drawRecordingPanel() {
    const int top = m_recordingView ? 0 : m_tilesHeight;
    dcWords->GradientFillLinear(wxRect(0, top, 998, 498 - top), wxColour(230, 255, 255), wxColour(224, 255, 255),
                                wxSOUTH);
    // A comparison belongs to its sentence; one still being made for another
    // is not shown (its score is stored all the same).
    if (speechView.sentenceId != session.iTopItem) speechView = SpeechView{};
    drawRecordingGraphs(true, true);
}

void MainDialog::compareRecording() {
    if (!sound.workersRunning() || !session.vcTopItem || !recordingGraphsShown()) return;
    // Its thread is started by the first recording: many learners never record.
    if (!speechDesk)
        speechDesk = std::make_unique<makemodule::SpeechDesk>(
            [this](makemodule::SpeechReport report) { CallAfter([this, report] { onSpeechReport(report); }); });
    makemodule::SpeechCommand command;
    command.sentenceId = session.iTopItem;
    command.sentence = cp1251toUtf8(session.vcTopItem->stract, false);
    speechView = SpeechView{};
    speechView.sentenceId = command.sentenceId;
    if (!monoSamples(sound.currentOriginal(), command.reference, command.referenceRate) ||
        !monoSamples(sound.recordingImage(), command.attempt, command.attemptRate)) {
        speechView.failure = _("This sentence has no sound to compare the recording with.");
    } else {
        speechView.ticket = speechDesk->send(std::move(command));
    }
    drawSpeechComparison();
    pnlWords->Refresh(false);
}

void MainDialog::onSpeechReport(const makemodule::SpeechReport& report) {
    const makemodule::Comparison& c = report.comparison;
    // Every attempt compared counts, also when the learner has moved on.
    if (c.ok) addSpeechScore(db, report.sentenceId, nowDateTimeText(), c.score);
    if (report.ticket != speechView.ticket) return;
    speechView.ticket = 0;
    if (c.ok) speechView.result = c;
    else
        speechView.failure = c.nothingSaid ? _("Nothing was heard in the recording: is the microphone on?")
                                           : _("This recording could not be compared with the sentence.");
    if (!recordingGraphsShown() || session.iTopItem != report.sentenceId) return;
    drawSpeechComparison();
    pnlWords->Refresh(false);
}

void MainDialog::drawSpeechComparison() {
    wxDC* dc = dcWords.get();
    if (!dc) return;
    // The tiles drawn after it take the board's ink.
    struct KeepInk {
        wxDC& dc;
        wxColour ink = dc.GetTextForeground();
        ~KeepInk() { dc.SetTextForeground(ink); }
    } keepInk{*dc};
    const RecordingViewLayout l = recordingLayout();
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(wxBrush(wxColour(230, 255, 255), wxBRUSHSTYLE_SOLID));
    dc->DrawRectangle(l.words);
    dc->SetPen(wxPen(kGraphFrameColour, 1, wxPENSTYLE_SOLID));
    dc->SetBrush(wxBrush(kGraphFillColour, wxBRUSHSTYLE_SOLID));
    dc->DrawRectangle(l.pitch);

    wxFont font(wxFontInfo(14).Family(wxFONTFAMILY_SWISS));
    dc->SetFont(font);
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int lineH = dc->GetCharHeight();
    if (speechView.ticket) {
        dc->SetTextForeground(wxColour(90, 90, 90));
        dc->DrawText(_("Comparing your recording with the sentence..."), l.words.x + 5, l.words.y + 2);
        return;
    }
    if (!speechView.failure.empty()) {
        dc->SetTextForeground(kWordMissedColour);
        dc->DrawText(speechView.failure, l.words.x + 5, l.words.y + 2);
        return;
    }
    if (!speechView.result) return;
    const makemodule::Comparison& c = *speechView.result;

    // The score at the right, the words before it, each in its mark's colour
    // (a word missed struck through), over two lines when they need them.
    const wxString score = wxString::Format(_("Score %d"), c.score);
    dc->SetFont(font.Bold().Scaled(1.2f));
    const wxSize scoreSize = dc->GetTextExtent(score);
    dc->SetTextForeground(wxColour(0, 0, 0));
    dc->DrawText(score, l.words.GetRight() - 5 - scoreSize.x, l.words.y + (l.words.height - scoreSize.y) / 2);
    dc->SetFont(font);
    const int right = l.words.GetRight() - 20 - scoreSize.x;
    int x = l.words.x + 5, y = l.words.y + 2;
    const int space = dc->GetTextExtent(" ").x;
    for (const makemodule::WordResult& w : c.words) {
        const wxString word = wxString::FromUTF8(w.word.text);
        const int width = dc->GetTextExtent(word).x;
        if (x + width > right && x > l.words.x + 5) {
            x = l.words.x + 5;
            y += lineH + 2;
        }
        const wxColour& colour = w.mark == makemodule::WordMark::Good        ? kWordGoodColour
                                 : w.mark == makemodule::WordMark::Different ? kWordDifferentColour
                                                                             : kWordMissedColour;
        dc->SetTextForeground(colour);
        dc->DrawText(word, x, y);
        if (w.mark == makemodule::WordMark::Missed) {
            dc->SetPen(wxPen(colour, 2, wxPENSTYLE_SOLID));
            dc->DrawLine(x, y + lineH / 2, x + width, y + lineH / 2);
        }
        x += width + space;
    }
    drawPitchCurves(*dc, l.pitch, c);
    // Which curve is which.
    wxFont small(wxFontInfo(9).Family(wxFONTFAMILY_SWISS));
    dc->SetFont(small);
    int lx = l.pitch.x + 8;
    for (const auto& [label, colour] : {std::pair{_("sentence"), kPitchSentenceColour}, std::pair{_("you"), kPitchLearnerColour}}) {
        dc->SetTextForeground(colour);
        dc->DrawText(label, lx, l.pitch.y + 3);
        lx += dc->GetTextExtent(label).x + 12;
    }
}

void MainDialog::showNothingRecorded() {
    // Where the comparison would stand, and kept there as a comparison's
    // failure is while the view is redrawn.
    speechView = SpeechView{};
    speechView.sentenceId = session.iTopItem;
    speechView.failure = _("Nothing was recorded: no microphone could be opened. This round gives no credit.");
    if (!recordingGraphsShown()) return;
    drawSpeechComparison();
    pnlWords->Refresh(false);
}

void MainDialog::contextToTextBefore(const wxString& line) {
    const std::string before = session.vcTopItem ? session.vcTopItem->strbef : std::string();
    txtBefore->AppendText(wxString::FromUTF8(shortContext(before)) + "\n\n" + line);
}

void MainDialog::OnProgressTimer(wxTimerEvent& event) {
    const long long now = soundTimerClock();
    if (event.GetId() == kRecordTimerId) {
        const bool over = recordingTimeIsOver(now, iStrtR, fTLen);
        // A round counts only when the microphone gave something.
        const bool recorded = sound.recordedSamples() > 0;
        if (over) {
            tmRecord->Stop();
            session.bDone = recorded;
            session.bHaveBeenAns = false;
            btnNextSent->Enable(recorded);
            btnRecordng->Enable(true);
        }
        // The recording grows while the device fills the buffer.
        drawRecordingGraphs(false, true);
        if (over) {
            if (recorded) compareRecording();
            else showNothingRecorded();
        }
        pnlWords->Update();
    } else if (event.GetId() == kPlayTimerId) {
        if (!playbackTimeIsOver(now, iStrtL, fTLen)) return;
        tmPlay->Stop();
        txtBefore->Clear();
        if (session.vcTopItem) contextToTextBefore(m_recordingLine);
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
        iStrtL = soundTimerClock();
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
    // The comparison shown was of the attempt before this one.
    speechView = SpeechView{};
    speechView.sentenceId = session.iTopItem;
    if (recordingGraphsShown()) drawSpeechComparison();
    fTLen = SoundDuration(sound.current()) + 0.5f;
    iStrtR = soundTimerClock();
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
        case '5':
            // Slower and slower, then back to full speed.
            setPlaySpeed(settings.iPlaySpeed <= kSlowestSpeed ? kFullSpeed : settings.iPlaySpeed - 10);
            break;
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
    const bool yes = askShowAnswer();
    takeKeysBack();
    if (!yes) return;
    txtBefore->Clear();
    txtBefore->AppendText("\n" + sentence.sSentence);
    session.bHaveBeenAns = true;
}

void MainDialog::infoDClickEvent(wxMouseEvent& event) {
    if (!bDebug) return;
    session.bByDate = !session.bByDate;
    const float daysLeft = static_cast<float>(CountDaysLeft(session));
    session.fDayToAimPrev = daysLeft;
    setRatingLabel(wxString::FromUTF8(cFormat("%.4f %.1f", session.fRating, static_cast<double>(daysLeft))));
}
