// The level graph's polyline.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound/wavimage.h"
#include "sound/RecordSoundW.h"
#include "sound/SoundGraph.h"

namespace {

std::vector<unsigned char> image(int channels, int rate, const std::vector<int>& firstChannel) {
    const int frames = static_cast<int>(firstChannel.size());
    std::vector<unsigned char> img(44 + 2 * frames * channels);
    WriteWavHeader(img.data(), channels, rate, 2 * frames * channels);
    for (int j = 0; j < frames; ++j)
        for (int c = 0; c < channels; ++c)
            SetSampleAt(img.data() + 44, j * channels + c, static_cast<int16_t>(c == 0 ? firstChannel[j] : 12345));
    return img;
}

TEST(SoundGraph, OneSamplePerColumnDrawsAPolylineFromTheCentre) {
    // 10 Hz: frame j lies at j * 100000 µs; 11 frames' span + 0.1 s over 12 px puts frame j at x = j.
    std::vector<int> s = {30000, -32768, 0, 16000, -16000, 8000, 0, 0, 0, 0, 100};
    std::vector<unsigned char> img = image(2, 10, s);
    const int left = 10, top = 20, width = 12, height = 200;  // centre 120, 100 px per 32868
    std::vector<SoundGraphLine> lines = SoundGraphLines(img.data(), img.size(), img.size(), left, top, width, height);
    ASSERT_EQ(lines.size(), 10u);  // frame 0 is skipped
    EXPECT_EQ(lines[0].x1, left);
    EXPECT_EQ(lines[0].y1, 120);
    EXPECT_EQ(lines[0].x2, left + 1);
    EXPECT_EQ(lines[0].y2, 219);  // -32768 stays just above the bottom edge (the scale is 32868)
    EXPECT_EQ(lines[1].x2, left + 2);
    EXPECT_EQ(lines[1].y2, 120);
    EXPECT_EQ(lines[2].y2, static_cast<int>(120 - 100.0 / 32868 * 16000));
    EXPECT_EQ(lines[3].y2, static_cast<int>(120 + 100.0 / 32868 * 16000));
    for (size_t i = 1; i < lines.size(); ++i) {  // one connected line
        EXPECT_EQ(lines[i].x1, lines[i - 1].x2);
        EXPECT_EQ(lines[i].y1, lines[i - 1].y2);
    }
    EXPECT_EQ(lines.back().x2, left + 10);
}

TEST(SoundGraph, SeveralSamplesInAColumnDrawItsRange) {
    // 1000 frames over 10 px: about 100 frames per column.
    std::vector<int> s(1000, 0);
    s[150] = 20000;  // column 1
    s[160] = -10000;
    std::vector<unsigned char> img = image(1, 1000, s);
    std::vector<SoundGraphLine> lines = SoundGraphLines(img.data(), img.size(), img.size(), 0, 0, 11, 100);
    const double k = 50 / 32868.0;
    // Column 1 is drawn when column 2 begins: up to its highest, down to its lowest.
    auto it = std::find_if(lines.begin(), lines.end(), [](const SoundGraphLine& l) { return l.x1 == l.x2 && l.y1 != l.y2; });
    ASSERT_NE(it, lines.end());
    EXPECT_EQ(it->x1, 2);
    EXPECT_EQ(it->y1, static_cast<int>(50 - k * 20000));
    EXPECT_EQ(it->y2, static_cast<int>(50 + k * 10000));
    EXPECT_EQ((it - 1)->y2, it->y1);
}

TEST(SoundGraph, SilenceIsAStraightLineOverTheSoundsShareOfTheWidth) {
    std::vector<unsigned char> img = image(1, 11025, std::vector<int>(11025 * 2, 0));  // 2 s
    std::vector<SoundGraphLine> lines = SoundGraphLines(img.data(), img.size(), img.size(), 5, 5, 990, 240);
    ASSERT_FALSE(lines.empty());
    int maxX = 0;
    for (const SoundGraphLine& l : lines) {
        EXPECT_EQ(l.y1, 125);
        EXPECT_EQ(l.y2, 125);
        maxX = std::max(maxX, l.x2);
    }
    EXPECT_NEAR(maxX, 5 + 990 * 2.0 / 2.1, 2.0);
}

TEST(SoundGraph, EmptyOrImpossibleImagesDrawNothingOutsideTheBuffer) {
    std::vector<unsigned char> empty = image(1, 11025, {});
    EXPECT_TRUE(SoundGraphLines(empty.data(), empty.size(), empty.size(), 0, 0, 100, 100).empty());
    unsigned char zero[44] = {};
    EXPECT_TRUE(SoundGraphLines(zero, 44, 44, 0, 0, 100, 100).empty());
    EXPECT_TRUE(SoundGraphLines(nullptr, 0, 0, 0, 0, 100, 100).empty());
    // A header announcing more than the buffer holds: only what is there is read.
    std::vector<unsigned char> img = image(1, 100, std::vector<int>(50, 1000));
    WriteWavHeader(img.data(), 1, 100, 1 << 30);
    std::vector<SoundGraphLine> lines = SoundGraphLines(img.data(), img.size(), img.size(), 0, 0, 1000, 100);
    EXPECT_FALSE(lines.empty());
}

// A recording in progress: only what the microphone has written is read, the
// rest of the announced span is drawn as silence.
TEST(SoundGraph, SamplesPastTheReadablePartCountAsSilence) {
    std::vector<unsigned char> img = image(1, 10, {30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000});
    const std::vector<SoundGraphLine> all = SoundGraphLines(img.data(), img.size(), img.size(), 0, 0, 12, 200);
    const std::vector<SoundGraphLine> part = SoundGraphLines(img.data(), img.size(), 44 + 2 * 5, 0, 0, 12, 200);
    ASSERT_EQ(part.size(), all.size()) << "the whole span is drawn";
    for (size_t i = 0; i < part.size(); ++i) {
        const int frame = static_cast<int>(i) + 1;
        EXPECT_EQ(part[i].y2, frame < 5 ? all[i].y2 : 100) << frame;  // the centre line past frame 4
    }
    EXPECT_TRUE(SoundGraphLines(img.data(), img.size(), 0, 0, 0, 12, 200).empty()) << "not even the header";
}

TEST(SoundGraph, ProvisionalRecordingSpansTheSentencePlusOneSecond) {
    // The empty recording's header at 22050 Hz: 3 s of sentence give 4 s of silence.
    auto sentence = std::make_shared<std::vector<unsigned char>>(44 + 2 * 3 * 11025);
    WriteWavHeader(sentence->data(), 1, 11025, 2 * 3 * 11025);
    std::vector<unsigned char> SoundR(kSoundRSize);
    InitializeRecordMemory(SoundR.data(), sentence);
    std::vector<SoundGraphLine> lines = SoundGraphLines(SoundR.data(), kSoundRSize, kSoundRSize, 0, 0, 820, 100);
    int maxX = 0;
    for (const SoundGraphLine& l : lines) maxX = std::max(maxX, l.x2);
    EXPECT_NEAR(maxX, 820 * 4.0 / 4.1, 2.0);
}

}  // namespace
