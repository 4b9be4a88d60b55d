#include "text/dictword.h"

#include <cstring>
#include <string_view>

#include <wx/string.h>

#include "text/codepage.h"

namespace {

constexpr size_t kDictWordMax = 99;

bool isUtf8WithNonAscii(std::string_view s) {
    bool nonAscii = false;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const size_t len = utf8CharLength(s, i);
        if (len == 1) return false;
        nonAscii = true;
        i += len;
    }
    return nonAscii;
}

// The code-page bytes 147, 148 (curly double quotes), 150, 151 (dashes),
// 171, 187 (« ») and 228 besides the ASCII signs and digits.
bool inDictTrimBytes(unsigned char b) {
    if (b >= '0' && b <= '9') return true;
    if (b && std::strchr("!\"#$%&'(),-.:;?[\\]`", b)) return true;
    return b == 147 || b == 148 || b == 150 || b == 151 || b == 171 || b == 187 || b == 228;
}

std::string trimUtf8Word(const std::string& word) {
    // Read byte by byte, the code-page quotes and dashes would cut UTF-8
    // characters apart (the last byte of "л" or "»" is 187) and the word
    // would come out empty; trim the characters those bytes stand for.
    static const wxString kTrim =
        wxString::FromUTF8("!\"#$%&'(),-.0123456789:;?[\\]`\u201C\u201D\u2013\u2014\u00AB\u00BB");
    wxString w = wxString::FromUTF8(word.data(), word.size());
    size_t first = 0;
    while (first < w.length() && kTrim.Find(w[first]) != wxNOT_FOUND) ++first;
    size_t last = w.length();
    while (last > first && kTrim.Find(w[last - 1]) != wxNOT_FOUND) --last;
    w = w.Mid(first, last - first);
    w.Replace("'", "*");
    w.Replace(wxString::FromUTF8("\u2019"), "*");
    w.Trim(true).Trim(false);
    return std::string(w.utf8_str());
}

}  // namespace

std::string TrimWord(std::string word) {
    if (word.size() > kDictWordMax) {
        size_t end = kDictWordMax;
        while (end > 0 && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) --end;
        word.resize(end);
    }
    if (isUtf8WithNonAscii(word)) return trimUtf8Word(word);
    for (size_t i = 0; i < word.size() && inDictTrimBytes(static_cast<unsigned char>(word[i])); ++i) word[i] = ' ';
    for (size_t i = word.size(); i > 0 && inDictTrimBytes(static_cast<unsigned char>(word[i - 1])); --i) word[i - 1] = ' ';
    for (char& c : word)
        if (c == '\'' || static_cast<unsigned char>(c) == 146) c = '*';
    wxString w = wxString::FromUTF8(word.data(), word.size());
    w.Trim(true).Trim(false);
    return std::string(w.utf8_str());
}
