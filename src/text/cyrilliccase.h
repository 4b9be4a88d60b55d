#pragma once
// Case folding of the Russian alphabet, applied after the toolkit's own
// upper- or lower-casing wherever a whole line is folded.
#include <wx/string.h>

// The 33 letters of the Russian alphabet (Ё included) to upper case, or to
// lower case when toUpper is false; every other character stays.
void changeCaseRussian(wxString& str, bool toUpper);
