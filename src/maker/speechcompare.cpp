#include "maker/speechcompare.h"

#include <algorithm>
#include <cmath>

#include "maker/align.h"
#include "maker/mfcc.h"

namespace makemodule {

namespace {

// The thresholds and the score's scale were set on attempts in other voices
// than the sentence's (bench/speechcheck), where a word said alike costs
// about 0.6 and one left out or replaced about 0.9.
// A word whose stretch in the attempt is shorter than this share of what the
// attempt's pace makes it expect was left out.
constexpr double kMissedShare = 0.5;
constexpr size_t kShortWord = 12;  // frames of the sentence's sound
// Above this cost a word was said differently.
constexpr double kDifferentCost = 0.80;
// The attempt's cost: its words' costs weighted by their length, plus a tenth
// of how far their lengths stray from the sentence's rhythm, plus half the
// share of the attempt that pairs with nothing (words added). kPerfect or
// less scores 100, kNoMatch or more 0.
constexpr double kPerfect = 0.55, kNoMatch = 0.95, kRhythmWeight = 0.1, kAddedWeight = 0.5;
constexpr size_t kMaxGapCells = size_t{6000} * 6000;
// A word's own stretch is tried a few frames wider and narrower.
constexpr int kWiden = 3;

// How well the reference's rows [r0, r1] match the attempt's frames
// [s0, s1] against how they match the other stretches of the attempt as
// long: about 1 when no better than any other.
double wordCost(const std::vector<float>& a, size_t r0, size_t r1, const std::vector<float>& b, size_t nb, size_t s0, size_t s1) {
    constexpr size_t d = kVoiceDim;
    const size_t la = r1 - r0 + 1;
    const float* pa = &a[r0 * d];
    double own = 1e30;
    for (int d0 = -kWiden; d0 <= kWiden; d0 += kWiden)
        for (int d1 = -kWiden; d1 <= kWiden; d1 += kWiden) {
            const long x0 = std::clamp<long>(static_cast<long>(s0) + d0, 0, static_cast<long>(nb) - 1);
            const long x1 = std::clamp<long>(static_cast<long>(s1) + d1, x0, static_cast<long>(nb) - 1);
            own = std::min(own, pathCost(pa, la, &b[static_cast<size_t>(x0) * d], static_cast<size_t>(x1 - x0 + 1), kVoiceDim));
        }
    const size_t len = s1 - s0 + 1, step = std::max<size_t>(1, len / 2);
    double other = 0;
    size_t count = 0;
    for (size_t at = 0; at + len <= nb; at += step) {
        if (at + len > s0 && at <= s1) continue;
        other += pathCost(pa, la, &b[at * d], len, kVoiceDim);
        ++count;
    }
    return count && other > 0 ? own / (other / static_cast<double>(count)) : 1.0;
}

}  // namespace

const char* markName(WordMark mark) {
    switch (mark) {
        case WordMark::Missed: return "missed";
        case WordMark::Different: return "different";
        case WordMark::Good: break;
    }
    return "good";
}

Reference prepareReference(const float* x, size_t n, int rate, const std::string& sentence) {
    Reference r;
    r.sound = analyseSpeech(x, n, rate, true);
    r.speech = speechStretch(r.sound.level);
    r.words = findWords(r.sound, r.speech, sentence);
    r.ok = r.words.ok;
    r.error = r.words.error;
    return r;
}

Comparison compareSpeech(const Reference& ref, const float* x, size_t n, int rate) {
    Comparison c;
    if (!ref.ok) {
        c.error = ref.error.empty() ? "the sentence's sound was not prepared" : ref.error;
        return c;
    }
    const SpeechSound learner = analyseSpeech(x, n, rate, true);
    const Stretch ls = speechStretch(learner.level), rs = ref.speech;
    const size_t na = rs.size(), nb = ls.size();
    if (nb < 10) {
        c.error = "nothing was said in the recording";
        c.nothingSaid = true;
        return c;
    }
    const std::vector<float> a = voiceFeatures(ref.sound.mfcc, rs);
    const VoiceMatch match = matchVoice(a, na, learner, ls, false);
    WarpPath path = match.path;
    size_t added = 0;  // frames of the attempt paired with nothing of the sentence
    // Words left out or added are passed over at the cost of a typical pair of
    // frames. (Its whole matrix is kept: past about a minute on both sides the
    // path without gaps is used.)
    if (!path.first.empty() && na * nb <= kMaxGapCells) {
        GapPath g = gapWarp(a, na, match.features, nb, kVoiceDim, typicalDistance(a, na, match.features, nb, kVoiceDim));
        path.first = std::move(g.first);
        path.last = std::move(g.last);
        path.distance = std::move(g.distance);
        added = g.unpairedB;
    }
    if (path.first.empty()) {
        c.error = "the recording cannot be compared";
        return c;
    }
    const double pace = static_cast<double>(nb) / static_cast<double>(na);
    const auto rowOf = [&](double sec) {
        const double f = (sec * kFeatureRate - kWindow / 2.0) / kHop - static_cast<double>(rs.first);
        return static_cast<size_t>(std::clamp<double>(std::round(f), 0, static_cast<double>(na - 1)));
    };
    double cost = 0, rhythm = 0, rows = 0;
    size_t kept = 0;
    for (size_t k = 0; k < ref.words.words.size(); ++k) {
        WordResult w;
        w.word = ref.words.words[k];
        w.refStart = ref.words.times[k].first;
        w.refEnd = ref.words.times[k].second;
        const size_t r0 = rowOf(w.refStart), r1 = std::max(r0, rowOf(w.refEnd));
        int32_t s0 = -1, s1 = -1;
        size_t unpaired = 0;
        for (size_t i = r0; i <= r1; ++i) {
            if (path.first[i] < 0) {
                ++unpaired;
                continue;
            }
            s0 = s0 < 0 ? path.first[i] : std::min(s0, path.first[i]);
            s1 = std::max(s1, path.last[i]);
        }
        const double expected = static_cast<double>(r1 - r0 + 1) * pace, found = s0 < 0 ? 0.0 : static_cast<double>(s1 - s0 + 1);
        if (s0 < 0) {
            // Nothing of the attempt paired with the word: its cost is that of
            // the attempt's frames where it would have been.
            s0 = s1 = r0 > 0 && path.last[r0 - 1] >= 0 ? path.last[r0 - 1] : 0;
        }
        w.cost = wordCost(a, r0, r1, match.features, nb, static_cast<size_t>(s0), static_cast<size_t>(s1));
        // A short word ("in", "a") is often said so lightly that little of it
        // pairs: it counts as left out only when none of it does.
        const size_t rowsOfWord = r1 - r0 + 1;
        const bool missed = rowsOfWord < kShortWord ? unpaired == rowsOfWord
                                                    : found < kMissedShare * expected || unpaired * 10 > rowsOfWord * 7;
        if (missed) {
            // The path passed over it: nothing in the attempt stands for it.
            w.mark = WordMark::Missed;
            w.cost = std::max(w.cost, 1.0);
        } else {
            w.start = frameTime(static_cast<double>(ls.first) + s0) - kFrameSec / 2;
            w.end = frameTime(static_cast<double>(ls.first) + s1) + kFrameSec / 2;
            if (w.cost > kDifferentCost) w.mark = WordMark::Different;
            rhythm += std::abs(std::log(found / expected));
            ++kept;
        }
        cost += static_cast<double>(r1 - r0 + 1) * w.cost;
        rows += static_cast<double>(r1 - r0 + 1);
        c.words.push_back(std::move(w));
    }
    const double total = (rows > 0 ? cost / rows : 1.0) + kRhythmWeight * (kept ? rhythm / static_cast<double>(kept) : 1.0) +
                         kAddedWeight * static_cast<double>(added) / static_cast<double>(nb);
    c.score = static_cast<int>(std::lround(100.0 * std::clamp((kNoMatch - total) / (kNoMatch - kPerfect), 0.0, 1.0)));

    // The attempt's melody on the sentence's time line: at each of the
    // sentence's frames, the voiced frames of the attempt paired with it.
    c.curveStart = frameTime(static_cast<double>(rs.first)) - kFrameSec / 2;
    c.referencePitch.assign(ref.sound.pitch.begin() + static_cast<std::ptrdiff_t>(rs.first),
                            ref.sound.pitch.begin() + static_cast<std::ptrdiff_t>(rs.end));
    c.learnerPitch.assign(na, 0.0f);
    for (size_t i = 0; i < na; ++i) {
        double sum = 0;
        int voiced = 0;
        for (int32_t j = path.first[i]; j >= 0 && j <= path.last[i]; ++j) {
            const float f = learner.pitch[ls.first + static_cast<size_t>(j)];
            if (f > 0) sum += f, ++voiced;
        }
        if (voiced) c.learnerPitch[i] = static_cast<float>(sum / voiced);
    }
    c.ok = true;
    return c;
}

}  // namespace makemodule
