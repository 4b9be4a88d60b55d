// The Learn page's sound under Xvfb with the sample module: the workers live
// as long as the window, the sentence's sound reaches SDL's disk driver, a
// recording captures the driver's input for the sentence's length and the
// record timer ends it, the recording is compared with the sentence (words
// marked, the score shown and stored), the play timer reveals the line,
// "Show answer" in both modes, the level graphs on the board, and a machine
// without sound devices.
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/thread.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "db/modulezip.h"
#include "db/speechscores.h"
#include "fixtures/speech.h"
#include "main_window_support.h"
#include "puzzle/ELSentence.h"
#include "sound/slowdown.h"
#include "sound/sound.h"
#include "text/codepage.h"
#include "text/datetime.h"
#include "text/numbers.h"
#include "ui/main_sound.h"

namespace {

// The handlers of the window, reachable from the tests.
struct SoundWindow : TestWindow {
    using TestWindow::TestWindow;
    using MainDialog::OnProgressTimer;
    using MainDialogBase::btnSwchRcrd;
};

// The clock of the two timers, moved by the tests.
std::atomic<long long> g_now{1000};

class SoundWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        settings.fAddSoundTime = 0.5f;  // short sentence sounds: the captures take less time
        useDiskDriver(dir.file("out.raw"), dir.file("in.raw"));
        // The input the "microphone" gives: a ramp that never repeats within a recording.
        std::string input(2 * 11025 * 30, '\0');
        for (int i = 0; i < 11025 * 30; ++i)
            SetSampleAt(reinterpret_cast<unsigned char*>(input.data()), i, static_cast<int16_t>((i * 37) % 24000 - 12000));
        writeFile(dir.file("in.raw"), input);
        ASSERT_EQ(importModuleFile(dbDeals, "Data/Everyday.txt", settings.iMaxTimesPzzl), kAddOk);
        g_now = 1000;
    }
    void TearDown() override {
        MainWindowTest::TearDown();  // the window stops the workers and closes the devices
        for (auto& [name, value] : m_oldEnv) {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
    }

    // SDL's disk driver with the given files; a few times faster than real time.
    void useDiskDriver(const std::string& out, const std::string& in) {
        if (m_oldEnv.empty())
            for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIODELAY"}) {
                const char* v = std::getenv(name);
                m_oldEnv.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            }
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);
    }

    SoundWindow* open() {
        auto* w = new SoundWindow(nullptr, settings, dbDeals, *dictionary);  // its sound desk takes SDL's disk driver
        win = w;
        w->setSoundTimerClock([] { return g_now.load(); });
        w->setAskShowAnswer([this] {
            ++questions;
            return answerYes;
        });
        w->Move(0, 0);
        w->Show();
        w->Raise();
        pump(100);
        w->ShowTopItem();  // as the start-up does once the window is there
        pump(30);
        return w;
    }
    SoundWindow* sw() { return static_cast<SoundWindow*>(win); }

    // A click on a button through the X server, as the learner's.
    void click(wxWindow* button) {
        wxUIActionSimulator sim;
        const wxRect r = button->GetScreenRect();
        sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
        pump(30);
        sim.MouseClick();
        pump(60);
    }

    // Lets the timers tick a couple of times at the clock's current second.
    static void ticks() { pump(450); }

    const SentenceRow& top() const { return *win->session.vcTopItem; }
    // The sentence's sound and the one prepared after it, once the loader made them.
    bool soundsMade() {
        return waitFor([this] { return win->sound.current() && win->sound.prepared(); });
    }
    int topItemColumn(int id, const char* name) {
        return dbDeals.getInt(cFormat("SELECT %s FROM items2 WHERE ididnt=%i;", name, id).c_str(), name);
    }

    // The board surface as it is now (a copy: the toolkit may keep an older
    // picture of a bitmap it has converted before).
    wxImage board() {
        wxBitmap copy(1000, 500);
        wxMemoryDC dc(copy);
        dc.Blit(0, 0, 1000, 500, win->dcWords.get(), 0, 0);
        dc.SelectObject(wxNullBitmap);
        return copy.ConvertToImage();
    }
    // Pixels of the graph colour inside a rectangle of the board surface.
    int graphPixels(const wxRect& r) {
        const wxImage img = board();
        int n = 0;
        for (int y = r.y; y < r.GetBottom(); ++y)
            for (int x = r.x; x < r.GetRight(); ++x)
                if (img.GetRed(x, y) == kGraphLineColour.Red() && img.GetGreen(x, y) == kGraphLineColour.Green() &&
                    img.GetBlue(x, y) == kGraphLineColour.Blue())
                    ++n;
        return n;
    }
    // Pixels of a colour inside a rectangle of the board surface.
    int pixels(const wxRect& r, const wxColour& c) {
        const wxImage img = board();
        int n = 0;
        for (int y = r.y; y < r.GetBottom(); ++y)
            for (int x = r.x; x < r.GetRight(); ++x)
                n += img.GetRed(x, y) == c.Red() && img.GetGreen(x, y) == c.Green() && img.GetBlue(x, y) == c.Blue();
        return n;
    }
    RecordingViewLayout layout() const { return win->recordingLayout(); }
    // Rows of the lower graph that hold the graph colour.
    int lowerGraphRows() {
        const wxRect r = layout().recording;
        const wxImage img = board();
        int rows = 0;
        for (int y = r.y; y < r.GetBottom(); ++y)
            for (int x = r.x; x < r.GetRight(); ++x)
                if (img.GetRed(x, y) == kGraphLineColour.Red() && img.GetBlue(x, y) == kGraphLineColour.Blue() &&
                    img.GetGreen(x, y) == kGraphLineColour.Green()) {
                    ++rows;
                    break;
                }
        return rows;
    }

    // Another voice than the module's, slower and lower, after a pause.
    static fx::SpeechOptions learnerVoice() {
        fx::SpeechOptions o;
        o.voice = "awb";
        o.tempo = 0.9;
        o.pitchCents = -150;
        o.rate = 11025;
        o.lead = 0.4;
        o.tail = 0.3;
        o.noise = 0.004;
        return o;
    }
    // The "microphone" gives the text as the voice says it, or silence for
    // an empty text.
    void microphoneSays(const std::string& text, const fx::SpeechOptions& o = learnerVoice()) {
        std::string input(2 * 11025 * 30, '\0');
        if (!text.empty()) {
            std::string error;
            const auto said = fx::speakSentences({text}, o, &error);
            ASSERT_TRUE(said) << error;
            for (size_t i = 0; i < said->pcm.samples.size() && i < 11025 * 30; ++i)
                SetSampleAt(reinterpret_cast<unsigned char*>(input.data()), static_cast<long>(i), said->pcm.samples[i]);
        }
        writeFile(dir.file("in.raw"), input);
    }
    // One recording round: record, let the capture end, the record timer end
    // the recording, and the comparison come back.
    void recordingRound() {
        click(win->btnRecordng);
        AudioOut& audio = win->sound.audio();
        ASSERT_TRUE(waitFor([&] { return audio.capturedSamples() > 0 && !audio.isCapturing(); }));
        g_now = g_now + static_cast<long long>(win->fTLen) + 3;
        ticks();
        ASSERT_FALSE(win->tmRecord->IsRunning());
        ASSERT_TRUE(waitFor([&] { return win->speechView.ticket == 0; }, 60000));
        pump(50);
    }

    void enterRecordingMode(int mode) {
        settings.iRecordingMod = mode;
        click(sw()->btnSwchRcrd);
        ASSERT_TRUE(win->session.bRecording);
    }

    ScratchDir dir{"lx-sndui"};
    int questions = 0;
    bool answerYes = false;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_oldEnv;
};

