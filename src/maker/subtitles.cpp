/*
 * Turns the bytes of a subtitle file into cleaned, time-sorted cues, and cues into timed
 * sentences. parseSubtitles reads the decoded text line by line: a time line opens a Pending cue,
 * the lines under it are gathered, and finish() cleans them, enforces the limits and keeps the
 * cue; afterwards the cues are sorted and rolling-caption repeats are folded into the cue before.
 * cueSentences joins cue texts into one stream, lets sentenceSpans split it, and maps each
 * sentence's bytes back to times. matchTranslations splits another track cue by cue, finds the
 * whole-track shift with most overlap, and appends each piece to the sentence it falls on.
 */
#include "maker/subtitles.h"

#include <algorithm>

#include "maker/sentences.h"

namespace makemodule {

namespace {

// Only spaces and tabs are removed, at both ends; other whitespace stays.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// True only for a non-empty run of ASCII digits, the form of an SRT cue index.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Removes <tags>, {\override} blocks, [descriptions] and the common entities.
std::string cleanLine(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        // A '{' opens a block only when a backslash follows it, so plain braces in the text are
        // kept.
        if (c == '<' || c == '[' || (c == '{' && i + 1 < s.size() && s[i + 1] == '\\')) {
            const char close = c == '<' ? '>' : c == '[' ? ']' : '}';
            const size_t e = s.find(close, i + 1);
            // A span is skipped only when its closing mark lies at most 200 bytes after the
            // opener; an unclosed or longer one is kept as text, opener included.
            if (e != std::string_view::npos && e - i <= 200) {
                i = e + 1;
                continue;
            }
        }
        // Entities are matched by prefix at i, the first table entry that fits wins, and an '&'
        // matching none is copied as it is; two of the entries become nothing.
        if (c == '&') {
            static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
                {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"},
                {"&nbsp;", " "}, {"&lrm;", ""}, {"&rlm;", ""}};
            bool done = false;
            for (auto [name, text] : kEntities)
                if (s.substr(i, name.size()) == name) {
                    out += text;
                    i += name.size();
                    done = true;
                    break;
                }
            if (done) continue;
        }
        out += c;
        ++i;
    }
    // A line in music notes is sung, not said.
    std::string_view t = trim(out);
    // The test runs on the cleaned, trimmed text, so a note behind a removed tag still counts; a
    // line starting with '#' is dropped as well.
    const bool notes = t.substr(0, 3) == "\xE2\x99\xAA" || t.substr(0, 3) == "\xE2\x99\xAB" || t.substr(0, 1) == "#";
    return notes ? std::string() : std::string(t);
}

// Strips a speaker's dash; true when there was one.
bool stripDash(std::string& s) {
    // The line is already trimmed by cleanLine, so "- " has become "-", which is one character
    // long and keeps its dash; "-Hi" becomes "Hi" and returns true.
    for (std::string_view d : {"-", "\xE2\x80\x93", "\xE2\x80\x94"})
        // "- Hi" and "-Hi" open a speaker's line; "--" does not.
        if (s.compare(0, d.size(), d) == 0 && s.size() > d.size() && s[d.size()] != '-') {
            s = std::string(trim(std::string_view(s).substr(d.size())));
            return !s.empty();
        }
    return false;
}

// The times and raw lines of the cue being read, held until finish() turns them into a Cue.
struct Pending {
    int64_t start = 0, end = 0;
    std::vector<std::string> lines;
};

// The text's last mark, closing quotes and brackets aside, ends a sentence.
bool endsSentence(std::string_view t) {
    // Closing quotes, brackets and spaces are peeled off the end repeatedly before the last mark
    // is tested: for `He said "Go."` the quote is removed and '.' makes it true; text that is
    // nothing but such marks gives false.
    t = trim(t);
    for (;;) {
        if (t.empty()) return false;
        const unsigned char c = static_cast<unsigned char>(t.back());
        if (c == '"' || c == '\'' || c == ')' || c == ']' || c == ' ') {
            t.remove_suffix(1);
        } else if (t.size() >= 3 && (t.substr(t.size() - 3) == "\xE2\x80\x9D" || t.substr(t.size() - 3) == "\xE2\x80\x99" ||
                                     t.substr(t.size() - 2) == "\xC2\xBB")) {
            t.remove_suffix(t.substr(t.size() - 2) == "\xC2\xBB" ? 2 : 3);
        } else {
            break;
        }
    }
    const char c = t.back();
    return c == '.' || c == '!' || c == '?' || (t.size() >= 3 && t.substr(t.size() - 3) == "\xE2\x80\xA6");
}

}  // namespace

