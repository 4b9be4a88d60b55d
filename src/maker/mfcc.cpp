/*
 * Turns a stream of 16 kHz samples into one 13-coefficient MFCC vector and one dB level for every
 * 10 ms frame. The constructor makes an FFTW plan under the shared planner lock and precomputes
 * the Hamming window, the triangular mel filters and a DCT table. push() buffers samples and runs
 * frame() on each whole 400-sample window, stepping kHop samples at a time, and finish() pads the
 * tail with zeros and trims any frame past those the sound covers. frame() uses in_, out_, power_
 * and bands_ as scratch, so calls on one extractor must not overlap.
 */
#include "maker/mfcc.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace makemodule {

namespace {
// The 400-sample window is zero-padded to 512 points, giving 257 bins 31.25 Hz apart at 16 kHz.
constexpr int kFft = 512;
constexpr int kBins = kFft / 2 + 1;
constexpr int kBands = 26;
constexpr double kLowHz = 80;

// Mel scale and its inverse: mel(700) = 2595·log10(2), about 781.
double mel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double hz(double m) { return 700.0 * (std::pow(10.0, m / 2595.0) - 1.0); }
}  // namespace

std::mutex& fftwPlannerLock() {
    static std::mutex lock;
    return lock;
}

FeatureExtractor::FeatureExtractor(double highHz, double warp) {
    {
        std::lock_guard<std::mutex> lock(fftwPlannerLock());
        in_ = fftwf_alloc_real(kFft);
        out_ = fftwf_alloc_complex(kBins);
        plan_ = fftwf_plan_dft_r2c_1d(kFft, in_, static_cast<fftwf_complex*>(out_), FFTW_ESTIMATE);
    }
    window_.resize(kWindow);
    for (int i = 0; i < kWindow; ++i) window_[static_cast<size_t>(i)] = static_cast<float>(0.54 - 0.46 * std::cos(2 * M_PI * i / (kWindow - 1)));
    // Triangular mel filters, kept as one row per band over its bins.
    mel_.assign(static_cast<size_t>(kBands * kBins), 0.0f);
    melFirst_.assign(kBands, 0);
    melLast_.assign(kBands, 0);
    // 28 points evenly spaced in mel between mel(80) and mel(highHz), with highHz clamped to
    // 160..8000 Hz; band b rises from point b to b+1 and falls to b+2, and warp scales every edge.
    // Bins stop at 8000 Hz, so any part of a band that warp pushes above that gets no weight.
    const double lo = mel(kLowHz), hi = mel(std::clamp(highHz, 2 * kLowHz, kFeatureRate / 2.0));
    for (int b = 0; b < kBands; ++b) {
        const double f0 = warp * hz(lo + (hi - lo) * b / (kBands + 1)), f1 = warp * hz(lo + (hi - lo) * (b + 1) / (kBands + 1)),
                     f2 = warp * hz(lo + (hi - lo) * (b + 2) / (kBands + 1));
        // Starts past the last bin so that min finds the band's first weighted bin; a band
        // covering no bin keeps first = kBins and last = 0, so frame() sums nothing for it.
        melFirst_[static_cast<size_t>(b)] = kBins;
        for (int k = 0; k < kBins; ++k) {
            const double f = static_cast<double>(k) * kFeatureRate / kFft;
            double w = 0;
            if (f > f0 && f <= f1) w = (f - f0) / (f1 - f0);
            else if (f > f1 && f < f2) w = (f2 - f) / (f2 - f1);
            if (w > 0) {
                mel_[static_cast<size_t>(b * kBins + k)] = static_cast<float>(w);
                melFirst_[static_cast<size_t>(b)] = std::min(melFirst_[static_cast<size_t>(b)], k);
                melLast_[static_cast<size_t>(b)] = k;
            }
        }
    }
    // Each row is a DCT-II basis vector scaled by sqrt(2/kBands); row 0 gives c0, the scaled sum
    // of the log band energies.
    dct_.resize(static_cast<size_t>(kCeps * kBands));
    for (int c = 0; c < kCeps; ++c)
        for (int b = 0; b < kBands; ++b)
            dct_[static_cast<size_t>(c * kBands + b)] = static_cast<float>(std::cos(M_PI * c * (b + 0.5) / kBands) * std::sqrt(2.0 / kBands));
    power_.resize(kBins);
    bands_.resize(kBands);
}

// Plans are destroyed under the same lock they were made under.
FeatureExtractor::~FeatureExtractor() {
    std::lock_guard<std::mutex> lock(fftwPlannerLock());
    fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
    fftwf_free(in_);
    fftwf_free(out_);
}

void FeatureExtractor::frame(const float* x) {
    double energy = 0;
    // prev restarts at 0, so each frame's pre-emphasis does not depend on the frame before.
    float prev = 0;
    for (int i = 0; i < kWindow; ++i) {
        // The level comes from the raw samples, before pre-emphasis: mean square over the window
        // in dB, so a full-scale sine (mean square 0.5) gives about -3 dB, and 1e-10 floors
        // silence at -100 dB.
        energy += double(x[i]) * x[i];
        // Pre-emphasis, then the window.
        in_[i] = (x[i] - 0.97f * prev) * window_[static_cast<size_t>(i)];
        prev = x[i];
    }
    std::fill(in_ + kWindow, in_ + kFft, 0.0f);
    fftwf_execute(static_cast<fftwf_plan>(plan_));
    const auto* spec = static_cast<const fftwf_complex*>(out_);
    for (int k = 0; k < kBins; ++k) power_[static_cast<size_t>(k)] = spec[k][0] * spec[k][0] + spec[k][1] * spec[k][1];
    for (int b = 0; b < kBands; ++b) {
        float s = 0;
        const float* w = &mel_[static_cast<size_t>(b * kBins)];
        for (int k = melFirst_[static_cast<size_t>(b)]; k <= melLast_[static_cast<size_t>(b)]; ++k) s += w[k] * power_[static_cast<size_t>(k)];
        // 1e-8 keeps the log finite for a band with no energy.
        bands_[static_cast<size_t>(b)] = std::log(s + 1e-8f);
    }
    for (int c = 0; c < kCeps; ++c) {
        float s = 0;
        const float* d = &dct_[static_cast<size_t>(c * kBands)];
        for (int b = 0; b < kBands; ++b) s += d[b] * bands_[static_cast<size_t>(b)];
        mfcc.push_back(s);
    }
    level.push_back(static_cast<float>(10.0 * std::log10(energy / kWindow + 1e-10)));
}

void FeatureExtractor::push(const float* x, size_t n) {
    // pending_ holds every sample not yet passed by a frame start; pendingAt_ is where the next
    // frame begins.
    pending_.insert(pending_.end(), x, x + n);
    seen_ += n;
    while (pending_.size() - pendingAt_ >= static_cast<size_t>(kWindow)) {
        frame(pending_.data() + pendingAt_);
        pendingAt_ += kHop;
    }
    // Consumed samples are erased only once more than 65536 have piled up, so erasing stays rare.
    if (pendingAt_ > 65536) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_));
        pendingAt_ = 0;
    }
}

void FeatureExtractor::finish() {
    // Frames until the last one whose start lies within the sound.
    const size_t want = (seen_ + kHop - 1) / kHop;
    // Also covers no samples at all: want is 0.
    if (frames() >= want) return;
    std::vector<float> pad(kWindow, 0.0f);
    push(pad.data(), pad.size());
    while (frames() > want) {
        level.pop_back();
        mfcc.resize(mfcc.size() - kCeps);
    }
    // seen_ counts only the real samples again, not the padding.
    seen_ -= pad.size();
}

}  // namespace makemodule