TEST(SoundTimers, RecordAndPlayEndOnTheirSecond) {
    struct Case {
        long long start;
        float len;
        long long now;
        bool recordOver, playOver;
    } cases[] = {
        {100, 4.2f, 103, false, false},
        {100, 4.2f, 104, false, true},   // the sound has played: reveal
        {100, 4.2f, 106, false, true},   // 100 + 4 + 2 is not yet over
        {100, 4.2f, 107, true, true},    // the first tick in second 107 ends the recording
        {100, 0.4f, 100, false, true},   // a sound shorter than a second reveals at once
        {100, 0.4f, 103, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.len << " at " << c.now);
        EXPECT_EQ(recordingTimeIsOver(c.now, c.start, c.len), c.recordOver);
        EXPECT_EQ(playbackTimeIsOver(c.now, c.start, c.len), c.playOver);
    }
}

// Threads of this program that carry its own name: the main thread and the
// threads it started itself (GTK's and SDL's threads name themselves).
int ownThreads() {
    const std::string self = readFile("/proc/self/comm");
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::error_code ec;
        if (std::filesystem::exists(task.path() / "comm", ec) && readFile((task.path() / "comm").string()) == self) ++n;
    }
    return n;
}

TEST_F(SoundWindowTest, TheWindowRunsTheThreeWorkersUntilItCloses) {
    pump(50);
    const int before = ownThreads();
    open();
    EXPECT_TRUE(win->sound.workersRunning());
    EXPECT_EQ(ownThreads(), before + 3);
    // The first two sentences' sounds are made at once, in the background.
    ASSERT_TRUE(soundsMade());
    EXPECT_EQ(win->sound.currentId(), win->session.iTopItem);
    EXPECT_GT(SoundDuration(win->sound.current()), 1.0f);
    EXPECT_GT(SoundDuration(win->sound.prepared()), 1.0f);
    EXPECT_TRUE(dbDeals.isOpen());
    closeWindow();
    // A joined thread can still be listed for a moment while the system
    // takes it down (seen on a loaded machine).
    waitFor([&] { return ownThreads() == before; });
    EXPECT_EQ(ownThreads(), before) << "the three workers have ended";
    EXPECT_TRUE(dbDeals.isOpen()) << "the database is the application's";
}

