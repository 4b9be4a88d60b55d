#include "maker/speechfeatures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "maker/audio.h"
#include "maker/mfcc.h"
#include "maker/pitch.h"

namespace makemodule {

SpeechSound analyseSpeech(const float* x, size_t n, int rate, bool withPitch) {
    SpeechSound s;
    if (n == 0 || rate <= 0) return s;
    std::vector<float>& at16k = s.at16k;
    {
        Resampler r(rate, kFeatureRate);
        r.push(x, n, at16k);
        r.finish(at16k);
    }
    // Digital silence (a pause made of zeros, as edited or synthesized sound
    // has) gives features far below any real sound, which pull the whole
    // sentence's normalised features apart: such a pause is heard as a faint
    // hiss instead, far under any recording's own noise (about -80 dB). Only
    // recordings get it (the sentence's sound and the attempt, the sounds
    // analysed with their pitch); the synthesizer's rendering, which the
    // sentence's sound is aligned with, keeps its own silence.
    if (withPitch) {
        constexpr float kHiss = 1e-4f;
        uint32_t seed = 12345;
        for (float& v : at16k) {
            seed = seed * 1664525u + 1013904223u;
            v += kHiss * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        }
    }
    FeatureExtractor f(kSpeechTopHz);
    f.push(at16k.data(), at16k.size());
    f.finish();
    s.frames = f.frames();
    s.mfcc = std::move(f.mfcc);
    s.level = std::move(f.level);
    if (withPitch) {
        s.pitch = pitchCurve(x, n, rate);
        s.pitch.resize(s.frames, 0.0f);
    }
    return s;
}

std::vector<float> warpedFeatures(const SpeechSound& sound, double warp) {
    FeatureExtractor f(kSpeechTopHz, warp);
    f.push(sound.at16k.data(), sound.at16k.size());
    f.finish();
    return std::move(f.mfcc);
}

Stretch speechStretch(const std::vector<float>& level) {
    const size_t n = level.size();
    if (n == 0) return {};
    std::vector<float> sorted(level);
    std::sort(sorted.begin(), sorted.end());
    const float floor = sorted[n / 10], loud = sorted[std::min(n - 1, n * 97 / 100)];
    // Too little between the quiet and the loud parts: nothing stands out.
    if (loud - floor < 10.0f) return {};
    const float threshold = floor + std::max(8.0f, 0.25f * (loud - floor));
    // Runs of at least 40 ms count as sound: a click does not.
    constexpr size_t kMinRun = 4;
    size_t first = n, last = 0;
    for (size_t i = 0; i < n;) {
        if (level[i] <= threshold) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && level[j] > threshold) ++j;
        if (j - i >= kMinRun) {
            first = std::min(first, i);
            last = j;
        }
        i = j;
    }
    if (first >= last) return {};
    // The quiet start of a word and the fading end of the last one.
    constexpr size_t kPad = 8;
    return {first >= kPad ? first - kPad : 0, std::min(n, last + kPad)};
}

std::vector<float> normalisedFeatures(const std::vector<float>& mfcc, int cepsPerFrame, Stretch s, int dim, float levelWeight,
                                      size_t smooth) {
    const size_t frames = s.size(), ceps = static_cast<size_t>(cepsPerFrame), d = static_cast<size_t>(dim);
    std::vector<float> out(frames * d);
    if (frames == 0) return out;
    for (size_t k = 0; k < d; ++k) {
        double sum = 0, sq = 0;
        for (size_t i = s.first; i < s.end; ++i) {
            const double v = mfcc[i * ceps + k];
            sum += v;
            sq += v * v;
        }
        const double mean = sum / static_cast<double>(frames);
        const double sd = std::sqrt(std::max(sq / static_cast<double>(frames) - mean * mean, 1e-9));
        const double w = k == 0 ? levelWeight : 1.0;
        for (size_t i = 0; i < frames; ++i)
            out[i * d + k] = static_cast<float>((mfcc[(s.first + i) * ceps + k] - mean) / sd * w);
    }
    if (smooth == 0) return out;
    std::vector<float> sm(out.size());
    std::vector<double> acc(d);
    for (size_t i = 0; i < frames; ++i) {
        const size_t a = i >= smooth ? i - smooth : 0, b = std::min(frames - 1, i + smooth);
        std::fill(acc.begin(), acc.end(), 0.0);
        for (size_t q = a; q <= b; ++q)
            for (size_t k = 0; k < d; ++k) acc[k] += out[q * d + k];
        for (size_t k = 0; k < d; ++k) sm[i * d + k] = static_cast<float>(acc[k] / static_cast<double>(b - a + 1));
    }
    return sm;
}

std::vector<float> voiceFeatures(const std::vector<float>& mfcc, Stretch s) {
    return normalisedFeatures(mfcc, kCeps, s, kVoiceDim, 0.5f, 1);
}

