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

// The first few coefficients, each brought to mean 0 and deviation 1 over the
// whole sequence (takes away much of the difference of voice and microphone)
// and smoothed over 50 ms. The level (c0) is kept with a lower weight: it
// tells speech from pauses.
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

// How well a's frames [a0, a1) match b's frames [b0, b1) on their best
// path: 0 = the same; about 1 for sound that has nothing to do with it.
// Compared with the same sentence against other stretches of b of the same
// length (the stretches chosen at random from seed, the same every run).
double matchScore(const std::vector<float>& a, size_t a0, size_t a1, const std::vector<float>& b, size_t nb, size_t b0,
                  size_t b1, int dim, uint32_t seed);

// Where a's frames [a0, a1) lie best within b's frames [b0, b1): the
// stretch of b (between minLen and maxLen frames long) whose symmetric path
// with the whole of a costs least per step. found is false when no stretch of
// that length fits in the window.
struct Placement {
    size_t start = 0, end = 0;  // frames of b, end inclusive
    double cost = 0;            // mean distance per step of the path
    bool found = false;
};
Placement placeWithin(const std::vector<float>& a, size_t a0, size_t a1, const std::vector<float>& b, size_t b0,
                      size_t b1, int dim, size_t minLen, size_t maxLen);

// Mean distance per step of the best symmetric path through the whole of
// a[0, na) × b[0, nb) (every `stride`-th frame on both sides).
double pathCost(const float* a, size_t na, const float* b, size_t nb, int dim, size_t stride = 1);

// Moves a sentence's start (isStart) or end near frame j to where its speech
// begins or ends: the quietest point within ±reach frames, then to the first
// (or last) frame of speech after (or before) it when that point is a pause.
// Levels in dB per frame.
double refineBound(const std::vector<float>& level, double j, bool isStart, int reach = 30);

}  // namespace makemodule
