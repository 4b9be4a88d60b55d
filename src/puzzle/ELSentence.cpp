/*
 * Builds the puzzle board's tiles from a sentence and holds the rules for laying them out, reading
 * them back and rating them. stringToWords fills aWords and the upper-cased answer sCheckLine.
 * rearrangeWords gives the first layout, and the gesture helpers and doCheckWordsOverlap move
 * tiles afterwards. getPuzzleLine reads rows 0..6 by x, and doCheckSentence compares that with
 * sCheckLine, so the check depends on positions and not on the tile order in aWords. The typing
 * record, the ratings and the recording line read the per-tile typing and statistics fields that
 * typing.cpp fills.
 */
#include "puzzle/ELSentence.h"

#include <wx/dc.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "text/chance.h"
#include "text/codepage.h"

// Words in sentence order, cut from the end at the last space as the
// sentence has always been read: a space at the very start stays on the
// first word, and two spaces in a row leave an empty word between them.
std::vector<std::string_view> cutSentenceWords(std::string_view rest) {
    std::vector<std::string_view> fromEnd;
    while (!rest.empty()) {
        const size_t p = rest.rfind(' ');
        // p == 0 keeps a leading space on its word instead of cutting off an empty word before it.
        // Trace "a  b": p=2 gives "b"; then "a " gives p=1 and an empty word; then "a". Reversed,
        // that is "a", "", "b". A trailing space likewise gives an empty last word.
        if (p != std::string_view::npos && p >= 1) {
            fromEnd.push_back(rest.substr(p + 1));
            rest = rest.substr(0, p);
        } else {
            fromEnd.push_back(rest);
            break;
        }
    }
    std::reverse(fromEnd.begin(), fromEnd.end());
    return fromEnd;
}

namespace {

// A tile's x, width and index in aWords, so one row's tiles can be sorted by x and still lead back
// to their tiles.
struct RowEntry {
    int pos, width, index;
};

// Ascending by position; equal positions keep their order.
void bubbleSort(std::vector<RowEntry>& v) {
    for (size_t pass = 0; pass + 1 < v.size(); ++pass)
        for (size_t i = 0; i + 1 < v.size() - pass; ++i)
            if (v[i].pos > v[i + 1].pos) std::swap(v[i], v[i + 1]);
}
}  // namespace

// The changer puts the board font on dc only for this call, so the step matches the tile heights
// SetS measures. A text height of 20 gives step 40 and tiles 32 high.
int boardRowStep(wxDC* dc) {
    wxDCFontChanger font(*dc, boardFont());
    wxCoord w = 0, h = 0;
    dc->GetTextExtent("III", &w, &h);
    return h + 20;
}

void ELSentence::stringToWords(const char* text, wxDC* dc, bool byChar) {
    // A null text acts as an empty sentence: no tiles and empty answer lines.
    const std::string_view all = text ? std::string_view(text) : std::string_view();
    sCheckLine.clear();
    iWordsN = 0;
    // Each new tile gets cleared typing fields and iStatCount 1 until fillWordsTypingAndStatInfo
    // sets real statistics.
    auto addTile = [&](std::string_view piece) {
        ELWord& t = aWords[iWordsN++];
        t.SetB(piece);
        t.SetS(dc);
        t.bTypeSign = false;
        t.iTypeCount = 0;
        t.iStatCount = 1;
    };
    if (!byChar) {
        // A sentence of more than kMaxTiles words gets its first kMaxTiles;
        // the right answer is made of the same words, so it stays solvable.
        std::vector<std::string_view> words = cutSentenceWords(all);
        if (words.size() > static_cast<size_t>(kMaxTiles)) words.resize(kMaxTiles);
        // Tiles run from the last word to the first, the answer the other way.
        for (size_t i = words.size(); i-- > 0;) addTile(words[i]);
        for (const std::string_view w : words) {
            sCheckLine += wxString::FromUTF8(w.data(), w.size());
            sCheckLine += ' ';
        }
    } else {
        // Steps one UTF-8 character at a time, so a multi-byte letter stays one tile; only a
        // one-byte space is skipped. Word boundaries vanish from the answer: "ab c" gives "A B C
        // ".
        for (size_t i = 0; i < all.size() && iWordsN < kMaxLetterTiles;) {
            const size_t len = utf8CharLength(all, i);
            if (!(len == 1 && all[i] == ' ')) {
                addTile(all.substr(i, len));
                sCheckLine += aWords[iWordsN - 1].text();
                sCheckLine += ' ';
            }
            i += len;
        }
    }
    // Both lines are upper-cased once here; doCheckSentence upper-cases only the assembled side.
    sCheckLine = upperLine(sCheckLine);
    sSentence = upperLine(wxString::FromUTF8(all.data(), all.size()));
}

