/*
 * Turns a transcript's bytes into UTF-8 text and splits it into sentences. decodeText recognises
 * UTF-16 by its byte-order mark, drops a UTF-8 one, hands text that is not valid UTF-8 to cp2utf,
 * makes every line end a single "\n" and drops NUL bytes. sentenceSpans walks the text once and
 * ends a sentence at a blank line, or at a run of ". ! ? …" followed by white space, unless the
 * next word starts with a small letter or the dot closes an abbreviation. readTranscript either
 * takes each line as a sentence with an optional tab-separated translation, or splits the whole
 * text, choosing by counting its lines when asked for Auto.
 */
#include "maker/sentences.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "text/codepage.h"

namespace makemodule {

namespace {

// One to four bytes by range: U+00E9 gives C3 A9, U+20AC gives E2 82 AC.
void putUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string fromUtf16(std::string_view b, bool bigEndian) {
    std::string out;
    out.reserve(b.size());
    auto unit = [&](size_t i) {
        const auto x = static_cast<unsigned char>(b[i]), y = static_cast<unsigned char>(b[i + 1]);
        return static_cast<char32_t>(bigEndian ? (x << 8 | y) : (y << 8 | x));
    };
    // Starts at 2 to skip the byte-order mark; a lone final byte is dropped.
    for (size_t i = 2; i + 1 < b.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
            const char32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // A high surrogate followed by a low one gives one code point: D83D DE00 becomes
                // 0x1F600. A surrogate without its partner becomes U+FFFD.
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            } else {
                u = 0xFFFD;
            }
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        putUtf8(out, u);
    }
    return out;
}

bool validUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const size_t len = utf8CharLength(s, i);
        // A non-ASCII byte for which utf8CharLength gives 1 makes the text invalid; the
        // second-byte checks below reject what a length alone lets through.
        if (len == 1) return false;
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))
            return false;  // overlong forms, surrogates, past U+10FFFF
        i += len;
    }
    return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The UTF-8 sequences that close a sentence after its mark, or open one.
constexpr std::array<std::string_view, 10> kClosers = {"\"", "'", ")", "]", "}", "\xE2\x80\x9D", "\xE2\x80\x99",
                                                         "\xC2\xBB", "\xE2\x80\xBA", "*"};
constexpr std::array<std::string_view, 12> kOpeners = {"\"", "'", "(", "[", "{", "\xE2\x80\x9C", "\xE2\x80\x98",
                                                         "\xC2\xAB", "\xE2\x80\x94", "\xE2\x80\x93", "-", "*"};
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Length of the first entry that matches at i, 0 when none does.
size_t matchAny(std::string_view s, size_t i, const auto& set) {
    for (std::string_view m : set)
        if (s.substr(i, m.size()) == m) return m.size();
    return 0;
}

// Abbreviations that never end a sentence (titles; Latin forms), and those
// that do not when a number follows ("No. 5", "Jan. 3").
bool never(std::string_view w) {
    static constexpr std::array<std::string_view, 30> k = {
        "mr", "mrs", "ms", "dr", "prof", "st", "mt", "messrs", "mme", "mlle", "rev", "gen", "col", "capt", "lt",
        "sgt", "cpl", "hon", "gov", "sen", "rep", "fr", "pres", "supt", "vs", "cf", "eg", "ie", "viz", "approx"};
    return std::find(k.begin(), k.end(), w) != k.end();
}
bool beforeNumber(std::string_view w) {
    static constexpr std::array<std::string_view, 24> k = {"no",  "nos", "vol", "vols", "p",   "pp",  "fig", "figs",
                                                             "ch",  "sec", "art", "jan",  "feb", "mar", "apr", "jun",
                                                             "jul", "aug", "sep", "sept", "oct", "nov", "dec", "op"};
    return std::find(k.begin(), k.end(), w) != k.end();
}

