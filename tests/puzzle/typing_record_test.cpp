// The per-word typing record kept in items2.strind, the typing rating, the
// smallest word count and the masked line of recording mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "puzzle/ELSentence.h"

namespace {
std::string u8(const wxString& s) { return std::string(s.utf8_str()); }

// Cuts the text into tiles without a DC, so no tile is measured; the sentence is returned by
// value.
ELSentence cut(const char* text) {
    ELSentence s;
    s.stringToWords(text, nullptr, false);
    return s;
}

// Mirrors one tile's bTypeSign and iTypeCount for comparison.
struct Sign {
    bool type;
    int count;
};
std::vector<Sign> signs(const ELSentence& s, int n) {
    std::vector<Sign> v;
    for (int i = 0; i < n; ++i) v.push_back({s.aWords[i].bTypeSign, s.aWords[i].iTypeCount});
    return v;
}
// operator== and PrintTo sit beside Sign so that EXPECT_EQ on vectors of Sign finds them and
// prints mismatches readably.
bool operator==(const Sign& a, const Sign& b) { return a.type == b.type && a.count == b.count; }
void PrintTo(const Sign& s, std::ostream* os) { *os << "{" << s.type << "," << s.count << "}"; }
}  // namespace

TEST(TypingSigns, ReadFromTheStoredText) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<Sign> want;  // tiles 0..3 of a four-word sentence
    } cases[] = {
        {"new sentence", "0", {{false, 0}, {false, 0}, {false, 0}, {false, 0}}},
        {"two pairs", "1 3 0 0 ", {{true, 3}, {false, 0}, {false, 0}, {false, 0}}},
        {"all pairs", "0 1 1 2 1 0 0 9 ", {{false, 1}, {true, 2}, {true, 0}, {false, 9}}},
        {"a sign without its count", "1 4 1", {{true, 4}, {true, 0}, {false, 0}, {false, 0}}},
        {"any non-zero sign", "7 1 ", {{true, 1}, {false, 0}, {false, 0}, {false, 0}}},
        // Each space ends a token: two spaces in a row hold an empty token,
        // which reads as 0 (runs of spaces no longer count as one space).
        {"runs of spaces", "1  5   1 6", {{true, 0}, {true, 0}, {false, 1}, {true, 0}}},
        {"an empty count", "1  1 2 ", {{true, 0}, {true, 2}, {false, 0}, {false, 0}}},
        {"a leading space", " 1 4 ", {{false, 1}, {true, 0}, {false, 0}, {false, 0}}},
        {"empty", "", {{false, 0}, {false, 0}, {false, 0}, {false, 0}}},
        {"spaces only", "   ", {{false, 0}, {false, 0}, {false, 0}, {false, 0}}},
    };
    // Each case starts from a fresh four-tile sentence, so values from an earlier case cannot
    // carry over. For example, "1 3 0 0 " gives tile 0 sign true and count 3, and tiles without a
    // pair stay {false,0}.
    for (const auto& c : cases) {
        ELSentence s = cut("one two three four");
        s.parseTypingSigns(c.text);
        EXPECT_EQ(signs(s, 4), c.want) << c.name;
    }
    ELSentence s = cut("one two");
    // A null text reads the same as an empty one: every pair is zero.
    s.parseTypingSigns(nullptr);
    EXPECT_EQ(signs(s, 2), (std::vector<Sign>{{false, 0}, {false, 0}}));
}

TEST(TypingSigns, MorePairsThanTilesStayInTheTable) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "1 " + std::to_string(i) + " ";
    ELSentence s = cut("a b c");
    s.parseTypingSigns(text.c_str());
    EXPECT_EQ(s.aWords[0].iTypeCount, 0);
    EXPECT_EQ(s.aWords[99].iTypeCount, 99);
    // Pairs beyond the three tiles still land in aWords, up to index 99, but getTypingSigns writes
    // back only the iWordsN pairs.
    EXPECT_EQ(s.getTypingSigns(), "1 0 1 1 1 2 ");

    // Spaces only: 400 empty tokens are 200 pairs of zeros, the last 100 dropped.
    ELSentence spaces = cut("a b c");
    // Every count is seeded with 7 to show that parsing overwrites it with 0 rather than leaving
    // it.
    for (int i = 0; i < kMaxTiles; ++i) spaces.aWords[i].iTypeCount = 7;
    spaces.parseTypingSigns(std::string(400, ' ').c_str());
    EXPECT_EQ(spaces.aWords[0].iTypeCount, 0);
    EXPECT_EQ(spaces.aWords[99].iTypeCount, 0);
}

TEST(TypingSigns, WrittenBackInTheSameForm) {
    ELSentence s = cut("The cat sat on the mat.");
    // Six tiles give six "0 0 " pairs, each token followed by a space.
    EXPECT_EQ(s.getTypingSigns(), "0 0 0 0 0 0 0 0 0 0 0 0 ");
    s.parseTypingSigns("1 3 0 0 1 12 ");
    // The three pairs read in fill tiles 0 to 2; the other three tiles keep 0 0.
    EXPECT_EQ(s.getTypingSigns(), "1 3 0 0 1 12 0 0 0 0 0 0 ");
    ELSentence again = cut("The cat sat on the mat.");
    // Writing back and parsing again must round-trip every tile's sign and count.
    again.parseTypingSigns(s.getTypingSigns().c_str());
    EXPECT_EQ(signs(again, 6), signs(s, 6));
    // A sentence with no tiles writes an empty string.
    EXPECT_EQ(cut("").getTypingSigns(), "");
}