void ELSentence::rearrangeWords(int mode, int w, int h, int step, std::mt19937& chance) {
    if (mode == 2) {
        // A random start and a random right margin vary the layout each round.
        int x = drawBelow(chance, 100) + 4;
        const int limit = w - (drawBelow(chance, 50) + 20);
        int y = 4, r = 0;
        // Walking down from iWordsN-1 gives reading order in word mode. A tile that would pass the
        // limit starts a new row at x 4, and x moves on to 4 + width + 5, the same 5 px gap as
        // within a row.
        for (int i = iWordsN - 1; i >= 0; --i) {
            ELWord& t = aWords[i];
            t.iX = x;
            t.iY = y;
            t.iRow = r;
            t.lColour = DarkCla;
            if (x + t.iW > limit) {
                y += step;
                r += 1;
                t.iX = 4;
                t.iY = y;
                t.iRow = r;
                x = t.iW + 9;
            } else {
                x = x + t.iW + 5;
            }
        }
        return;
    }
    int xoff = 4, yoff = 4;
    // Tile k is swapped with the tile at drawBelow(chance, k), so whole tiles change indices. Each
    // is then placed from the bottom-right corner leftwards with 5 px gaps. With w 800 and widths
    // 100 then 50: x 696, then 800-50-109 = 641. A tile that would cross the left edge starts a
    // line one step higher at the right edge. Rows and colours are not touched here.
    for (int k = iWordsN - 1; k >= 0; --k) {
        if (k > 0) std::swap(aWords[k], aWords[drawBelow(chance, k)]);
        ELWord& t = aWords[k];
        t.iX = w - t.iW - xoff;
        t.iY = h - t.iH - yoff;
        if (t.iX >= 0) {
            xoff += t.iW + 5;
        } else {
            yoff += step;
            t.iX = w - t.iW - 4;
            t.iY = h - t.iH - yoff;
            xoff = t.iW + 9;
        }
    }
}

void ELSentence::doCheckWordsOverlap(int k, int w, int h) {
    if (k < 0 || k >= iWordsN || iWordsN <= 0) return;
    const int row = aWords[k].iRow;
    if (row < 0) return;
    const int xk = aWords[k].iX, wk = aWords[k].iW;

    // Tile k never moves: on the left pass it enters at xk+1, after every tile at or left of xk,
    // and on the right pass at xk-1, before them all. Each walk starts next to k, so a chain of
    // touching tiles shifts together.
    std::vector<RowEntry> side;
    for (int i = 0; i < iWordsN; ++i)
        if (i != k && aWords[i].iRow == row && aWords[i].iX <= xk) side.push_back({aWords[i].iX, aWords[i].iW, i});
    side.push_back({xk + 1, wk, k});
    bubbleSort(side);
    for (size_t i = side.size() - 1; i-- > 0;) {
        // Closer than 3 px counts as touching, and the tile moves to end 4 px before the next
        // entry. Example: k at 200 (entry 201), neighbour at 150, width 60: 210 >= 199, so it
        // moves to 137.
        if (side[i].pos + side[i].width >= side[i + 1].pos - 2) {
            side[i].pos = side[i + 1].pos - side[i].width - 4;
            aWords[side[i].index].iX = side[i].pos;
        }
    }

    // The right side is collected after the left pass, so a tile that stood at exactly xk has
    // already moved left and is not pushed right as well.
    side.clear();
    for (int i = 0; i < iWordsN; ++i)
        if (i != k && aWords[i].iRow == row && aWords[i].iX >= xk) side.push_back({aWords[i].iX, aWords[i].iW, i});
    side.push_back({xk - 1, wk, k});
    bubbleSort(side);
    for (size_t i = 1; i < side.size(); ++i) {
        if (side[i - 1].pos + side[i - 1].width + 2 >= side[i].pos) {
            side[i].pos = side[i - 1].pos + side[i - 1].width + 4;
            aWords[side[i].index].iX = side[i].pos;
        }
    }
}

