/*
 * Builds the stored form in one pass: runs of spaces collapse, each apostrophe becomes a marker,
 * and copying stops before kStoredTextMax would be passed. utf8CharLength keeps multi-byte
 * characters whole.
 */
#include "text/storedtext.h"

#include <algorithm>

#include "text/codepage.h"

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
            // A space is written only after some text and only as the last of its run, so leading
            // spaces vanish and "a   b" becomes "a b".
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
            const size_t room = out.size() < kStoredTextMax ? kStoredTextMax - out.size() : 0;
            out.append(in.substr(i, std::min(j - i, room)));
            started = true;
            // A run that does not fit keeps its fitting prefix and ends the text; ASCII bytes are
            // whole characters, so nothing is split.
            if (j - i > room) break;
            i = j;
            continue;
        }
        // Write whole characters (or a whole marker) so a cut never splits one.
        std::string_view piece = c == '\'' ? std::string_view("#*#") : in.substr(i, utf8CharLength(in, i));
        // A piece that would pass the limit ends the text, so the marker "#*#" is never written in
        // part.
        if (out.size() + piece.size() > kStoredTextMax) break;
        out += piece;
        started = true;
        i += c == '\'' ? 1 : piece.size();
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}
