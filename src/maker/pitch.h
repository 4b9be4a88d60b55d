#pragma once
// The voice's fundamental frequency (F0) by YIN: the cumulative mean
// normalised difference function, its difference computed by FFT (FFTW).
#include <cstddef>
#include <vector>

namespace makemodule {

constexpr double kMinPitchHz = 60, kMaxPitchHz = 500;

// F0 in Hz every 10 ms, on the same frames as the MFCC (frame j centred at
// frameTime(j)); 0 where there is no voice. x: mono samples at `rate`.
std::vector<float> pitchCurve(const float* x, size_t n, int rate);

}  // namespace makemodule
