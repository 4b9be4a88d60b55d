// The sentence model: cutting into tiles, measuring, layouts, pushing apart,
// reading back and checking the assembled answer. Runs on a display.
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "puzzle/ELSentence.h"

namespace {
// Converts a wxString to UTF-8 bytes, so expectations can be written as byte literals.
std::string u8(const wxString& s) { return std::string(s.utf8_str()); }

// Lists the tile texts in index order up to iWordsN; in word mode that is the sentence reversed.
std::vector<std::string> tileTexts(const ELSentence& s) {
    std::vector<std::string> v;
    for (int i = 0; i < s.iWordsN; ++i) v.push_back(s.aWords[i].cWord);
    return v;
}

// The fixture gives each test a memory DC on a 1000 × 500 bitmap, set to the board font, along
// with the row step measured with it.
class Board : public ::testing::Test {
protected:
    // m_bmp is declared before m_dc, so it is built first and the DC can select it. Swapping their
    // declarations would hand the DC an unconstructed bitmap.
    Board() : m_bmp(1000, 500), m_dc(m_bmp) {
        m_dc.SetFont(boardFont());
        step = boardRowStep(&m_dc);
    }
    wxMemoryDC* dc() { return &m_dc; }

    // Places the tiles with the given indices on row `row`, left to right.
    void placeRow(ELSentence& s, const std::vector<int>& indices, int row, int x = 25) {
        // Each tile gets the answer-row y (row × step + 4) and the answer colour. The next x is
        // this tile's right edge plus 15, so tiles on one row never touch.
        for (int i : indices) {
            ELWord& t = s.aWords[i];
            t.iRow = row;
            t.iY = row * step + 4;
            t.iX = x;
            t.lColour = DarkCla;
            x += t.iW + 15;
        }
    }
    // Every tile on row 0 in sentence order (word mode stores the last word first).
    void solve(ELSentence& s) {
        std::vector<int> order;
        for (int i = s.iWordsN - 1; i >= 0; --i) order.push_back(i);
        placeRow(s, order, 0);
    }

    int step = 0;
    // The board size passed to layouts; it fits inside the 1000 × 500 bitmap.
    const int W = 800, H = 400;

private:
    wxBitmap m_bmp;
    wxMemoryDC m_dc;
};

// Builds tiles named t0, t1, … with the given widths and one shared height, without a DC, so no
// font measuring happens and positions are left to the layout under test.
ELSentence makeTiles(const std::vector<int>& widths, int height = 30) {
    ELSentence s;
    s.iWordsN = static_cast<int>(widths.size());
    for (size_t i = 0; i < widths.size(); ++i) {
        s.aWords[i].SetB("t" + std::to_string(i));
        s.aWords[i].iW = widths[i];
        s.aWords[i].iH = height;
    }
    return s;
}
}  // namespace

// Word mode splits at each single space and stores words last first. sCheckLine is the upper-cased
// words in sentence order, each followed by one space, and it is empty for empty input. Because
// every space separates, two spaces in a row give an empty word, while a leading space stays on
// the first word.
TEST_F(Board, WordModeCutsAtSpaces) {
    struct Case {
        const char* text;
        std::vector<std::string> tiles;  // index order: last word first
        const char* check;
    } cases[] = {
        {"The cat sat.", {"sat.", "cat", "The"}, "THE CAT SAT. "},
        {"Hello", {"Hello"}, "HELLO "},
        {"", {}, ""},
        {"Hello, world!", {"world!", "Hello,"}, "HELLO, WORLD! "},
        {"It's \xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA", {"\xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA", "It's"}, "IT'S \xD0\x81\xD0\x96\xD0\x98\xD0\x9A "},
        {" lead", {" lead"}, " LEAD "},    // a space at the start stays on the word
        {"a  b", {"b", "", "a"}, "A  B "},  // two spaces leave an empty word
    };
    for (const auto& c : cases) {
        ELSentence s;
        s.stringToWords(c.text, dc(), false);
        EXPECT_EQ(tileTexts(s), c.tiles) << c.text;
        EXPECT_EQ(u8(s.sCheckLine), c.check) << c.text;
    }
    ELSentence s;
    s.stringToWords("It's \xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA  now", dc(), false);
    // sSentence is the whole upper-cased text: it keeps the double space and, unlike sCheckLine,
    // has no trailing space.
    EXPECT_EQ(u8(s.sSentence), "IT'S \xD0\x81\xD0\x96\xD0\x98\xD0\x9A  NOW");
    // A null text clears the sentence, leaving no tiles and an empty check line.
    s.stringToWords(nullptr, dc(), false);
    EXPECT_EQ(s.iWordsN, 0);
    EXPECT_TRUE(s.sCheckLine.empty());
}

