#include "maker/align.h"

#include "maker/speechfeatures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

namespace makemodule {

namespace {

constexpr float kLevelWeight = 0.5f;
// Only the first cepstral coefficients (the spectrum's broad shape) are
// compared: two voices share that far more than the finer detail.
constexpr int kAlignCeps = 5;
constexpr size_t kCoarsest = 1500;  // frames of the shorter sequence at the coarsest level
constexpr float kInf = std::numeric_limits<float>::infinity();

inline float dist(const float* x, const float* y, int dim) {
    float s = 0;
    for (int k = 0; k < dim; ++k) {
        const float d = x[k] - y[k];
        s += d * d;
    }
    return std::sqrt(s);
}

struct Level {
    std::vector<float> a, b;
    size_t na = 0, nb = 0;
};

// Every two frames averaged into one.
void halve(const std::vector<float>& in, size_t n, int dim, std::vector<float>& out, size_t& nOut) {
    nOut = (n + 1) / 2;
    out.assign(nOut * static_cast<size_t>(dim), 0.0f);
    for (size_t i = 0; i < nOut; ++i) {
        const size_t p = 2 * i, q = std::min(2 * i + 1, n - 1);
        for (int k = 0; k < dim; ++k)
            out[i * static_cast<size_t>(dim) + static_cast<size_t>(k)] =
                0.5f * (in[p * static_cast<size_t>(dim) + static_cast<size_t>(k)] + in[q * static_cast<size_t>(dim) + static_cast<size_t>(k)]);
    }
}

// DTW restricted to columns [lo[i], hi[i]] of each row; symmetric steps
// (a diagonal step counts its distance twice). Returns the path from (0,0) to
// (na-1, nb-1) as pairs, or empty when cancelled.
std::vector<std::pair<int32_t, int32_t>> banded(const Level& L, int dim, const std::vector<int32_t>& lo,
                                                const std::vector<int32_t>& hi, const std::atomic<bool>* cancel,
                                                const std::function<void(double)>& progress) {
    const size_t na = L.na;
    std::vector<int64_t> start(na + 1, 0);
    for (size_t i = 0; i < na; ++i) start[i + 1] = start[i] + (hi[i] - lo[i] + 1);
    std::vector<uint8_t> step(static_cast<size_t>(start[na]));  // 0 diagonal, 1 from above, 2 from the left
    std::vector<float> prev, cur;
    int32_t prevLo = 0, prevHi = -1;
    for (size_t i = 0; i < na; ++i) {
        if ((i & 1023) == 0) {
            if (cancel && cancel->load()) return {};
            if (progress) progress(static_cast<double>(i) / static_cast<double>(na));
        }
        const int32_t l = lo[i], h = hi[i];
        cur.assign(static_cast<size_t>(h - l + 1), kInf);
        const float* ai = &L.a[i * static_cast<size_t>(dim)];
        uint8_t* st = &step[static_cast<size_t>(start[i])];
        for (int32_t j = l; j <= h; ++j) {
            const float d = dist(ai, &L.b[static_cast<size_t>(j) * static_cast<size_t>(dim)], dim);
            float best = kInf;
            uint8_t how = 0;
            if (i == 0 && j == 0) {
                best = d;
            } else {
                if (i > 0 && j - 1 >= prevLo && j - 1 <= prevHi) {
                    const float v = prev[static_cast<size_t>(j - 1 - prevLo)] + 2 * d;
                    if (v < best) best = v, how = 0;
                }
                if (i > 0 && j >= prevLo && j <= prevHi) {
                    const float v = prev[static_cast<size_t>(j - prevLo)] + d;
                    if (v < best) best = v, how = 1;
                }
                if (j > l) {
                    const float v = cur[static_cast<size_t>(j - 1 - l)] + d;
                    if (v < best) best = v, how = 2;
                }
            }
            cur[static_cast<size_t>(j - l)] = best;
            st[j - l] = how;
        }
        prev.swap(cur);
        prevLo = l;
        prevHi = h;
    }
    std::vector<std::pair<int32_t, int32_t>> path;
    int32_t i = static_cast<int32_t>(na) - 1, j = static_cast<int32_t>(L.nb) - 1;
    path.reserve(na + L.nb);
    while (i >= 0 && j >= 0) {
        path.emplace_back(i, j);
        if (i == 0 && j == 0) break;
        const uint8_t how = step[static_cast<size_t>(start[static_cast<size_t>(i)] + (j - lo[static_cast<size_t>(i)]))];
        if (how == 0) --i, --j;
        else if (how == 1) --i;
        else --j;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

std::vector<float> normaliseFeatures(const std::vector<float>& mfcc, size_t frames, int ceps, int* dimOut) {
    const int dim = std::min(ceps, kAlignCeps);
    if (dimOut) *dimOut = dim;
    // A moving average over five frames: the two voices differ in detail
    // more than in the slower course of the spectrum.
    return normalisedFeatures(mfcc, ceps, Stretch{0, frames}, dim, kLevelWeight, 2);
}

WarpPath warp(const std::vector<float>& a, size_t na, const std::vector<float>& b, size_t nb, int dim, int radius,
              const std::atomic<bool>* cancel, const std::function<void(double)>& progress) {
    WarpPath result;
    if (na == 0 || nb == 0) return result;
    // The pyramid: level 0 is the full resolution.
    std::vector<Level> levels(1);
    levels[0].a = a;
    levels[0].b = b;
    levels[0].na = na;
    levels[0].nb = nb;
    while (std::min(levels.back().na, levels.back().nb) > kCoarsest) {
        Level next;
        halve(levels.back().a, levels.back().na, dim, next.a, next.na);
        halve(levels.back().b, levels.back().nb, dim, next.b, next.nb);
        levels.push_back(std::move(next));
    }
    // Work per level is about proportional to its rows; level 0 is half of it.
    double done = 0;
    const double total = 2.0 - std::pow(0.5, static_cast<double>(levels.size() - 1));
    std::vector<std::pair<int32_t, int32_t>> path;
    for (size_t lv = levels.size(); lv-- > 0;) {
        const Level& L = levels[lv];
        std::vector<int32_t> lo(L.na), hi(L.na);
        if (lv == levels.size() - 1) {
            std::fill(lo.begin(), lo.end(), 0);
            std::fill(hi.begin(), hi.end(), static_cast<int32_t>(L.nb) - 1);
        } else {
            std::fill(lo.begin(), lo.end(), std::numeric_limits<int32_t>::max());
            std::fill(hi.begin(), hi.end(), -1);
            const int32_t lastCol = static_cast<int32_t>(L.nb) - 1;
            for (auto [i, j] : path)
                for (int32_t r = 2 * i; r <= 2 * i + 1 && r < static_cast<int32_t>(L.na); ++r) {
                    lo[static_cast<size_t>(r)] = std::min(lo[static_cast<size_t>(r)], std::max(0, 2 * j - radius));
                    hi[static_cast<size_t>(r)] = std::max(hi[static_cast<size_t>(r)], std::min(lastCol, 2 * j + 1 + radius));
                }
            // A connected staircase from the first cell to the last.
            for (size_t i = L.na - 1; i-- > 0;) lo[i] = std::min(lo[i], lo[i + 1]);
            for (size_t i = 1; i < L.na; ++i) hi[i] = std::max(hi[i], hi[i - 1]);
            lo[0] = 0;
            hi[L.na - 1] = lastCol;
            // Rows must overlap their neighbours so the path can pass.
            for (size_t i = 1; i < L.na; ++i) lo[i] = std::min(lo[i], hi[i - 1] + 1);
        }
        const double share = static_cast<double>(L.na) / static_cast<double>(levels[0].na) / total;
        path = banded(L, dim, lo, hi, cancel, [&](double f) {
            if (progress) progress(done + share * f);
        });
        done += share;
        if (path.empty()) {
            result.cancelled = true;
            return result;
        }
    }
    result.first.assign(na, std::numeric_limits<int32_t>::max());
    result.last.assign(na, -1);
    result.distance.assign(na, 0.0f);
    std::vector<int32_t> count(na, 0);
    for (auto [i, j] : path) {
        const auto r = static_cast<size_t>(i);
        result.first[r] = std::min(result.first[r], j);
        result.last[r] = std::max(result.last[r], j);
        result.distance[r] += dist(&a[r * static_cast<size_t>(dim)], &b[static_cast<size_t>(j) * static_cast<size_t>(dim)], dim);
        ++count[r];
    }
    for (size_t i = 0; i < na; ++i)
        if (count[i]) result.distance[i] /= static_cast<float>(count[i]);
    if (progress) progress(1.0);
    return result;
}

double pathCost(const float* a, size_t na, const float* b, size_t nb, int dim, size_t stride) {
    const size_t n = (na + stride - 1) / stride, m = (nb + stride - 1) / stride;
    if (n == 0 || m == 0) return kInf;
    std::vector<float> prev(m, kInf), cur(m);
    for (size_t i = 0; i < n; ++i) {
        const float* ai = a + i * stride * static_cast<size_t>(dim);
        for (size_t j = 0; j < m; ++j) {
            const float d = dist(ai, b + j * stride * static_cast<size_t>(dim), dim);
            float best = i == 0 && j == 0 ? 0.0f : kInf;
            if (i > 0 && j > 0) best = std::min(best, prev[j - 1] + d);
            if (i > 0) best = std::min(best, prev[j]);
            if (j > 0) best = std::min(best, cur[j - 1]);
            cur[j] = best + d;
        }
        prev.swap(cur);
    }
    return static_cast<double>(prev[m - 1]) / static_cast<double>(n + m);
}

Placement placeWithin(const std::vector<float>& a, size_t a0, size_t a1, const std::vector<float>& b, size_t b0,
                      size_t b1, int dim, size_t minLen, size_t maxLen) {
    Placement best;
    if (a1 <= a0 || b1 <= b0 || minLen > maxLen) return best;
    const size_t m = b1 - b0, n = a1 - a0;
    const auto D = static_cast<size_t>(dim);
    // Every frame of a is paired with one frame of b, each a little after the
    // one before (0 to kMaxStep frames): every path sums n distances, so a
    // short stretch is not cheaper for being short. The sums along the best
    // path to each cell, and the column its path began in (any of the first row).
    constexpr size_t kMaxStep = 3;
    std::vector<float> prev(m), cur(m);
    std::vector<uint32_t> prevFrom(m), curFrom(m);
    for (size_t i = 0; i < n; ++i) {
        const float* ai = &a[(a0 + i) * D];
        for (size_t j = 0; j < m; ++j) {
            float v = i == 0 ? 0.0f : kInf;
            uint32_t from = static_cast<uint32_t>(j);
            for (size_t s = 0; i > 0 && s <= std::min(j, kMaxStep); ++s)
                if (prev[j - s] < v) v = prev[j - s], from = prevFrom[j - s];
            cur[j] = v + dist(ai, &b[(b0 + j) * D], dim);
            curFrom[j] = from;
        }
        prev.swap(cur);
        prevFrom.swap(curFrom);
    }
    for (size_t j = 0; j < m; ++j) {
        const size_t len = j - prevFrom[j] + 1;
        if (len < minLen || len > maxLen) continue;
        const double c = static_cast<double>(prev[j]) / static_cast<double>(n);
        if (!best.found || c < best.cost) {
            best.found = true;
            best.cost = c;
            best.start = b0 + prevFrom[j];
            best.end = b0 + j;
        }
    }
    return best;
}

double matchScore(const std::vector<float>& a, size_t a0, size_t a1, const std::vector<float>& b, size_t nb, size_t b0,
                  size_t b1, int dim, uint32_t seed) {
    if (a1 <= a0 || b1 <= b0 || nb < 2) return 1.0;
    const size_t len = b1 - b0, stride = std::max<size_t>(1, std::max(a1 - a0, len) / 400);
    const float* pa = &a[a0 * static_cast<size_t>(dim)];
    const double own = pathCost(pa, a1 - a0, &b[b0 * static_cast<size_t>(dim)], len, dim, stride);
    std::mt19937 rng(seed);
    double other = 0;
    int count = 0;
    for (int r = 0; r < 8; ++r) {
        if (nb <= len) break;
        const size_t at = std::uniform_int_distribution<size_t>(0, nb - len)(rng);
        if (at + len > b0 && at < b1 && nb > 3 * len) {  // not the stretch itself
            --r;
            continue;
        }
        other += pathCost(pa, a1 - a0, &b[at * static_cast<size_t>(dim)], len, dim, stride);
        ++count;
    }
    if (count == 0 || other <= 0) return 1.0;
    return own / (other / count);
}

double refineBound(const std::vector<float>& level, double jd, bool isStart, int reach) {
    const auto n = static_cast<int64_t>(level.size());
    if (n == 0) return jd;
    const int64_t j = std::clamp<int64_t>(std::llround(jd), 0, n - 1);
    auto smooth = [&](int64_t k) {
        float s = 0;
        int c = 0;
        for (int64_t q = std::max<int64_t>(0, k - 1); q <= std::min(n - 1, k + 1); ++q, ++c) s += level[static_cast<size_t>(q)];
        return s / static_cast<float>(c);
    };
    // The local floor and speech level decide what counts as a pause.
    const int64_t a = std::max<int64_t>(0, j - 300), b = std::min(n, j + 300);
    std::vector<float> local(level.begin() + a, level.begin() + b);
    std::sort(local.begin(), local.end());
    const float floor = local[local.size() / 20], loud = local[local.size() * 9 / 10];
    const float pause = floor + std::max(6.0f, 0.3f * (loud - floor));
    const int64_t lo = std::max<int64_t>(0, j - reach), hi = std::min(n - 1, j + reach);
    int64_t q = j;
    float best = std::numeric_limits<float>::infinity();
    for (int64_t k = lo; k <= hi; ++k) {
        // Ties go to the point nearest the estimate.
        const float v = smooth(k) + 0.01f * static_cast<float>(std::abs(k - j));
        if (v < best) best = v, q = k;
    }
    if (smooth(q) > pause) return static_cast<double>(q);  // no pause here: cut at the quietest point
    // In a pause: the sentence begins where it ends (or ends where it began),
    // however far that is. The path puts a long pause's frames on whichever
    // row costs least, often the sentence's first or last sound.
    // Walking out of the pause, a sound counts from a lower level than the
    // pause above: a sentence's soft first or last sound (the "s" of "works",
    // an "h") lies well under its vowels and was cut off by up to 0.3 s.
    constexpr int kGuard = 2;  // 20 ms, so no sound of the word is cut off
    constexpr float kSoftSound = 0.15f;
    const float soft = floor + std::max(6.0f, kSoftSound * (loud - floor));
    if (isStart) {
        int64_t k = q;
        while (k < b - 1 && level[static_cast<size_t>(k)] <= soft) ++k;
        return static_cast<double>(std::max<int64_t>(q, k - kGuard));
    }
    int64_t k = q;
    while (k > a && level[static_cast<size_t>(k)] <= soft) --k;
    return static_cast<double>(std::min<int64_t>(q, k + kGuard));
}

}  // namespace makemodule