// Whether the "." at text[dot] follows an abbreviation that keeps the
// sentence going, given what comes next.
bool abbreviation(std::string_view text, size_t from, size_t dot, char32_t next) {
    size_t a = dot;
    while (a > from && !isSpace(text[a - 1])) --a;
    std::string_view tok = text.substr(a, dot - a);
    // Leading openers are stripped, so "(Dr." is read as "dr".
    while (!tok.empty()) {
        const size_t o = matchAny(tok, 0, kOpeners);
        if (!o) break;
        tok.remove_prefix(o);
    }
    if (tok.empty()) return false;
    std::string low;
    bool dots = false, letters = true;
    for (char c : tok) {
        if (c == '.') {
            dots = true;
            continue;
        }
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) letters = false;
        low += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (!letters || low.empty()) return false;
    // A dot inside the token ("U.S." read as "U.S") marks an abbreviation.
    if (dots) return true;                                // U.S., e.g., a.m., Ph.D.
    if (low.size() == 1 && tok[0] >= 'A' && tok[0] <= 'Z') return true;  // an initial: J. K. Rowling
    if (never(low)) return true;
    return beforeNumber(low) && next >= '0' && next <= '9';
}

// The code point at s[i] (a stray byte as itself).
char32_t codePointAt(std::string_view s, size_t i) {
    const size_t len = utf8CharLength(s, i);
    const auto c = static_cast<unsigned char>(s[i]);
    // A stray byte is returned as its byte value.
    if (len == 1) return c;
    char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

bool smallLetter(char32_t c) {
    // ASCII a–z, Latin-1 ß..ÿ except ÷, and Cyrillic U+0430..U+045F.
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || (c >= 0x430 && c <= 0x45F);
}

}  // namespace

std::string decodeText(std::string_view bytes) {
    std::string s;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        s = fromUtf16(bytes, false);
    else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
        s = fromUtf16(bytes, true);
    else {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        s = validUtf8(bytes) ? std::string(bytes) : cp2utf(bytes);
    }
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Both "\r" and "\r\n" become one "\n".
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else if (s[i] != '\0') {
            out += s[i];
        }
    }
    return out;
}

