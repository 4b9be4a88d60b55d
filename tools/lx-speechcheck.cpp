// lx-speechcheck: how close a spoken attempt at a sentence is to the
// sentence's own sound, as the recording view of the program shows it.
//
// Usage: lx-speechcheck REFERENCE LEARNER TEXT
//   REFERENCE  the sentence's own sound (MP3, WAV, OGG or FLAC), the
//              sentence and little else
//   LEARNER    the attempt, in any of those formats
//   TEXT       the sentence as written
//
// Prints one JSON object on standard output:
//   {"score": 0..100,
//    "words": [{"word", "start", "end", "cost", "mark"}, ...],
//    "reference_words": [{"word", "start", "end"}, ...]}
// "words" has one entry per word of TEXT in order, with its stretch in
// LEARNER in seconds (null when it was not found) and its mark: "good",
// "missed" or "different"; "reference_words" the same words' stretches in
// REFERENCE. Exit status 0 when compared, 1 when a recording cannot be read
// or holds no speech, 2 for wrong usage.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "maker/audio.h"
#include "maker/speechcompare.h"

namespace mm = makemodule;

namespace {

// A sentence and an attempt at it last seconds; a long file is a mistake.
constexpr double kMaxSeconds = 120;

const char* const kUsage =
    "usage: lx-speechcheck REFERENCE LEARNER TEXT\n"
    "Compares a spoken attempt (LEARNER) with a sentence's own sound (REFERENCE;\n"
    "MP3, WAV, OGG or FLAC) and prints a JSON object: the score 0-100, each word\n"
    "of TEXT with its stretch in LEARNER (seconds), its cost and its mark (good,\n"
    "missed, different), and the same words' stretches in REFERENCE.\n";

bool readSound(const std::string& path, std::vector<float>& samples, int& rate, std::string& error) {
    mm::AudioReader in;
    if (!in.open(path, &error)) return false;
    rate = in.rate();
    const auto limit = static_cast<size_t>(kMaxSeconds * rate);
    while (in.read(samples, 65536) > 0) {
        if (samples.size() > limit) {
            error = path + ": longer than " + std::to_string(static_cast<int>(kMaxSeconds)) + " s; a sentence is expected";
            return false;
        }
    }
    if (samples.empty()) {
        error = path + ": no sound in it";
        return false;
    }
    return true;
}

double ms(double seconds) { return std::round(seconds * 1000) / 1000; }

nlohmann::ordered_json stretch(const std::string& word, double start, double end) {
    nlohmann::ordered_json j;
    j["word"] = word;
    if (start < 0) {
        j["start"] = nullptr;
        j["end"] = nullptr;
    } else {
        j["start"] = ms(start);
        j["end"] = ms(end);
    }
    return j;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string text = argv[3];
    if (mm::splitWords(text).empty()) {
        std::fprintf(stderr, "lx-speechcheck: the text has no words\n");
        return 2;
    }
    std::vector<float> ref, learner;
    int refRate = 0, learnerRate = 0;
    std::string error;
    if (!readSound(argv[1], ref, refRate, error) || !readSound(argv[2], learner, learnerRate, error)) {
        std::fprintf(stderr, "lx-speechcheck: %s\n", error.c_str());
        return 1;
    }
    const mm::Reference reference = mm::prepareReference(ref.data(), ref.size(), refRate, text);
    const mm::Comparison c = mm::compareSpeech(reference, learner.data(), learner.size(), learnerRate);
    if (!c.ok) {
        std::fprintf(stderr, "lx-speechcheck: %s\n", c.error.c_str());
        return 1;
    }
    nlohmann::ordered_json out;
    out["score"] = c.score;
    out["words"] = nlohmann::ordered_json::array();
    out["reference_words"] = nlohmann::ordered_json::array();
    for (const mm::WordResult& w : c.words) {
        nlohmann::ordered_json j = stretch(w.word.text, w.start, w.end);
        j["cost"] = ms(w.cost);
        j["mark"] = mm::markName(w.mark);
        out["words"].push_back(std::move(j));
        out["reference_words"].push_back(stretch(w.word.text, w.refStart, w.refEnd));
    }
    std::printf("%s\n", out.dump().c_str());
    return 0;
}