TEST_F(Board, CuttingResetsEveryTile) {
    ELSentence s;
    s.stringToWords("one two three", dc(), false);
    for (int i = 0; i < s.iWordsN; ++i) {
        ELWord& t = s.aWords[i];
        t.bTypeSign = true;
        t.iTypeCount = 5;
        t.iStatCount = 40;
        t.iRow = 2;
        t.lColour = LightCl;
        t.iX = 333;
        t.bTypingBox = true;
        t.sTyped = "typed";
    }
    // Re-cutting must reset each tile's typing, statistics, row, colour and typing box, whatever
    // the previous cut and play left there.
    s.stringToWords("\xD0\xB6\xD1\x91\xD0\xB6 two", dc(), false);
    EXPECT_EQ(u8(s.sSentence), "\xD0\x96\xD0\x81\xD0\x96 TWO");
    for (int i = 0; i < s.iWordsN; ++i) {
        const ELWord& t = s.aWords[i];
        EXPECT_FALSE(t.bTypeSign);
        EXPECT_EQ(t.iTypeCount, 0);
        // The statistics count restarts at 1, while the type count restarts at 0.
        EXPECT_EQ(t.iStatCount, 1);
        // Row -1 is the pool, and DarkClw is its colour.
        EXPECT_EQ(t.iRow, -1);
        EXPECT_EQ(t.lColour, DarkClw);
        EXPECT_FALSE(t.bTypingBox);
        EXPECT_TRUE(t.sTyped.empty());
        // Both sizes exceed the paddings of 20 and 12 added below, which shows each tile was
        // measured again.
        EXPECT_GT(t.iW, 20);
        EXPECT_GT(t.iH, 12);
    }
}

// Letter mode makes one tile per character, in text order. Spaces give no tile, a multi-byte
// character stays whole, and the check line is the upper-cased letters each followed by a space. A
// text of only spaces yields nothing.
TEST_F(Board, LetterModeCutsCharacters) {
    struct Case {
        std::string text;
        std::vector<std::string> tiles;  // text order
        const char* check;
    } cases[] = {
        {"ab c", {"a", "b", "c"}, "A B C "},
        {"\xD1\x91\xD0\xB6", {"\xD1\x91", "\xD0\xB6"}, "\xD0\x81 \xD0\x96 "},
        {"it\xE2\x80\x99s", {"i", "t", "\xE2\x80\x99", "s"}, "I T \xE2\x80\x99 S "},
        {"  ", {}, ""},
    };
    for (const auto& c : cases) {
        ELSentence s;
        s.stringToWords(c.text.c_str(), dc(), true);
        EXPECT_EQ(tileTexts(s), c.tiles) << c.text;
        EXPECT_EQ(u8(s.sCheckLine), c.check) << c.text;
        // No tile may be empty, as it would be if a cut fell inside a multi-byte character.
        for (int i = 0; i < s.iWordsN; ++i) EXPECT_FALSE(s.aWords[i].text().empty()) << c.text << " tile " << i;
    }
}

TEST_F(Board, LetterModeMakesAtMost98SolvableTiles) {
    std::string latin(200, 'x');
    std::string cyr;
    // This text has 180 two-byte letters with a space in every tenth place. Both texts exceed the
    // cap, so cutting stops at kMaxLetterTiles.
    for (int i = 0; i < 200; ++i) cyr += (i % 10 == 9) ? " " : "\xD0\xB9";
    for (const std::string& text : {latin, cyr}) {
        ELSentence s;
        s.stringToWords(text.c_str(), dc(), true);
        EXPECT_EQ(s.iWordsN, kMaxLetterTiles);
        for (int i = 0; i < s.iWordsN; ++i) EXPECT_FALSE(s.aWords[i].text().empty());
        // Letters stand in text order: laid out left to right, they are right.
        std::vector<int> order;
        for (int i = 0; i < s.iWordsN; ++i) order.push_back(i);
        // With 20 tiles per row, the 98 tiles fill rows 0 to 4, the last row holding 18.
        for (size_t r = 0; r * 20 < order.size(); ++r)
            placeRow(s, std::vector<int>(order.begin() + r * 20, order.begin() + std::min(order.size(), r * 20 + 20)),
                     static_cast<int>(r));
        // The check passes only if cutting stopped at a whole letter and kept text order.
        EXPECT_TRUE(s.doCheckSentence());
    }
}

