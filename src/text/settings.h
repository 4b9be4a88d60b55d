#pragma once
// The learner's settings and the program's identity, read by every room.
// Defaults are the initial values; the settings file (app/) overrides them at
// start and writes them back at the end; the Setting page edits them.
#include <string>

extern int iPlayDelay;       // automatic repeat of the sentence sound in s; -1 = none
extern float fAddSoundTime;  // extra sound before and after a sentence, in s
extern int iMaxTimesPzzl;    // good puzzle answers that make the puzzle rating 100 %
extern int iMaxWordInput;    // typings that make a word's typing rating full
extern int iMaxVoiceRcrd;    // good recordings that make the recording rating 100 %
extern int iDoInpWords;      // 0/1: offer the word-typing exercise
extern int iShowNextSntc;    // 0/1: show the following sentence's text
extern int iDictionary;      // 0 = dictionary plug-in, 1 = Ctrl+C, Ctrl+C
extern int iWorkWOldSntc;    // 0/1: mix learned sentences into the queue
extern int iRecordingMod;    // 0 with puzzle, 1 puzzle is done, 2 only recording
extern int iAdjustSLevel;    // 0/1: level adjustment of the sentence sound
extern std::wstring sLXClientID;   // identifier of this installation (22 characters)

extern bool bByChr;                // -bychr: cut sentences into letters
extern std::string sVersion;       // this program's version
extern std::wstring sSiteVersion;  // newest version the site reported
