/*
 * Turns a WAV image into line segments that trace the first channel. Each frame maps to an x
 * column. When several frames fall in one column, the segment into the next column rises to their
 * highest value and a vertical line drops to their lowest, so the peaks survive at any zoom.
 * Frames past `readable` are drawn as zero.
 */
#include "sound/SoundGraph.h"

#include <algorithm>

#include "sound/wavimage.h"

std::vector<SoundGraphLine> SoundGraphLines(const unsigned char* image, size_t capacity, size_t readable, int left,
                                            int top, int width, int height) {
    std::vector<SoundGraphLine> lines;
    if (!image || capacity < kWavHeaderSize || readable < kWavHeaderSize) return lines;
    const WavInfo h = ReadWavHeader(image);
    if (h.channels <= 0 || h.sampleRate <= 0) return lines;
    const int c = h.channels;
    long long F = static_cast<long long>(h.dataLength) / 2 / c;
    // A header may announce more than the buffer holds: draw what is there.
    F = std::min<long long>(F, static_cast<long long>((capacity - kWavHeaderSize) / 2 / c));
    if (F <= 0) return lines;
    // u is microseconds per frame, S is the span plus 0.1 s, and m is pixels per microsecond. For
    // example, 11025 frames at 11025 Hz with width 550 gives S = 1100000 and m = 0.0005, so frame
    // 2205 (0.2 s) lands at about x = 100.
    const double u = 1000000.0 / h.sampleRate;
    const double S = F * u + 100000.0;
    const double m = width / S;
    const double k = (height / 2) / 32868.0;
    const int yc = top + height / 2;
    const unsigned char* samples = image + kWavHeaderSize;
    // Frames whose first sample may be read.
    const long long readableFrames = static_cast<long long>((std::min(readable, capacity) - kWavHeaderSize) / 2 / c);

    int px = left, py = yc;
    long long column = -1;  // none yet
    bool several = false;
    int lo = 0, hi = 0;
    lines.reserve(static_cast<size_t>(std::max(width, 0)) * 2 + 2);
    // Drawing starts at frame 1, with the pen on the centre line at the left edge.
    for (long long j = 1; j < F; ++j) {
        const int s = j < readableFrames ? SampleAt(samples, j * c) : 0;
        const long long x = static_cast<long long>(m * j * u);
        if (x == column) {
            lo = std::min(lo, s);
            hi = std::max(hi, s);
            several = true;
            continue;
        }
        const int X = left + static_cast<int>(x);
        // The column just left gathered several frames: a segment to its highest value, then a
        // vertical line to its lowest, both at the new column's x; the pen then rests on the
        // lowest.
        if (several) {
            const int yHi = static_cast<int>(yc - k * hi), yLo = static_cast<int>(yc - k * lo);
            lines.push_back({px, py, X, yHi});
            lines.push_back({X, yHi, X, yLo});
            px = X;
            py = yLo;
            several = false;
        } else {
            const int y = static_cast<int>(yc - k * s);
            lines.push_back({px, py, X, y});
            px = X;
            py = y;
        }
        lo = hi = s;
        column = x;
    }
    return lines;
}
