// The SDL2 back end for real, through SDL's disk and dummy drivers, and
// without any usable device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/testutil.h"
#include "sound/AudioOut.h"
#include "sound/wavimage.h"

namespace {

using namespace std::chrono_literals;

// One SDL back end per test, with the driver set up through the environment.
class SdlTest : public testing::Test {
protected:
    // The driver and the disk driver's files are chosen through the environment before the back
    // end is made. The disk driver writes played samples to out and reads captured ones from in,
    // and a delay of "0" makes it run without waiting. notices is reset so each back end starts
    // with no missing device recorded.
    void useDriver(const char* driver) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        notices.reset();
        audio = makeSdlAudioOut();
        audio->setNotices(&notices);
    }
    // shutdown runs only when a back end exists, and always before it is destroyed.
    void TearDown() override {
        if (audio) audio->shutdown();
        audio.reset();
    }
    // What the sound desk does with the notices, here in the test's hands.
    void setAudioNoticeHook(std::function<void()> hook) { notices.setHook(std::move(hook)); }
    bool audioDeviceMissing(AudioDevice d) { return notices.missing(d); }
    AudioNotice takeAudioNotice() { return notices.take(); }
    // A WAV image of a ramp that never repeats within 64k samples.
    static std::vector<unsigned char> image(int channels, int rate, int frames) {
        // 44 header bytes, then 2 bytes per sample per channel: 30000 stereo frames take 44 +
        // 120000 bytes.
        std::vector<unsigned char> img(44 + 2 * frames * channels);
        WriteWavHeader(img.data(), channels, rate, 2 * frames * channels);
        // Sample i holds i*7+1 cut to 16 bits, so a shifted or dropped sample changes what memcmp
        // compares.
        for (int i = 0; i < frames * channels; ++i) SetSampleAt(img.data() + 44, i, static_cast<int16_t>(i * 7 + 1));
        return img;
    }

    // out and in are declared after dir, so they are initialised from it after it exists.
    ScratchDir dir{"lx-sdl"};
    std::string out = dir.file("out.raw"), in = dir.file("in.raw");
    AudioNotices notices;
    std::unique_ptr<AudioOut> audio;
};

TEST_F(SdlTest, PlayedSamplesReachTheDriverUnchanged) {
    useDriver("disk");
    for (auto [ch, rate] : {std::pair{2, 44100}, {1, 11025}, {1, 22050}, {2, 24000}}) {
        SCOPED_TRACE(testing::Message() << ch << " ch " << rate << " Hz");
        // The previous layout's file is removed, so the file read below comes only from this play.
        std::filesystem::remove(out);
        std::vector<unsigned char> img = image(ch, rate, 30000);
        ASSERT_TRUE(audio->play(img.data(), img.size()));
        ASSERT_TRUE(waitUntil([&] { return !audio->isPlaying(); }));
        audio->shutdown();  // closes the file
        // The driver writes silence while the device waits to start.
        const std::string got = readFile(out);
        // The first sample is 1, so the sound's first byte is not zero and lead marks where it
        // starts. That start must fall on a frame boundary, for example a multiple of 4 bytes in
        // stereo.
        const size_t lead = got.find_first_not_of('\0');
        ASSERT_NE(lead, std::string::npos);
        EXPECT_EQ(lead % (2 * ch), 0u);
        // At least the sound's bytes must follow lead. Anything written after them is not checked.
        ASSERT_GE(got.size() - lead, img.size() - 44);
        EXPECT_EQ(0, std::memcmp(got.data() + lead, img.data() + 44, img.size() - 44));
        EXPECT_FALSE(audioDeviceMissing(AudioDevice::Output));
    }
}

TEST_F(SdlTest, CaptureFillsTheBufferWithTheInputsSamples) {
    // 20000 samples of i*3-30000, rising from -30000, are written to in before the back end is
    // made.
    std::string input(2 * 20000, '\0');
    for (int i = 0; i < 20000; ++i) SetSampleAt(reinterpret_cast<unsigned char*>(input.data()), i, static_cast<int16_t>(i * 3 - 30000));
    writeFile(in, input);
    useDriver("disk");
    // Capture asks for 15000 samples, which is 30000 bytes. The buffer has room for 20000 samples
    // plus 64 bytes, all filled with 0xCC, so any byte written past 30000 would show.
    std::vector<unsigned char> buf(2 * 20000 + 64, 0xCC);
    ASSERT_TRUE(audio->startCapture(buf.data(), 15000));
    ASSERT_TRUE(waitUntil([&] { return !audio->isCapturing(); }));
    EXPECT_EQ(audio->capturedSamples(), 15000u);
    audio->stopCapture();
    EXPECT_EQ(0, std::memcmp(buf.data(), input.data(), 2 * 15000));
    EXPECT_EQ(buf[2 * 15000], 0xCC);  // not a sample more
    EXPECT_FALSE(audioDeviceMissing(AudioDevice::Input));
}