std::string squeezeSpaces(std::string_view s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (isSpace(c)) {
            // space is set only once something is written and is put out only before a later
            // character, so "  a \n b  " becomes "a b".
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

std::vector<Span> sentenceSpans(std::string_view text) {
    std::vector<Span> spans;
    size_t start = 0;
    auto emit = [&](size_t end) {
        size_t a = start, b = end;
        while (a < b && isSpace(text[a])) ++a;
        while (b > a && isSpace(text[b - 1])) --b;
        // An all-space span is skipped, but start moves on anyway.
        if (a < b) spans.push_back({a, b});
        start = end;
    };
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        if (text[i] == '\n') {
            size_t k = i + 1;
            while (k < n && isSpace(text[k]) && text[k] != '\n') ++k;
            // A blank line (two newlines with only spaces or tabs between them) ends a sentence; a
            // single newline does not.
            if (k < n && text[k] == '\n') {  // a blank line
                emit(i);
                i = k;
                continue;
            }
            ++i;
            continue;
        }
        const bool mark = text[i] == '.' || text[i] == '!' || text[i] == '?' || text.substr(i, 3) == kEllipsis;
        if (!mark) {
            i += utf8CharLength(text, i);
            continue;
        }
        const size_t first = i;
        bool onlyOneDot = true;
        size_t marks = 0;
        while (i < n) {
            if (text[i] == '.' || text[i] == '!' || text[i] == '?') {
                if (text[i] != '.') onlyOneDot = false;
                ++i;
            } else if (text.substr(i, 3) == kEllipsis) {
                onlyOneDot = false;
                i += 3;
            } else {
                break;
            }
            ++marks;
        }
        // "?!", "..." or an ellipsis counts as more than one dot, so the abbreviation test below
        // is skipped for it.
        if (marks > 1) onlyOneDot = false;
        // Closing quotes and brackets after the marks stay in the sentence: the one in `He said
        // "Stop."` ends after the quote.
        for (size_t c; i < n && (c = matchAny(text, i, kClosers));) i += c;
        if (i < n && !isSpace(text[i])) continue;  // "3.14", "example.com", "word.Next"
        size_t k = i;
        while (k < n && isSpace(text[k])) ++k;
        for (size_t o; k < n && (o = matchAny(text, k, kOpeners));) k += o;
        const char32_t next = k < n ? codePointAt(text, k) : 0;
        // Spaces and openers are skipped first, so "Wait... and then" stays one sentence.
        if (k < n && smallLetter(next)) continue;
        // "Mr. Smith left." stays one sentence, since "mr" never ends one; at the end of the text
        // an abbreviation still ends it.
        if (onlyOneDot && abbreviation(text, start, first, next) && k < n) continue;
        emit(i);
    }
    // Flushes the tail; text with no marks and no blank lines gives a single span.
    emit(n);
    return spans;
}

std::vector<std::string> splitSentences(std::string_view text) {
    std::vector<std::string> v;
    for (const Span& s : sentenceSpans(text)) v.push_back(squeezeSpaces(text.substr(s.begin, s.end - s.begin)));
    return v;
}

std::vector<TranscriptLine> readTranscript(std::string_view utf8, TextLayout layout, TextLayout* chosen) {
    std::vector<std::string_view> lines;
    // Text ending in "\n" yields a last empty line, which both layouts skip.
    for (size_t a = 0; a <= utf8.size();) {
        size_t b = utf8.find('\n', a);
        if (b == std::string_view::npos) b = utf8.size();
        lines.push_back(utf8.substr(a, b - a));
        a = b + 1;
    }
    if (layout == TextLayout::Auto) {
        size_t used = 0, open = 0, multi = 0;
        bool tab = false;
        for (std::string_view l : lines) {
            const std::string t = squeezeSpaces(l);
            if (t.empty()) continue;
            ++used;
            tab |= l.find('\t') != std::string_view::npos;
            if (sentenceSpans(t).size() > 1) ++multi;
            // Trailing closers are stripped before looking for the mark, so `"Go."` counts as
            // closed.
            size_t e = t.size();
            while (e > 0) {
                bool closer = false;
                for (std::string_view c : kClosers)
                    if (e >= c.size() && t.compare(e - c.size(), c.size(), c) == 0) {
                        e -= c.size();
                        closer = true;
                        break;
                    }
                if (!closer) break;
            }
            const bool closed = e > 0 && (t[e - 1] == '.' || t[e - 1] == '!' || t[e - 1] == '?' ||
                                          (e >= 3 && t.compare(e - 3, 3, kEllipsis) == 0));
            if (!closed) ++open;
        }
        // Lines when any tab appears, or when no line holds two sentences and at most a fifth of
        // the non-empty lines lack a closing mark: with 10 lines, 2 open lines give 10 <= 10 and
        // Lines, while 3 give Running.
        layout = tab || (multi == 0 && open * 5 <= used) ? TextLayout::Lines : TextLayout::Running;
    }
    if (chosen) *chosen = layout;
    std::vector<TranscriptLine> out;
    if (layout == TextLayout::Lines) {
        for (std::string_view l : lines) {
            const size_t tab = l.find('\t');
            TranscriptLine t;
            // Text comes before the first tab, the translation between the first and second tab;
            // further columns are ignored, and a line with no text is dropped even when it has a
            // translation.
            t.text = squeezeSpaces(l.substr(0, tab));
            if (tab != std::string_view::npos) {
                std::string_view rest = l.substr(tab + 1);
                t.translation = squeezeSpaces(rest.substr(0, rest.find('\t')));
            }
            if (!t.text.empty()) out.push_back(std::move(t));
        }
    } else {
        // Running text carries no translations.
        for (std::string& s : splitSentences(utf8)) out.push_back({std::move(s), {}});
    }
    return out;
}

}  // namespace makemodule