TEST_F(Board, LongWordKeepsItsWholeText) {
    const std::string longLatin = "Pneumonoultramicroscopicsilicovolcanoconiosis-and-more";  // 54 bytes
    std::string longCyr;
    // At 60 bytes, the word runs past byte 49, so a length cut there would split a letter.
    for (int i = 0; i < 30; ++i) longCyr += "\xD1\x8F";  // 60 bytes; byte 49 is inside a letter
    for (const std::string& word : {longLatin, longCyr}) {
        ELSentence s;
        const std::string text = "Say " + word + " now";
        s.stringToWords(text.c_str(), dc(), false);
        // The words are stored last first, so index 1 is the long middle word and index 0 is
        // "now".
        ASSERT_EQ(s.iWordsN, 3);
        EXPECT_EQ(s.aWords[1].cWord, word);
        EXPECT_FALSE(s.aWords[1].text().empty());
        // The full word is measured, so it comes out wider than "now".
        EXPECT_GT(s.aWords[1].iW, s.aWords[0].iW);
        solve(s);
        EXPECT_TRUE(s.doCheckSentence()) << word;
    }
}

TEST_F(Board, MoreThan100WordsGetTheFirst100) {
    std::string text;
    // Builds words w0 to w149, separated by single spaces.
    for (int i = 0; i < 150; ++i) text += (i ? " w" : "w") + std::to_string(i);
    ELSentence s;
    s.stringToWords(text.c_str(), dc(), false);
    ASSERT_EQ(s.iWordsN, kMaxTiles);
    // Only w0 to w99 are kept, stored last first.
    EXPECT_EQ(s.aWords[0].cWord, "w99");
    EXPECT_EQ(s.aWords[99].cWord, "w0");
    std::string check;
    for (int i = 0; i < 100; ++i) check += "W" + std::to_string(i) + " ";
    // The check line covers only the 100 kept words.
    EXPECT_EQ(u8(s.sCheckLine), check);

    // All 100 tiles in order over the seven answer rows make the right answer.
    for (int r = 0; r < 7; ++r) {
        std::vector<int> row;
        // Row r holds sentence positions r × 15 up to r × 15 + 14, which in storage are indices 99
        // − position. Seven rows of 15 give 105 ≥ 100, so the last row gets 10 tiles.
        for (int k = 0; k < 15 && r * 15 + k < 100; ++k) row.push_back(99 - (r * 15 + k));
        placeRow(s, row, r);
    }
    EXPECT_TRUE(s.doCheckSentence());
}

TEST_F(Board, MeasuresWithTheBoardFontWhateverTheDcHolds) {
    ELSentence onBoard;
    onBoard.stringToWords("Hello \xD0\xBC\xD0\xB8\xD1\x80 iii WWW", dc(), false);

    wxBitmap other(200, 100);
    wxMemoryDC odc(other);
    const wxFont big(wxFontInfo(40).Bold());
    odc.SetFont(big);
    ELSentence elsewhere;
    elsewhere.stringToWords("Hello \xD0\xBC\xD0\xB8\xD1\x80 iii WWW", &odc, false);
    // stringToWords measures with the board font and then puts back the DC's own font.
    EXPECT_TRUE(odc.GetFont() == big);  // the dc's own font comes back

    for (int i = 0; i < onBoard.iWordsN; ++i) {
        wxCoord w = 0, h = 0;
        dc()->GetTextExtent(onBoard.aWords[i].text(), &w, &h);
        // Tile size is the text extent plus 20 in width and plus 12 in height.
        EXPECT_EQ(onBoard.aWords[i].iW, w + 20);
        EXPECT_EQ(onBoard.aWords[i].iH, h + 12);
        EXPECT_EQ(elsewhere.aWords[i].iW, onBoard.aWords[i].iW) << i;
        EXPECT_EQ(elsewhere.aWords[i].iH, onBoard.aWords[i].iH) << i;
    }
    // Tile 0 is "WWW" and tile 1 is "iii", since words are stored last first.
    EXPECT_GT(onBoard.aWords[0].iW, onBoard.aWords[1].iW);  // "WWW" is wider than "iii"

    wxCoord w = 0, h = 0;
    dc()->GetTextExtent("III", &w, &h);
    // The row step is the height of "III" plus 20, and it does not depend on the DC's font, as the
    // odc check shows.
    EXPECT_EQ(step, h + 20);
    EXPECT_EQ(boardRowStep(&odc), step);

    // Without a dc the tiles stay unmeasured.
    ELSentence bare;
    bare.stringToWords("a b", nullptr, false);
    // -1 marks a size that was never measured.
    EXPECT_EQ(bare.aWords[0].iW, -1);
    EXPECT_EQ(bare.aWords[0].iH, -1);
}

