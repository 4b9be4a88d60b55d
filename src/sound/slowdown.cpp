#include "sound/slowdown.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstring>

SoundImage slowedImage(const SoundImage& image, int speedPercent) {
    const int speed = std::clamp(speedPercent, kSlowestSpeed, kFullSpeed);
    if (speed == kFullSpeed || !image || image->size() <= kWavHeaderSize) return image;
    const WavInfo h = ReadWavHeader(image->data());
    if (h.channels <= 0 || h.sampleRate <= 0) return image;
    const size_t channels = static_cast<size_t>(h.channels);
    const size_t bytes = std::min(static_cast<size_t>(std::max(h.dataLength, 0)), image->size() - kWavHeaderSize);
    const size_t frames = bytes / 2 / channels;
    if (frames == 0) return image;

    std::vector<std::vector<float>> in(channels, std::vector<float>(frames));
    const unsigned char* samples = image->data() + kWavHeaderSize;
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels; ++c)
            in[c][i] = static_cast<float>(SampleAt(samples, static_cast<long>(i * channels + c))) / 32768.0f;
    std::vector<const float*> inPtr(channels);
    for (size_t c = 0; c < channels; ++c) inPtr[c] = in[c].data();

    // Offline: the whole sound is studied first, which places the stretch
    // where it is least heard and gives the exact length. The faster engine
    // keeps a 10-second sentence well under a fifth of a second; speech is
    // smooth, so its transients are kept crisp and its channels together.
    // No threads of its own: the loader is the worker, and with them the
    // output may not all be there when process() returns.
    using RB = RubberBand::RubberBandStretcher;
    RB rb(static_cast<size_t>(h.sampleRate), channels,
          RB::OptionProcessOffline | RB::OptionEngineFaster | RB::OptionTransientsCrisp | RB::OptionChannelsTogether |
              RB::OptionThreadingNever,
          100.0 / speed);
    rb.setExpectedInputDuration(frames);
    rb.setMaxProcessSize(frames);
    rb.study(inPtr.data(), frames, true);
    rb.process(inPtr.data(), frames, true);

    const size_t want = static_cast<size_t>(std::llround(static_cast<double>(frames) * 100.0 / speed));
    std::vector<std::vector<float>> out(channels, std::vector<float>(want + 4096));
    size_t got = 0;
    for (int avail = rb.available(); avail > 0 && got < out[0].size(); avail = rb.available()) {
        std::vector<float*> outPtr(channels);
        for (size_t c = 0; c < channels; ++c) outPtr[c] = out[c].data() + got;
        got += rb.retrieve(outPtr.data(), std::min(static_cast<size_t>(avail), out[0].size() - got));
    }
    got = std::min(got, want);

    auto slowed = std::make_shared<std::vector<unsigned char>>(kWavHeaderSize + got * channels * 2);
    WriteWavHeader(slowed->data(), h.channels, h.sampleRate, static_cast<int>(got * channels * 2));
    unsigned char* dst = slowed->data() + kWavHeaderSize;
    for (size_t i = 0; i < got; ++i)
        for (size_t c = 0; c < channels; ++c) {
            const float v = std::clamp(out[c][i] * 32768.0f, -32768.0f, 32767.0f);
            SetSampleAt(dst, static_cast<long>(i * channels + c), static_cast<int16_t>(std::lrint(v)));
        }
    return slowed;
}