TEST_F(SdlTest, DummyDriverPlaysIntoNothingAndCapturesSilence) {
    useDriver("dummy");
    // The dummy driver takes the sound without a device, and its capture replaces every 0xCC byte
    // with zero.
    std::vector<unsigned char> img = image(1, 11025, 2000);
    EXPECT_TRUE(audio->play(img.data(), img.size()));
    std::vector<unsigned char> buf(2 * 1000, 0xCC);
    ASSERT_TRUE(audio->startCapture(buf.data(), 1000));
    ASSERT_TRUE(waitUntil([&] { return !audio->isCapturing(); }));
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](unsigned char c) { return c == 0; }));
    EXPECT_FALSE(audioDeviceMissing(AudioDevice::Output));
    EXPECT_TRUE(takeAudioNotice().empty());
}

// While a sound plays, another request is dropped; stop ends it at once.
TEST_F(SdlTest, NoInterruptionAndStop) {
    setenv("SDL_DISKAUDIODELAY", "20", 1);  // real-time-ish: the sound lasts a while
    useDriver("disk");
    // useDriver wrote a delay of 0, so 20 is set again after it and a second back end is made from
    // that environment.
    setenv("SDL_DISKAUDIODELAY", "20", 1);
    audio = makeSdlAudioOut();
    // longer is three seconds of mono at 11025 Hz; other is 100 frames.
    std::vector<unsigned char> longer = image(1, 11025, 11025 * 3), other = image(1, 11025, 100);
    ASSERT_TRUE(audio->play(longer.data(), longer.size()));
    EXPECT_TRUE(audio->isPlaying());
    // A play while longer is playing returns false, and after stop the same request succeeds.
    EXPECT_FALSE(audio->play(other.data(), other.size()));
    audio->stop();
    EXPECT_FALSE(audio->isPlaying());
    EXPECT_TRUE(audio->play(other.data(), other.size()));
}

TEST_F(SdlTest, ImagesThatCannotBePlayed) {
    useDriver("dummy");
    std::vector<unsigned char> img = image(2, 44100, 100);
    // 44 bytes is the header alone, with no samples.
    EXPECT_FALSE(audio->play(img.data(), 44));  // no samples within the capacity
    unsigned char zero[44] = {};
    EXPECT_FALSE(audio->play(zero, sizeof zero));  // a buffer that never held a sound
    std::vector<unsigned char> eight = img;
    // Byte 34 of a standard 44-byte WAV header holds the bits per sample, so this image claims
    // 8-bit samples.
    eight[34] = 8;
    EXPECT_FALSE(audio->play(eight.data(), eight.size()));
    EXPECT_FALSE(audio->play(nullptr, 0));
    // A header that claims more than the buffer holds plays only the buffer.
    WriteWavHeader(img.data(), 2, 44100, 1 << 30);
    EXPECT_TRUE(audio->play(img.data(), img.size()));
}

TEST_F(SdlTest, MissingDevicesAreToldOncePerDirection) {
    int hookCalls = 0;
    setAudioNoticeHook([&] { ++hookCalls; });
    // Both files are pointed into a directory that does not exist. The output file is set again
    // after useDriver, because useDriver writes both paths itself.
    setenv("SDL_DISKAUDIOFILE", "/nonexistent/dir/out.raw", 1);
    useDriver("disk");
    setenv("SDL_DISKAUDIOFILE", "/nonexistent/dir/out.raw", 1);
    setenv("SDL_DISKAUDIOFILEIN", "/nonexistent/dir/in.raw", 1);
    std::vector<unsigned char> img = image(1, 11025, 100), buf(400);
    // Three rounds of failing play and capture in both directions.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(audio->play(img.data(), img.size()));
        EXPECT_FALSE(audio->startCapture(buf.data(), 100));
        EXPECT_FALSE(audio->isPlaying());
        EXPECT_FALSE(audio->isCapturing());
        audio->stop();
        audio->stopCapture();
    }
    EXPECT_TRUE(audioDeviceMissing(AudioDevice::Output));
    EXPECT_TRUE(audioDeviceMissing(AudioDevice::Input));
    // Six failures call the hook only twice, once for each direction.
    EXPECT_EQ(hookCalls, 2);
    // The output notice comes first, then the input one, and then the queue is empty.
    AudioNotice a = takeAudioNotice(), b = takeAudioNotice(), c = takeAudioNotice();
    EXPECT_EQ(a.text, "No sound device was found.\nThe sentences cannot be played.");
    EXPECT_EQ(b.text, "No microphone was found.\nYour voice cannot be recorded.");
    EXPECT_TRUE(c.empty());
    // A later failure adds no notice and no hook call.
    EXPECT_FALSE(audio->play(img.data(), img.size()));
    EXPECT_TRUE(takeAudioNotice().empty());  // not again
    EXPECT_EQ(hookCalls, 2);
    setAudioNoticeHook({});
}

TEST_F(SdlTest, NoAudioSystemAtAll) {
    // A driver name SDL does not know leaves both directions missing, and at least one notice is
    // queued.
    useDriver("no-such-driver");
    std::vector<unsigned char> img = image(1, 11025, 100), buf(400);
    EXPECT_FALSE(audio->play(img.data(), img.size()));
    EXPECT_FALSE(audio->startCapture(buf.data(), 100));
    EXPECT_TRUE(audioDeviceMissing(AudioDevice::Output));
    EXPECT_TRUE(audioDeviceMissing(AudioDevice::Input));
    EXPECT_FALSE(takeAudioNotice().empty());
}

}  // namespace