TEST_F(SoundWindowTest, TheLoopPlaysTheTopSentenceThroughTheDriver) {
    settings.iPlayDelay = 2;
    open();
    const std::string out = dir.file("out.raw");
    ASSERT_TRUE(soundsMade());
    click(win->btnDoPlaySn);
    EXPECT_TRUE(win->sound.loopOn());
    const SoundImage sound = win->sound.current();
    const WavInfo h = ReadWavHeader(sound->data());
    ASSERT_EQ(h.channels, 1);
    const unsigned char* samples = sound->data() + 44;
    // The fade-in starts in silence: compare from the first sound on.
    size_t lead = 0;
    while (lead < static_cast<size_t>(h.dataLength) && samples[lead] == 0) ++lead;
    const size_t span = std::min<size_t>(20000, static_cast<size_t>(h.dataLength) - lead);
    std::string played;
    ASSERT_TRUE(waitFor([&] {
        played = std::filesystem::exists(out) ? readFile(out) : std::string();
        const size_t at = played.find_first_not_of('\0');
        return at != std::string::npos && played.size() >= at + span;
    }));
    const size_t at = played.find_first_not_of('\0');
    EXPECT_EQ(0, std::memcmp(played.data() + at, samples + lead, span));

    // Leaving the Learn page stops the loop; the sound plays on by itself.
    goTo(kPageEdit);
    EXPECT_FALSE(win->sound.loopOn());
}

TEST_F(SoundWindowTest, ARecordingCapturesTheInputForTheSentencesLengthAndCounts) {
    open();
    enterRecordingMode(2);  // "Only recording": the recording view for every sentence
    EXPECT_TRUE(win->btnRecordng->IsEnabled());
    EXPECT_TRUE(win->btnPlayRcrd->IsEnabled());
    const int recorded = win->session.iTopItem;
    ASSERT_GE(recorded, 0);
    ASSERT_TRUE(soundsMade());
    pump(50);  // the recording view takes the sentence's length
    const float sentenceLen = SoundDuration(win->sound.current());
    // The empty recording lasts the sentence plus one second; the recorder
    // captures that plus half a second, at 11025 Hz.
    const float provisional = SoundDuration(win->sound.recording());
    EXPECT_NEAR(provisional, sentenceLen + 1.0f, 0.01f);
    const size_t want = static_cast<size_t>(static_cast<double>(provisional + 0.5f) * 11025);

    click(win->btnRecordng);
    EXPECT_FALSE(win->btnRecordng->IsEnabled());
    EXPECT_EQ(win->iStrtR, 1000);
    EXPECT_FLOAT_EQ(win->fTLen, sentenceLen + 0.5f);
    AudioOut& audio = win->sound.audio();
    ASSERT_TRUE(waitFor([&] { return audio.capturedSamples() == want && !audio.isCapturing(); }));
    const std::string input = readFile(dir.file("in.raw"));
    EXPECT_EQ(0, std::memcmp(win->sound.recording() + 44, input.data(), 2 * want));
    // The header tells 0.2 s more than was captured.
    const WavInfo h = ReadWavHeader(win->sound.recording());
    EXPECT_EQ(h.sampleRate, 11025);
    EXPECT_GE(h.dataLength, static_cast<int>(2 * want + 2 * 2200));

    // The timer ends the recording at the first tick after start + trunc(len) + 2.
    const long long end = 1000 + static_cast<long long>(win->fTLen) + 2;
    g_now = end;
    ticks();
    EXPECT_TRUE(win->tmRecord->IsRunning());
    EXPECT_FALSE(win->session.bDone);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    // Meanwhile the lower graph shows the recording.
    EXPECT_GT(lowerGraphRows(), layout().recording.height / 4);
    g_now = end + 1;
    ticks();
    EXPECT_FALSE(win->tmRecord->IsRunning());
    EXPECT_TRUE(win->session.bDone);
    EXPECT_FALSE(win->session.bHaveBeenAns);
    EXPECT_TRUE(win->btnNextSent->IsEnabled());
    EXPECT_TRUE(win->btnRecordng->IsEnabled());

    // Next counts it as a voice recording of that sentence.
    const SoundImage prepared = win->sound.prepared();
    ASSERT_TRUE(prepared);
    click(win->btnNextSent);
    EXPECT_EQ(topItemColumn(recorded, "igrcrd"), 1);
    EXPECT_NE(win->session.iTopItem, recorded);
    // The prepared sound became the current one, and the recording was reset.
    EXPECT_EQ(win->sound.current(), prepared);
    EXPECT_EQ(win->sound.currentId(), win->session.iTopItem);
    EXPECT_EQ(ReadWavHeader(win->sound.recording()).sampleRate, 22050);
}