// For a tile at (10, 20) of size 50 × 30, a point counts only if it lies strictly inside: x 11 to
// 59 and y 21 to 49. Every edge pixel is outside.
TEST(Tile, CheckInExcludesTheBorder) {
    ELWord t;
    t.iX = 10;
    t.iY = 20;
    t.iW = 50;
    t.iH = 30;
    const struct {
        int x, y;
        bool in;
    } cases[] = {
        {11, 21, true}, {59, 49, true}, {35, 35, true},  {10, 35, false}, {60, 35, false},
        {35, 20, false}, {35, 50, false}, {10, 20, false}, {0, 0, false},  {61, 51, false},
    };
    for (const auto& c : cases) EXPECT_EQ(t.CheckIn(c.x, c.y), c.in) << c.x << "," << c.y;
}

TEST(Tile, AdjustVPositionFindsAndSnapsTheRow) {
    // 500 / 40 = 12.5, so there are 12 whole rows, numbered 0 to 11.
    const int step = 40, h = 500;  // 12 whole rows
    const struct {
        int y, row;
    } cases[] = {
        {-30, 0}, {-1, 0}, {4, 0}, {19, 0}, {20, 1}, {44, 1}, {59, 1}, {60, 2}, {439, 11}, {440, 11}, {2000, 11},
    };
    // The row is y / step rounded to nearest, then clamped: y 19 gives row 0, y 20 row 1, y 59 row
    // 1, and y 60 row 2. Negatives go to row 0, and anything past the last row stays at 11.
    for (const auto& c : cases) {
        ELWord t;
        t.iY = c.y;
        // With keepY true only the row is set; with false, y is also snapped to row × step + 4.
        t.adjustVPosition(h, step, true);
        EXPECT_EQ(t.iRow, c.row) << c.y;
        EXPECT_EQ(t.iY, c.y) << "keepY leaves the tile where it is";
        t.adjustVPosition(h, step, false);
        EXPECT_EQ(t.iRow, c.row) << c.y;
        EXPECT_EQ(t.iY, c.row * step + 4) << c.y;
    }
    ELWord low;
    low.iY = 100;
    low.adjustVPosition(30, step, false);  // a board lower than one row
    EXPECT_EQ(low.iRow, 0);
}

TEST(Shuffle, ExactPositionsForAFixedSeed) {
    // std::mt19937 seeded with 1 starts 1791095845, 4282876139: the draws
    // are 1791095845 % 2 = 1 and 4282876139 % 1 = 0.
    ELSentence s = makeTiles({100, 150, 200});
    std::mt19937 chance(1);
    // Placement runs from the highest index down: x = 600 − width − xoff, where xoff starts at 4
    // and grows by width + 5. So t1 lands at 446 (xoff becomes 159), t0 at 341 (xoff 264) and t2
    // at 136. All sit on the bottom line, y = 300 − 30 − 4, in the pool.
    s.rearrangeWords(1, 600, 300, 40, chance);
    EXPECT_EQ(tileTexts(s), (std::vector<std::string>{"t2", "t0", "t1"}));
    // Placed from the bottom-right corner leftwards, 5 pixels apart.
    EXPECT_EQ(s.aWords[2].iX, 600 - 150 - 4);
    EXPECT_EQ(s.aWords[1].iX, 600 - 100 - 159);
    EXPECT_EQ(s.aWords[0].iX, 600 - 200 - 264);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.aWords[i].iY, 300 - 30 - 4);
        EXPECT_EQ(s.aWords[i].iRow, -1);
        EXPECT_EQ(s.aWords[i].lColour, DarkClw);
    }

    // On a narrower board the third tile starts a line above.
    s = makeTiles({100, 150, 200});
    chance.seed(1);
    // On width 400, t2 would need x = 400 − 200 − 264 = −64. It goes instead to a new line one
    // step (40) higher, with xoff back at 4.
    s.rearrangeWords(0, 400, 300, 40, chance);
    EXPECT_EQ(s.aWords[2].iX, 246);
    EXPECT_EQ(s.aWords[1].iX, 141);
    EXPECT_EQ(s.aWords[0].iX, 400 - 200 - 4);
    EXPECT_EQ(s.aWords[0].iY, 300 - 30 - 44);
    EXPECT_EQ(s.aWords[1].iY, 266);

    // And the line after a wrap starts 9 pixels further in.
    s = makeTiles({100, 150, 200, 50});
    chance.seed(3);  // draws: 2365658986 % 3 = 1, 303761048 % 2 = 0, % 1 = 0
    // After the wrap, xoff = 4 + 200 + 5 = 209, so t3 lands at 400 − 50 − 209 = 141 on the upper
    // line.
    s.rearrangeWords(1, 400, 300, 40, chance);
    EXPECT_EQ(tileTexts(s), (std::vector<std::string>{"t3", "t2", "t0", "t1"}));
    EXPECT_EQ(s.aWords[3].iX, 400 - 150 - 4);  // t1
    EXPECT_EQ(s.aWords[2].iX, 400 - 100 - 159);  // t0, xoff 264 after
    EXPECT_EQ(s.aWords[1].iX, 400 - 200 - 4);  // t2 wraps: xoff 209, yoff 44
    EXPECT_EQ(s.aWords[1].iY, 300 - 30 - 44);
    EXPECT_EQ(s.aWords[0].iX, 400 - 50 - 209);  // t3 on the same upper line
    EXPECT_EQ(s.aWords[0].iY, 300 - 30 - 44);
}

