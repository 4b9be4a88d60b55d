#pragma once
// Small text helpers: the storage form of a line, Cyrillic case folding,
// trimming punctuation around words, and the stored date-time text.
#include <ctime>
#include <string>
#include <string_view>

#include <wx/string.h>

// Longest stored text in bytes (the storage form is cut, never split, to this).
constexpr size_t kStoredTextMax = 1023;

// The storage form: single spaces, no leading or trailing space, every
// apostrophe written as "#*#"; with convertControls tabs and line breaks become
// spaces. The result is cut to kStoredTextMax bytes between characters.
std::string AdjustString(std::string_view s, bool convertControls);
void changeCaseRussian(wxString& str, bool toUpper);
void trimWordX(wxString& str);
std::string TrimWord(std::string word);
bool WordIsTooSimple(const wxString& word);
// "%Y-%m-%d %H:%M:%S" in local time -> seconds since the epoch.
time_t GetTimeFromChar(const char* text);
// The current local time as "%Y-%m-%d %H:%M:%S".
std::string nowDateTimeText();
std::string dateTimeText(time_t t);