// Two or three colon-separated fields of 1 to 6 digits each, then an optional fraction after ','
// or '.' whose digits weigh 100, 10, 1 ms and then 0, so ".5" is 500 ms and ".4567" is 456 ms.
// "01:02:03,456" gives ((1*60+2)*60+3)*1000+456 = 3723456. The six-digit cap keeps every field far
// from overflow.
int64_t parseCueTime(std::string_view s) {
    s = trim(s);
    int64_t parts[3] = {0, 0, 0};
    int count = 0;
    size_t i = 0;
    for (;;) {
        // A fourth field makes the time unreadable.
        if (count == 3) return -1;
        size_t digits = 0;
        int64_t v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            if (++digits > 6) return -1;
            v = v * 10 + (s[i++] - '0');
        }
        if (!digits) return -1;
        parts[count++] = v;
        if (i < s.size() && s[i] == ':') {
            ++i;
            continue;
        }
        break;
    }
    // A bare number such as "12" is not a time.
    if (count < 2) return -1;
    int64_t ms = 0;
    if (i < s.size() && (s[i] == ',' || s[i] == '.')) {
        ++i;
        int64_t scale = 100;
        size_t digits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ms += (s[i++] - '0') * scale;
            scale /= 10;
            ++digits;
        }
        if (!digits) return -1;
    }
    if (i != s.size()) return -1;
    const int64_t h = count == 3 ? parts[0] : 0, m = parts[count - 2], sec = parts[count - 1];
    // Seconds must stay below 60; minutes only when hours are given, so "90:00.000" reads as 90
    // minutes.
    if (sec >= 60 || (count == 3 && m >= 60)) return -1;
    const int64_t total = ((h * 60 + m) * 60 + sec) * 1000 + ms;
    return total > kMaxCueTimeMs ? -1 : total;
}

Subtitles parseSubtitles(std::string_view bytes) {
    Subtitles out;
    const std::string text = decodeText(bytes);
    std::string_view rest = text;
    // Only recorded; nothing below reads this flag.
    out.vtt = trim(rest.substr(0, rest.find('\n'))).substr(0, 6) == "WEBVTT";

    bool have = false, skipping = false;
    Pending cur;
    // A no-op unless a cue is open. Cues of kTinyCueMs or less are only counted. Each line is
    // cleaned and loses its dash; lines left empty are skipped; the first line's dash sets turn,
    // later dashed lines are set off by "\n\n". Cues whose text ends up empty, or that arrive
    // after kMaxCues are kept, are left out without being counted.
    auto finish = [&] {
        if (!have) return;
        have = false;
        if (cur.end - cur.start <= kTinyCueMs) {
            ++out.tiny;
            return;
        }
        Cue c;
        c.startMs = cur.start;
        c.endMs = cur.end;
        bool first = true;
        for (std::string& raw : cur.lines) {
            std::string l = cleanLine(raw);
            const bool dash = stripDash(l);
            if (l.empty()) continue;
            if (first) c.turn = dash;
            else c.text += dash ? "\n\n" : "\n";
            c.text += l;
            first = false;
            if (c.text.size() > kMaxCueTextBytes) break;
        }
        if (c.text.size() > kMaxCueTextBytes) {
            size_t cut = kMaxCueTextBytes;
            while (cut > 0 && (static_cast<unsigned char>(c.text[cut]) & 0xC0) == 0x80) --cut;
            c.text.resize(cut);
        }
        if (!c.text.empty() && out.cues.size() < kMaxCues) out.cues.push_back(std::move(c));
    };

    // Lines before the first time line (a VTT header) and after a blank line (NOTE, STYLE or
    // REGION blocks, identifiers) are ignored because no cue is open then.
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        std::string_view line = trim(rest.substr(0, nl));
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        const size_t arrow = line.find("-->");
        if (arrow != std::string_view::npos) {
            // A number right before the times is the next cue's index, even
            // when the blank line before it is missing.
            if (have && !cur.lines.empty() && allDigits(cur.lines.back())) cur.lines.pop_back();
            finish();
            std::string_view right = trim(line.substr(arrow + 3));
            // Only the first token after the arrow is the end time; VTT cue settings after it are
            // ignored.
            right = right.substr(0, right.find_first_of(" \t"));
            const int64_t a = parseCueTime(line.substr(0, arrow)), b = parseCueTime(right);
            // A cue with bad times is counted as dropped, and no cue is open until the next time
            // line, so its text is lost with it.
            if (a < 0 || b < 0 || b <= a) {
                ++out.dropped;
                skipping = true;
                continue;
            }
            skipping = false;
            have = true;
            cur = Pending{a, b, {}};
            continue;
        }
        if (line.empty()) {
            finish();
            skipping = false;
            continue;
        }
        // At most 64 lines per cue, each cut to kMaxCueTextBytes, bound the memory one cue can
        // take.
        if (have && !skipping && cur.lines.size() < 64) cur.lines.emplace_back(line.substr(0, kMaxCueTextBytes));
    }
    finish();

    // Stable, so cues with equal starts keep their order in the file.
    std::stable_sort(out.cues.begin(), out.cues.end(), [](const Cue& a, const Cue& b) { return a.startMs < b.startMs; });
    // Rolling captions repeat the previous cue's last lines (and some files
    // hold a cue twice): keep each line once.
    std::vector<Cue> kept;
    for (Cue& c : out.cues) {
        // Only cues starting at most 100 ms after the last kept cue's end are compared, and only
        // with that one cue.
        if (!kept.empty() && c.startMs <= kept.back().endMs + 100) {
            Cue& p = kept.back();
            if (c.text == p.text) {
                p.endMs = std::max(p.endMs, c.endMs);
                continue;
            }
            // Leading lines of c are dropped while each equals a whole final line of p: p "A\nB"
            // and c "B\nC" leave c as "C".
            while (!c.text.empty()) {
                const size_t nl = c.text.find('\n');
                const std::string first = c.text.substr(0, nl);
                const bool repeated = p.text.size() >= first.size() &&
                                      p.text.compare(p.text.size() - first.size(), first.size(), first) == 0 &&
                                      (p.text.size() == first.size() || p.text[p.text.size() - first.size() - 1] == '\n');
                if (!repeated) break;
                // Trimming and erasing leading newlines keeps a "\n\n" before a dashed line from
                // leaving an empty first line.
                c.text = nl == std::string::npos ? std::string() : std::string(trim(c.text.substr(nl + 1)));
                while (!c.text.empty() && c.text[0] == '\n') c.text.erase(0, 1);
            }
            if (c.text.empty()) {
                p.endMs = std::max(p.endMs, c.endMs);
                continue;
            }
        }
        kept.push_back(std::move(c));
    }
    out.cues = std::move(kept);
    return out;
}