wxString ELSentence::getPuzzleLine() const {
    wxString line;
    std::vector<RowEntry> row;
    // Pool tiles (row -1) and rows from kAnswerRows down are left out; the stable sort keeps tiles
    // at equal x in index order.
    for (int r = 0; r < kAnswerRows; ++r) {
        row.clear();
        for (int i = 0; i < iWordsN; ++i)
            if (aWords[i].iRow == r) row.push_back({aWords[i].iX, aWords[i].iW, i});
        bubbleSort(row);
        for (const RowEntry& e : row) {
            // GetB may give a typed word instead of the tile's text, so a wrong typed word makes
            // the line differ from sCheckLine.
            line += aWords[e.index].GetB();
            line += ' ';
        }
    }
    return line;
}

// Every tile and every answer word end in one space, so only the same tiles in the same order
// match; an extra or missing tile makes the lines differ.
bool ELSentence::doCheckSentence() const { return upperLine(getPuzzleLine()) == sCheckLine; }

int ELSentence::hitTest(int x, int y) const {
    for (int i = 0; i < iWordsN; ++i)
        if (aWords[i].CheckIn(x, y)) return i;
    return -1;
}

void ELSentence::moveWord(int k, int dx, int dy, int h, int step) {
    if (k < 0 || k >= iWordsN) return;
    aWords[k].iX += dx;
    aWords[k].iY += dy;
    // The row follows the pointer while the tile stays where it was dragged; snapWord later moves
    // it onto the row line.
    aWords[k].adjustVPosition(h, step, true);
}

void ELSentence::snapWord(int k, int h, int step) {
    if (k < 0 || k >= iWordsN) return;
    aWords[k].adjustVPosition(h, step, false);
}

std::optional<BoardSlot> ELSentence::endOfAnswerSlot(int k, int w, int h, int step) const {
    if (k < 0 || k >= iWordsN || step <= 0) return std::nullopt;
    const ELWord& tile = aWords[k];
    // Index of the first other tile whose rectangle overlaps a rectangle of this tile's size at
    // (x, y); touching edges do not count.
    auto covers = [&](int x, int y) {
        for (int i = 0; i < iWordsN; ++i) {
            const ELWord& t = aWords[i];
            if (i != k && t.iX < x + tile.iW && x < t.iX + t.iW && t.iY < y + tile.iH && y < t.iY + t.iH) return i;
        }
        return -1;
    };
    // From x on the row at y, rightwards past every tile in the way, then at
    // the start of each row below that still lies on the board.
    auto firstFree = [&](int row, int y, int x) -> std::optional<BoardSlot> {
        // The first pass is the row in use, from x; each later pass is the next row down from x
        // 25, and it gives up once the tile would reach below h. The tile hops to 15 px past each
        // blocker's right edge, but only while it still ends left of w - 29.
        for (bool inUse = true;; inUse = false, ++row, y += step, x = 25) {
            if (!inUse && y + tile.iH > h) return std::nullopt;
            const int start = x;
            int blocker;
            while ((blocker = covers(x, y)) >= 0 && x + tile.iW < w - 29)
                x = aWords[blocker].iX + aWords[blocker].iW + 15;
            // Still blocked at the right end: try the next row.
            if (blocker >= 0) continue;
            // A new row takes even a tile wider than the board.
            if (x + tile.iW < w - 29 || (!inUse && x == start)) return BoardSlot{x, y, row};
        }
    };
    // Only rows above this one count as in use (after a failed try below).
    int above = INT_MAX;
    for (;;) {
        // The lowest row in use is taken from the largest iY among other tiles on rows above
        // `above`, pool tiles excluded. With none it is y 4 on row 0, and end stays 10, so an
        // empty board gives x 25, y 4, row 0.
        int lowY = 4, lowRow = 0;
        for (int i = 0; i < iWordsN; ++i) {
            const ELWord& t = aWords[i];
            if (i != k && t.iRow != -1 && t.iRow < above && t.iY > lowY) {
                lowY = t.iY;
                lowRow = t.iRow;
            }
        }
        int end = 10;
        for (int i = 0; i < iWordsN; ++i) {
            const ELWord& t = aWords[i];
            if (i != k && t.iRow != -1 && t.iRow < above && t.iY == lowY) end = std::max(end, t.iX + t.iW);
        }
        if (const auto slot = firstFree(lowRow, lowY, end + 15)) return slot;
        // Row 0 has failed too, so no higher row is left to try.
        if (lowRow <= 0) return std::nullopt;
        above = lowRow;
    }
}

