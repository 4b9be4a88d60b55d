// The sound desk and its three workers: the commands the windows give them,
// the sounds the loader reports back with their sentence ids, and the
// recording. The suite runs under ThreadSanitizer too (-DLX_SANITIZE=thread).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include "common/soundreports.h"
#include "common/testutil.h"
#include "db/dbdeals.h"
#include "fixtures/mp3fixture.h"
#include "sound/sound.h"

namespace {

using namespace std::chrono_literals;

// A back end that notes what it was asked to do. Playing reads the whole
// image, as a device would (a buffer rewritten meanwhile would be a race);
// a capture writes into the buffer from a thread of its own, as SDL's
// callback does.
class FakeAudio : public AudioOut {
public:
    struct Play {
        const unsigned char* image;
        size_t capacity;
        std::chrono::steady_clock::time_point at;
        unsigned sum;       // of every byte played
        std::time_t second;  // of the wall clock, as the repeat counts
    };
    ~FakeAudio() override { stopCapture(); }
    bool play(const unsigned char* image, size_t capacity) override {
        unsigned sum = 0;
        for (size_t i = 0; i < capacity; ++i) sum += image[i];
        std::lock_guard<std::mutex> l(m);
        plays.push_back({image, capacity, std::chrono::steady_clock::now(), sum, std::time(nullptr)});
        return true;
    }
    void stop() override { ++stops; }
    bool isPlaying() override { return false; }
    bool startCapture(unsigned char* buffer, size_t samples) override {
        std::lock_guard<std::mutex> c(cm);
        stopCaptureLocked();
        {
            std::lock_guard<std::mutex> l(m);
            captures.emplace_back(buffer, samples);
        }
        got = 0;
        if (writeCaptures) {
            capturing = true;
            writer = std::thread([this, buffer, samples] {
                // 1000 samples a step, each a ramp that tells where it came from.
                for (size_t at = 0; at < samples && capturing; at += 1000) {
                    const size_t n = std::min<size_t>(1000, samples - at);
                    for (size_t i = 0; i < n; ++i) SetSampleAt(buffer, static_cast<long>(at + i), static_cast<int16_t>(at + i));
                    got = at + n;
                    std::this_thread::sleep_for(1ms);
                }
                const bool full = capturing;  // not stopped early
                capturing = false;
                if (full) captureFull();
            });
        }
        return true;
    }
    bool isCapturing() override { return capturing; }
    void stopCaptureIfDone() override {
        std::lock_guard<std::mutex> c(cm);
        if (capturing || !writer.joinable()) return;
        stopCaptureLocked();
        ++closedFull;
    }
    size_t capturedSamples() override { return got; }
    void stopCapture() override {
        std::lock_guard<std::mutex> c(cm);
        stopCaptureLocked();
    }
    void stopCaptureLocked() {
        capturing = false;
        if (writer.joinable()) writer.join();
    }
    void shutdown() override { stopCapture(); }

    std::vector<Play> playsNow() {
        std::lock_guard<std::mutex> l(m);
        return plays;
    }
    std::vector<std::pair<unsigned char*, size_t>> capturesNow() {
        std::lock_guard<std::mutex> l(m);
        return captures;
    }

    std::mutex m, cm;  // cm: the capture and its writer
    std::vector<Play> plays;
    std::vector<std::pair<unsigned char*, size_t>> captures;
    std::atomic<int> stops{0};
    std::atomic<int> closedFull{0};  // captures closed because they were full
    bool writeCaptures = false;  // set before the capture starts
    std::atomic<bool> capturing{false};
    std::atomic<size_t> got{0};
    std::thread writer;
};

// A mono 11025 Hz image of the given length.
SoundImage sentenceOf(double seconds) {
    const int n = static_cast<int>(seconds * 11025);
    auto image = std::make_shared<std::vector<unsigned char>>(44 + 2 * n);
    WriteWavHeader(image->data(), 1, 11025, 2 * n);
    for (int i = 0; i < n; ++i) SetSampleAt(image->data() + 44, i, static_cast<int16_t>(i % 1000));
    return image;
}

class Desk : public testing::Test {
protected:
    void SetUp() override {
        auto f = std::make_unique<FakeAudio>();
        fake = f.get();
        desk = std::make_unique<SoundDesk>(std::move(f));
    }
    void start() { desk->StartSoundWorkers(reports.report()); }

