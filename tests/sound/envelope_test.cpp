// The level envelope over hand-made samples: exact gains at the segment
// boundaries, clipping, and spans shorter than the margins.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sound/envelope.h"
#include "sound/wavimage.h"

namespace {

// The margin and the level setting the envelope is shaped with.
struct Settings : SoundParams {
    Settings(float add, int adjust) : SoundParams{add, adjust} {}
};

std::vector<unsigned char> samples(const std::vector<int>& v) {
    std::vector<unsigned char> b(v.size() * 2);
    for (size_t i = 0; i < v.size(); ++i) SetSampleAt(b.data(), static_cast<long>(i), static_cast<int16_t>(v[i]));
    return b;
}

int at(const std::vector<unsigned char>& b, long i) { return SampleAt(b.data(), i); }

TEST(Envelope, FadesOverOneSecondOfALongerMarginAndKeepsTheCore) {
    Settings s(3.0f, 0);
    const int sr = 1000, ch = 2, N = 5000;  // 5 s: 1 s fade-in, 3 s core, 1 s fade-out
    std::vector<unsigned char> src = samples(std::vector<int>(N * ch, 10000)), dst(src.size(), 0xEE);
    ShapeSoundLevel(src.data(), dst.data(), N, ch, sr, s);
    const int L = 1000 * ch;
    EXPECT_EQ(at(dst, 0), 0);
    EXPECT_EQ(at(dst, L / 2), 5000);            // gain 0.5
    EXPECT_EQ(at(dst, L - 1), 9995);            // 10000 * 1999/2000
    for (long j = L; j < (N - 1000) * ch; ++j)  // the core keeps its level exactly
        ASSERT_EQ(at(dst, j), 10000) << j;
    EXPECT_EQ(at(dst, (N - 1000) * ch), 10000);  // the fade-out starts at gain 1
    EXPECT_EQ(at(dst, (N - 500) * ch), 5000);
    EXPECT_NEAR(at(dst, N * ch - 1), 5, 1);  // 10000 * (1 - 1999/2000), rounding either way
}

TEST(Envelope, HalfSecondMarginFadesHalfASecond) {
    Settings s(0.5f, 0);
    const int sr = 1000, ch = 1, N = 3000;
    std::vector<unsigned char> src = samples(std::vector<int>(N, -8000)), dst(src.size());
    ShapeSoundLevel(src.data(), dst.data(), N, ch, sr, s);
    EXPECT_EQ(at(dst, 250), -4000);
    EXPECT_EQ(at(dst, 499), -7984);  // truncated toward zero
    EXPECT_EQ(at(dst, 500), -8000);
    EXPECT_EQ(at(dst, 2499), -8000);
    EXPECT_EQ(at(dst, 2500), -8000);
    EXPECT_EQ(at(dst, 2750), -4000);
}

// Level evening: each boundary ramps to the gain of the window around it.
TEST(Envelope, GainsFollowThePeakAroundEachBoundary) {
    Settings s(1.0f, 1);
    const int sr = 1000, N = 5000;  // margins 1 s, core 3 s: boundaries at 1000, 2000, 3000, 4000
    std::vector<int> v(N);
    // Windows: [0,1500) peak 8192 -> 3; [1500,2500) 12288 -> 2; [2500,3500) silent -> 3; [3500,4500) 24576 -> 1.
    for (int i = 0; i < N; ++i) {
        const int sign = i % 2 ? -1 : 1;
        v[i] = i < 1500 ? 8192 * sign : i < 2500 ? 12288 * sign : i < 3500 ? 0 : 24576 * sign;
    }
    std::vector<unsigned char> src = samples(v), dst(src.size());
    ShapeSoundLevel(src.data(), dst.data(), N, 1, sr, s);
    EXPECT_EQ(at(dst, 0), 0);
    EXPECT_EQ(at(dst, 500), 12288);    // 8192 * 1.5 (halfway from 0 to 3)
    EXPECT_EQ(at(dst, 1000), 24576);   // 8192 * 3
    EXPECT_EQ(at(dst, 1500), 30720);   // 12288 * 2.5
    EXPECT_EQ(at(dst, 2000), 24576);   // 12288 * 2
    EXPECT_EQ(at(dst, 3000), 0);       // silence stays silence at gain 3
    EXPECT_EQ(at(dst, 3500), 32760);   // 24576 * 2 clipped to 32760, not 32767
    EXPECT_EQ(at(dst, 3501), -32760);
    EXPECT_EQ(at(dst, 4000), 24576);   // gain 1
    EXPECT_EQ(at(dst, 4500), 12288);   // fading out from 1
    EXPECT_EQ(at(dst, 4999), -24);     // -24576 * 0.001, truncated toward zero
}

TEST(Envelope, ShortCoreGetsOneBoundaryInTheMiddle) {
    Settings s(1.0f, 1);
    const int sr = 1000, N = 2600;  // margins 1 s, core 0.6 s: segments [0,1000) [1000,1600) [1600,2600)
    std::vector<int> v(N);
    for (int i = 0; i < N; ++i) v[i] = i < 1300 ? 4096 : 8192;  // window [0,1300) -> 3 (capped)
    v[1700] = 16384;  // the peak of the window [1300,1900) around the boundary -> 1.5
    std::vector<unsigned char> src = samples(v), dst(src.size());
    ShapeSoundLevel(src.data(), dst.data(), N, 1, sr, s);
    EXPECT_EQ(at(dst, 1000), 12288);  // 4096 * 3
    EXPECT_EQ(at(dst, 1600), 12288);  // 8192 * 1.5
    EXPECT_EQ(at(dst, 1300), 18432);  // 8192 * (3 + (1.5 - 3) * 0.5)
}

TEST(Envelope, PeakAndGain) {
    std::vector<unsigned char> b = samples({100, -12288, 5, 6144});
    EXPECT_FLOAT_EQ(getRMS(0, 4, 0, b.data()), 2.0f);  // the negative peak counts
    EXPECT_FLOAT_EQ(getRMS(2, 4, 0, b.data()), 3.0f);  // 24576/6144 = 4, at most 3
    EXPECT_FLOAT_EQ(getRMS(2, 3, 0, b.data()), 3.0f);
    EXPECT_FLOAT_EQ(getRMS(3, 3, 0, b.data()), 3.0f);  // nothing: silent
    std::vector<unsigned char> loud = samples({32767, -32768});
    EXPECT_FLOAT_EQ(getRMS(0, 2, 0, loud.data()), 24576.0f / 32768.0f);
}

// Spans shorter than the margins, odd margin settings: the envelope writes
// only the span's samples and reads only the span's samples.
TEST(Envelope, NeverLeavesTheSpan) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (float add : {-5.0f, -0.01f, 0.0f, 0.01f, 0.5f, 3.0f, 1e9f, inf, -inf, nan}) {
        for (int adjust : {0, 1}) {
            Settings s(add, adjust);
            for (int ch : {1, 2}) {
                for (int N : {0, 1, 2, 5, 19, 20, 21, 22, 39, 40, 41, 100, 1999, 2000, 2001, 11025}) {
                    SCOPED_TRACE(testing::Message() << "add " << add << " adjust " << adjust << " ch " << ch << " N " << N);
                    const int guard = 64;
                    std::vector<unsigned char> src(2 * (N * ch + 2 * guard), 0x11), dst(src.size(), 0x77);
                    for (int i = 0; i < N * ch; ++i) SetSampleAt(src.data() + 2 * guard, i, static_cast<int16_t>(9000 - i));
                    ShapeSoundLevel(src.data() + 2 * guard, dst.data() + 2 * guard, N, ch, 11025, s);
                    for (int i = 0; i < 2 * guard; ++i) {
                        ASSERT_EQ(dst[i], 0x77);
                        ASSERT_EQ(dst[dst.size() - 1 - i], 0x77);
                    }
                    // Every sample of the span was written, none beyond ±32760.
                    for (int i = 0; i < N * ch; ++i) {
                        const int v = SampleAt(dst.data() + 2 * guard, i);
                        ASSERT_LE(std::abs(v), 32760);
                        ASSERT_NE(dst[2 * guard + 2 * i] | (dst[2 * guard + 2 * i + 1] << 8), 0x7777) << i;
                    }
                }
            }
        }
    }
}

}  // namespace