TEST(Shuffle, NoTileKeepsItsPlace) {
    for (int n : {2, 3, 5, 17, 100}) {
        for (unsigned seed = 1; seed <= 60; ++seed) {
            ELSentence s = makeTiles(std::vector<int>(n, 40));
            std::mt19937 chance(seed);
            s.rearrangeWords(1, 800, 400, 40, chance);
            // For every size and seed, the shuffle leaves no tile at its original index.
            for (int i = 0; i < n; ++i) ASSERT_NE(s.aWords[i].cWord, "t" + std::to_string(i)) << n << " tiles, seed " << seed;
        }
    }
    // One tile: nothing is drawn from the generator.
    ELSentence one = makeTiles({70});
    std::mt19937 chance(5);
    one.rearrangeWords(1, 800, 400, 40, chance);
    // With one tile, the engine still equals a fresh one seeded with 5, so no draw was taken. The
    // tile still goes to the bottom-right spot, 800 − 70 − 4.
    EXPECT_EQ(chance, std::mt19937(5));
    EXPECT_EQ(one.aWords[0].iX, 800 - 70 - 4);
}

TEST(Shuffle, TileRecordsMoveWhole) {
    ELSentence s = makeTiles({40, 50, 60, 70, 80});
    for (int i = 0; i < 5; ++i) {
        s.aWords[i].iTypeCount = 10 + i;
        s.aWords[i].iStatCount = 20 + i;
        s.aWords[i].bTypeSign = i % 2;
    }
    std::mt19937 chance(3);
    s.rearrangeWords(1, 800, 400, 40, chance);
    for (int i = 0; i < 5; ++i) {
        // Every field travels with its tile; the width, 40 + 10 × i, identifies the original
        // index.
        const int was = std::stoi(s.aWords[i].cWord.substr(1));
        EXPECT_EQ(s.aWords[i].iW, 40 + 10 * was);
        EXPECT_EQ(s.aWords[i].iTypeCount, 10 + was);
        EXPECT_EQ(s.aWords[i].iStatCount, 20 + was);
        EXPECT_EQ(s.aWords[i].bTypeSign, was % 2 == 1);
    }
}

TEST(ReadingOrder, ExactPositionsForAFixedSeed) {
    // Seed 1: x = 1791095845 % 100 + 4 = 49, right limit = 600 - (4282876139 % 50 + 20) = 541.
    ELSentence s = makeTiles({100, 180, 150, 200});  // sentence order: t3 t2 t1 t0
    std::mt19937 chance(1);
    // Mode 2 lays tiles in reading order on the answer rows. Worked: t3 (200) goes at x 49 on row
    // 0, and t2 (150) at 49 + 200 + 5 = 254, ending at 404. t1 (180) would end at 409 + 180 = 589,
    // past the limit of 541, so it wraps to row 1 at x 4, y 44. t0 then goes at 4 + 180 + 5 = 189.
    s.rearrangeWords(2, 600, 300, 40, chance);
    const struct {
        int index, x, y, row;
    } want[] = {
        {3, 49, 4, 0}, {2, 254, 4, 0}, {1, 4, 44, 1}, {0, 189, 44, 1},
    };
    for (const auto& c : want) {
        const ELWord& t = s.aWords[c.index];
        EXPECT_EQ(t.iX, c.x) << c.index;
        EXPECT_EQ(t.iY, c.y) << c.index;
        EXPECT_EQ(t.iRow, c.row) << c.index;
        EXPECT_EQ(t.lColour, DarkCla);
    }
}

TEST_F(Board, ReadingOrderIsTheRightAnswer) {
    ELSentence s;
    s.stringToWords("We were walking down the long road, talking about everything and nothing at all.", dc(), false);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 chance(seed);
        // Each seed lays out again from the previous layout, and mode 2 must still read as the
        // right answer.
        s.rearrangeWords(2, W, H, step, chance);
        EXPECT_TRUE(s.doCheckSentence()) << seed;
    }
}