// The speed chosen beside the play button: the loader makes the sentence's
// sound again, twice as long at half speed, and the driver plays all of it;
// the setting keeps the speed, and a recording is compared with the sound at
// its own pace. Key 5 steps to the next slower speed, and after the slowest
// back to full speed.
TEST_F(SoundWindowTest, HalfSpeedPlaysTheSentenceTwiceAsLong) {
    open();
    enterRecordingMode(2);  // the play button plays the sentence once
    ASSERT_TRUE(soundsMade());
    const SoundImage full = win->sound.current();
    auto* speed = dynamic_cast<wxChoice*>(win->FindWindow("chcSpeed"));
    ASSERT_NE(speed, nullptr);
    ASSERT_EQ(speed->GetStringSelection(), wxString::FromUTF8("1.0\u00D7"));
    const int half = static_cast<int>(std::find(std::begin(kPlaySpeeds), std::end(kPlaySpeeds), 50) - std::begin(kPlaySpeeds));
    speed->SetSelection(half);
    wxCommandEvent choose(wxEVT_CHOICE, speed->GetId());
    choose.SetInt(half);
    choose.SetEventObject(speed);
    speed->GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(settings.iPlaySpeed, 50);
    ASSERT_TRUE(waitFor([&] { return win->sound.current() && win->sound.current() != full && win->sound.prepared(); }, 60000));
    const SoundImage slow = win->sound.current();
    EXPECT_NEAR(SoundDuration(slow), 2 * SoundDuration(full), 0.02 * 2 * SoundDuration(full));
    EXPECT_EQ(*win->sound.currentOriginal(), *full);

    click(win->btnDoPlaySn);
    const std::string out = dir.file("out.raw");
    const WavInfo h = ReadWavHeader(slow->data());
    const std::string samples(reinterpret_cast<const char*>(slow->data()) + 44, static_cast<size_t>(h.dataLength));
    const size_t first = samples.find_first_not_of('\0'), last = samples.find_last_not_of('\0');
    ASSERT_NE(first, std::string::npos);
    std::string played;
    ASSERT_TRUE(waitFor([&] {
        played = std::filesystem::exists(out) ? readFile(out) : std::string();
        const size_t at = played.find_first_not_of('\0');
        return at != std::string::npos && played.size() >= at + (last - first) + 1;
    }, 60000));
    // What the driver played from the first sound on is the slow sound, all of it.
    const size_t at = played.find_first_not_of('\0');
    EXPECT_EQ(played.compare(at, last - first + 1, samples, first, last - first + 1), 0);

    // Key 5: after the slowest, full speed; then 0.9.
    for (int want : {100, 90}) {
        win->recordingKey('5');
        EXPECT_EQ(settings.iPlaySpeed, want);
        EXPECT_EQ(speed->GetStringSelection(), wxString::Format(L"%.1f\u00D7", want / 100.0));
    }
}

// The timers hold the second a playback or recording started in 64 bits:
// in 2100 (beyond an int's seconds) each still lasts the sentence's length
// instead of ending at its first tick.
TEST_F(SoundWindowTest, TheTimersCountSecondsBeyond2038) {
    const long long y2100 = 4102444800LL;
    g_now = y2100;
    open();
    enterRecordingMode(2);
    ASSERT_TRUE(soundsMade());
    struct Timer {
        wxButton* button;
        wxTimer* timer;
        long long& start;
        long long endsAt;  // seconds after the start
    };
    const Timer timers[] = {
        {win->btnDoPlaySn, win->tmPlay, win->iStrtL, 0},
        {win->btnRecordng, win->tmRecord, win->iStrtR, 3},
    };
    for (const Timer& t : timers) {
        SCOPED_TRACE(t.button->GetName().ToStdString());
        g_now = y2100;
        click(t.button);
        ASSERT_TRUE(t.timer->IsRunning());
        EXPECT_EQ(t.start, y2100);
        wxTimerEvent tick(*t.timer);
        sw()->OnProgressTimer(tick);
        EXPECT_TRUE(t.timer->IsRunning()) << "ended at its first tick";
        g_now = y2100 + static_cast<long long>(win->fTLen) + t.endsAt;
        sw()->OnProgressTimer(tick);
        EXPECT_FALSE(t.timer->IsRunning());
    }
}

// A context of 69 bytes or more is cut to "..." and its last 65 bytes; this
// cut falls inside the "л" and moves on to the next whole character.
const char* const kLongContext = "Вчера он сказал and that evening was so cold and rainy that we all stayed home.";
const char* const kContextTail = "... and that evening was so cold and rainy that we all stayed home.";