    DbDeals noDb;  // sentence -1 (the test tone) is never looked up
    SoundParams params;
    FakeAudio* fake = nullptr;
    SoundReports reports;
    std::unique_ptr<SoundDesk> desk;
};

// ---- the player, given its images directly

class Player : public testing::Test {
protected:
    FakeAudio fake;
};

TEST_F(Player, PlaysTheCurrentSentenceOrTheRecordingOnce) {
    PlaySoundThread player(fake);
    const SoundImage sentence = sentenceOf(1.0), recording = sentenceOf(2.0);
    player.setSentence(7, sentence);
    player.play();
    ASSERT_TRUE(waitUntil([&] { return fake.playsNow().size() == 1; }));
    EXPECT_EQ(fake.playsNow()[0].image, sentence->data());
    EXPECT_EQ(fake.playsNow()[0].capacity, sentence->size());
    EXPECT_TRUE(waitUntil([&] { return player.pending() == 0; }));
    player.playRecording(recording);
    ASSERT_TRUE(waitUntil([&] { return fake.playsNow().size() == 2; }));
    EXPECT_EQ(fake.playsNow()[1].image, recording->data());
    EXPECT_EQ(fake.playsNow()[1].capacity, recording->size());
    ASSERT_TRUE(waitUntil([&] { return player.pending() == 0; }));
    EXPECT_EQ(fake.playsNow().size(), 2u);  // one play each (the loop is off: see the next test)
}

// The loop repeats the sentence every trunc(D + 0.5) + delay whole seconds,
// only while it is on and the interval is not "Not".
TEST_F(Player, RepeatLoopFollowsTheIntervalAndTheSwitch) {
    PlaySoundThread player(fake);
    player.setSentence(1, sentenceOf(0.2));  // trunc(0.2 + 0.5) = 0: the next start is due after 1 + 1 s
    player.setLoop(true, -1);
    // The look at the clock that follows a command is where the loop starts
    // a sentence: once it is done, the sentence never played would have been.
    ASSERT_TRUE(waitUntil([&] { return player.pending() == 0; }));
    EXPECT_TRUE(fake.playsNow().empty());  // interval "Not": the loop never plays
    // Played first: a loop switched on for a sentence never played starts it
    // at once, and a play taken in a later round would then be a second start.
    player.play();
    ASSERT_TRUE(waitUntil([&] { return fake.playsNow().size() == 1; }));
    player.setLoop(true, 1);
    ASSERT_TRUE(waitUntil([&] { return fake.playsNow().size() >= 2; }));
    const auto p = fake.playsNow();
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(p[1].at - p[0].at).count();
    EXPECT_GT(gap, 900);  // more than a whole second later, by the wall clock in seconds
    EXPECT_LT(gap, 3200);
    player.setLoop(false, 1);
    ASSERT_TRUE(waitUntil([&] { return player.pending() == 0; }));
    const auto played = fake.playsNow();
    // Switched off, the sentence stays silent past the second its repeat was
    // due (two whole seconds after its last start): a command then makes the
    // player look at its clock, which is where a repeat would start.
    const std::time_t due = played.back().second + 2;
    ASSERT_TRUE(waitUntil([&] { return std::time(nullptr) > due; }));
    player.setLoop(false, 1);
    ASSERT_TRUE(waitUntil([&] { return player.pending() == 0; }));
    EXPECT_EQ(fake.playsNow().size(), played.size());
}

TEST_F(Player, APlayAskedForBeforeTheSoundIsMadeStartsWhenItComes) {
    PlaySoundThread player(fake);
    player.setSentence(3, nullptr);  // still being made
    player.play();
    ASSERT_TRUE(waitUntil([&] { return player.pending() == 0; }));
    EXPECT_TRUE(fake.playsNow().empty());
    const SoundImage sound = sentenceOf(0.5);
    player.setSentence(3, sound);
    ASSERT_TRUE(waitUntil([&] { return fake.playsNow().size() == 1; }));
    EXPECT_EQ(fake.playsNow()[0].image, sound->data());
    // Asked for one sentence, the play is not for the one after it.
    player.setSentence(4, nullptr);
    player.play();
    player.setSentence(5, sentenceOf(0.5));
    ASSERT_TRUE(waitUntil([&] { return player.pending() == 0; }));
    EXPECT_EQ(fake.playsNow().size(), 1u);
}

// ---- the recording buffer

TEST(RecordBuffer, TheEmptyRecordingAndTheRecordingsHeader) {
    std::vector<unsigned char> SoundR(kSoundRSize, 0x33);
    InitializeRecordMemory(SoundR.data(), sentenceOf(3.0));  // 3 s image including its margins
    WavInfo h = ReadWavHeader(SoundR.data());
    EXPECT_EQ(h.sampleRate, 22050);
    EXPECT_EQ(h.channels, 1);
    EXPECT_EQ(h.dataLength, 2 * 4 * 22050);  // silence as long as the sentence plus one second
    EXPECT_FLOAT_EQ(SoundDuration(SoundR.data()), 4.0f);
    const int captured = WriteRecordHeader(SoundR.data(), SoundDuration(SoundR.data()) + 0.5f);
    EXPECT_EQ(captured, static_cast<int>(4.5 * 11025));  // captures 4.5 s
    h = ReadWavHeader(SoundR.data());
    EXPECT_EQ(h.sampleRate, 11025);
    EXPECT_EQ(h.dataLength, 2 * static_cast<int>((4.5 * 1000 + 200) / 1000 * 11025));  // announces 4.7 s
    EXPECT_NEAR(SoundDuration(SoundR.data()), 4.7, 0.001);
}

TEST(RecordBuffer, StaysWithinItsFourMegabytes) {
    std::vector<unsigned char> SoundR(kSoundRSize, 0x33);
    auto longSentence = std::make_shared<std::vector<unsigned char>>(44);
    WriteWavHeader(longSentence->data(), 1, 11025, kSoundBufSize - 44);  // a 380-second sentence
    InitializeRecordMemory(SoundR.data(), longSentence);
    WavInfo h = ReadWavHeader(SoundR.data());
    EXPECT_LE(44 + h.dataLength, kSoundRSize);
    EXPECT_TRUE(std::all_of(SoundR.begin() + 44, SoundR.begin() + 44 + h.dataLength, [](unsigned char c) { return c == 0; }));
    const int captured = WriteRecordHeader(SoundR.data(), SoundDuration(SoundR.data()) + 0.5f);
    h = ReadWavHeader(SoundR.data());
    EXPECT_LE(44 + h.dataLength, kSoundRSize);
    EXPECT_LE(44 + 2 * captured, kSoundRSize);
    // A sentence that has no sound (yet): one second of silence.
    InitializeRecordMemory(SoundR.data(), nullptr);
    EXPECT_FLOAT_EQ(SoundDuration(SoundR.data()), 1.0f);
    for (float x : {0.0f, -3.0f, std::nanf("")}) EXPECT_EQ(WriteRecordHeader(SoundR.data(), x), 0) << x;
}

// ---- the desk

TEST_F(Desk, TheLoaderMakesWhatItIsOrderedAndReportsItWithTheSentenceId) {
    std::vector<SoundReady> got;
    std::mutex m;
    LoadSoundThread loader([&](SoundReady r) {
        std::lock_guard<std::mutex> l(m);
        got.push_back(std::move(r));
    });
    loader.order({11, SoundSlot::Next, -1, std::nullopt, false, params});      // no sentence: the tone
    loader.order({12, SoundSlot::Top, 42, std::nullopt, true, params});        // a sentence without a sound
    loader.order({13, SoundSlot::Top, 43, SoundSource{"Data/none.mp3", 0, 11025}, false, params});
    ASSERT_TRUE(waitUntil([&] { return loader.busy() == 0; }));
    std::lock_guard<std::mutex> l(m);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].ticket, 11u);
    EXPECT_EQ(got[0].id, -1);
    EXPECT_EQ(got[0].slot, SoundSlot::Next);
    ASSERT_TRUE(got[0].image);
    EXPECT_EQ(ReadWavHeader(got[0].image->data()).dataLength, 110250);
    EXPECT_EQ(got[1].id, 42);
    EXPECT_FALSE(got[1].image);
    EXPECT_EQ(got[2].id, 43);
    EXPECT_FALSE(got[2].image) << "a recording that cannot be read makes no sound";
}

