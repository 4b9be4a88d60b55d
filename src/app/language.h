#pragma once
// The interface language: English texts in the sources, their translations
// in gettext catalogs ("lexorin.mo"), the language chosen from the system
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) as gettext programs do.
#include <string>
#include <vector>

#include "text/translate.h"

// The folders searched for <lang>/LC_MESSAGES/lexorin.mo (the catalog domain
// kCatalogDomain is in text/translate.h).

// The catalog folders for a program in programDir: "locale" beside it (a
// build folder) and share/locale of the prefix it was installed into
// (P/lib/lexorin/lexorin → P/share/locale).
std::vector<std::string> catalogFolders(const std::string& programDir);

// Sets up the toolkit's translations for the language the system asks for:
// from then on _("…") gives the translated text. English (the sources'
// language) and languages without a catalog keep the English texts. Returns
// the language code whose catalog was loaded ("ru"), empty for none.
std::string useSystemLanguage(const std::string& programDir);