TEST_F(SoundWindowTest, ThePlayTimerRevealsTheLineOnceTheSoundHasPlayed) {
    dbDeals.exec("UPDATE items2 SET strbef=?;", nullptr, {std::string(kLongContext)});
    open();
    enterRecordingMode(2);
    const wxString line = wxString::FromUTF8(kContextTail) + "\n\n" +
                          win->sentence.getRecordingLine(static_cast<float>(top().rv_rtn));

    click(win->btnDoPlaySn);
    EXPECT_TRUE(win->tmPlay->IsRunning());
    EXPECT_FALSE(win->sound.loopOn());  // in recording mode it plays once
    EXPECT_EQ(win->iStrtL, 1000);
    win->txtBefore->ChangeValue("listening");
    g_now = 1000 + static_cast<long long>(win->fTLen) - 1;
    ticks();
    EXPECT_TRUE(win->tmPlay->IsRunning());
    EXPECT_EQ(win->txtBefore->GetValue(), "listening");
    g_now = 1000 + static_cast<long long>(win->fTLen);
    ticks();
    EXPECT_FALSE(win->tmPlay->IsRunning());
    EXPECT_EQ(win->txtBefore->GetValue(), line);
    // The sentence went to the driver once.
    EXPECT_TRUE(waitFor([&] { return readFile(dir.file("out.raw")).find_first_not_of('\0') != std::string::npos; }));

    // Shown as a puzzle in recording mode ("With puzzle", the recording not
    // lagging behind), the tiles are shuffled but the line keeps the
    // sentence's order (nothing masked at a speaking rating of 0).
    dbDeals.exec("UPDATE items2 SET rgansw=40.0, irng_2=0, rv_rtn=0.0;");
    settings.iRecordingMod = 0;
    win->ShowTopItem();
    ASSERT_GT(win->sentence.iWordsN, 2);
    win->iStrtL = 0;
    win->tmPlay->Start(200, wxTIMER_CONTINUOUS);
    g_now = 5000;
    ticks();
    EXPECT_FALSE(win->tmPlay->IsRunning());
    EXPECT_TRUE(win->txtBefore->GetValue().EndsWith("\n\n" + wxString::FromUTF8(top().stract)))
        << win->txtBefore->GetValue();
}

TEST_F(SoundWindowTest, ShowAnswerInPuzzleModeAsksAndMarksTheAnswerHelped) {
    open();
    ASSERT_TRUE(win->session.vcTopItem.has_value());
    int xs[kMaxTiles];
    for (int i = 0; i < win->sentence.iWordsN; ++i) xs[i] = win->sentence.aWords[i].iX;
    const wxString before = win->txtBefore->GetValue();

    answerYes = false;
    click(win->btnShowAnsw);
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(win->session.bHaveBeenAns);
    EXPECT_EQ(win->txtBefore->GetValue(), before);

    answerYes = true;
    click(win->btnShowAnsw);
    click(win->btnShowAnsw);
    EXPECT_EQ(questions, 3);
    EXPECT_TRUE(win->session.bHaveBeenAns);
    EXPECT_EQ(win->txtBefore->GetValue(), "\n" + win->sentence.sSentence);
    EXPECT_EQ(win->sentence.sSentence, wxString::FromUTF8(top().stract).Upper());
    // The learner still assembles the sentence.
    for (int i = 0; i < win->sentence.iWordsN; ++i) EXPECT_EQ(win->sentence.aWords[i].iX, xs[i]);
    EXPECT_FALSE(win->session.bDone);
}

TEST_F(SoundWindowTest, ShowAnswerAndPlayingTheRecordingInRecordingModeShowTheSentence) {
    dbDeals.exec("UPDATE items2 SET strbef=?;", nullptr, {std::string(kLongContext)});
    open();
    enterRecordingMode(2);
    const wxString answer = wxString::FromUTF8(kContextTail) + "\n\n" + wxString::FromUTF8(top().stract);
    click(win->btnShowAnsw);
    EXPECT_EQ(questions, 0);
    EXPECT_FALSE(win->session.bHaveBeenAns);
    EXPECT_EQ(win->txtBefore->GetValue(), answer);

    // "Play recorded voice" before any recording plays the silent image and shows the sentence.
    win->txtBefore->ChangeValue("x");
    click(win->btnPlayRcrd);
    EXPECT_EQ(win->txtBefore->GetValue(), answer);
    EXPECT_TRUE(waitFor([this] { return win->sound.playerBusy() == 0; }));
    EXPECT_EQ(questions, 0);
}

