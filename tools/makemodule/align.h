#pragma once
// Dynamic time warping of two feature sequences, coarse to fine so that an
// hour of sound fits in a few tens of megabytes, and the pieces around it:
// feature normalisation, how well a stretch matched, bound refinement.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace makemodule {

// Features with every coefficient brought to mean 0 and deviation 1 over the
// whole sequence (takes away the difference of voice and microphone). The
// level (c0) is kept with a lower weight: it tells speech from pauses.
std::vector<float> normaliseFeatures(const std::vector<float>& mfcc, size_t frames, int ceps, int* dimOut);

struct WarpPath {
    // For every frame i of the first sequence: the first and last frame of the
    // second sequence that the path pairs with it, and the mean distance of
    // those pairs.
    std::vector<int32_t> first, last;
    std::vector<float> distance;
    bool cancelled = false;
};

// Aligns a (na frames) with b (nb frames), both dim wide. radius: frames of
// slack around the projected coarse path at each level. progress gets 0..1.
WarpPath warp(const std::vector<float>& a, size_t na, const std::vector<float>& b, size_t nb, int dim, int radius = 40,
              const std::atomic<bool>* cancel = nullptr, const std::function<void(double)>& progress = {});

// The mean distance between a's frames [from, to) and frames of b chosen at
// random (the same every run): what a wrong match costs.
double chanceDistance(const std::vector<float>& a, size_t from, size_t to, const std::vector<float>& b, size_t nb, int dim,
                      const std::vector<uint32_t>& sample);

// Frames of b to compare with: up to count frames louder than the quietest
// fifth, spread over b, in a fixed order.
std::vector<uint32_t> chanceSample(const std::vector<float>& level, size_t count);

// Moves a sentence's start (isStart) or end near frame j to where its speech
// begins or ends: the quietest point within ±reach frames, then to the first
// (or last) frame of speech after (or before) it when that point is a pause.
// Levels in dB per frame.
double refineBound(const std::vector<float>& level, double j, bool isStart, int reach = 30);

}  // namespace makemodule