std::vector<TimedSentence> cueSentences(const std::vector<Cue>& cues, int64_t maxJoinGapMs) {
    size_t stops = 0;
    for (const Cue& c : cues) stops += endsSentence(c.text);
    // For 100 cues of which 15 end a sentence, 15 < 0.2 * 100, so the track counts as
    // unpunctuated.
    const bool unpunctuated = static_cast<double>(stops) < kPunctuatedShare * static_cast<double>(cues.size());
    // All cue texts as one stream, with a blank line wherever a sentence must
    // end; each cue remembers its bytes in the stream.
    std::string stream;
    struct Piece {
        size_t begin, end;
        int64_t start, stop;
    };
    std::vector<Piece> pieces;
    int64_t lastEnd = 0;
    for (const Cue& c : cues) {
        std::string t = c.text;
        // "...and then" after "I was going to..." continues the sentence.
        while (t.compare(0, 3, "...") == 0 || t.compare(0, 3, "\xE2\x80\xA6") == 0) t = std::string(trim(t.substr(3)));
        if (t.empty()) continue;
        // The gap is measured from the latest end seen so far, so a cue overlapping an earlier one
        // gives a negative gap and joins it.
        const int64_t gap = c.startMs - lastEnd;
        const bool ends = c.turn || gap > maxJoinGapMs || (unpunctuated && gap >= kUnpunctuatedPauseMs);
        if (!stream.empty()) stream += ends ? "\n\n" : "\n";
        // The separators lie between pieces, in no piece, so a sentence's time comes only from the
        // cue text it covers.
        pieces.push_back({stream.size(), stream.size() + t.size(), c.startMs, c.endMs});
        stream += t;
        lastEnd = std::max(lastEnd, c.endMs);
    }
    // Time by linear interpolation over the piece's bytes: 25 bytes into a 100-byte piece from
    // 1000 to 3000 ms gives 1000 + 2000 * 0.25 = 1500 ms; an empty piece gives its start.
    auto timeAt = [](const Piece& p, size_t at) {
        const double f = p.end > p.begin ? static_cast<double>(at - p.begin) / static_cast<double>(p.end - p.begin) : 0.0;
        return p.start + static_cast<int64_t>(static_cast<double>(p.stop - p.start) * std::clamp(f, 0.0, 1.0) + 0.5);
    };
    std::vector<TimedSentence> out;
    size_t first = 0;  // first piece that can still touch a sentence
    for (const Span& s : sentenceSpans(stream)) {
        TimedSentence t;
        t.text = squeezeSpaces(std::string_view(stream).substr(s.begin, s.end - s.begin));
        t.startMs = INT64_MAX;
        t.endMs = INT64_MIN;
        while (first < pieces.size() && pieces[first].end <= s.begin) ++first;
        for (size_t k = first; k < pieces.size() && pieces[k].begin < s.end; ++k) {
            const Piece& p = pieces[k];
            const size_t a = std::max(p.begin, s.begin), b = std::min(p.end, s.end);
            if (a >= b) continue;
            // A sentence that begins where a cue begins takes the cue's exact start; only a split
            // inside a cue is interpolated.
            t.startMs = std::min(t.startMs, a == p.begin ? p.start : timeAt(p, a));
            t.endMs = std::max(t.endMs, b == p.end ? p.stop : timeAt(p, b));
        }
        // A span holding no cue text, or whose text squeezes to nothing, gets no timed sentence.
        if (t.startMs >= t.endMs || t.text.empty()) continue;
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<std::string> matchTranslations(const std::vector<TimedSentence>& sentences, const std::vector<Cue>& other) {
    // One string per sentence; a sentence that gets no piece keeps an empty string.
    std::vector<std::string> out(sentences.size());
    if (sentences.empty()) return out;
    // The other track cue by cue: a cue's own sentences, never joined with the
    // next cue's, since a track without final stops would run together.
    std::vector<TimedSentence> pieces;
    for (const Cue& c : other)
        for (TimedSentence& t : cueSentences({c})) pieces.push_back(std::move(t));
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const TimedSentence& a, const TimedSentence& b) { return a.startMs < b.startMs; });

    // The sentences by start; a piece looks at the kScan last ones that start
    // before it ends (a file whose cues all overlap would otherwise cost the
    // square of their number).
    constexpr size_t kScan = 64;
    std::vector<size_t> byStart(sentences.size());
    for (size_t k = 0; k < byStart.size(); ++k) byStart[k] = k;
    // partition_point below needs this order by start.
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&](size_t x, size_t y) { return sentences[x].startMs < sentences[y].startMs; });
    // For each piece moved by shift: the sentence it overlaps most and by how
    // much (the sentence count and 0 when it overlaps none).
    const auto place = [&](int64_t shift, std::vector<std::pair<size_t, int64_t>>* where) {
        int64_t total = 0;
        for (size_t p = 0; p < pieces.size(); ++p) {
            const int64_t a = pieces[p].startMs + shift, b = pieces[p].endMs + shift;
            const size_t hi = static_cast<size_t>(
                std::partition_point(byStart.begin(), byStart.end(), [&](size_t k) { return sentences[k].startMs < b; }) -
                byStart.begin());
            size_t best = sentences.size();
            int64_t bestOverlap = 0;
            for (size_t q = hi; q-- > (hi > kScan ? hi - kScan : 0);) {
                const size_t k = byStart[q];
                const int64_t overlap = std::min(sentences[k].endMs, b) - std::max(sentences[k].startMs, a);
                // Only a positive overlap is kept; at equal overlap the sentence with the lower
                // index wins, so the result does not depend on the scan order.
                if (overlap > bestOverlap || (overlap == bestOverlap && overlap > 0 && k < best)) bestOverlap = overlap, best = k;
            }
            total += bestOverlap;
            if (where) (*where)[p] = {best, bestOverlap};
        }
        return total;
    };
    // 101 shifts are tried, 0 then -10 and +10 up to ±500 ms; only a strictly larger total
    // replaces, so on ties the smaller shift, and the negative one of a pair, stays.
    int64_t shift = 0, most = place(0, nullptr);
    for (int64_t d = 10; d <= kMaxTrackShiftMs; d += 10)
        for (const int64_t s : {-d, d}) {
            const int64_t got = place(s, nullptr);
            if (got > most) most = got, shift = s;
        }
    std::vector<std::pair<size_t, int64_t>> where(pieces.size());
    place(shift, &where);

    for (size_t p = 0; p < pieces.size(); ++p) {
        size_t k = where[p].first;
        if (k == sentences.size()) {
            // Between sentences: the nearest one within a second.
            const int64_t a = pieces[p].startMs + shift, b = pieces[p].endMs + shift;
            const size_t hi = static_cast<size_t>(
                std::partition_point(byStart.begin(), byStart.end(),
                                     [&](size_t q) { return sentences[q].startMs <= b + 1000; }) -
                byStart.begin());
            // A piece is at least 0 ms from every sentence it did not overlap; 1001 admits
            // distances up to 1000 ms, ties going to the lower index.
            int64_t nearest = 1001;
            for (size_t q = hi; q-- > (hi > kScan ? hi - kScan : 0);) {
                const TimedSentence& t = sentences[byStart[q]];
                const int64_t distance = std::max(t.startMs - b, a - t.endMs);
                if (distance < nearest || (distance == nearest && byStart[q] < k)) nearest = distance, k = byStart[q];
            }
            if (k == sentences.size()) continue;
        }
        // Pieces are appended in order of their start, joined by one space.
        if (!out[k].empty()) out[k] += ' ';
        out[k] += pieces[p].text;
    }
    return out;
}

}  // namespace makemodule
