#pragma once
// A sound back end that plays and records nothing: the benchmarks measure the
// learning loop and the sounds it makes, not a device.
#include "sound/AudioOut.h"

class SilentAudio : public AudioOut {
public:
    bool play(const unsigned char*, size_t) override { return true; }
    void stop() override {}
    bool isPlaying() override { return false; }
    bool startCapture(unsigned char*, size_t) override { return false; }
    bool isCapturing() override { return false; }
    size_t capturedSamples() override { return 0; }
    void stopCapture() override {}
    void shutdown() override {}
};
