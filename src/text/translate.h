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

// The catalogs' domain: <lang>/LC_MESSAGES/lexorin.mo.
inline constexpr const char* kCatalogDomain = "lexorin";

#define trU8(s) wxGetTranslation(wxString::FromUTF8(s))

// The translation of an English text as UTF-8, the form in which the rooms
// below the windows pass texts on.
inline std::string trs(const char* english) { return wxGetTranslation(wxString::FromUTF8(english)).utf8_string(); }

// The same with its %s directives filled in order by UTF-8 texts.
template <class... Texts>
std::string trf(const char* english, const Texts&... texts) {
    return wxString::Format(wxGetTranslation(wxString::FromUTF8(english)), wxString::FromUTF8(std::string(texts))...)
        .utf8_string();
}