VoiceMatch matchVoice(const std::vector<float>& fixed, size_t nFixed, const SpeechSound& sound, Stretch s, bool soundRows) {
    // Formants of two adults' voices lie up to about a fifth apart.
    static constexpr double kWarps[] = {1.0, 0.82, 0.87, 0.93, 1.07, 1.14, 1.22};
    VoiceMatch best;
    double bestCost = 0;
    for (double w : kWarps) {
        std::vector<float> f = voiceFeatures(w == 1.0 ? sound.mfcc : warpedFeatures(sound, w), s);
        WarpPath p = soundRows ? warp(f, s.size(), fixed, nFixed, kVoiceDim) : warp(fixed, nFixed, f, s.size(), kVoiceDim);
        if (p.distance.empty()) return best;
        double cost = 0;
        for (float d : p.distance) cost += d;
        cost /= static_cast<double>(p.distance.size());
        if (best.features.empty() || cost < bestCost) {
            bestCost = cost;
            best = {std::move(f), std::move(p)};
        }
    }
    return best;
}

namespace {
inline float distance(const float* x, const float* y, int dim) {
    float s = 0;
    for (int k = 0; k < dim; ++k) s += (x[k] - y[k]) * (x[k] - y[k]);
    return std::sqrt(s);
}
}  // namespace

GapPath gapWarp(const std::vector<float>& a, size_t na, const std::vector<float>& b, size_t nb, int dim, float gap) {
    GapPath p;
    if (na == 0 || nb == 0) return p;
    const size_t w = nb + 1, d = static_cast<size_t>(dim);
    // Cell (i, j): a's frames before i and b's before j are done.
    enum : uint8_t { Diagonal, Down, Right, SkipA, SkipB };
    std::vector<uint8_t> step((na + 1) * w);
    std::vector<float> prev(w), cur(w);
    for (size_t j = 0; j <= nb; ++j) {
        prev[j] = static_cast<float>(j) * gap;
        step[j] = SkipB;
    }
    for (size_t i = 1; i <= na; ++i) {
        cur[0] = static_cast<float>(i) * gap;
        step[i * w] = SkipA;
        const float* ai = &a[(i - 1) * d];
        for (size_t j = 1; j <= nb; ++j) {
            const float dist = distance(ai, &b[(j - 1) * d], dim);
            float best = prev[j - 1] + 2 * dist;
            uint8_t how = Diagonal;
            // Down and Right pair a frame once more; they only follow a pair.
            const uint8_t up = step[(i - 1) * w + j], left = step[i * w + j - 1];
            if (up != SkipA && up != SkipB && prev[j] + dist < best) best = prev[j] + dist, how = Down;
            if (left != SkipA && left != SkipB && cur[j - 1] + dist < best) best = cur[j - 1] + dist, how = Right;
            if (prev[j] + gap < best) best = prev[j] + gap, how = SkipA;
            if (cur[j - 1] + gap < best) best = cur[j - 1] + gap, how = SkipB;
            cur[j] = best;
            step[i * w + j] = how;
        }
        prev.swap(cur);
    }
    p.first.assign(na, -1);
    p.last.assign(na, -1);
    p.distance.assign(na, 0.0f);
    std::vector<int32_t> pairs(na, 0);
    size_t i = na, j = nb;
    while (i > 0 || j > 0) {
        const uint8_t how = i == 0 ? uint8_t{SkipB} : j == 0 ? uint8_t{SkipA} : step[i * w + j];
        if (how == SkipA) {
            --i;
            continue;
        }
        if (how == SkipB) {
            --j;
            ++p.unpairedB;
            continue;
        }
        const size_t r = i - 1;
        const auto c = static_cast<int32_t>(j - 1);
        p.first[r] = c;
        if (p.last[r] < 0) p.last[r] = c;
        p.distance[r] += distance(&a[r * d], &b[static_cast<size_t>(c) * d], dim);
        ++pairs[r];
        if (how == Diagonal) --i, --j;
        else if (how == Down) --i;
        else --j;
    }
    for (size_t r = 0; r < na; ++r)
        if (pairs[r]) p.distance[r] /= static_cast<float>(pairs[r]);
    return p;
}

float typicalDistance(const std::vector<float>& a, size_t na, const std::vector<float>& b, size_t nb, int dim) {
    if (na == 0 || nb == 0) return 0;
    const size_t d = static_cast<size_t>(dim);
    std::vector<float> all;
    // Every 7th frame of a against every 5th of b: a sample that covers both.
    for (size_t i = 0; i < na; i += 7)
        for (size_t j = 0; j < nb; j += 5) all.push_back(distance(&a[i * d], &b[j * d], dim));
    std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2), all.end());
    return all[all.size() / 2];
}

}  // namespace makemodule
