#include "maker/pitch.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

#include "maker/audio.h"
#include "maker/mfcc.h"

namespace makemodule {

namespace {

// 8 kHz keeps every voice's F0 and its first harmonics and halves the work.
constexpr int kRate = 8000;
constexpr int kHopP = kRate / 100;                                           // 10 ms
constexpr int kWin = 200;                                                    // 25 ms
constexpr int kMaxTau = static_cast<int>(kRate / kMinPitchHz) + 1;           // 134
constexpr int kMinTau = static_cast<int>(kRate / kMaxPitchHz);               // 16
constexpr int kSpan = kWin + kMaxTau;                                        // samples one frame reads
constexpr int kFftN = 1024;                                                  // >= kSpan + kWin: no wrap-around
constexpr float kThreshold = 0.15f;  // YIN's absolute threshold
constexpr float kVoiced = 0.35f;     // above this the best dip is taken for noise
constexpr float kSilenceDb = -50.0f; // quieter frames have no voice worth drawing

class Yin {
public:
    Yin() {
        std::lock_guard<std::mutex> lock(fftwPlannerLock());
        a_ = fftwf_alloc_real(kFftN);
        b_ = fftwf_alloc_real(kFftN);
        fa_ = fftwf_alloc_complex(kFftN / 2 + 1);
        fb_ = fftwf_alloc_complex(kFftN / 2 + 1);
        pa_ = fftwf_plan_dft_r2c_1d(kFftN, a_, fa_, FFTW_ESTIMATE);
        pb_ = fftwf_plan_dft_r2c_1d(kFftN, b_, fb_, FFTW_ESTIMATE);
        pc_ = fftwf_plan_dft_c2r_1d(kFftN, fa_, a_, FFTW_ESTIMATE);
    }
    ~Yin() {
        std::lock_guard<std::mutex> lock(fftwPlannerLock());
        fftwf_destroy_plan(pa_);
        fftwf_destroy_plan(pb_);
        fftwf_destroy_plan(pc_);
        fftwf_free(a_);
        fftwf_free(b_);
        fftwf_free(fa_);
        fftwf_free(fb_);
    }
    Yin(const Yin&) = delete;
    Yin& operator=(const Yin&) = delete;

    // F0 of the kSpan samples at x, 0 when unvoiced.
    float operator()(const float* x) {
        double energy = 0;
        for (int i = 0; i < kWin; ++i) energy += double(x[i]) * x[i];
        if (10.0 * std::log10(energy / kWin + 1e-12) < kSilenceDb) return 0;
        // c(tau) = sum_j x[j] x[j + tau], j < kWin, as one correlation by FFT.
        std::fill(a_, a_ + kFftN, 0.0f);
        std::fill(b_, b_ + kFftN, 0.0f);
        std::copy(x, x + kWin, a_);
        std::copy(x, x + kSpan, b_);
        fftwf_execute(pa_);
        fftwf_execute(pb_);
        for (int k = 0; k <= kFftN / 2; ++k) {
            const float re = fa_[k][0] * fb_[k][0] + fa_[k][1] * fb_[k][1];
            const float im = fa_[k][0] * fb_[k][1] - fa_[k][1] * fb_[k][0];
            fa_[k][0] = re;
            fa_[k][1] = im;
        }
        fftwf_execute(pc_);  // a_ now holds kFftN * c(tau)
        // d(tau) = e(0) + e(tau) - 2 c(tau), e(tau) the energy of x[tau, tau + kWin).
        double e0 = 0;
        for (int i = 0; i < kWin; ++i) e0 += double(x[i]) * x[i];
        double et = e0, sum = 0;
        for (int tau = 1; tau <= kMaxTau; ++tau) {
            et += double(x[tau + kWin - 1]) * x[tau + kWin - 1] - double(x[tau - 1]) * x[tau - 1];
            const double d = std::max(0.0, e0 + et - 2.0 * a_[tau] / kFftN);
            sum += d;
            cmnd_[tau] = sum > 0 ? static_cast<float>(d * tau / sum) : 1.0f;
        }
        int best = -1;
        for (int tau = kMinTau; tau <= kMaxTau; ++tau) {
            if (cmnd_[tau] < kThreshold) {
                while (tau + 1 <= kMaxTau && cmnd_[tau + 1] < cmnd_[tau]) ++tau;
                best = tau;
                break;
            }
        }
        if (best < 0) {
            best = kMinTau;
            for (int tau = kMinTau; tau <= kMaxTau; ++tau)
                if (cmnd_[tau] < cmnd_[best]) best = tau;
            if (cmnd_[best] > kVoiced) return 0;
        }
        double tau = best;
        if (best > kMinTau && best < kMaxTau) {
            const double l = cmnd_[best - 1], c = cmnd_[best], r = cmnd_[best + 1], den = l - 2 * c + r;
            if (den > 0) tau += std::clamp(0.5 * (l - r) / den, -0.5, 0.5);
        }
        return static_cast<float>(kRate / tau);
    }

private:
    float *a_ = nullptr, *b_ = nullptr;
    fftwf_complex *fa_ = nullptr, *fb_ = nullptr;
    fftwf_plan pa_ = nullptr, pb_ = nullptr, pc_ = nullptr;
    float cmnd_[kMaxTau + 1] = {};
};

// Voiced runs shorter than 40 ms are taken for noise; a 5-frame median
// removes single octave errors.
void tidy(std::vector<float>& f) {
    const size_t n = f.size();
    for (size_t i = 0; i < n;) {
        if (f[i] <= 0) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && f[j] > 0) ++j;
        if (j - i < 4) std::fill(f.begin() + static_cast<std::ptrdiff_t>(i), f.begin() + static_cast<std::ptrdiff_t>(j), 0.0f);
        i = j;
    }
    std::vector<float> out(f);
    float w[5];
    for (size_t i = 0; i < n; ++i) {
        if (f[i] <= 0) continue;
        int c = 0;
        for (size_t q = i >= 2 ? i - 2 : 0; q <= std::min(n - 1, i + 2); ++q)
            if (f[q] > 0) w[c++] = f[q];
        std::nth_element(w, w + c / 2, w + c);
        out[i] = w[c / 2];
    }
    f.swap(out);
}

}  // namespace

std::vector<float> pitchCurve(const float* x, size_t n, int rate) {
    std::vector<float> s;
    if (n == 0 || rate <= 0) return {};
    {
        Resampler to8k(rate, kRate);
        to8k.push(x, n, s);
        to8k.finish(s);
    }
    // MFCC frame j is centred at 10 j + 12.5 ms, which is sample 80 j + 100 here
    // (kWin / 2): the analysis span is centred there, zeros before the start.
    const size_t frames = (static_cast<size_t>(std::llround(static_cast<double>(n) * kFeatureRate / rate)) + kHop - 1) / kHop;
    constexpr size_t kLead = kSpan / 2;
    std::vector<float> padded(kLead + s.size() + kSpan, 0.0f);
    std::copy(s.begin(), s.end(), padded.begin() + kLead);
    std::vector<float> f0(frames, 0.0f);
    Yin yin;
    for (size_t j = 0; j < frames; ++j) {
        const size_t at = j * kHopP + kWin / 2;  // centre + kLead - kSpan / 2
        if (at + kSpan > padded.size()) break;
        f0[j] = yin(&padded[at]);
    }
    tidy(f0);
    return f0;
}

}  // namespace makemodule
