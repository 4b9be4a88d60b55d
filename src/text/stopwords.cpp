/*
 * Matches a word against eight fixed short words, case-sensitively.
 */
#include "text/stopwords.h"

bool WordIsTooSimple(const wxString& word) {
    static const char* const kSimple[] = {"am", "an", "and", "at", "rd", "th", "the", "to"};
    for (const char* s : kSimple)
        if (word == s) return true;
    return false;
}
