// Slower playback with the pitch kept: a voice-like sound (pulses at a steady
// F0 through a resonance, as a held vowel is) slowed to every speed the
// learning page offers lasts its length ÷ speed and keeps its F0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sound/slowdown.h"

namespace {

// A held vowel: F0 pulses through a 700 Hz resonance, mono or stereo.
SoundImage vowel(double seconds, double f0, int rate, int channels) {
    const size_t frames = static_cast<size_t>(seconds * rate);
    auto image = std::make_shared<std::vector<unsigned char>>(kWavHeaderSize + frames * channels * 2);
    WriteWavHeader(image->data(), channels, rate, static_cast<int>(frames * channels * 2));
    double phase = 0;
    for (size_t i = 0; i < frames; ++i) {
        phase += f0 / rate;
        const double t = phase - std::floor(phase);
        const auto v = static_cast<int16_t>(9000 * std::exp(-t * 8) * std::sin(2 * M_PI * 700 * t / f0));
        for (int c = 0; c < channels; ++c) SetSampleAt(image->data() + kWavHeaderSize, static_cast<long>(i * channels + c), v);
    }
    return image;
}

// F0 of the middle of the first channel: the lag of the highest
// autocorrelation between 2.5 and 12.5 ms, refined by a parabola.
double pitchOf(const SoundImage& image) {
    const WavInfo h = ReadWavHeader(image->data());
    const long frames = h.dataLength / 2 / h.channels;
    const long from = frames / 2 - h.sampleRate / 10, n = h.sampleRate / 5;
    std::vector<double> x(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) x[static_cast<size_t>(i)] = SampleAt(image->data() + kWavHeaderSize, (from + i) * h.channels);
    auto r = [&](long lag) {
        double s = 0;
        for (long i = 0; i + lag < n; ++i) s += x[static_cast<size_t>(i)] * x[static_cast<size_t>(i + lag)];
        return s / static_cast<double>(n - lag);
    };
    // The shortest lag near the highest peak: two periods correlate as well as one.
    const long lo = h.sampleRate / 400, hi = h.sampleRate / 80;
    double top = 0;
    for (long lag = lo; lag <= hi; ++lag) top = std::max(top, r(lag));
    long best = lo;
    while (best < hi && !(r(best) >= 0.9 * top && r(best) >= r(best - 1) && r(best) >= r(best + 1))) ++best;
    const double a = r(best - 1), b = r(best), c = r(best + 1), den = a - 2 * b + c;
    const double lag = best + (den < 0 ? 0.5 * (a - c) / den : 0.0);
    return h.sampleRate / lag;
}

TEST(SlowedImage, LastsItsLengthOverTheSpeedAndKeepsThePitch) {
    struct Case {
        int rate, channels;
        double f0;
    };
    for (const Case& k : {Case{22050, 1, 140.0}, Case{44100, 2, 220.0}, Case{11025, 1, 110.0}}) {
        const SoundImage original = vowel(3.0, k.f0, k.rate, k.channels);
        const double length = SoundDuration(original), pitch = pitchOf(original);
        ASSERT_NEAR(pitch, k.f0, k.f0 * 0.01);
        for (int speed : kPlaySpeeds) {
            SCOPED_TRACE(std::to_string(k.rate) + " Hz, " + std::to_string(k.channels) + " channels, speed " +
                         std::to_string(speed));
            const SoundImage slowed = slowedImage(original, speed);
            ASSERT_TRUE(slowed);
            const WavInfo h = ReadWavHeader(slowed->data());
            EXPECT_EQ(h.sampleRate, k.rate);
            EXPECT_EQ(h.channels, k.channels);
            EXPECT_EQ(slowed->size(), static_cast<size_t>(kWavHeaderSize + h.dataLength));
            EXPECT_NEAR(SoundDuration(slowed), length * 100 / speed, length * 100 / speed * 0.02);
            EXPECT_NEAR(pitchOf(slowed), pitch, pitch * 0.03);
            if (speed == kFullSpeed) {
                EXPECT_EQ(slowed, original);  // the image itself
            }
        }
    }
}

TEST(SlowedImage, TakesWhatItIsGiven) {
    const SoundImage original = vowel(1.0, 150, 22050, 1);
    // A speed out of range is brought into it.
    EXPECT_EQ(slowedImage(original, 140), original);
    EXPECT_NEAR(SoundDuration(slowedImage(original, 10)), 2.0, 0.04);
    // No image, a header alone, a header without a rate: given back as they are.
    EXPECT_EQ(slowedImage(nullptr, 70), nullptr);
    auto header = std::make_shared<std::vector<unsigned char>>(kWavHeaderSize);
    WriteWavHeader(header->data(), 1, 22050, 0);
    EXPECT_EQ(slowedImage(header, 70), header);
    auto noRate = std::make_shared<std::vector<unsigned char>>(*original);
    WriteWavHeader(noRate->data(), 1, 0, static_cast<int>(noRate->size() - kWavHeaderSize));
    EXPECT_EQ(slowedImage(noRate, 70), noRate);
}

}  // namespace