TEST_F(Desk, NextSentenceSwapsTheSoundsAndOrdersTheOtherOne) {
    start();
    desk->setPlayDelay(2);
    desk->PrepareSentenceSounds(noDb, params, -1, -1);
    EXPECT_FALSE(desk->currentReady());
    ASSERT_TRUE(reports.settle(*desk));
    ASSERT_TRUE(desk->current());
    const SoundImage prepared = desk->prepared();
    ASSERT_TRUE(prepared);
    EXPECT_NE(desk->current(), prepared) << "two sounds, one for each sentence";
    EXPECT_FLOAT_EQ(SoundDuration(desk->recording()), 6.0f);  // the tone plus one second

    desk->setLoop(true);
    desk->SwapSoundBuffersOnNext(noDb, params, -1, -1);
    EXPECT_EQ(desk->current(), prepared) << "the prepared sound became the current one";
    EXPECT_FALSE(desk->prepared()) << "the next one is being made";
    EXPECT_EQ(fake->stops.load(), 1);
    EXPECT_FLOAT_EQ(SoundDuration(desk->recording()), 6.0f);  // reset for the new current sentence
    // The loop is on: the new sentence plays.
    EXPECT_TRUE(waitUntil([&] {
        const auto plays = fake->playsNow();
        return !plays.empty() && plays.back().image == prepared->data();
    }));
    ASSERT_TRUE(reports.settle(*desk));
    EXPECT_TRUE(desk->prepared());

    // Moving on again and again before the loader is done: the current
    // sound comes when it is made, never an earlier sentence's.
    desk->setLoop(false);
    ASSERT_TRUE(waitUntil([&] { return desk->playerBusy() == 0; }));
    const size_t plays = fake->playsNow().size();
    desk->SwapSoundBuffersOnNext(noDb, params, -1, -1);
    desk->SwapSoundBuffersOnNext(noDb, params, -1, -1);
    EXPECT_FALSE(desk->current());
    ASSERT_TRUE(reports.settle(*desk));
    ASSERT_TRUE(desk->current());
    EXPECT_TRUE(desk->prepared());
    EXPECT_EQ(fake->playsNow().size(), plays) << "the loop is off: nothing plays by itself";

    // Both sounds anew (mode switch): a report for an order given before is dropped.
    desk->SwapSoundBuffersOnNext(noDb, params, -1, -1);
    const SoundImage before = desk->current();
    desk->PrepareSentenceSounds(noDb, params, -1, -1);
    ASSERT_TRUE(reports.settle(*desk));
    EXPECT_NE(desk->current(), before);
    SoundReady stale{1, SoundSlot::Top, -1, sentenceOf(9.0), nullptr};
    EXPECT_FALSE(desk->accept(stale).has_value());
    EXPECT_NE(desk->current(), stale.image);
}

