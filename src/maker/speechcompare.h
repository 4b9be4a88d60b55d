#pragma once
// How close a learner's spoken sentence is to the sentence's own sound:
// both as MFCC, aligned by dynamic time warping; each word's stretch in the
// learner's recording found through the warping path from its stretch in the
// sentence's sound, and marked when it matches much worse than the rest; a
// score 0-100 for the whole attempt; the pitch curves of both on the
// sentence's time line.
//
// Nothing here touches a window or the database; prepareReference speaks the
// sentence with the synthesizer (about a tenth of a second), compareSpeech is
// the part that runs after each recording.
#include <string>
#include <vector>

#include "maker/speechfeatures.h"
#include "maker/wordalign.h"

namespace makemodule {

// The sentence's own sound, analysed once for every attempt at it.
struct Reference {
    bool ok = false;
    std::string error;  // for the learner when !ok
    SpeechSound sound;
    Stretch speech;     // where the speech lies in it
    WordTimes words;    // the sentence's words and their stretches in it
};
// x: mono samples (-1..1) at `rate`: the sentence's stretch of its module's recording.
Reference prepareReference(const float* x, size_t n, int rate, const std::string& sentence);

enum class WordMark { Good, Missed, Different };
const char* markName(WordMark mark);  // "good", "missed", "different"

struct WordResult {
    TextWord word;
    double refStart = 0, refEnd = 0;  // in the sentence's sound, seconds
    double start = -1, end = -1;      // in the learner's recording, seconds; -1 when not found
    double cost = 0;                  // about 0.6 for a word said alike, 1 for one that matches no better than any other
    WordMark mark = WordMark::Good;
};

struct Comparison {
    bool ok = false;
    std::string error;  // for the learner when !ok (nothing said, the sentence's sound unusable)
    bool nothingSaid = false;  // !ok because the recording holds no speech
    int score = 0;      // 0..100, rises with closeness
    std::vector<WordResult> words;
    // One point every 10 ms over the sentence's speech, from curveStart
    // seconds in its sound: the sentence's F0 and the learner's at the moment
    // the path pairs with it (Hz, 0 = no voice).
    double curveStart = 0;
    std::vector<float> referencePitch, learnerPitch;
};

// x: the learner's recording, mono at `rate`.
Comparison compareSpeech(const Reference& reference, const float* x, size_t n, int rate);

}  // namespace makemodule
