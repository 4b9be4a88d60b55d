// The MP3 maker of the test fixtures keeps the promises other suites build
// on: the decoded timeline, the tags asked for, the rate and channels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/testutil.h"
#include "fixtures/audio.h"

namespace {

// Index of the loudest sample of the first channel.
size_t loudest(const fx::Pcm& p) {
    // Samples are interleaved, so frame i's first-channel sample sits at i*channels; in stereo,
    // frame 3 is sample 6. The strict > keeps the earliest frame on ties, so all-silent input
    // gives 0.
    size_t best = 0;
    for (size_t i = 0; i < p.frames(); ++i)
        if (std::abs(p.samples[i * static_cast<size_t>(p.channels)]) >
            std::abs(p.samples[best * static_cast<size_t>(p.channels)]))
            best = i;
    return best;
}

}  // namespace

TEST(Mp3Fixture, TimelineRateChannelsAndTags) {
    // Every case writes to the same t.mp3 in this scratch folder, so each pass overwrites the one
    // before.
    ScratchDir dir("lx-mp3fx");
    struct Case {
        const char* what;
        int rate, channels;
        fx::Mp3Options opt;
        // False only for the tagged case, which checks the tags, rate, channels and length but not
        // where the click lands.
        bool exactTimeline;
    };
    fx::Mp3Options vbr;
    vbr.vbr = true;
    fx::Mp3Options tagged;
    tagged.lameTag = true;
    tagged.id3v2 = true;
    tagged.id3v1 = true;
    // Only the tagged case asks for LAME, ID3v2 or ID3v1 tags, so the other four expect none of
    // them.
    const Case cases[] = {
        {"44.1 kHz mono CBR", 44100, 1, {}, true},
        {"22.05 kHz mono CBR", 22050, 1, {}, true},
        {"44.1 kHz stereo CBR", 44100, 2, {}, true},
        {"44.1 kHz mono VBR", 44100, 1, vbr, true},
        {"tags", 44100, 1, tagged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One click at sample 10000 in 1.5 s of silence.
        fx::Pcm pcm = fx::silence(1.5, c.rate, c.channels);
        // The click goes into every channel of frame 10000. In stereo that is samples 20000 and
        // 20001. Frame 10000 lies inside 1.5 s even at 22050 Hz, where there are about 33000
        // frames.
        for (int ch = 0; ch < c.channels; ++ch) pcm.samples[10000 * static_cast<size_t>(c.channels) + static_cast<size_t>(ch)] = 30000;
        const std::string path = dir.file("t.mp3");
        std::string err;
        ASSERT_TRUE(fx::makeMp3(path, pcm, c.opt, &err)) << err;
        const std::string bytes = readFile(path);
        // An ID3v2 tag is expected at the very start of the file only when it was asked for.
        EXPECT_EQ(bytes.compare(0, 3, "ID3") == 0, c.opt.id3v2);
        // An ID3v1 tag is the last 128 bytes, starting with "TAG". The size test keeps compare
        // from starting before the beginning of a short file.
        EXPECT_EQ(bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0, c.opt.id3v1);
        // find returns npos when the marker is absent, and npos is never below 2000. So this holds
        // only if "Info" or "Xing" occurs in the first 2000 bytes.
        const bool infoFrame = bytes.find("Info") < 2000 || bytes.find("Xing") < 2000;
        EXPECT_EQ(infoFrame, c.opt.lameTag);
        auto dec = fx::decodeMp3(path);
        ASSERT_TRUE(dec);
        EXPECT_EQ(dec->rate, c.rate);
        EXPECT_EQ(dec->channels, c.channels);
        // Decoding may add frames, such as the encoder delay, but must never lose any of the
        // input.
        EXPECT_GE(dec->frames(), pcm.frames());
        if (c.exactTimeline) {
            // The decoded click must land exactly fx::kMp3Delay frames after frame 10000, the
            // offset the other suites rely on.
            EXPECT_EQ(loudest(*dec), 10000u + fx::kMp3Delay);
        }
    }
}

TEST(Mp3Fixture, WavImagesReadBack) {
    const fx::Pcm t = fx::tone(0.25, 440, 22050, 2);
    auto back = fx::parseWav(fx::wavImage(t));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rate, 22050);
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->samples, t.samples);
    // The WAV image is a 44-byte header followed by 2 bytes per sample, counting every channel's
    // sample.
    EXPECT_EQ(fx::wavImage(t).size(), 44 + t.samples.size() * 2);
}