namespace {
// A tile's x, width and row; row -1 is the pool.
struct Placed {
    int x, w, row;
};
ELSentence makeRow(const std::vector<Placed>& tiles) {
    ELSentence s;
    s.iWordsN = static_cast<int>(tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        s.aWords[i].SetB("t" + std::to_string(i));
        s.aWords[i].iX = tiles[i].x;
        s.aWords[i].iW = tiles[i].w;
        s.aWords[i].iH = 30;
        s.aWords[i].iRow = tiles[i].row;
        // Pool tiles sit at y 350, and row tiles sit at the row's snapped y for a step of 40.
        s.aWords[i].iY = tiles[i].row < 0 ? 350 : tiles[i].row * 40 + 4;
    }
    return s;
}
std::vector<int> xs(const ELSentence& s) {
    std::vector<int> v;
    for (int i = 0; i < s.iWordsN; ++i) v.push_back(s.aWords[i].iX);
    return v;
}
}  // namespace

// doCheckWordsOverlap(k) moves tiles on k's row that overlap tile k or come within 1 pixel of it,
// and leaves k in place. A left neighbour is moved to end 3 pixels before k (55 − 50 − 3 = 2). A
// right neighbour starts 3 pixels after k's end (100 + 50 + 3 = 153). A tile at exactly k's x
// counts as left. Further tiles in a chain move in turn, and a 2-pixel gap is left alone.
TEST(PushApart, Cases) {
    struct Case {
        const char* name;
        std::vector<Placed> tiles;
        int k;
        std::vector<int> x;
    } cases[] = {
        {"left neighbour overlapped, right one clear",
         {{10, 50, 0}, {100, 60, 0}, {55, 40, 0}}, 2, {2, 100, 55}},
        {"a chain pushed right, a far tile stays",
         {{100, 80, 0}, {150, 50, 0}, {205, 30, 0}, {300, 20, 0}}, 0, {100, 183, 237, 300}},
        {"a chain pushed left past the edge",
         {{0, 50, 0}, {48, 50, 0}, {95, 40, 0}}, 2, {-12, 42, 95}},
        {"a tile at exactly the same x goes left, 3 pixels before",
         {{200, 60, 1}, {200, 40, 1}}, 1, {200 - 60 - 3, 200}},
        {"within 1 pixel on the right goes 3 pixels after",
         {{100, 50, 0}, {151, 40, 0}}, 0, {100, 153}},
        {"2 pixels clear is left alone",
         {{100, 50, 0}, {152, 40, 0}}, 0, {100, 152}},
        {"other rows and the pool are not touched",
         {{100, 50, 0}, {110, 50, 1}, {120, 50, -1}, {90, 50, 2}}, 0, {100, 110, 120, 90}},
        {"a tile in the pool pushes nothing",
         {{100, 50, -1}, {110, 50, -1}}, 0, {100, 110}},
    };
    for (const auto& c : cases) {
        ELSentence s = makeRow(c.tiles);
        s.doCheckWordsOverlap(c.k, 800, 400);
        EXPECT_EQ(xs(s), c.x) << c.name;
    }
    ELSentence s = makeRow({{100, 50, 0}, {110, 50, 0}});
    // An index outside 0 to iWordsN − 1 changes nothing, and neither does calling on an empty
    // sentence.
    s.doCheckWordsOverlap(-1, 800, 400);
    s.doCheckWordsOverlap(5, 800, 400);
    EXPECT_EQ(xs(s), (std::vector<int>{100, 110}));
    ELSentence empty;
    empty.doCheckWordsOverlap(0, 800, 400);
    EXPECT_EQ(empty.iWordsN, 0);
}

