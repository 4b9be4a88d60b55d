#include "text/statsword.h"

namespace {
// Unlike the dictionary's set, slashes and plus signs go too and the em dash
// stays.
const wxString& statsWordTrimSet() {
    static const wxString kSet = wxString::FromUTF8("0123456789-\"\u201C\u201D#()[]:;.,`$?!&%\u00AB\u00BB\u2013\\'/+");
    return kSet;
}
}  // namespace

void trimWordX(wxString& str) {
    const wxString& trim = statsWordTrimSet();
    const size_t n = str.length();
    size_t first = 0;
    while (first < n && trim.Find(str[first]) != wxNOT_FOUND) ++first;
    size_t last = n;
    while (last > first && trim.Find(str[last - 1]) != wxNOT_FOUND) --last;
    wxString word = str.Mid(first, last - first);
    word.Trim(true).Trim(false);
    str = word;
}
