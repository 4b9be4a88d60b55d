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

// Cues this short (or shorter) are no subtitles a person could read: frame
// markers of rolling captions and the like. They are left out.
constexpr int64_t kTinyCueMs = 5;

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
    size_t tiny = 0;        // cues of kTinyCueMs or less, left out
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

// A track where fewer than this share of the cues end a sentence (. ! ? …)
// has no final stops: there a pause of kUnpunctuatedPauseMs between two cues
// ends a sentence as well.
constexpr double kPunctuatedShare = 0.2;
constexpr int64_t kUnpunctuatedPauseMs = 150;

// One sentence per cue: cues are joined while a sentence goes on and split at
// sentence ends inside them; a split cue's time is shared out in proportion to
// the text. A gap longer than maxJoinGapMs, or a speaker's dash, always ends a
// sentence; in a track without final stops, so does a pause.
std::vector<TimedSentence> cueSentences(const std::vector<Cue>& cues, int64_t maxJoinGapMs = 1500);

// Another language's track may run this much early or late as a whole.
constexpr int64_t kMaxTrackShiftMs = 500;
// Translations for sentences from another language's subtitles of the same
// recording, cue by cue: a cue (split where a sentence ends inside it, never
// joined with the next) goes to the sentence it overlaps most in time, after
// the whole track is moved by the shift (within ±kMaxTrackShiftMs) that lets
// its cues overlap their sentences most; a cue that overlaps none goes to the
// nearest within 1 s. A sentence's cues are joined by a space.
std::vector<std::string> matchTranslations(const std::vector<TimedSentence>& sentences, const std::vector<Cue>& other);

}  // namespace makemodule