// The expectations fit this rule: rating is the smallest iTypeCount*iStatCount among signed tiles,
// times 900/scale, clamped to 10..900. For example, 2*3=6 on scale 20 gives 270. With no signed
// tile, the rating is 8.
TEST(TypingRating, FromTheWeakestTypedWord) {
    struct Case {
        const char* name;
        std::vector<Sign> tiles;
        std::vector<int> stat;
        int scale;
        float rating;
    } cases[] = {
        {"no typing candidate", {{false, 5}, {false, 1}}, {3, 3}, 20, 8.0f},
        {"minimum product 1 on scale 20", {{true, 1}, {true, 4}}, {1, 1}, 20, 45.0f},
        {"minimum product 0", {{true, 0}, {true, 4}}, {7, 1}, 20, 10.0f},
        {"below 10 is 10", {{true, 1}}, {1}, 100, 10.0f},
        {"above 900 is 900", {{true, 9}}, {50}, 20, 900.0f},
        {"only signed tiles count", {{false, 0}, {true, 2}}, {1, 3}, 20, 270.0f},
        {"a fraction in single precision", {{true, 1}}, {1}, 7, static_cast<float>(900.0 / 7)},
        {"a scale of zero gives no NaN", {{true, 1}}, {1}, 0, 900.0f},
        {"a scale of zero with product 0", {{true, 0}}, {1}, 0, 10.0f},
    };
    for (const auto& c : cases) {
        ELSentence s;
        // The tiles are set up directly, without cutting any text.
        s.iWordsN = static_cast<int>(c.tiles.size());
        for (size_t i = 0; i < c.tiles.size(); ++i) {
            s.aWords[i].bTypeSign = c.tiles[i].type;
            s.aWords[i].iTypeCount = c.tiles[i].count;
            s.aWords[i].iStatCount = c.stat[i];
        }
        EXPECT_FLOAT_EQ(s.getInpRating(c.scale), c.rating) << c.name;
    }
    // A default sentence with no tiles also has no typing candidate, so it rates 8.
    EXPECT_FLOAT_EQ(ELSentence().getInpRating(20), 8.0f);
}

TEST(MinStatRating, SmallestCountAtMost9999) {
    // An empty sentence and counts of 10000 or more both give the cap of 9999; a count of 0 is
    // kept as it is.
    const std::pair<std::vector<int>, int> cases[] = {
        {{}, 9999}, {{5, 3, 12000}, 3}, {{10000, 20000}, 9999}, {{1}, 1}, {{0, 4}, 0},
    };
    for (const auto& [counts, want] : cases) {
        ELSentence s;
        s.iWordsN = static_cast<int>(counts.size());
        for (size_t i = 0; i < counts.size(); ++i) s.aWords[i].iStatCount = counts[i];
        EXPECT_EQ(s.getMinStatRating(), want);
    }
}

TEST(RecordingLine, MasksTheMostFrequentInnerWords) {
    // Tiles: 0 "four." 1 "three" 2 "two" 3 "One,"; counts sorted: 9 7 5 1.
    ELSentence s = cut("One, two three four.");
    const int counts[] = {9, 5, 7, 1};
    for (int i = 0; i < 4; ++i) s.aWords[i].iStatCount = counts[i];
    const std::pair<float, const char*> cases[] = {
        {0.0f, "One, two three four."},      // threshold 9: nothing is above it
        {50.0f, "One, *** three four."},     // m = trunc(1.5 + 0.99) = 2, threshold 5
        {100.0f, "One, *** ***** four."},    // threshold 1: every inner word
        {150.0f, "One, *** ***** four."},    // kept within the table
        {-20.0f, "One, two three four."},
    };
    for (const auto& [rv, line] : cases) EXPECT_EQ(u8(s.getRecordingLine(rv)), line) << rv;

    ELSentence marks = cut("Go \"it's\" (x2) [y]{z} now");
    for (int i = 0; i < marks.iWordsN; ++i) marks.aWords[i].iStatCount = 5;
    marks.aWords[0].iStatCount = 1;
    // Only letters become '*'. Quotes, the apostrophe, brackets and the digit 2 stay. The first
    // and last words, "Go" and "now", are left unmasked.
    EXPECT_EQ(u8(marks.getRecordingLine(100.0f)), "Go \"**'*\" (*2) [*]{*} now");

    ELSentence one = cut("Hello!");
    one.aWords[0].iStatCount = 100;
    // A single word has no inner word, so nothing is masked even at 100.
    EXPECT_EQ(u8(one.getRecordingLine(100.0f)), "Hello!");
    EXPECT_EQ(u8(cut("").getRecordingLine(50.0f)), "");

    ELSentence cyr = cut("\xD0\xAF \xD0\xB7\xD0\xBD\xD0\xB0\xD1\x8E \xD0\xB2\xD1\x81\xD1\x91.");
    cyr.aWords[1].iStatCount = 50;
    // The middle tile, with count 50, is masked with one '*' per character rather than per UTF-8
    // byte: its eight bytes become four stars.
    EXPECT_EQ(u8(cyr.getRecordingLine(100.0f)), "\xD0\xAF **** \xD0\xB2\xD1\x81\xD1\x91.");
}