TEST_F(Desk, TheRecorderCapturesTheRecordingsLength) {
    start();
    desk->PrepareSentenceSounds(noDb, params, -1, -1);
    ASSERT_TRUE(reports.settle(*desk));
    EXPECT_FLOAT_EQ(SoundDuration(desk->recording()), 6.0f);
    desk->Record();
    ASSERT_TRUE(waitUntil([&] { return fake->capturesNow().size() == 1; }));
    EXPECT_EQ(fake->capturesNow()[0].first, desk->recording() + 44);
    EXPECT_EQ(fake->capturesNow()[0].second, static_cast<size_t>(6.5 * 11025));
    EXPECT_NEAR(SoundDuration(desk->recording()), 6.7, 0.001);
    EXPECT_TRUE(waitUntil([&] { return desk->recorderBusy() == 0; }));
    // Given up before the recorder got to it: the microphone stays closed.
    desk->Record();
    desk->InitializeRecordMemory();
    ASSERT_TRUE(waitUntil([&] { return desk->recorderBusy() == 0; }));
    EXPECT_LE(fake->capturesNow().size(), 2u);
    EXPECT_FLOAT_EQ(SoundDuration(desk->recording()), 6.0f);
    for (float x : {0.0f, -3.0f, std::nanf("")}) EXPECT_FALSE(desk->StartRecord(x)) << x;
}

