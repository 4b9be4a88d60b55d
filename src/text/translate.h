#pragma once
// Interface texts in the learner's language (the catalogs of po/).
//
// _("…") is the toolkit's look-up; its argument is read in the C library's
// locale, which loses every letter beyond ASCII under the "C" locale. A text
// whose English holds one ("Make module…") goes through trU8 instead, read
// as UTF-8 always. tools/update-po.sh collects both.
#include <wx/string.h>
#include <wx/translation.h>

#include <string>

#define trU8(s) wxGetTranslation(wxString::FromUTF8(s))

// The translation of an English text as UTF-8, the form in which the rooms
// below the windows pass texts on.
inline std::string trs(const char* english) { return wxGetTranslation(wxString::FromUTF8(english)).utf8_string(); }