// Sending tile 0 to the end of the answer on a board of 400 x 170 (or
// smaller), rows 40 high, tiles 30 high: it never lands on another tile.
TEST(EndOfAnswer, TakesTheFirstFreePlaceAfterTheLastRow) {
    struct Tile {
        int x, y, w, row;
    };
    struct Case {
        const char* name;
        std::vector<Tile> tiles;  // tile 0 is sent
        std::optional<BoardSlot> want;
        int h = 170;
    } cases[] = {
        {"empty answer area", {{300, 130, 50, -1}, {200, 130, 50, -1}}, BoardSlot{25, 4, 0}},
        {"15 px after the row's end, the tile itself not counted",
         {{200, 4, 50, 0}, {25, 4, 60, 0}}, BoardSlot{100, 4, 0}},
        {"a full row: x 25 on the next", {{300, 130, 50, -1}, {25, 4, 300, 0}}, BoardSlot{25, 44, 1}},
        {"a pool tile at the row's end is passed",
         {{300, 130, 50, -1}, {25, 4, 60, 0}, {110, 10, 80, -1}}, BoardSlot{205, 4, 0}},
        {"the next row's start is taken: after what is there",
         {{300, 130, 50, -1}, {25, 4, 300, 0}, {20, 50, 100, -1}}, BoardSlot{135, 44, 1}},
        {"nothing free down to the board's bottom: after the rows above",
         {{300, 4, 50, -1}, {25, 124, 60, 3}, {100, 120, 290, -1}, {25, 4, 60, 0}}, BoardSlot{100, 4, 0}},
        {"a tile wider than the board starts a new row", {{0, 130, 420, -1}, {25, 4, 60, 0}}, BoardSlot{25, 44, 1}},
        {"no free place: it stays", {{10, 4, 50, -1}, {0, 4, 390, 0}}, std::nullopt, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ELSentence s;
        s.iWordsN = static_cast<int>(c.tiles.size());
        for (size_t i = 0; i < c.tiles.size(); ++i) {
            ELWord& t = s.aWords[i];
            t.iX = c.tiles[i].x;
            t.iY = c.tiles[i].y;
            t.iW = c.tiles[i].w;
            t.iH = 30;
            t.iRow = c.tiles[i].row;
        }
        // Returns where tile 0 would go, ignoring tile 0 itself. On the last used answer row, the
        // spot is 15 pixels past the rightmost tile; in some cases it is x 25 on the next row, and
        // it passes over any tile found there. Worked: a row-0 tile at 25 with width 60 gives 85 +
        // 15 = 100. A pool tile spanning 110 to 190 pushes the spot to 190 + 15 = 205. nullopt
        // means no place was found.
        const auto got = s.endOfAnswerSlot(0, 400, c.h, 40);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        // When no slot is expected, matching presence is the whole check.
        if (!got) continue;
        EXPECT_EQ(got->x, c.want->x);
        EXPECT_EQ(got->y, c.want->y);
        EXPECT_EQ(got->row, c.want->row);
    }
}

TEST(PuzzleLine, ReadsRowsZeroToSixLeftToRight) {
    ELSentence s = makeRow({{300, 40, 2}, {50, 40, 0}, {10, 40, 2}, {20, 40, 7}, {5, 40, -1}, {50, 40, 0}, {400, 40, 6}});
    // Only rows 0 to 6 are read, by row and then by x, each tile followed by a space. Here t1 and
    // t5 share row 0 at x 50, t2 (x 10) comes before t0 (x 300) on row 2, and t6 follows on row 6.
    // The pool tile and the row-7 tile are left out.
    EXPECT_EQ(u8(s.getPuzzleLine()), "t1 t5 t2 t0 t6 ");  // equal x keeps index order
    ELSentence none = makeRow({{10, 40, -1}, {20, 40, 7}, {30, 40, 9}});
    EXPECT_EQ(u8(none.getPuzzleLine()), "");
}

TEST_F(Board, CheckCountsOnlyTheOrderOfTheTiles) {
    ELSentence s;
    s.stringToWords("the cat saw the dog.", dc(), false);  // tiles: dog. the saw cat the
    struct Case {
        const char* name;
        std::vector<std::vector<int>> rows;  // tile indices per row, left to right
        bool right;
    } cases[] = {
        {"in order on one row", {{4, 3, 2, 1, 0}}, true},
        {"equal words swapped", {{1, 3, 2, 4, 0}}, true},
        {"broken over rows 0 and 1", {{4, 3}, {2, 1, 0}}, true},
        {"rows 0 and 3 with empty rows between", {{4, 3, 2}, {}, {}, {1, 0}}, true},
        {"wrong order", {{4, 2, 3, 1, 0}}, false},
        {"one tile left in the pool", {{4, 3, 2, 1}}, false},
        {"last tile below row 6", {{4, 3, 2, 1}, {}, {}, {}, {}, {}, {}, {0}}, false},
        {"nothing placed", {}, false},
    };
    // The check compares the puzzle line's texts with the check line. So the two "the" tiles (1
    // and 4) may swap, and rows may split or be skipped. A tile left in the pool or on row 7
    // leaves the line short.
    for (const auto& c : cases) {
        // Every tile goes back to the pool first, so the previous case's placements do not leak
        // into this one.
        for (int i = 0; i < s.iWordsN; ++i) s.aWords[i].iRow = -1;
        for (size_t r = 0; r < c.rows.size(); ++r) placeRow(s, c.rows[r], static_cast<int>(r));
        EXPECT_EQ(s.doCheckSentence(), c.right) << c.name << ": " << u8(s.getPuzzleLine());
    }
}

TEST_F(Board, CheckIgnoresCaseIncludingCyrillic) {
    ELSentence s;
    s.stringToWords("\xD1\x91\xD0\xB6\xD0\xB8\xD0\xBA, Where's my cat?", dc(), false);
    solve(s);
    EXPECT_TRUE(s.doCheckSentence());
    // The answer line is compared upper-cased: a tile whose face differs only
    // in case still counts (typing boxes give lower-case words).
    s.aWords[s.iWordsN - 1].cWord = "\xD0\x81\xD0\x96\xD0\x98\xD0\x9A,";
    EXPECT_TRUE(s.doCheckSentence());
    s.aWords[s.iWordsN - 1].cWord = "\xD0\x81\xD0\x96\xD0\x98\xD0\x9A";  // the comma counts
    EXPECT_FALSE(s.doCheckSentence());
}

TEST_F(Board, DraggingTilesIntoPlace) {
    ELSentence s;
    s.stringToWords("Open the window", dc(), false);  // tiles: window the Open
    std::mt19937 chance(11);
    // Mode 1 puts every tile in the pool, so the answer is empty and wrong.
    s.rearrangeWords(1, W, H, step, chance);
    EXPECT_FALSE(s.doCheckSentence());

    // Pick each tile up at its middle and drop it on row 0 from left to right.
    int x = 30;
    for (const char* word : {"Open", "the", "window"}) {
        int k = -1;
        for (int i = 0; i < s.iWordsN; ++i)
            if (s.aWords[i].cWord == word) k = i;
        ASSERT_GE(k, 0);
        ELWord& t = s.aWords[k];
        const int px = t.iX + t.iW / 2, py = t.iY + t.iH / 2;
        // hitTest must find each tile at its centre.
        ASSERT_EQ(s.hitTest(px, py), k) << word;
        // y 10 lies in row 0, so moveWord sets the row, while y stays at 10 until the snap.
        s.moveWord(k, x - t.iX, 10 - t.iY, H, step);  // drops a little below the row's top
        EXPECT_EQ(t.iRow, 0);
        EXPECT_EQ(t.iY, 10);
        // Snapping puts the tile at row × step + 4 = 4.
        s.snapWord(k, H, step);
        EXPECT_EQ(t.iY, 4);
        // The previous tile, which this one overlaps by 5 pixels, is pushed to end 3 pixels before
        // it; the dropped tile stays put.
        s.doCheckWordsOverlap(k, W, H);
        x += t.iW - 5;  // the next tile overlaps this one by 5 pixels
    }
    EXPECT_TRUE(s.doCheckSentence()) << u8(s.getPuzzleLine());
    // The pushes kept the tiles apart.
    std::vector<const ELWord*> row;
    for (const char* word : {"Open", "the", "window"})
        for (int i = 0; i < s.iWordsN; ++i)
            if (s.aWords[i].cWord == word) row.push_back(&s.aWords[i]);
    EXPECT_LT(row[0]->iX + row[0]->iW, row[1]->iX);
    EXPECT_LT(row[1]->iX + row[1]->iW, row[2]->iX);

    // Dragging the first word behind the last makes it wrong again.
    ELWord& open = *const_cast<ELWord*>(row[0]);
    // The tile's index is recovered by pointer difference within the aWords array.
    const int k = static_cast<int>(&open - s.aWords);
    // dx places Open 20 pixels past window's right edge, and dy 0 keeps it on row 0.
    s.moveWord(k, row[2]->iX + row[2]->iW + 20 - open.iX, 0, H, step);
    s.snapWord(k, H, step);
    EXPECT_EQ(u8(s.getPuzzleLine()), "the window Open ");
    EXPECT_FALSE(s.doCheckSentence());
    EXPECT_EQ(s.hitTest(-5, -5), -1);
}

TEST(HitTest, LowestIndexWins) {
    ELSentence s = makeRow({{10, 100, 0}, {50, 100, 0}, {500, 40, 0}});
    // Tiles 0 (10 to 110) and 1 (50 to 150) overlap, so x 60 hits both and the lower index wins. x
    // 120 hits only tile 1, and x 300 hits none.
    EXPECT_EQ(s.hitTest(60, 20), 0);
    EXPECT_EQ(s.hitTest(120, 20), 1);
    EXPECT_EQ(s.hitTest(300, 20), -1);
    s.iWordsN = 1;
    EXPECT_EQ(s.hitTest(120, 20), -1);  // tiles past iWordsN are not in use
}
