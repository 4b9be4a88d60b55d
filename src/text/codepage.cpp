/*
 * Tells UTF-8 text from Windows-1251 bytes and converts between them. utf8CharLength is the one
 * decoder the rest build on: it returns a well-formed character's length, or 1 for any byte that
 * starts none, and isWellFormedUtf8, replaceMalformedUtf8 and the detector's first pass all walk
 * text by its results. cp2utf maps each byte through cp1251ToCodePoint and encodes the code point;
 * cp1251toUtf8 chooses between that and the repair path by the detector's verdict.
 */
#include "text/codepage.h"

namespace {
// Windows-1251 bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F. The unassigned
// byte 0x98 is read as U+203A.
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x203A, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// ASCII passes through, bytes 0xC0..0xFF map linearly (0xC0 gives U+0410), and only 0x80..0xBF are
// looked up in the table.
char32_t cp1251ToCodePoint(unsigned char b) {
    if (b < 0x80) return b;
    if (b >= 0xC0) return 0x0410 + (b - 0xC0);
    return kHigh[b - 0x80];
}
}  // namespace

int isStringUTF8orCP1251(std::string_view s) {
    bool multiByte = false;
    bool wellFormed = true;
    // First pass: it stops at the first high byte that starts no character, and text that gets
    // through with at least one multi-byte character is UTF-8.
    for (size_t i = 0; i < s.size() && wellFormed;) {
        const size_t len = utf8CharLength(s, i);
        if (len > 1) multiByte = true;
        else if (static_cast<unsigned char>(s[i]) >= 0x80) wellFormed = false;
        i += len;
    }
    if (wellFormed && multiByte) return 1;

    // Second pass, reached by pure ASCII too: UTF-8-encoded Cyrillic letters are counted against
    // other high bytes. For example D0 90 FF holds one letter and one stray byte.
    int cyr = 0, other = 0;
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) continue;
        if ((b == 0xD0 || b == 0xD1) && i + 1 < n) {
            const auto c = static_cast<unsigned char>(s[i + 1]);
            // A D0 or D1 lead followed by any byte outside these ranges counts as other, and its
            // follower is then examined on its own.
            const bool letter = b == 0xD0 ? (c == 0x81 || (c >= 0x90 && c <= 0xBF)) : (c == 0x91 || (c >= 0x80 && c <= 0x8F));
            if (letter) {
                ++cyr;
                ++i;
            } else {
                ++other;
            }
            continue;
        }
        ++other;
    }
    // One Cyrillic letter outweighs any number of stray bytes; only high bytes with no letter
    // among them give 2, and pure ASCII gives 1.
    return (cyr > 0 || other == 0) ? 1 : 2;
}

std::string cp2utf(std::string_view s) {
    std::string out;
    // Every table value is below U+10000, so no byte needs more than three output bytes; the
    // reserve is only a starting size.
    out.reserve(s.size() * 2);
    for (char ch : s) {
        const char32_t cp = cp1251ToCodePoint(static_cast<unsigned char>(ch));
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string cp1251toUtf8(std::string_view s, bool keepMarker) {
    std::string out = isStringUTF8orCP1251(s) == 1 ? replaceMalformedUtf8(s) : cp2utf(s);
    if (!keepMarker) {
        // The search restarts from the front after each replacement; an apostrophe holds no '#',
        // so a replacement cannot form a new marker.
        for (size_t p = out.find("#*#"); p != std::string::npos; p = out.find("#*#"))
            out.replace(p, 3, "'");
    }
    return out;
}

size_t utf8CharLength(std::string_view s, size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    size_t len = 1;
    // The second byte's range is narrower after some leads: that keeps out
    // overlong forms (E0, F0), surrogates (ED) and code points past U+10FFFF (F4).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        if (lead == 0xE0) low = 0xA0;
        else if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        if (lead == 0xF0) low = 0x90;
        else if (lead == 0xF4) high = 0x8F;
    }
    // ASCII, continuation bytes, C0, C1, F5..FF and a lead with too few bytes left all come out as
    // one-byte pieces; a lone E0 at the end gives 1.
    if (len == 1 || i + len > s.size()) return 1;
    const auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < low || second > high) return 1;
    for (size_t k = 2; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return len;
}

bool isWellFormedUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t len = utf8CharLength(s, i);
        if (len == 1 && static_cast<unsigned char>(s[i]) >= 0x80) return false;
        i += len;
    }
    return true;
}

std::string replaceMalformedUtf8(std::string_view s) {
    // Nothing to replace: the input is returned as is, without a second walk.
    if (isWellFormedUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 16);
    for (size_t i = 0; i < s.size();) {
        const size_t len = utf8CharLength(s, i);
        // Each bad byte gets its own EF BF BD (U+FFFD), so a 0x80 between 'a' and 'b' gives a,
        // U+FFFD, b.
        if (len == 1 && static_cast<unsigned char>(s[i]) >= 0x80) out += "\xEF\xBF\xBD";
        else out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

void cutUtf8(std::string& s, size_t maxBytes) {
    if (s.size() <= maxBytes) return;
    size_t end = maxBytes;
    // Step back over continuation bytes so the cut falls before a lead byte.
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
}