// The microphone is closed as soon as the recording is full, not at the
// next recording or at the end.
TEST_F(Desk, TheRecorderClosesTheMicrophoneOnceTheRecordingIsFull) {
    fake->writeCaptures = true;
    start();
    desk->PrepareSentenceSounds(noDb, params, -1, -1);
    ASSERT_TRUE(reports.settle(*desk));
    desk->Record();
    ASSERT_TRUE(waitUntil([&] { return fake->closedFull == 1; }));
    EXPECT_EQ(fake->got.load(), static_cast<size_t>(6.5 * 11025));
    // A capture started on the GUI thread is closed the same way.
    ASSERT_TRUE(desk->StartRecord(1.0f));
    ASSERT_TRUE(waitUntil([&] { return fake->closedFull == 2; }));
}

TEST_F(Desk, StopEndsEveryWorker) {
    start();
    EXPECT_TRUE(desk->workersRunning());
    const auto t0 = std::chrono::steady_clock::now();
    desk->StopSoundWorkers();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    EXPECT_FALSE(desk->workersRunning());
    start();  // the window may be built again
    EXPECT_TRUE(desk->workersRunning());
}

// Next after Next while the player plays and repeats, the loader decodes real
// sentences and the microphone writes the recording: every image the player
// or the drawing reads stays as it was made. Run under ThreadSanitizer this is
// the check that no buffer is shared without order.
TEST_F(Desk, SwappingOnNextWhileThePlayerPlays) {
    ScratchDir dir("lx-swap");
    ChangeDir cd(dir.path());
    std::filesystem::create_directories(dir.path() / "Data");
    mp3fx::Options o;
    o.seconds = 8.0;
    o.infoFrame = false;
    mp3fx::Made made;
    std::string err;
    ASSERT_TRUE(mp3fx::makeMp3(dir.file("Data/m.mp3"), o, &made, &err)) << err;
    DbDeals db;
    ASSERT_TRUE(db.openDB(dir.file("t.db")));
    db.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 0, 'm.mp3');");
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i) {
        db.exec("INSERT INTO items2 (isound, isndbg, isndfn, stract) VALUES (1, ?, ?, 'x');", nullptr,
                {static_cast<long long>(i * 11025), static_cast<long long>(i * 11025 + 8000)});
        ids.push_back(static_cast<int>(db.lastInsertRowId()));
    }
    params.fAddSoundTime = 0.3f;
    fake->writeCaptures = true;
    start();
    desk->setPlayDelay(1);
    desk->setLoop(true);
    desk->PrepareSentenceSounds(db, params, ids[0], ids[1]);
    std::vector<SoundGraphLine> lines;
    std::vector<SoundReady> got;
    auto take = [&] {
        std::vector<SoundReady> now = reports.deliver(*desk);
        got.insert(got.end(), now.begin(), now.end());
    };
    for (int round = 0; round < 40; ++round) {
        take();
        const int top = ids[(round + 1) % ids.size()], next = ids[(round + 2) % ids.size()];
        desk->SwapSoundBuffersOnNext(db, params, top, next);
        desk->PlayCurrent();
        if (round % 5 == 0) desk->Record();
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 * 10));
        take();
        // What the recording view draws meanwhile, and what "play recording" plays.
        lines = SoundGraphLines(desk->recording(), kSoundRSize, desk->recordingReadable(), 0, 0, 400, 100);
        if (round % 4 == 0) desk->PlayRecording();
        if (desk->current()) lines = SoundGraphLines(desk->current()->data(), desk->current()->size(),
                                                     desk->current()->size(), 0, 0, 400, 100);
    }
    ASSERT_TRUE(reports.settle(*desk, &got));
    EXPECT_TRUE(desk->current());
    EXPECT_EQ(desk->currentId(), ids[40 % ids.size()]);
    // Every report carried the id of the sentence it was made for, with its sound.
    for (const SoundReady& r : got) {
        EXPECT_NE(std::find(ids.begin(), ids.end(), r.id), ids.end()) << r.id;
        EXPECT_TRUE(r.image) << r.id;
    }
    // The sound of the sentence now on top plays, whole.
    desk->PlayCurrent();
    const SoundImage last = desk->current();
    ASSERT_TRUE(waitUntil([&] {
        const auto plays = fake->playsNow();
        return std::any_of(plays.begin(), plays.end(), [&](const FakeAudio::Play& p) {
            return p.image == last->data() && p.capacity == last->size();
        });
    }));
    desk->StopSoundWorkers();
    db.closeDB();
}

// ---- for real, through SDL's disk driver

