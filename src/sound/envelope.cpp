/*
 * Shapes a span's level in pieces. ShapeSoundLevel splits the frames into a leading margin, K
 * roughly one-second pieces and a trailing margin, and normilizePart ramps the gain linearly
 * across each piece from one boundary gain to the next. The gain starts at 0 and ends at 0, which
 * makes the fades. With iAdjustSLevel set, each boundary gain comes from getRMS over the window
 * between the neighbouring piece midpoints; otherwise it is 1.
 */
#include "sound/envelope.h"

#include <algorithm>

#include "sound/wavimage.h"
#include "text/log.h"
#include "text/numbers.h"

void normilizePart(int first, int end, float gFirst, float gEnd, const unsigned char* src, unsigned char* dst) {
    const int count = end - first;
    if (count <= 0) return;
    const double t = gFirst, dg = static_cast<double>(gEnd) - gFirst;
    for (int j = 0; j < count; ++j) {
        // The gain reaches gEnd only at `end`, which is excluded; values beyond ±32760 are clipped
        // before narrowing to 16 bits.
        double v = SampleAt(src, first + j) * (t + dg * j / count);
        int16_t s;
        if (v > 32760.0)
            s = 32760;
        else if (v < -32760.0)
            s = -32760;
        else
            s = static_cast<int16_t>(v);
        SetSampleAt(dst, first + j, s);
    }
}

float getRMS(int first, int end, float, const unsigned char* samples) {
    int mx = 0, mn = 0;
    for (int i = first; i < end; ++i) {
        int s = SampleAt(samples, i);
        if (s > mx) mx = s;
        if (s < mn) mn = s;
    }
    int peak = std::max(mx, -mn);
    // A peak of 0 gives the cap of 3; a peak of 12288 gives 24576 / 12288 = 2.
    float g = peak < 1 ? 3.0f : std::min(3.0f, 24576.0f / peak);
    if (bDebug) {
        double p1 = std::max(peak, 1);
        addToLogF(0, "MAX: %8.1f  RMS: %7.3f  RMS: %7.3f\n", p1, 24576.0 / p1, g);
    }
    return g;
}

void ShapeSoundLevel(const unsigned char* src, unsigned char* dst, int N, int ch, int sr, const SoundParams& params) {
    if (N < 0) N = 0;
    if (ch < 1) ch = 1;
    if (sr < 1) sr = 1;
    int L = toIntSaturated(std::min(params.margin(), 1.0) * sr);
    // The margin is kept small enough that at least 20 frames remain between the two margins.
    if (L >= N / 2 - 9) L = N / 2 - 10;
    // A span shorter than the margins (or a negative margin setting) has no
    // fade of negative length: the envelope then stays inside the samples.
    if (L < 0) L = 0;
    // K counts whole seconds in the core, and M spreads the core evenly over them. For example, N
    // 100000, sr 10000 and L 30000 give core 40000, K 4 and M 10000. A core under one second is a
    // single piece.
    const int K = (N - 2 * L) / sr;
    double M;
    int S, R;
    if (K >= 1) {
        M = static_cast<double>(N - 2 * L) / K;
        S = K + 2;
        R = K + 1;
    } else {
        M = N - 2 * L;
        S = 3;
        R = 2;
    }
    if (bDebug) {
        addToLogF(0, "DCount:%i \n", N);
    }
    float t = 0.0f;
    int o = 0, u = 0;
    // Each pass ramps frames u..v from the previous gain t to the gain g for boundary v, then
    // moves v and the end of the measuring window forward.
    for (int i = 0; i < S; ++i) {
        int v, w;
        float g;
        if (i < R) {
            int C = toIntSaturated(L + M * i + M * 0.5);
            w = std::min(C, N);
            v = toIntSaturated(L + M * i);
            if (bDebug) {
                addToLogF(0, "i:%3i  S:%8i F:%8i  S:%8i F:%8i ", i, o, w, u, v);
            }
            g = params.iAdjustSLevel == 0 ? 1.0f : getRMS(o * ch, w * ch, 0.0f, src);
        } else {
            if (bDebug) {
                addToLogF(0, "i:%3i  S:%8i F:%8i  S:%8i F:%8i 0.\n", i, o, N, u, N);
            }
            v = N;
            w = N;
            g = 0.0f;
        }
        normilizePart(u * ch, v * ch, t, g, src, dst);
        o = w;
        t = g;
        u = v;
    }
}

