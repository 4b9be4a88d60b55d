#pragma once
// Speech prepared for comparison: MFCC, level and pitch every 10 ms, where
// the speech lies in it, and its features normalised for matching another
// voice.
#include <cstddef>
#include <vector>

#include "maker/align.h"

namespace makemodule {

// Recordings of the learner are made at 11025 Hz: every sound is compared
// below the 5512 Hz such a recording holds, also with its bands warped by up
// to 1.25 for another voice.
constexpr double kSpeechTopHz = 4400;

struct SpeechSound {
    std::vector<float> mfcc;   // frames × kCeps
    std::vector<float> level;  // dB of full scale per frame
    std::vector<float> pitch;  // Hz per frame, 0 = no voice (empty unless asked for)
    size_t frames = 0;
    std::vector<float> at16k;  // the sound at kFeatureRate, for features with warped bands
};

// x: mono samples (-1..1) at `rate`.
SpeechSound analyseSpeech(const float* x, size_t n, int rate, bool withPitch);
// The MFCC of the sound with the bands' frequencies multiplied by warp.
std::vector<float> warpedFeatures(const SpeechSound& sound, double warp);

// The frames [first, end) from the first to the last sound that stands out
// of the quiet around it; end == first when there is none.
struct Stretch {
    size_t first = 0, end = 0;
    size_t size() const { return end - first; }
};
Stretch speechStretch(const std::vector<float>& level);

// Frames [s.first, s.end) of the first `dim` of the `ceps` coefficients per
// frame, each brought to mean 0 and deviation 1 over the stretch (much of
// what tells two voices and microphones apart), the level (c0) weighted by
// levelWeight, smoothed over 2 * smooth + 1 frames.
std::vector<float> normalisedFeatures(const std::vector<float>& mfcc, int ceps, Stretch s, int dim, float levelWeight,
                                      size_t smooth);

// Two voices compared: the first kVoiceDim coefficients of normalisedFeatures
// (the finer detail tells voices apart more than words), c0 at half weight,
// smoothed over 30 ms.
constexpr int kVoiceDim = 8;
std::vector<float> voiceFeatures(const std::vector<float>& mfcc, Stretch s);

// `sound`'s stretch s aligned with `fixed` (nFixed frames of voiceFeatures):
// its bands warped by the factor that matches best on the warping path, as
// another voice's formants lie higher or lower by about one factor.
struct VoiceMatch {
    std::vector<float> features;  // sound's voiceFeatures with the best warp
    WarpPath path;                // rows: fixed's frames (soundRows: sound's)
};
VoiceMatch matchVoice(const std::vector<float>& fixed, size_t nFixed, const SpeechSound& sound, Stretch s, bool soundRows);

// Dynamic time warping in which a frame of either sequence may also be left
// unpaired, at the cost `gap` (a frame of distance d paired costs d): words
// left out or added by the learner are passed over instead of being paired
// with whatever lies nearest.
struct GapPath {
    std::vector<int32_t> first, last;  // for each frame of a: the frames of b paired with it, -1 when none
    std::vector<float> distance;       // the mean distance of those pairs
    size_t unpairedB = 0;              // frames of b paired with nothing
};
GapPath gapWarp(const std::vector<float>& a, size_t na, const std::vector<float>& b, size_t nb, int dim, float gap);
// The median distance between frames of a and b, on a sample of pairs.
float typicalDistance(const std::vector<float>& a, size_t na, const std::vector<float>& b, size_t nb, int dim);

}  // namespace makemodule
