// Frame header arithmetic, the sync test and the searches over hand-made bytes.
#include <gtest/gtest.h>

#include <vector>

#include "sound/MyPlayer.h"
#include "sound/wavimage.h"

namespace {

struct HeaderCase {
    unsigned char b[4];
    int version, layer, bitRate, sampleRate, channels, padding, length;
};

TEST(Mp3Header, FieldsAndComputedLength) {
    const HeaderCase cases[] = {
        // MPEG-1 Layer III 128 kbit/s 44100 Hz stereo: 417.96 -> 417 (the standard says 417 + padding)
        {{0xFF, 0xFB, 0x90, 0x64}, 1, 3, 128, 44100, 2, 0, 417},
        {{0xFF, 0xFB, 0x92, 0x64}, 1, 3, 128, 44100, 2, 1, 417},
        // 320 kbit/s 48000 Hz mono: exactly 960 -> 959 (fraction below one half)
        {{0xFF, 0xFB, 0xE4, 0xC4}, 1, 3, 320, 48000, 1, 0, 959},
        // 32 kbit/s 32000 Hz joint stereo: 144 -> 143
        {{0xFF, 0xFB, 0x18, 0x44}, 1, 3, 32, 32000, 2, 0, 143},
        // MPEG-1 Layer II 384 kbit/s 44100: 1253.88 -> 1253; Layer I 448 kbit/s 32000: 2016 -> 2015
        {{0xFF, 0xFD, 0xE0, 0x00}, 1, 2, 384, 44100, 2, 0, 1253},
        {{0xFF, 0xFF, 0xE8, 0x00}, 1, 1, 448, 32000, 2, 0, 2015},
        // MPEG-2 Layer III 64 kbit/s 22050 Hz: 208.98 -> 208; 160 kbit/s 24000: 480 -> 479
        {{0xFF, 0xF3, 0x80, 0x64}, 2, 3, 64, 22050, 2, 0, 208},
        {{0xFF, 0xF3, 0xE4, 0xC0}, 2, 3, 160, 24000, 1, 0, 479},
        // MPEG-2 Layer I 256 kbit/s 16000: 1152 -> 1151
        {{0xFF, 0xF7, 0xE8, 0x00}, 2, 1, 256, 16000, 2, 0, 1151},
        // MPEG-2.5 Layer III 32 kbit/s 11025 mono: 208.98 -> 208; 8 kbit/s 8000: 72 -> 71
        {{0xFF, 0xE3, 0x40, 0xC4}, 3, 3, 32, 11025, 1, 0, 208},
        {{0xFF, 0xE3, 0x1A, 0xC0}, 3, 3, 8, 8000, 1, 1, 71},
        // MPEG-2.5 12000 Hz 48 kbit/s stereo: 288 -> 287
        {{0xFF, 0xE3, 0x64, 0x00}, 3, 3, 48, 12000, 2, 0, 287},
        // reserved version: 1 kbit/s at 1 Hz; reserved layer: 1 kbit/s
        {{0xFF, 0xEB, 0x90, 0x00}, -1, 3, 1, 1, 2, 0, 71999},
        {{0xFF, 0xF9, 0x90, 0x00}, 1, -1, 1, 44100, 2, 0, 2},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.b[1]) << " " << int(c.b[2]) << " " << int(c.b[3]));
        FrameInfo f;
        f.iPos = 77;
        EXPECT_EQ(TMyPlayer0802::GetMp3FrameInfo(c.b, &f), c.length);
        EXPECT_EQ(f.iVersion, c.version);
        EXPECT_EQ(f.iLayer, c.layer);
        EXPECT_EQ(f.iBitRate, c.bitRate);
        EXPECT_EQ(f.iSampleRate, c.sampleRate);
        EXPECT_EQ(f.iChannels, c.channels);
        EXPECT_EQ(f.iPadding, c.padding);
        EXPECT_EQ(f.iFrameSize, c.length);
        EXPECT_EQ(f.iPos, 77);  // the parser leaves the position alone
    }
}

TEST(Mp3Header, SyncTest) {
    struct {
        unsigned char b[4];
        bool sync;
    } cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, true},  {{0xFF, 0xE0, 0x10, 0x00}, true},  {{0xFF, 0xFF, 0xEB, 0xFF}, true},
        {{0xFE, 0xFB, 0x90, 0x64}, false},  // no 0xFF
        {{0xFF, 0xDF, 0x90, 0x64}, false},  // b1 below 0xE0
        {{0xFF, 0xFB, 0x0F, 0x64}, false},  // bit-rate index 0
        {{0xFF, 0xFB, 0xF0, 0x64}, false},  // bit-rate index 15
        {{0xFF, 0xFB, 0x9C, 0x64}, false},  // sample-rate index 3
    };
    for (const auto& c : cases) EXPECT_EQ(TMyPlayer0802::IsFrameSync(c.b), c.sync) << std::hex << int(c.b[1]) << int(c.b[2]);
}

