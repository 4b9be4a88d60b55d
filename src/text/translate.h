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

// A translated text as the rooms below the windows pass texts on: UTF-8.
inline std::string trText(const wxString& translated) { return translated.utf8_string(); }
