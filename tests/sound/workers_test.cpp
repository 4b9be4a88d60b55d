// The three sound workers and the commands the windows give them.
#include <gtest/gtest.h>

#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/testutil.h"
#include "sound/sound.h"
#include "text/settings.h"

namespace {

using namespace std::chrono_literals;

// A back end that only notes what it was asked to do.
class FakeAudio : public AudioOut {
public:
    struct Play {
        const unsigned char* image;
        size_t capacity;
        std::chrono::steady_clock::time_point at;
    };
    bool play(const unsigned char* image, size_t capacity) override {
        std::lock_guard<std::mutex> l(m);
        plays.push_back({image, capacity, std::chrono::steady_clock::now()});
        return true;
    }
    void stop() override { ++stops; }
    bool isPlaying() override { return false; }
    bool startCapture(unsigned char* buffer, size_t samples) override {
        std::lock_guard<std::mutex> l(m);
        captures.emplace_back(buffer, samples);
        return true;
    }
    bool isCapturing() override { return false; }
    size_t capturedSamples() override { return 0; }
    void stopCapture() override {}
    void shutdown() override {}

    std::vector<Play> playsNow() {
        std::lock_guard<std::mutex> l(m);
        return plays;
    }
    std::vector<std::pair<unsigned char*, size_t>> capturesNow() {
        std::lock_guard<std::mutex> l(m);
        return captures;
    }