TEST_F(SoundWindowTest, SwitchingRecordingModeTwiceComesBackWithTheLoopOff) {
    settings.iPlayDelay = 2;
    open();
    click(win->btnDoPlaySn);
    ASSERT_TRUE(win->sound.loopOn());
    enterRecordingMode(2);
    EXPECT_FALSE(win->sound.loopOn());
    click(win->btnRecordng);
    EXPECT_TRUE(win->tmRecord->IsRunning());
    // Leaving recording mode abandons the recording: its timer must not finish the puzzle.
    click(sw()->btnSwchRcrd);
    EXPECT_FALSE(win->session.bRecording);
    EXPECT_FALSE(win->tmRecord->IsRunning());
    EXPECT_FALSE(win->btnRecordng->IsEnabled());
    EXPECT_FALSE(win->btnPlayRcrd->IsEnabled());
    EXPECT_FALSE(win->sound.loopOn());
    g_now = 2000;
    ticks();
    EXPECT_FALSE(win->session.bDone);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    // Both sounds were ordered anew for the sentences now chosen.
    EXPECT_EQ(win->sound.currentId(), win->session.iTopItem);
    EXPECT_TRUE(soundsMade());
}

TEST_F(SoundWindowTest, TheBoardShowsBothLevelGraphsInRecordingMode) {
    open();
    const wxSize s = win->pnlWords->GetClientSize();
    const wxRect upper = layout().sentence, lower = layout().recording;
    EXPECT_EQ(graphPixels(upper) + graphPixels(lower), 0);  // the puzzle
    enterRecordingMode(2);
    ASSERT_TRUE(soundsMade());
    pump(50);
    // The sentence's sound rises and falls; the empty recording is a flat line.
    EXPECT_GT(graphPixels(upper), s.x / 2);
    EXPECT_EQ(lowerGraphRows(), 1);
    // The recording view's paper is cyan, not the puzzle's yellow.
    const wxImage img = board();
    EXPECT_EQ(img.GetGreen(2, 2), 255);
    EXPECT_EQ(img.GetBlue(2, 2), 255);
    EXPECT_GE(img.GetRed(2, 2), 224);
    EXPECT_LE(img.GetRed(2, 2), 230);
}

