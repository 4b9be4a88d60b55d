// Slower playback with the pitch kept, as the loader makes it:
//   time: a 10-second spoken sentence (flite, 22050 Hz mono, as a module's
//     sound is decoded) slowed to 0.7, on one core (target <= 0.2 s);
//   length: the slowed sound lasts its length ÷ speed (target within 2 %),
//     at every speed the learning page offers;
//   pitch: a held vowel's F0 (YIN, the speech comparison's pitch curve)
//     before and after (target within 3 %).
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/speech.h"
#include "maker/pitch.h"
#include "sound/slowdown.h"

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Builds a WAV image of 16-bit samples: the header, then two bytes per sample, so the data length
// given to the header is the sample count times 2.
SoundImage imageOf(const fx::Pcm& pcm) {
    auto image = std::make_shared<std::vector<unsigned char>>(kWavHeaderSize + pcm.samples.size() * 2);
    WriteWavHeader(image->data(), pcm.channels, pcm.rate, static_cast<int>(pcm.samples.size() * 2));
    for (size_t i = 0; i < pcm.samples.size(); ++i) SetSampleAt(image->data() + kWavHeaderSize, static_cast<long>(i), pcm.samples[i]);
    return image;
}

// A held vowel: F0 pulses through two resonances.
SoundImage vowel(double seconds, double f0, int rate) {
    fx::Pcm p;
    p.rate = rate;
    double phase = 0;
    // Phase advances f0/rate each sample, and t is the time in seconds since the last pulse, so
    // every period restarts a burst of 700 Hz and 1200 Hz that decays. At 120 Hz and 22050 Hz a
    // period is about 183.75 samples. The peak, 6000 × 1.6 = 9600, fits in int16.
    for (size_t i = 0; i < static_cast<size_t>(seconds * rate); ++i) {
        phase += f0 / rate;
        const double t = (phase - std::floor(phase)) / f0;
        p.samples.push_back(static_cast<int16_t>(6000 * std::exp(-t * 900) * (std::sin(2 * M_PI * 700 * t) + 0.6 * std::sin(2 * M_PI * 1200 * t))));
    }
    return imageOf(p);
}

// Scales the samples to floats in [-1, 1), takes the pitch curve, drops frames at 0 or below, and
// returns the middle voiced value, or 0 when no frame is voiced.
double medianPitch(const SoundImage& image) {
    const WavInfo h = ReadWavHeader(image->data());
    std::vector<float> x(static_cast<size_t>(h.dataLength / 2));
    for (size_t i = 0; i < x.size(); ++i) x[i] = SampleAt(image->data() + kWavHeaderSize, static_cast<long>(i)) / 32768.0f;
    std::vector<float> f = makemodule::pitchCurve(x.data(), x.size(), h.sampleRate);
    f.erase(std::remove_if(f.begin(), f.end(), [](float v) { return v <= 0; }), f.end());
    if (f.empty()) return 0;
    // nth_element orders the vector only far enough to place the middle element. With an even
    // count it picks the upper of the two middle values.
    std::nth_element(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(f.size() / 2), f.end());
    return f[f.size() / 2];
}

}  // namespace

int main() {
    // About ten seconds of speech.
    fx::SpeechOptions o;
    o.voice = "slt";
    o.rate = 22050;
    o.lead = o.tail = 0.2;
    o.minPause = o.maxPause = 0.3;
    std::string error;
    const auto speech = fx::speakSentences({"The children were playing football in the park after school.",
                                            "Could you tell me where the nearest post office is?",
                                            "My sister bought a small red car last week, and she drives it every day."},
                                           o, &error);
    if (!speech) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    fx::Pcm ten = speech->pcm;
    // Truncates or pads the speech with zeros to exactly ten seconds, so every speed's expected
    // length is simply 10 ÷ speed.
    ten.samples.resize(static_cast<size_t>(10 * ten.rate), 0);
    const SoundImage sentence = imageOf(ten);

    std::vector<double> cpu;
    for (int run = 0; run < 5; ++run) {
        // Thread CPU time is used so the figure counts only this thread's work on one core,
        // whatever else the machine is running.
        const double t0 = cpuSeconds();
        const SoundImage slowed = slowedImage(sentence, 70);
        cpu.push_back(cpuSeconds() - t0);
        // The failure check comes after the timing is recorded, and a missing image ends the run
        // with status 1.
        if (!slowed) return 1;
    }
    // Sorting the five runs puts the median at index 2 and the largest at the back.
    std::sort(cpu.begin(), cpu.end());
    std::printf("time: a 10-second sentence (22050 Hz mono) slowed to 0.7: median %.3f s, largest %.3f s of one core "
                "(target <= 0.2 s)\n",
                cpu[cpu.size() / 2], cpu.back());

    double worstLength = 0, worstPitch = 0;
    std::printf("%-6s %10s %12s %12s\n", "speed", "length", "vowel 120 Hz", "vowel 210 Hz");
    const SoundImage low = vowel(3.0, 120, 22050), high = vowel(3.0, 210, 22050);
    const double lowF0 = medianPitch(low), highF0 = medianPitch(high);
    for (int speed : kPlaySpeeds) {
        // Speeds are in hundredths, so 70 means 0.7 and the expected length is 10 × 100 / 70 ≈
        // 14.29 s.
        const double want = 10.0 * 100 / speed;
        const double length = SoundDuration(slowedImage(sentence, speed));
        const double lp = medianPitch(slowedImage(low, speed)), hp = medianPitch(slowedImage(high, speed));
        // Keeps the worst relative error over all speeds. For example, 14.0 s against 14.29 s is
        // about 2 %.
        worstLength = std::max(worstLength, std::abs(length / want - 1));
        worstPitch = std::max({worstPitch, std::abs(lp / lowF0 - 1), std::abs(hp / highF0 - 1)});
        std::printf("%-6.1f %9.3fs %9.1f Hz %9.1f Hz\n", speed / 100.0, length, lp, hp);
    }
    std::printf("length: worst %.2f %% from length / speed (target within 2 %%)\n", 100 * worstLength);
    std::printf("pitch: held vowels %.1f Hz and %.1f Hz before; worst change %.2f %% (target within 3 %%)\n", lowF0, highF0,
                100 * worstPitch);
    return 0;
}