    std::mutex m;
    std::vector<Play> plays;
    std::vector<std::pair<unsigned char*, size_t>> captures;
    std::atomic<int> stops{0};
};

template <class F>
bool waitFor(F done, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A mono 11025 Hz image of the given length in SoundP0/SoundP1.
void sentenceOf(unsigned char* buffer, double seconds) {
    const int n = static_cast<int>(seconds * 11025);
    WriteWavHeader(buffer, 1, 11025, 2 * n);
    for (int i = 0; i < n; ++i) SetSampleAt(buffer + 44, i, static_cast<int16_t>(i % 1000));
}

class Workers : public testing::Test {
protected:
    void SetUp() override {
        oldDelay = iPlayDelay;
        auto f = std::make_unique<FakeAudio>();
        fake = f.get();
        previous = setAudioOut(std::move(f));
        pcSoundPiece = SoundP0;
        bDoPlayingLoop = false;
        iPlayDelay = -1;
    }
    void TearDown() override {
        StopSoundWorkers();
        setAudioOut(std::move(previous));
        iPlayDelay = oldDelay;
        bDoPlayingLoop = false;
        pcSoundPiece = SoundP0;
    }
    void start() {
        StartSoundWorkers([this] { return nextItem.load(); }, [this] { ++idleRounds; });
    }
    FakeAudio* fake = nullptr;
    std::unique_ptr<AudioOut> previous;
    int oldDelay = 0;
    std::atomic<int> nextItem{-1};
    std::atomic<int> idleRounds{0};
};

TEST_F(Workers, PlayerPlaysTheCurrentSentenceOrTheRecordingOnce) {
    sentenceOf(SoundP1, 1.0);
    pcSoundPiece = SoundP1;
    start();
    SetPlayerFlag(1);
    ASSERT_TRUE(waitFor([&] { return fake->playsNow().size() == 1; }));
    EXPECT_EQ(fake->playsNow()[0].image, SoundP1);
    EXPECT_EQ(fake->playsNow()[0].capacity, static_cast<size_t>(kSoundBufSize));
    EXPECT_TRUE(waitFor([] { return GetPlayerFlag() == 0; }));
    SetPlayerFlag(3);
    ASSERT_TRUE(waitFor([&] { return fake->playsNow().size() == 2; }));
    EXPECT_EQ(fake->playsNow()[1].image, SoundR);
    EXPECT_EQ(fake->playsNow()[1].capacity, static_cast<size_t>(kSoundRSize));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(fake->playsNow().size(), 2u);  // without the loop, nothing repeats
}

// The loop repeats the sentence every trunc(D + 0.5) + iPlayDelay whole
// seconds, only while it is on and the interval is not "Not".
TEST_F(Workers, RepeatLoopFollowsTheIntervalAndTheSwitch) {
    sentenceOf(SoundP0, 0.2);  // trunc(0.2 + 0.5) = 0: the next start is due after 1 + 1 s
    bDoPlayingLoop = true;
    iPlayDelay = -1;
    start();
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(fake->playsNow().empty());  // interval "Not": the loop never plays
    iPlayDelay = 1;
    SetPlayerFlag(1);
    ASSERT_TRUE(waitFor([&] { return fake->playsNow().size() >= 2; }, 4000ms));
    const auto p = fake->playsNow();
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(p[1].at - p[0].at).count();
    EXPECT_GT(gap, 900);  // more than a whole second later, by the wall clock in seconds
    EXPECT_LT(gap, 3200);
    bDoPlayingLoop = false;
    const size_t count = fake->playsNow().size();
    std::this_thread::sleep_for(2300ms);
    EXPECT_EQ(fake->playsNow().size(), count);
}

TEST_F(Workers, RecorderCapturesTheSentenceLengthAndAMargin) {
    sentenceOf(SoundP0, 3.0);  // 3 s image including its margins
    InitializeRecordMemory();
    WavInfo h = ReadWavHeader(SoundR);
    EXPECT_EQ(h.sampleRate, 22050);
    EXPECT_EQ(h.channels, 1);
    EXPECT_EQ(h.dataLength, 2 * 4 * 22050);  // silence as long as the sentence plus one second
    EXPECT_FLOAT_EQ(SoundDuration(SoundR), 4.0f);
    start();
    SetRecorderFlag(1);
    ASSERT_TRUE(waitFor([&] { return fake->capturesNow().size() == 1; }));
    EXPECT_EQ(fake->capturesNow()[0].first, SoundR + 44);
    EXPECT_EQ(fake->capturesNow()[0].second, static_cast<size_t>(4.5 * 11025));  // captures 4.5 s
    h = ReadWavHeader(SoundR);
    EXPECT_EQ(h.sampleRate, 11025);
    EXPECT_EQ(h.dataLength, 2 * static_cast<int>((4.5 * 1000 + 200) / 1000 * 11025));  // announces 4.7 s
    EXPECT_NEAR(SoundDuration(SoundR), 4.7, 0.001);
    EXPECT_TRUE(waitFor([] { return GetRecorderFlag() == 0; }));
}

TEST_F(Workers, RecordBufferStaysWithinItsFourMegabytes) {
    WriteWavHeader(SoundP0, 1, 11025, kSoundBufSize - 44);  // a 380-second sentence
    std::memset(SoundR, 0x33, kSoundRSize);
    InitializeRecordMemory();
    WavInfo h = ReadWavHeader(SoundR);
    EXPECT_LE(44 + h.dataLength, kSoundRSize);
    EXPECT_TRUE(std::all_of(SoundR + 44, SoundR + 44 + h.dataLength, [](unsigned char c) { return c == 0; }));
    EXPECT_TRUE(StartRecord(SoundDuration(SoundR) + 0.5f));
    h = ReadWavHeader(SoundR);
    EXPECT_LE(44 + h.dataLength, kSoundRSize);
    EXPECT_LE(44 + 2 * fake->capturesNow().back().second, static_cast<size_t>(kSoundRSize));
    // A buffer that never held a sound: one second of silence.
    std::memset(SoundP0, 0, 44);
    InitializeRecordMemory();
    EXPECT_FLOAT_EQ(SoundDuration(SoundR), 1.0f);
    for (float x : {0.0f, -3.0f, std::nanf("")}) EXPECT_FALSE(StartRecord(x)) << x;
}

TEST_F(Workers, LoaderPreparesTheBufferItIsToldAndDrainsTheQueue) {
    std::memset(SoundP0, 0, 64);
    std::memset(SoundP1, 0, 64);
    nextItem = -1;  // no sentence: the test tone
    start();
    ASSERT_TRUE(waitFor([&] { return idleRounds.load() >= 2; }));
    SetLoaderFlag(2);
    ASSERT_TRUE(waitFor([] { return GetLoaderFlag() == 0; }));
    {
        wxMutexLocker lock(m_mtLdSnMutex);  // MakeSound has finished when the mutex is free
    }
    EXPECT_EQ(ReadWavHeader(SoundP1).dataLength, 110250);
    EXPECT_EQ(ReadWavHeader(SoundP0).dataLength, 0);
    SetLoaderFlag(1);
    ASSERT_TRUE(waitFor([] { return GetLoaderFlag() == 0; }));
    {
        wxMutexLocker lock(m_mtLdSnMutex);
    }
    EXPECT_EQ(ReadWavHeader(SoundP0).dataLength, 110250);
}

TEST_F(Workers, NextSentenceSwapsTheBuffersAndOrdersTheOtherOne) {
    sentenceOf(SoundP0, 2.0);
    sentenceOf(SoundP1, 3.0);
    pcSoundPiece = SoundP0;
    iPlayDelay = 2;
    bDoPlayingLoop = true;
    SwapSoundBuffersOnNext(-1);  // workers not running: the orders stay in the flags
    EXPECT_EQ(pcSoundPiece.load(), SoundP1);
    EXPECT_EQ(GetLoaderFlag(), 1);  // refill SoundP0
    EXPECT_EQ(GetPlayerFlag(), 1);  // the loop is on: play the new sentence
    EXPECT_EQ(fake->stops.load(), 1);
    EXPECT_FLOAT_EQ(SoundDuration(SoundR), 4.0f);  // reset for the new current sentence
    EXPECT_EQ(ReadWavHeader(SoundP1).dataLength, 2 * 3 * 11025);  // the prepared sound is kept

    // Moving on again before the loader got to SoundP0: it is prepared now.
    SetPlayerFlag(0);
    bDoPlayingLoop = false;
    SwapSoundBuffersOnNext(-1);
    EXPECT_EQ(pcSoundPiece.load(), SoundP0);
    EXPECT_EQ(GetLoaderFlag(), 2);
    EXPECT_EQ(ReadWavHeader(SoundP0).dataLength, 110250);  // the sentence on top (here the tone)
    EXPECT_EQ(GetPlayerFlag(), 0);
    EXPECT_FLOAT_EQ(SoundDuration(SoundR), 6.0f);

    // Both sounds anew (mode switch): no stale order survives.
    PrepareSentenceSounds(-1, -1);
    EXPECT_EQ(pcSoundPiece.load(), SoundP0);
    EXPECT_EQ(GetLoaderFlag(), 0);
}

TEST_F(Workers, StopEndsEveryWorker) {
    start();
    ASSERT_NE(m_thLoadSound, nullptr);
    ASSERT_NE(m_thPlaySound, nullptr);
    ASSERT_NE(m_thRcrdSound, nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    StopSoundWorkers();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    EXPECT_EQ(m_thLoadSound, nullptr);
    EXPECT_EQ(m_thPlaySound, nullptr);
    EXPECT_EQ(m_thRcrdSound, nullptr);
    EXPECT_EQ(GetLoaderFlag(), 10);
    start();  // the window may be built again
    EXPECT_NE(m_thPlaySound, nullptr);
}

// The workers through SDL's disk driver: what the player plays reaches the
// driver, and the recorder fills SoundR from the input.
TEST(WorkersSdl, PlayAndRecordForReal) {
    ScratchDir dir("lx-wsdl");
    const std::string out = dir.file("out.raw"), in = dir.file("in.raw");
    std::string input(2 * 80000, '\0');
    for (int i = 0; i < 80000; ++i)
        SetSampleAt(reinterpret_cast<unsigned char*>(input.data()), i, static_cast<int16_t>((i * 37) % 20000 - 10000));
    writeFile(in, input);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    std::unique_ptr<AudioOut> previous = setAudioOut(makeSdlAudioOut());
    const int oldDelay = iPlayDelay;
    iPlayDelay = -1;
    bDoPlayingLoop = false;

    MakeSoundLocked(SoundP0, -1);  // the 5-second tone
    pcSoundPiece = SoundP0;
    InitializeRecordMemory();
    StartSoundWorkers([] { return -1; });
    SetPlayerFlag(1);
    ASSERT_TRUE(waitFor([] { return GetPlayerFlag() == 0; }));
    ASSERT_TRUE(waitFor([] { return !audioOut().isPlaying(); }));
    SetRecorderFlag(1);
    const size_t want = static_cast<size_t>((SoundDuration(SoundR) + 0.5) * 11025);  // 5 + 1 + 0.5 s
    ASSERT_TRUE(waitFor([&] { return GetRecorderFlag() == 0 && audioOut().capturedSamples() == want; }));
    StopSoundWorkers();  // closes the devices and the files
    setAudioOut(std::move(previous));
    iPlayDelay = oldDelay;

    const std::string played = readFile(out);
    const size_t lead = played.find_first_not_of('\0');
    ASSERT_NE(lead, std::string::npos);
    // The tone's first sample is 0: compare from the second one.
    ASSERT_GE(played.size(), lead + 110248);
    EXPECT_EQ(0, std::memcmp(played.data() + lead, SoundP0 + 46, 110248));
    EXPECT_EQ(want, static_cast<size_t>(6.5 * 11025));
    ASSERT_LE(want, 80000u);
    EXPECT_EQ(0, std::memcmp(SoundR + 44, input.data(), 2 * want));
    // The 0.2 s the header adds beyond the capture stay silent.
    const WavInfo h = ReadWavHeader(SoundR);
    EXPECT_EQ(h.dataLength, 2 * static_cast<int>((6.5 * 1000 + 200) / 1000 * 11025));
    EXPECT_TRUE(std::all_of(SoundR + 44 + 2 * want, SoundR + 44 + h.dataLength, [](unsigned char c) { return c == 0; }));
}

// Moving on while a recording runs: the capture ends before the buffer is
// prepared for the next sentence, and nothing more is written into it.
TEST(WorkersSdl, ResettingTheRecordBufferEndsARunningCapture) {
    ScratchDir dir("lx-wsdl2");
    const std::string in = dir.file("in.raw");
    writeFile(in, std::string(2 * 11025 * 5, '\x22'));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir.file("out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "40", 1);  // about real time: the capture takes seconds
    std::unique_ptr<AudioOut> previous = setAudioOut(makeSdlAudioOut());
    sentenceOf(SoundP0, 2.0);
    pcSoundPiece = SoundP0;
    InitializeRecordMemory();
    ASSERT_TRUE(StartRecord(3.0f));
    ASSERT_TRUE(waitFor([] { return audioOut().capturedSamples() > 0; }));
    EXPECT_TRUE(audioOut().isCapturing());
    InitializeRecordMemory();
    EXPECT_FALSE(audioOut().isCapturing());
    std::this_thread::sleep_for(200ms);
    const WavInfo h = ReadWavHeader(SoundR);
    EXPECT_TRUE(std::all_of(SoundR + 44, SoundR + 44 + h.dataLength, [](unsigned char c) { return c == 0; }));
    audioOut().shutdown();
    setAudioOut(std::move(previous));
}

}  // namespace