// Frames of computed length f placed so that the next header sits at p + f + d.
// The vector has room to spare: the searches are told the length.
std::vector<unsigned char> chain(const std::vector<int>& gaps, int total) {
    std::vector<unsigned char> d(total + 4096, 0);
    int p = 100;
    const unsigned char h[4] = {0xFF, 0xFB, 0x90, 0x64};  // f = 417
    for (size_t i = 0; i <= gaps.size(); ++i) {
        std::copy(h, h + 4, d.begin() + p);
        if (i < gaps.size()) p += 417 + gaps[i];
    }
    return d;
}

TEST(Mp3Header, NextHeaderSearchTriesFarthestFirstWithinFiveBytes) {
    for (int d : {-1, 0, 1, 2, 3}) {
        std::vector<unsigned char> data = chain({d}, 2000);
        EXPECT_EQ(TMyPlayer0802::FindNextHeader(data.data(), 2000, 100, 417), 100 + 417 + d) << d;
    }
    for (int d : {-2, 4}) {
        std::vector<unsigned char> data = chain({d}, 2000);
        EXPECT_EQ(TMyPlayer0802::FindNextHeader(data.data(), 2000, 100, 417), -1) << d;
    }
    // A sync at p+f+3 wins over the real header at p+f.
    std::vector<unsigned char> data = chain({0}, 2000);
    data[100 + 417 + 3] = 0xFF;
    data[100 + 417 + 4] = 0xFB;
    data[100 + 417 + 5] = 0x90;
    EXPECT_EQ(TMyPlayer0802::FindNextHeader(data.data(), 2000, 100, 417), 100 + 417 + 3);
    // A header whose four bytes would reach past the end is not read.
    std::vector<unsigned char> tight = chain({0}, 100 + 417 + 3);
    EXPECT_EQ(TMyPlayer0802::FindNextHeader(tight.data(), 100 + 417 + 3, 100, 417), -1);
}

TEST(Mp3Header, FirstFrameNeedsAChainOfThree) {
    const int n = 10000;
    FrameInfo f;
    // Three chained frames after some junk: found at the first.
    std::vector<unsigned char> three = chain({0, 1}, n);
    ASSERT_TRUE(TMyPlayer0802::findFirstHeaderFromPos(three.data(), n, 0, &f));
    EXPECT_EQ(f.iPos, 100);
    EXPECT_EQ(f.iBitRate, 128);
    // Searching from past the first frame finds the second only if a third and
    // fourth follow; here there are only two more.
    EXPECT_FALSE(TMyPlayer0802::findFirstHeaderFromPos(three.data(), n, 101, &f));
    // Two frames only: no chain.
    std::vector<unsigned char> two = chain({0}, n);
    EXPECT_FALSE(TMyPlayer0802::findFirstHeaderFromPos(two.data(), n, 0, &f));
    // A lone sync before a real chain is skipped.
    std::vector<unsigned char> lone = chain({0, 0, 0}, n);
    lone[20] = 0xFF;
    lone[21] = 0xFB;
    lone[22] = 0x90;
    ASSERT_TRUE(TMyPlayer0802::findFirstHeaderFromPos(lone.data(), n, 0, &f));
    EXPECT_EQ(f.iPos, 100);
    // A file too short for three frames of the candidate's length gives up.
    std::vector<unsigned char> shortFile = chain({0, 0}, 100 + 3 * 417 - 1);
    EXPECT_FALSE(TMyPlayer0802::findFirstHeaderFromPos(shortFile.data(), 100 + 3 * 417 - 1, 0, &f));
    // Empty and tiny inputs.
    EXPECT_FALSE(TMyPlayer0802::findFirstHeaderFromPos(three.data(), 0, 0, &f));
    EXPECT_FALSE(TMyPlayer0802::findFirstHeaderFromPos(three.data(), 4, 0, &f));
}

TEST(Mp3Header, WavHeaderLayoutAndDuration) {
    unsigned char img[44];
    WriteWavHeader(img, 2, 44100, 176400);
    const unsigned char expect[44] = {'R', 'I', 'F', 'F', 0x34, 0xB1, 0x02, 0x00, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                      16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0x00, 4, 0, 16, 0,
                                      'd', 'a', 't', 'a', 0x10, 0xB1, 0x02, 0x00};
    EXPECT_EQ(std::vector<unsigned char>(img, img + 44), std::vector<unsigned char>(expect, expect + 44));
    EXPECT_FLOAT_EQ(SoundDuration(img), 1.0f);
    WavInfo w = ReadWavHeader(img);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.sampleRate, 44100);
    EXPECT_EQ(w.dataLength, 176400);
    unsigned char zero[44] = {};
    EXPECT_EQ(SoundDuration(zero), 0.0f);  // a buffer that never held a sound
}

}  // namespace