class WorkersSdl : public testing::Test {
protected:
    void useDisk(const std::string& in, const char* delay) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", delay, 1);
    }
    ScratchDir dir{"lx-wsdl"};
    std::string out = dir.file("out.raw");
    DbDeals noDb;
    SoundReports reports;
};

TEST_F(WorkersSdl, PlayAndRecordForReal) {
    const std::string in = dir.file("in.raw");
    std::string input(2 * 80000, '\0');
    for (int i = 0; i < 80000; ++i)
        SetSampleAt(reinterpret_cast<unsigned char*>(input.data()), i, static_cast<int16_t>((i * 37) % 20000 - 10000));
    writeFile(in, input);
    useDisk(in, "0");
    SoundDesk desk;  // SDL2
    desk.StartSoundWorkers(reports.report());
    desk.PrepareSentenceSounds(noDb, {}, -1, -1);  // the 5-second tone
    ASSERT_TRUE(reports.settle(desk));
    const SoundImage tone = desk.current();
    ASSERT_TRUE(tone);
    desk.PlayCurrent();
    ASSERT_TRUE(waitUntil([&] { return desk.playerBusy() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return !desk.audio().isPlaying(); }));
    desk.Record();
    const size_t want = static_cast<size_t>((6.0 + 0.5) * 11025);  // 5 + 1 + 0.5 s
    ASSERT_TRUE(waitUntil([&] { return desk.recorderBusy() == 0 && desk.audio().capturedSamples() == want; }));
    desk.StopSoundWorkers();  // closes the devices and the files

    const std::string played = readFile(out);
    const size_t lead = played.find_first_not_of('\0');
    ASSERT_NE(lead, std::string::npos);
    // The tone's first sample is 0: compare from the second one.
    ASSERT_GE(played.size(), lead + 110248);
    EXPECT_EQ(0, std::memcmp(played.data() + lead, tone->data() + 46, 110248));
    ASSERT_LE(want, 80000u);
    EXPECT_EQ(0, std::memcmp(desk.recording() + 44, input.data(), 2 * want));
    // The 0.2 s the header adds beyond the capture stay silent.
    const WavInfo h = ReadWavHeader(desk.recording());
    EXPECT_EQ(h.dataLength, 2 * static_cast<int>((6.5 * 1000 + 200) / 1000 * 11025));
    EXPECT_TRUE(std::all_of(desk.recording() + 44 + 2 * want, desk.recording() + 44 + h.dataLength,
                            [](unsigned char c) { return c == 0; }));
    // What "play recording" plays is the recording as it is.
    const SoundImage copy = desk.recordingImage();
    ASSERT_EQ(copy->size(), 44u + h.dataLength);
    EXPECT_EQ(0, std::memcmp(copy->data(), desk.recording(), copy->size()));
}

// Moving on while a recording runs: the capture ends before the buffer is
// prepared for the next sentence, and nothing more is written into it.
TEST_F(WorkersSdl, ResettingTheRecordBufferEndsARunningCapture) {
    const std::string in = dir.file("in.raw");
    writeFile(in, std::string(2 * 11025 * 5, '\x22'));
    useDisk(in, "40");  // about real time: the capture takes seconds
    SoundDesk desk;
    ASSERT_TRUE(desk.StartRecord(3.0f));
    ASSERT_TRUE(waitUntil([&] { return desk.audio().capturedSamples() > 0; }));
    EXPECT_TRUE(desk.audio().isCapturing());
    // Only what the microphone has written may be read meanwhile.
    EXPECT_LE(desk.recordingReadable(), 44 + 2 * desk.audio().capturedSamples() + 2 * 11025);
    desk.InitializeRecordMemory();
    EXPECT_FALSE(desk.audio().isCapturing());
    EXPECT_EQ(desk.recordingReadable(), static_cast<size_t>(kSoundRSize));
    // The driver's clock: a sound played now goes out at the pace the capture
    // came in, so by its end a capture left running would have written again.
    const SoundImage tick = sentenceOf(0.3);
    ASSERT_TRUE(desk.audio().play(tick->data(), tick->size()));
    ASSERT_TRUE(waitUntil([&] { return !desk.audio().isPlaying(); }));
    const WavInfo h = ReadWavHeader(desk.recording());
    EXPECT_TRUE(std::all_of(desk.recording() + 44, desk.recording() + 44 + h.dataLength,
                            [](unsigned char c) { return c == 0; }));
}

}  // namespace
