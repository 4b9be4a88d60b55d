#pragma once
// The learner's settings: one object, owned by the application, read from the
// settings file at start, edited on the Setting page, written back at the end,
// and handed by reference to whatever reads them. Every value is put into its
// range whenever it comes in (clamp()), so nothing downstream can meet a zero
// it divides by or a mode it does not know.
#include <string>

// This program's version (splash, About page, the site's version check).
inline const std::string sVersion = "10.0.8.7";

struct Settings {
    int iPlayDelay = 2;          // automatic repeat of the sentence sound in s; -1 = none
    float fAddSoundTime = 3.0f;  // extra sound before and after a sentence, in s
    int iMaxTimesPzzl = 7;       // good puzzle answers that make the puzzle rating 100 %
    int iMaxWordInput = 20;      // typings that make a word's typing rating full
    int iMaxVoiceRcrd = 8;       // good recordings that make the recording rating 100 %
    int iDoInpWords = 1;         // 0/1: offer the word-typing exercise
    int iShowNextSntc = 1;       // 0/1: show the following sentence's text
    int iDictionary = 0;         // 0 = dictionary plug-in, 1 = Ctrl+C, Ctrl+C
    int iWorkWOldSntc = 0;       // 0/1: mix learned sentences into the queue
    int iRecordingMod = 0;       // 0 with puzzle, 1 puzzle is done, 2 only recording
    int iAdjustSLevel = 0;       // 0/1: level adjustment of the sentence sound
    int iPlaySpeed = 100;        // the sentence sound's pace in percent (50..100 in steps of 10), pitch kept
    std::wstring sLXClientID;    // identifier of this installation (22 characters)
    std::wstring sSiteHost;      // host of the product web site; empty = no site
    std::string sLastFolder;     // UTF-8: folder of the file last chosen in a file dialog; empty = none yet

    bool bByChr = false;         // -bychr: cut sentences into letters
    std::wstring sSiteVersion;   // newest version the site reported

    // Puts every value into its range (see the limits below); a value already
    // in range is left exactly as it is.
    void clamp();
};

// The ranges clamp() enforces. The three maximums are divisors of the rating
// arithmetic; the Setting page has always held them to these ranges.
namespace setting_limits {
constexpr int kPlayDelayMax = 3600;         // s; 0 and below mean "no repeat" (-1)
constexpr int kMaxTimesPzzlLow = 3, kMaxTimesPzzlHigh = 10;
constexpr int kMaxWordInputLow = 3, kMaxWordInputHigh = 99;
constexpr int kMaxVoiceRcrdLow = 3, kMaxVoiceRcrdHigh = 15;
constexpr int kRecordingModHigh = 2;
constexpr int kDictionaryHigh = 1;
constexpr int kPlaySpeedLow = 50, kPlaySpeedHigh = 100, kPlaySpeedStep = 10;
constexpr float kAddSoundTimeMax = 10.0f;   // s; the sound added before and after a sentence
}  // namespace setting_limits

// The added sound time in its range, 0 to kAddSoundTimeMax (0 for no number).
float clampAddSoundTime(double seconds);
