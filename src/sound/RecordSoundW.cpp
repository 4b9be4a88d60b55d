#include "sound/RecordSoundW.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/AudioOut.h"
#include "sound/MyPlayer.h"

alignas(16) unsigned char SoundR[kSoundRSize];
unsigned char* const pcSoundRcrds = SoundR;

namespace {
constexpr int kMaxRecordSamples = (kSoundRSize - kWavHeaderSize) / 2;

int samplesFor(double n) {
    if (!(n > 0)) return 0;
    return n >= kMaxRecordSamples ? kMaxRecordSamples : static_cast<int>(n);
}
}  // namespace

void InitializeRecordMemory() {
    // The learner may move on while a recording still runs: the device must
    // not go on writing into the buffer prepared for the next one.
    audioOut().stopCapture();
    const WavInfo h = ReadWavHeader(pcSoundPiece.load());
    double seconds = 0.0;  // a buffer without a sound yet counts as none
    if (h.channels > 0 && h.sampleRate > 0) {
        const int frames = (h.dataLength / 2) / h.channels;
        seconds = static_cast<double>(frames) / h.sampleRate;
    }
    const int n = samplesFor((seconds + 1.0) * 22050);
    // The announced silence must be silence, also past the first 2 MiB.
    std::memset(SoundR, 0, std::max(2097152, kWavHeaderSize + 2 * n));
    WriteWavHeader(SoundR, 1, 22050, 2 * n);
}

bool StartRecord(float x) {
    const double secs = std::isfinite(x) ? x : 0.0;
    const int m = samplesFor((secs * 1000 + 200) / 1000 * 11025);
    WriteWavHeader(SoundR, 1, 11025, 2 * m);
    const int captured = std::min(samplesFor(secs * 11025), m);
    if (captured <= 0) return false;
    return audioOut().startCapture(SoundR + kWavHeaderSize, static_cast<size_t>(captured));
}
