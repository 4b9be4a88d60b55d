#pragma once
// Words too simple to be counted in the word statistics or to be typed.
#include <wx/string.h>

// True exactly for "am", "an", "and", "at", "rd", "th", "the", "to"; the
// comparison is case-sensitive, so callers pass lower-cased words.
bool WordIsTooSimple(const wxString& word);