void ELSentence::parseTypingSigns(const char* text) {
    if (!text) return;
    // Tokens lie between single spaces: an empty one (two spaces in a row)
    // reads as 0, as the C library reads an empty number; the end of the text
    // after its last space is no token. Pairs beyond the table are ignored.
    int t = 0;
    // Each pair of tokens fills tile t/2 directly in aWords, whether or not iWordsN reaches that
    // far, up to 200 tokens.
    for (const char* p = text; *p && t < 2 * kMaxTiles;) {
        const char* end = std::strchr(p, ' ');
        const std::string token = end ? std::string(p, end) : std::string(p);
        ELWord& tile = aWords[t / 2];
        // atoi reads a non-number as 0: such a sign is false and such a count is 0.
        if (t % 2 == 0) tile.bTypeSign = std::atoi(token.c_str()) != 0;
        else tile.iTypeCount = std::atoi(token.c_str());
        ++t;
        if (!end) break;
        p = end + 1;
    }
}

std::string ELSentence::getTypingSigns() const {
    std::string s;
    for (int i = 0; i < iWordsN; ++i) {
        // This is the format parseTypingSigns reads. A candidate typed 3 times and then a
        // non-candidate give "1 3 0 0 ".
        s += aWords[i].bTypeSign ? "1 " : "0 ";
        s += std::to_string(aWords[i].iTypeCount);
        s += ' ';
    }
    return s;
}

// Only typing candidates count; the product is formed in long long so large counts cannot overflow
// before the minimum is taken.
float ELSentence::getInpRating(int scale) const {
    long long best = 9999999;
    bool found = false;
    for (int i = 0; i < iWordsN; ++i) {
        if (!aWords[i].bTypeSign) continue;
        found = true;
        best = std::min(best, static_cast<long long>(aWords[i].iTypeCount) * aWords[i].iStatCount);
    }
    if (!found) return 8.0f;
    // Best 2 on scale 100 gives 18. Best 0 gives 0, which is raised to 10. A scale of 0 or less
    // counts as 1.
    const float rating = static_cast<float>(static_cast<double>(best) * 900.0 / std::max(scale, 1));
    return std::clamp(rating, 10.0f, 900.0f);
}

int ELSentence::getMinStatRating() const {
    int best = 9999;
    // With no tiles the start value 9999 is returned.
    for (int i = 0; i < iWordsN; ++i) best = std::min(best, aWords[i].iStatCount);
    return best;
}

wxString ELSentence::getRecordingLine(float rv) const {
    const int n = iWordsN;
    if (n <= 0) return wxString();
    std::vector<int> counts;
    for (int i = 0; i < n; ++i) counts.push_back(aWords[i].iStatCount);
    std::sort(counts.begin(), counts.end(), std::greater<int>());
    // m is rv percent of n-1 rounded up by adding 0.99 and truncating. The threshold is the count
    // at that rank from the most frequent. Counts 50, 40, 30, 20, 10 with rv 50 give f = 2, m = 2,
    // threshold 30. Only counts strictly above it are masked, so rv 0 masks nothing.
    const float f = rv / 100.0f * static_cast<float>(n - 1);
    const int m = std::clamp(static_cast<int>(f + 0.99), 0, n - 1);
    const int threshold = counts[m];
    static const wxString kKeep = " .,!?-+;:()[]{}0123456789\"'";
    wxString line;
    // In word mode i == n-1 and i == 0 are the first and last words, and walking down gives
    // reading order with no trailing space. Characters in kKeep survive masking, so punctuation,
    // digits and word lengths stay visible.
    for (int i = n - 1; i >= 0; --i) {
        wxString text = aWords[i].GetB();
        if (i != n - 1 && i != 0 && aWords[i].iStatCount > threshold) {
            for (auto it = text.begin(); it != text.end(); ++it)
                if (kKeep.Find(*it) == wxNOT_FOUND) *it = '*';
        }
        line += text;
        if (i > 0) line += ' ';
    }
    return line;
}
