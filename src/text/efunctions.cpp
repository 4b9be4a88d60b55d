/*
 * Prepares sentence lines and single words for storage and lookup, and converts the stored local
 * date-time text. Byte-level decisions go through utf8CharLength from the code-page module, so a
 * cut or a trim never splits a UTF-8 character. TrimWord trims by Unicode characters when a word
 * is UTF-8 with a non-ASCII character in it, and byte by byte otherwise.
 */
#include "text/efunctions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text/codepage.h"

namespace {
// Pure ASCII gives false, and so does a high byte that starts no character; either way TrimWord
// then takes the byte path.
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
}  // namespace

// Tabs and line breaks count as spaces when convertControls is set. For example, "  it's  ok "
// gives "it#*#s ok".
std::string AdjustString(std::string_view in, bool convertControls) {
    std::string out;
    out.reserve(in.size() + 8);
    bool started = false;
    for (size_t i = 0; i < in.size();) {
        char c = in[i];
        if (convertControls && (c == '\t' || c == '\n' || c == '\r')) c = ' ';
        if (c == ' ') {
            char next = i + 1 < in.size() ? in[i + 1] : '\0';
            if (convertControls && (next == '\t' || next == '\n' || next == '\r')) next = ' ';
            // A space is written only before a non-space, so a run yields its last one; the one
            // left at the end is popped after the loop.
            if (started && next != ' ') out += ' ';
            ++i;
            continue;
        }
        const auto isPlain = [convertControls](char d) {
            return static_cast<unsigned char>(d) < 0x80 && d != ' ' && d != '\'' &&
                   !(convertControls && (d == '\t' || d == '\n' || d == '\r'));
        };
        if (isPlain(c)) {
            // A run of plain ASCII goes in at once, as far as the stored maximum allows.
            size_t j = i + 1;
            while (j < in.size() && isPlain(in[j])) ++j;
            // room is what is left under kStoredTextMax; a run longer than that is cut at the
            // limit and ends the line.
            const size_t room = out.size() < kStoredTextMax ? kStoredTextMax - out.size() : 0;
            out.append(in.substr(i, std::min(j - i, room)));
            started = true;
            if (j - i > room) break;
            i = j;
            continue;
        }
        // Write whole characters (or a whole marker) so a cut never splits one.
        std::string_view piece = c == '\'' ? std::string_view("#*#") : in.substr(i, utf8CharLength(in, i));
        if (out.size() + piece.size() > kStoredTextMax) break;
        out += piece;
        started = true;
        // The marker takes three output bytes but only one input byte, so i advances by 1.
        i += c == '\'' ? 1 : piece.size();
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void changeCaseRussian(wxString& str, bool toUpper) {
    for (auto it = str.begin(); it != str.end(); ++it) {
        const wxUniChar ch = *it;
        const unsigned v = ch.GetValue();
        if (toUpper) {
            if (v >= 0x0430 && v <= 0x044F) *it = wxUniChar(v - 0x20);
            else if (v == 0x0451) *it = wxUniChar(0x0401);
        } else {
            if (v >= 0x0410 && v <= 0x042F) *it = wxUniChar(v + 0x20);
            else if (v == 0x0401) *it = wxUniChar(0x0451);
        }
    }
}

void trimWordX(wxString& str) {
    // Only the ends are stripped; the set here includes '/' and '+', and characters inside the
    // word are never touched.
    static const wxString kTrim = wxString::FromUTF8("0123456789-\"\u201C\u201D#()[]:;.,`$?!&%\u00AB\u00BB\u2013\\'/+");
    const size_t n = str.length();
    size_t first = 0;
    while (first < n && kTrim.Find(str[first]) != wxNOT_FOUND) ++first;
    size_t last = n;
    while (last > first && kTrim.Find(str[last - 1]) != wxNOT_FOUND) --last;
    wxString word = str.Mid(first, last - first);
    word.Trim(true).Trim(false);
    str = word;
}

std::string TrimWord(std::string word) {
    // Backing off over continuation bytes keeps the 99-byte cut from splitting a UTF-8 character.
    if (word.size() > 99) {
        size_t end = 99;
        while (end > 0 && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) --end;
        word.resize(end);
    }
    if (isUtf8WithNonAscii(word)) {
        // Read byte by byte, the code-page quotes and dashes would cut UTF-8
        // characters apart (the last byte of "л" or "»" is 187) and the word
        // would come out empty; trim the characters those bytes stand for.
        static const wxString kTrim = wxString::FromUTF8("!\"#$%&'(),-.0123456789:;?[\\]`\u201C\u201D\u2013\u2014\u00AB\u00BB");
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
    auto inSet = [](unsigned char b) {
        if (b >= '0' && b <= '9') return true;
        if (b && std::strchr("!\"#$%&'(),-.:;?[\\]`", b)) return true;
        return b == 147 || b == 148 || b == 150 || b == 151 || b == 171 || b == 187 || b == 228;
    };
    // Set bytes at both ends become spaces, so the Trim below removes them together with the real
    // spaces.
    for (size_t i = 0; i < word.size() && inSet(static_cast<unsigned char>(word[i])); ++i) word[i] = ' ';
    for (size_t i = word.size(); i > 0 && inSet(static_cast<unsigned char>(word[i - 1])); --i) word[i - 1] = ' ';
    for (char& c : word)
        if (c == '\'' || static_cast<unsigned char>(c) == 146) c = '*';
    wxString w = wxString::FromUTF8(word.data(), word.size());
    w.Trim(true).Trim(false);
    return std::string(w.utf8_str());
}

// The comparison is exact and case-sensitive: "The" does not match "the".
bool WordIsTooSimple(const wxString& word) {
    static const char* const kSimple[] = {"am", "an", "and", "at", "rd", "th", "the", "to"};
    for (const char* s : kSimple)
        if (word == s) return true;
    return false;
}

time_t GetTimeFromChar(const char* text) {
    if (!text) return 0;
    wxString s = wxString::FromUTF8(text);
    s.Replace("-", " ");
    s.Replace(":", " ");
    // Dropping the zero after each separator keeps %i from reading "08" or "09" as octal; " 00"
    // becomes " 0", which still reads as 0.
    s.Replace(" 0", " ");
    int y = 1970, mo = 1, d = 1, h = 0, mi = 0, sec = 0;
    // Fields sscanf cannot read keep their defaults, so "2024-03-05" gives that day's midnight.
    std::sscanf(s.utf8_str(), "%i %i %i %i %i %i", &y, &mo, &d, &h, &mi, &sec);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    // tm_isdst 0 makes mktime treat the fields as standard time in any season.
    tm.tm_isdst = 0;
    return std::mktime(&tm);
}

std::string dateTimeText(time_t t) {
    std::tm tm{};
    // localtime_r applies the season's rule, whereas GetTimeFromChar reads the text as standard
    // time.
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string nowDateTimeText() { return dateTimeText(std::time(nullptr)); }
