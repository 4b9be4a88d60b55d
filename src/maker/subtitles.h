#pragma once
// Subtitles (SRT and WebVTT) into timed sentences. The parser takes the bytes
// of a file nobody checked and never trusts them: any input gives a list of
// well-formed cues (possibly empty), never more than the named limits.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace makemodule {

constexpr size_t kMaxCues = 200000;
constexpr size_t kMaxCueTextBytes = 4096;
constexpr int64_t kMaxCueTimeMs = 100LL * 3600 * 1000;  // 100 hours

struct Cue {
    int64_t startMs = 0, endMs = 0;  // startMs < endMs
    // Lines joined by "\n"; a line that began with a speaker's dash is set off
    // by a blank line ("\n\n") so that it starts a sentence of its own.
    std::string text;
    bool turn = false;  // the cue's first line began with a speaker's dash
};

struct Subtitles {
    std::vector<Cue> cues;  // sorted by start (stable)
    size_t dropped = 0;     // cues with unreadable or impossible times
    bool vtt = false;
};

// Bytes in (UTF-8 with or without BOM, UTF-16 with BOM, or Windows-1251; CRLF,
// CR or LF), cues out. Tags (<i>, <c.x>, <00:01.000>), {\an8} blocks, entities
// and [sound descriptions] are removed; VTT headers, NOTE/STYLE/REGION blocks,
// identifiers and cue settings are skipped; a cue whose times cannot be read,
// or end before they start, is dropped and counted; a missing blank line
// before the next cue's number is tolerated.
Subtitles parseSubtitles(std::string_view bytes);

// "01:02:03,456", "01:02:03.456", "02:03.456" -> milliseconds; -1 if unreadable.
int64_t parseCueTime(std::string_view s);

struct TimedSentence {
    std::string text;
    int64_t startMs = 0, endMs = 0;
};

// One sentence per cue: cues are joined while a sentence goes on and split at
// sentence ends inside them; a split cue's time is shared out in proportion to
// the text. A gap longer than maxJoinGapMs, or a speaker's dash, always ends a
// sentence.
std::vector<TimedSentence> cueSentences(const std::vector<Cue>& cues, int64_t maxJoinGapMs = 1500);

// Translations for sentences from another language's subtitles of the same
// recording: each of their sentences goes to the sentence it overlaps most in
// time (or the nearest one within 1 s); several are joined by a space.
std::vector<std::string> matchTranslations(const std::vector<TimedSentence>& sentences, const std::vector<Cue>& other);

}  // namespace makemodule
