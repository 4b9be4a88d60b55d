#pragma once
// A sentence's words and where each lies in a recording of the sentence:
// the text said by the speech synthesizer, whose word starts are known,
// aligned with the recording by dynamic time warping.
#include <string>
#include <utility>
#include <vector>

#include "maker/speechfeatures.h"

namespace makemodule {

struct TextWord {
    std::string text;   // the word without the punctuation around it
    size_t offset = 0;  // its bytes in the sentence
    size_t length = 0;
};

// The words of a sentence in order: runs of letters and digits with the
// apostrophes, hyphens and dots inside them; quotes, dashes and other
// punctuation around them are left out.
std::vector<TextWord> splitWords(const std::string& sentence);

struct WordTimes {
    bool ok = false;
    std::string error;  // for the learner when !ok
    std::vector<TextWord> words;
    std::vector<std::pair<double, double>> times;  // each word's first and last sound, seconds in the recording
};

// The sentence's words in `sound` (analysed by analyseSpeech), within its
// speech stretch `speech`.
WordTimes findWords(const SpeechSound& sound, Stretch speech, const std::string& sentence);

}  // namespace makemodule
