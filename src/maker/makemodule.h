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
// A sentence whose stretch of the recording is shorter than this share of its
// spoken length is not in the recording. Speech between sentences shorter than
// kMinLeftOutSpeech is a breath or a word's edge, not worth telling.
constexpr double kNotFoundRatio = 0.3;
constexpr double kMinLeftOutSpeech = 0.3;
// A sentence whose stretch is this many times its spoken length (at the
// recording's pace) has taken in speech the text lacks.
constexpr double kTookInRatio = 1.3;
// A text is refused as not the recording's when more of the recording's
// speech is left out than is kept.
constexpr double kMaxLeftOutShare = 0.5;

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
    bool found = true;                // false: the recording does not hold it; left out of the module
    std::string module;               // the .txt file the sentence went into
};

// What the maker left out of every sentence, so that the learner can check it.
struct LeftOut {
    enum class Kind {
        Speech,  // speech in the recording that matches no part of the text (an introduction, a closing, a
                 // passage the text skips): no sentence takes it in
        Text,    // a sentence of the text that the recording does not hold: not in the module
    };
    Kind kind = Kind::Speech;
    double startSec = 0, endSec = 0;  // Speech: where it lies in the recording
    std::string text;                 // Text: the sentence
};

struct Result {
    // Refused: the text is not the recording's. WouldOverwrite: a file the
    // module would write is there already. Nothing is written unless Done.
    enum class Status { Done, Refused, Failed, Cancelled, WouldOverwrite };
    Status status = Status::Failed;
    std::string error;                  // Refused, Failed: what went wrong, for the learner
    std::vector<std::string> notes;     // things done that the learner should know of
    std::vector<SentenceResult> sentences;
    std::vector<LeftOut> leftOut;       // in the recording's order; the text's sentences where they would be
    std::vector<std::string> modules;   // the .txt files written, in order
    double recordingSeconds = 0;
    TextLayout layout = TextLayout::Auto;  // how the transcript was read
    size_t poorCount = 0;               // sentences found but matched poorly
};

Result makeModule(const Request& request);

// "h:mm:ss.ss", as the maker's tables show times.
std::string clockTime(double seconds);
// One line for each thing left out, as the command prints it and the dialog
// shows it: "left out 0:00:00.50 - 0:00:15.80 (15.3 s): speech that is not
// in the text", "left out: \"...\" is not in the recording".
std::vector<std::string> leftOutLines(const Result& result);

// What the statuses mean as the command's exit codes.
constexpr int kExitDone = 0, kExitFailed = 1, kExitUsage = 2, kExitRefused = 3, kExitWouldOverwrite = 4;

}  // namespace makemodule
