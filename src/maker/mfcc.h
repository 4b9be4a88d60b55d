#pragma once
// Acoustic features for alignment: MFCC (FFT by libfftw3) every 10 ms of
// 16 kHz mono sound, and each frame's level.
#include <cstddef>
#include <mutex>
#include <vector>

namespace makemodule {

constexpr int kFeatureRate = 16000;
constexpr int kHop = 160;  // 10 ms
constexpr int kWindow = 400;  // 25 ms
constexpr int kCeps = 13;
constexpr double kFrameSec = static_cast<double>(kHop) / kFeatureRate;

// Seconds of the centre of frame j.
inline double frameTime(double j) { return (j * kHop + kWindow / 2.0) / kFeatureRate; }

// FFTW's planner is not thread-safe (executing a plan is): every plan of the
// maker is made and destroyed under this lock.
std::mutex& fftwPlannerLock();

class FeatureExtractor {
public:
    // highHz: the top of the highest band; sounds recorded at different rates
    // are compared below the lower rate's limit.
    // warp: the bands' frequencies are multiplied by it (a longer or shorter
    // vocal tract than another voice's moves all formants by about one factor).
    explicit FeatureExtractor(double highHz = 7600, double warp = 1.0);
    ~FeatureExtractor();
    FeatureExtractor(const FeatureExtractor&) = delete;
    FeatureExtractor& operator=(const FeatureExtractor&) = delete;
    // Samples at kFeatureRate; frames are computed as soon as they are whole.
    void push(const float* x, size_t n);
    // Pads the tail so that every sample is in a frame.
    void finish();
    size_t frames() const { return level.size(); }

    std::vector<float> mfcc;   // frames × kCeps, c0 first
    std::vector<float> level;  // dB of full scale, per frame

private:
    void frame(const float* x);
    std::vector<float> pending_;
    size_t pendingAt_ = 0;
    size_t seen_ = 0;
    float* in_ = nullptr;
    void* out_ = nullptr;
    void* plan_ = nullptr;
    std::vector<float> window_, mel_, dct_, power_, bands_;
    std::vector<int> melFirst_, melLast_;
};

}  // namespace makemodule
