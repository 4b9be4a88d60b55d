// Subtitles for the module maker: any bytes give well-formed cues within the
// limits, and sentences with times; a second part of the input is the other
// language's subtitles, matched as translations.
#include <string>

#include "fuzzsupport.h"
#include "maker/subtitles.h"

using namespace makemodule;

namespace {

void checkCues(const Subtitles& s) {
    LXFUZZ_CHECK(s.cues.size() <= kMaxCues, std::to_string(s.cues.size()));
    for (size_t i = 0; i < s.cues.size(); ++i) {
        const Cue& c = s.cues[i];
        const std::string where = std::to_string(c.startMs) + " --> " + std::to_string(c.endMs) + " [" + c.text + "]";
        LXFUZZ_CHECK(c.startMs >= 0 && c.startMs < c.endMs && c.endMs <= kMaxCueTimeMs, where);
        LXFUZZ_CHECK(!c.text.empty() && c.text.size() <= kMaxCueTextBytes, where);
        LXFUZZ_CHECK(i == 0 || s.cues[i - 1].startMs <= c.startMs, where);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = lxfuzz::splitParts(lxfuzz::asView(data, size), 2);
    const Subtitles subs = parseSubtitles(parts[0]);
    checkCues(subs);
    const std::vector<TimedSentence> sentences = cueSentences(subs.cues);
    for (const TimedSentence& t : sentences)
        LXFUZZ_CHECK(!t.text.empty() && t.startMs >= 0 && t.startMs < t.endMs,
                     std::to_string(t.startMs) + " --> " + std::to_string(t.endMs) + " [" + t.text + "]");
    if (parts.size() > 1) {
        const Subtitles other = parseSubtitles(parts[1]);
        checkCues(other);
        LXFUZZ_CHECK(matchTranslations(sentences, other.cues).size() == sentences.size(), "");
    }
    return 0;
}