// "With puzzle" shows a sentence whose recording does not lag behind as its
// shuffled tiles. The tiles keep the upper part of the board; both level
// graphs, the comparison's words and the pitch curves go below them, before
// and after a recording and after a visit to another page.
TEST_F(SoundWindowTest, WithPuzzleTheTilesStayClearOfTheGraphsAndTheComparison) {
    open();
    enterRecordingMode(0);
    ASSERT_TRUE(soundsMade());
    pump(50);
    ASSERT_GT(win->sentence.iWordsN, 2);
    const std::string text = cp1251toUtf8(top().stract, false);
    // Every tile whole inside its part of the board, apart from every graph,
    // and on the board as drawn: its face's colour just inside its top edge.
    auto tilesClear = [&](const RecordingViewLayout& l) {
        ASSERT_FALSE(l.tiles.IsEmpty());
        const wxImage img = board();
        for (int i = 0; i < win->sentence.iWordsN; ++i) {
            const ELWord& t = win->sentence.aWords[i];
            const wxRect r(t.iX, t.iY, t.iW, t.iH);
            SCOPED_TRACE(t.cWord);
            EXPECT_TRUE(l.tiles.Contains(r)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
            for (const wxRect& part : {l.words, l.sentence, l.recording, l.pitch}) EXPECT_FALSE(r.Intersects(part));
            const int x = t.iX + t.iW / 2, y = t.iY + 2;
            EXPECT_EQ(img.GetRed(x, y) | img.GetGreen(x, y) << 8 | img.GetBlue(x, y) << 16, static_cast<int>(t.lColour));
        }
    };
    const RecordingViewLayout l = layout();
    tilesClear(l);
    EXPECT_GT(graphPixels(l.sentence), l.sentence.width / 2);
    EXPECT_EQ(lowerGraphRows(), 1);  // nothing recorded yet

    microphoneSays(text);
    recordingRound();
    ASSERT_TRUE(win->speechView.result) << win->speechView.failure;
    EXPECT_TRUE(win->session.bDone);
    auto everythingShown = [&] {
        tilesClear(l);
        EXPECT_GT(graphPixels(l.sentence), l.sentence.width / 2);
        EXPECT_GT(lowerGraphRows(), l.recording.height / 4);
        EXPECT_GT(pixels(l.words, *wxBLACK), 20) << "the score";
        EXPECT_GT(pixels(l.pitch, kPitchSentenceColour), 50);
        EXPECT_GT(pixels(l.pitch, kPitchLearnerColour), 50);
    };
    everythingShown();
    goTo(kPageEdit);
    goTo(kPageLearn);
    pump(50);
    EXPECT_TRUE(win->speechView.result);
    everythingShown();
}

TEST_F(SoundWindowTest, WithoutSoundDevicesTheLearnerIsToldOnce) {
    useDiskDriver("/nonexistent/folder/out.raw", "/nonexistent/folder/in.raw");
    std::vector<bool> onGuiThread;
    struct Restore {
        MessageHandler previous;
        ~Restore() { setMessageHandler(previous); }
    } restore{setMessageHandler([&](const std::string& text, const std::string& caption, MsgKind kind) {
        onGuiThread.push_back(wxThread::IsMain());
        messages.entries.push_back({text, caption, kind});
    })};
    open();
    enterRecordingMode(2);
    const int sentence = win->session.iTopItem;
    // The band above the graphs where a comparison's words would stand.
    const wxRect band = recordingViewLayout(win->pnlWords->GetClientSize()).words;
    for (int round = 0; round < 3; ++round) {
        click(win->btnDoPlaySn);
        EXPECT_TRUE(waitFor([this] { return win->sound.playerBusy() == 0; }));
        click(win->btnRecordng);
        EXPECT_TRUE(waitFor([this] { return win->sound.recorderBusy() == 0; }));
        g_now = g_now + 100;
        ASSERT_TRUE(waitFor([this] { return !win->tmRecord->IsRunning(); }));  // it still ends on time
        // Nothing was recorded: no credit, and the board says why.
        EXPECT_FALSE(win->session.bDone);
        EXPECT_FALSE(win->btnNextSent->IsEnabled());
        EXPECT_TRUE(win->btnRecordng->IsEnabled());
        const wxImage img = board();
        int ink = 0;
        for (int y = band.y; y < band.GetBottom(); ++y)
            for (int x = band.x; x < band.GetRight(); ++x)
                ink += std::abs(img.GetRed(x, y) - kWordMissedColour.Red()) < 40 && img.GetGreen(x, y) < 80 &&
                               img.GetBlue(x, y) < 80
                           ? 1
                           : 0;
        EXPECT_GT(ink, 100) << "the line saying that nothing was recorded";
        // Neither the key '1' nor Next counts it.
        win->recordingKey('1');
        win->NextBtnClick();
        EXPECT_EQ(win->session.iTopItem, sentence);
        EXPECT_EQ(topItemColumn(sentence, "igrcrd"), 0);
    }
    EXPECT_EQ(dbDeals.getInt("SELECT count(*) FROM answcn;", "count(*)"), 0);
    pump(100);
    ASSERT_EQ(messages.entries.size(), 2u);  // one for the speakers, one for the microphone
    EXPECT_NE(messages.entries[0].text.find("sound device"), std::string::npos);
    EXPECT_NE(messages.entries[1].text.find("microphone"), std::string::npos);
    for (bool main : onGuiThread) EXPECT_TRUE(main);
    // Recording did nothing: the graph of the last sentence's recording is flat.
    const unsigned char* SoundR = win->sound.recording();
    EXPECT_TRUE(std::all_of(SoundR + 44, SoundR + 44 + ReadWavHeader(SoundR).dataLength,
                            [](unsigned char c) { return c == 0; }));
    closeWindow();  // before the handler above goes
}

TEST_F(SoundWindowTest, WithTheIntervalNotThePlayButtonOnlyChangesItsPicture) {
    settings.iPlayDelay = -1;
    open();
    click(win->btnDoPlaySn);
    EXPECT_TRUE(win->sound.loopOn());
    pump(600);
    const std::string out = dir.file("out.raw");
    EXPECT_TRUE(!std::filesystem::exists(out) || readFile(out).find_first_not_of('\0') == std::string::npos);
    click(win->btnDoPlaySn);
    EXPECT_FALSE(win->sound.loopOn());
}

TEST_F(SoundWindowTest, DoubleClickOnTheRatingShowsTheTrendOnlyWhenDebugging) {
    for (int i = 0; i < 6; ++i)
        db->addHistory(cFormat("2024-05-0%i 10:00:00", i + 1), 20.0 + 3 * i + (i % 2), 20);
    auto doubleClick = [this] {
        wxUIActionSimulator sim;
        const wxRect r = win->stInfo->GetScreenRect();
        sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
        pump(30);
        sim.MouseDblClick();
        pump(80);
        pump(600);  // the next two clicks must not make a triple click
    };
    open();
    const wxString plain = win->stInfo->GetLabel();
    doubleClick();
    EXPECT_FALSE(win->session.bByDate);
    EXPECT_EQ(win->stInfo->GetLabel(), plain);

    bDebug = true;
    for (bool byDate : {true, false}) {
        doubleClick();
        ASSERT_EQ(win->session.bByDate, byDate);
        const float d = static_cast<float>(CountDaysLeft(win->session));
        EXPECT_EQ(win->stInfo->GetLabel(), wxString::FromUTF8(cFormat("%.4f %.1f", win->session.fRating, static_cast<double>(d))));
        EXPECT_DOUBLE_EQ(win->session.fDayToAimPrev, d);
    }
}

// A recording round in which the learner says the sentence (another voice
// than the module's, slower and lower, after a pause): once the record timer
// ends it, the words appear in their marks' colours with the score, both
// pitch curves are drawn, and the score is stored with the sentence. Then the
// learner says nothing: the view says so and nothing is stored.
TEST_F(SoundWindowTest, ARecordingIsComparedWithTheSentenceAndItsScoreKept) {
    open();
    enterRecordingMode(2);
    ASSERT_TRUE(soundsMade());
    const int id = win->session.iTopItem;
    const std::string text = cp1251toUtf8(top().stract, false);
    microphoneSays(text);
    recordingRound();
    ASSERT_TRUE(win->speechView.result) << win->speechView.failure;
    const makemodule::Comparison& c = *win->speechView.result;
    const std::vector<makemodule::TextWord> words = makemodule::splitWords(text);
    ASSERT_EQ(c.words.size(), words.size());
    for (size_t k = 0; k < words.size(); ++k) EXPECT_EQ(c.words[k].word.text, words[k].text);
    EXPECT_GE(c.score, 0);
    EXPECT_LE(c.score, 100);
    // Each mark's colour where its words are; the score is written.
    const RecordingViewLayout l = layout();
    for (const auto& [mark, colour] : {std::pair{makemodule::WordMark::Good, kWordGoodColour},
                                       std::pair{makemodule::WordMark::Different, kWordDifferentColour},
                                       std::pair{makemodule::WordMark::Missed, kWordMissedColour}}) {
        const bool used = std::any_of(c.words.begin(), c.words.end(), [&](const makemodule::WordResult& w) { return w.mark == mark; });
        if (used) EXPECT_GT(pixels(l.words, colour), 20) << makemodule::markName(mark);
        else EXPECT_EQ(pixels(l.words, colour), 0) << makemodule::markName(mark);
    }
    EXPECT_GT(pixels(l.words, *wxBLACK), 20);
    // Both pitch curves, and the level graphs still where they were.
    EXPECT_GT(pixels(l.pitch, kPitchSentenceColour), 50);
    EXPECT_GT(pixels(l.pitch, kPitchLearnerColour), 50);
    EXPECT_GT(graphPixels(l.sentence), l.sentence.width / 2);
    EXPECT_GT(lowerGraphRows(), 20);
    std::vector<SpeechScore> kept = speechScores(dbDeals, id);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].score, c.score);
    EXPECT_GT(GetTimeFromChar(kept[0].when.c_str()), 0);

    // The learner says nothing.
    microphoneSays("");
    recordingRound();
    EXPECT_FALSE(win->speechView.result);
    EXPECT_NE(win->speechView.failure.Find(_("Nothing was heard")), wxNOT_FOUND) << win->speechView.failure;
    EXPECT_GT(pixels(l.words, kWordMissedColour), 10);
    EXPECT_EQ(pixels(l.pitch, kPitchLearnerColour), 0);
    EXPECT_EQ(speechScores(dbDeals, id).size(), 1u);
}

