#pragma once
// Making a module from a recording: with its transcript (sentence bounds
// found by aligning the recording with the transcript spoken by a speech
// synthesizer) or with its subtitles (bounds from the cue times).
//
// The work is long (a minute of sound takes about a second): run it off the
// GUI thread; it reports progress through a callback and stops soon after the
// cancel flag is set. Nothing here throws or shows anything.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "db/posfile.h"
#include "maker/sentences.h"

namespace makemodule {

constexpr int kMaxSentencesPerModule = kPosMaxRecords;
// A sentence whose score is below this is reported as poorly aligned. A
// transcript is refused as not the recording's when more than kMaxPoorShare
// of its sentences, or of the time they take, align poorly, or when its
// median score is below kMinMedianScore.
constexpr double kMinScore = 0.2;
constexpr double kMaxPoorShare = 0.3;
constexpr double kMinMedianScore = 0.4;
// Nobody says more words than this in a second of recording: a longer text is
// not the recording's (or holds much more), and is refused before it is
// spoken, so that time and memory stay bounded by the recording's length.
constexpr double kMaxWordsPerSecond = 6;

struct Request {
    enum class Mode { Transcript, Subtitles };
    Mode mode = Mode::Transcript;
    std::string recording;    // MP3, WAV, OGG or FLAC
    std::string transcript;   // Transcript mode
    std::string subtitles;    // Subtitles mode: SRT or WebVTT
    std::string translationSubtitles;  // optional, Subtitles mode
    std::string outBase;      // OUT/BASE: writes BASE.mp3, .txt, .txr, .pos (never over a file)
    TextLayout layout = TextLayout::Auto;
    double minScore = kMinScore;
    double maxPoorShare = kMaxPoorShare;
    bool force = false;          // write the module even when the transcript does not match
    int bitrate = 64;            // kbit/s of the MP3 when the recording is not one
    double shiftSeconds = 0;     // Subtitles mode: added to every cue time
    // fraction 0..1 of the whole work, and what is being done.
    std::function<void(double fraction, const std::string& stage)> progress;
    const std::atomic<bool>* cancel = nullptr;
};

struct SentenceResult {
    std::string text, translation;
    double startSec = 0, endSec = 0;  // in the recording as given
    double score = 1;                 // alignment: 0 (no match) .. 1; subtitles: 1
    bool poor = false;                // score below the threshold
    std::string module;               // the .txt file the sentence went into
};

struct Result {
    // Refused: the text is not the recording's. WouldOverwrite: a file the
    // module would write is there already. Nothing is written unless Done.
    enum class Status { Done, Refused, Failed, Cancelled, WouldOverwrite };
    Status status = Status::Failed;
    std::string error;                  // Refused, Failed: what went wrong, for the learner
    std::vector<std::string> notes;     // things done that the learner should know of
    std::vector<SentenceResult> sentences;
    std::vector<std::string> modules;   // the .txt files written, in order
    double recordingSeconds = 0;
    TextLayout layout = TextLayout::Auto;  // how the transcript was read
    size_t poorCount = 0;
};

Result makeModule(const Request& request);

// What the statuses mean as the command's exit codes.
constexpr int kExitDone = 0, kExitFailed = 1, kExitUsage = 2, kExitRefused = 3, kExitWouldOverwrite = 4;

}  // namespace makemodule