// The Learn page in recording mode after a recording, for a person to look at
// (sound-learn-recording.png is the README's picture): a sample sentence said
// by another voice at the module's own pace, which scores well and shows a
// word said differently.
TEST_F(SoundWindowTest, ScreenshotOfTheRecordingView) {
    const char* folder = std::getenv("LX_SHOTS");
    if (!folder || !*folder) GTEST_SKIP() << "set LX_SHOTS to a folder to take the pictures";
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    dbDeals.exec("UPDATE items2 SET iplace = 100 + ididnt;");
    dbDeals.exec("UPDATE items2 SET iplace = -1 WHERE stract = ?;", nullptr, {std::string("Would you like a cup of tea?")});
    open();
    enterRecordingMode(2);
    ASSERT_TRUE(soundsMade());
    fx::SpeechOptions voice = learnerVoice();
    voice.tempo = 1.0;
    voice.pitchCents = 0;
    voice.lead = 0.3;
    voice.noise = 0.003;
    microphoneSays(cp1251toUtf8(top().stract, false), voice);
    auto shoot = [&](const char* name) {
        pump(300);
        const wxRect r = win->GetScreenRect();
        const wxString file = wxString::Format("%s/sound-%s.png", folder, name);
        const wxString cmd =
            wxString::Format("import -window root -crop %dx%d+%d+%d '%s'", r.width, r.height, r.x, r.y, file);
        EXPECT_EQ(std::system(cmd.utf8_str()), 0) << cmd;
    };
    shoot("learn-recording-empty");
    recordingRound();
    shoot("learn-recording");
    // The two sounds compared, to listen to beside the picture.
    const SoundImage sentence = win->sound.current(), recording = win->sound.recordingImage();
    writeFile(std::string(folder) + "/sound-learn-recording-sentence.wav", std::string(sentence->begin(), sentence->end()));
    writeFile(std::string(folder) + "/sound-learn-recording-attempt.wav", std::string(recording->begin(), recording->end()));

    // The next sentence in "With puzzle": its tiles above the graphs.
    settings.iRecordingMod = 0;
    click(win->btnNextSent);
    ASSERT_TRUE(soundsMade());
    microphoneSays(cp1251toUtf8(top().stract, false));
    shoot("learn-withpuzzle-empty");
    recordingRound();
    shoot("learn-withpuzzle");
}

}  // namespace
