// The tiles' link to the word statistics (wrdstt) on a real study database,
// and the typing answer.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/testutil.h"
#include "db/dbdeals.h"
#include "puzzle/ELSentence.h"

namespace {
std::string u8(const wxString& s) { return std::string(s.utf8_str()); }

// Each test gets a fresh study database in a scratch directory, with wrdstt rows added in SetUp.
// TearDown closes the database and fails the test if any message was recorded.
class WordStat : public ::testing::Test {
protected:
    void SetUp() override {
        // The ASSERT in SetUp stops the test before any insert if the database cannot be opened.
        ASSERT_TRUE(dbDeals.openDB(m_dir.file("study.db")));
        const struct {
            const char* word;
            int istate, icount;
        } rows[] = {
            {"it#*#s", 1, 5}, {"they", 1, 7}, {"we", 1, 9}, {"it*s", 1, 3}, {"cat", 1, 4}, {"dog", 0, 6},
            {"\xD1\x91\xD0\xB6", 1, 11},  // ёж, stored lower-cased
        };
        // Count and state are bound as long long and the word as a string, through placeholders
        // rather than being spliced into the SQL.
        for (const auto& r : rows)
            dbDeals.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (?, 0, ?, ?);", nullptr,
                         {static_cast<long long>(r.icount), static_cast<long long>(r.istate), std::string(r.word)});
    }
    void TearDown() override {
        dbDeals.closeDB();
        // The streamed message is evaluated only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(m_messages.entries.empty()) << m_messages.entries.front().text;
    }
    // Finds a tile by its exact cWord. On a miss, it records a failure and returns 0 so the test
    // can go on.
    int tileOf(const ELSentence& s, const char* word) {
        for (int i = 0; i < s.iWordsN; ++i)
            if (s.aWords[i].cWord == word) return i;
        ADD_FAILURE() << "no tile " << word;
        return 0;
    }

    DbDeals dbDeals;

private:
    ScratchDir m_dir{"lxpuzzle"};
    MessageRecorder m_messages;
};
}  // namespace

TEST_F(WordStat, FindWordInStat) {
    const struct {
        const char* word;
        bool found;
        int istate, icount;
        bool suffixCut;
    } cases[] = {
        {"it's", true, 1, 5, false},    // looked up as it#*#s
        {"they*d", true, 1, 7, true},   // looked up as they
        {"we*ll", true, 1, 9, true},    // looked up as we
        {"they*s", true, 1, 7, true},
        {"it*s", true, 1, 3, false},    // four characters: unchanged
        {"ab*s", false, -1, -1, false},
        {"xyzzy*s", false, -1, -1, true},
        {"dog", true, 0, 6, false},
        {"Cat", false, -1, -1, false},  // callers lower-case first
        {"x' OR '1'='1", false, -1, -1, false},
        {"", false, -1, -1, false},
    };
    for (const auto& c : cases) {
        // -1 marks values left untouched, which is what the not-found cases expect.
        int istate = -1, icount = -1;
        // suffixCut starts at the opposite of its expected value, proving that the function writes
        // it in every case.
        bool suffixCut = !c.suffixCut;
        EXPECT_EQ(FindWordInStat(dbDeals, wxString::FromUTF8(c.word), istate, icount, suffixCut), c.found) << c.word;
        EXPECT_EQ(istate, c.istate) << c.word;
        EXPECT_EQ(icount, c.icount) << c.word;
        EXPECT_EQ(suffixCut, c.suffixCut) << c.word;
    }
}

TEST_F(WordStat, FillsTypingSignsCountsAndPriorities) {
    ELSentence s;
    s.stringToWords("The cat, it's they*d dog a zebra. \xD0\x81\xD0\x96! xyzzy*s", nullptr, false);
    // Nine pairs set every sign to 1 and every count to 9, so the test sees them replaced. Three
    // counts are then changed.
    s.parseTypingSigns("1 9 1 9 1 9 1 9 1 9 1 9 1 9 1 9 1 9 ");  // every sign set, to be replaced
    s.aWords[tileOf(s, "cat,")].iTypeCount = 3;
    s.aWords[tileOf(s, "it's")].iTypeCount = 0;
    s.aWords[tileOf(s, "\xD0\x81\xD0\x96!")].iTypeCount = 2;
    // 65535 marks a tile that is not a candidate. The table below expects it to stay for all but
    // the candidates.
    int products[100], indices[100];
    for (int i = 0; i < 100; ++i) {
        products[i] = 65535;
        indices[i] = 0;
    }
    s.fillWordsTypingAndStatInfo(dbDeals, products, indices);

    const struct {
        const char* tile;
        bool sign;
        int stat;
        int product;  // 65535 = not a candidate
    } want[] = {
        {"The", false, 9999, 65535},     // too simple
        {"cat,", true, 4, 4 * 3},
        {"it's", true, 5, 0},
        {"they*d", false, 7, 65535},     // found through a cut suffix
        {"dog", false, 6, 65535},        // not marked for typing
        {"a", false, 9999, 65535},       // one letter
        {"zebra.", false, 1, 65535},     // not counted yet
        {"\xD0\x81\xD0\x96!", true, 11, 11 * 2},
        {"xyzzy*s", false, 9999, 65535}, // not found after the cut
    };
    // For each candidate, product is iStatCount times iTypeCount; for example, "cat," has stat 4
    // and count 3, giving 12.
    for (const auto& c : want) {
        const int i = tileOf(s, c.tile);
        EXPECT_EQ(s.aWords[i].bTypeSign, c.sign) << c.tile;
        EXPECT_EQ(s.aWords[i].iStatCount, c.stat) << c.tile;
        EXPECT_EQ(products[i], c.product) << c.tile;
        // A candidate's index entry holds its own tile number; other entries keep their 0.
        EXPECT_EQ(indices[i], c.product == 65535 ? 0 : i) << c.tile;
    }
    // The smallest stat is zebra's 1. The rating is 10 because the product 0 of "it's" is raised
    // to the minimum.
    EXPECT_EQ(s.getMinStatRating(), 1);
    EXPECT_FLOAT_EQ(s.getInpRating(20), 10.0f);  // it's: 0 typings

    // Without the arrays only the tiles change.
    ELSentence again;
    again.stringToWords("cat dog", nullptr, false);
    again.fillWordsTypingAndStatInfo(dbDeals, nullptr, nullptr);
    // Tiles are reversed, so tile 1 is "cat" (state 1, sign set) and tile 0 is "dog" with count 6.
    EXPECT_TRUE(again.aWords[1].bTypeSign);
    EXPECT_EQ(again.aWords[0].iStatCount, 6);
}

TEST(TypingAnswer, CountersAndTheWordsTypedRight) {
    ELSentence s;
    s.stringToWords("\xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA, saw The cat.", nullptr, false);  // tiles: cat. The saw Ёжик,
    // Pairs per tile: "cat." {1,0}, "The" {0,5}, "saw" {1,1}, tile 3 {1,4}.
    s.parseTypingSigns("1 0 0 5 1 1 1 4 ");
    const int boxes[] = {0, 3, 42, -1};  // the last two are not tiles
    const std::vector<wxString> right = s.applyTypingAnswer(boxes, 4, false);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(u8(right[0]), "cat");
    EXPECT_EQ(u8(right[1]), "\xD1\x91\xD0\xB6\xD0\xB8\xD0\xBA");
    // With false, each box on a real tile adds one to its count (tile 0 goes from 0 to 1, tile 3
    // from 4 to 5) and returns its word lower-cased without punctuation. Boxes 42 and -1 change
    // nothing.
    EXPECT_EQ(s.getTypingSigns(), "1 1 0 5 1 1 1 5 ");

    const int revealedBoxes[] = {0, 2, 3};
    EXPECT_TRUE(s.applyTypingAnswer(revealedBoxes, 3, true).empty());
    // The expected counts fit a drop of two, floored at 0: 5 becomes 3, and 1 becomes 0.
    EXPECT_EQ(s.getTypingSigns(), "1 0 0 5 1 0 1 3 ");  // never below 0
}

TEST(TypingChoice, TheThreeSmallestKeysInTileOrder) {
    struct Case {
        const char* name;
        std::vector<int> keys;   // tile i's key; 65535 = no candidate
        std::vector<int> tiles;  // boxes 0, 1, 2 in order
    } cases[] = {
        {"four candidates", {5, 0, 7, 2}, {0, 1, 3}},
        {"no candidate", {65535, 65535, 65535}, {}},
        {"keys of 65535 or more choose nothing", {65534, 65535, 70000, 65535}, {0}},
        {"equal keys keep their tile order", {4, 4, 4, 4, 4}, {0, 1, 2}},
        {"the smallest three wherever they are", {9, 9, 9, 1, 9, 0, 9, 2}, {3, 5, 7}},
        {"fewer candidates than boxes", {65535, 3, 65535, 65535, 1}, {1, 4}},
        {"one tile", {0}, {0}},
        {"no tiles", {}, {}},
    };
    for (const Case& c : cases) {
        ELSentence s;
        s.iWordsN = static_cast<int>(c.keys.size());
        int products[kMaxTiles], indices[kMaxTiles];
        for (int i = 0; i < kMaxTiles; ++i) {
            products[i] = kNoTypingKey;
            indices[i] = 0;
        }
        for (size_t i = 0; i < c.keys.size(); ++i) {
            products[i] = c.keys[i];
            // Candidates get their own index, the same way fillWordsTypingAndStatInfo sets it;
            // other entries keep 0.
            if (c.keys[i] < kNoTypingKey) indices[i] = static_cast<int>(i);
        }
        // The slots are prefilled with 7, so the check below shows that unused slots are
        // overwritten with -1.
        int tiles[kTypingBoxes] = {7, 7, 7};
        const int n = s.chooseTypingTiles(products, indices, tiles);
        EXPECT_EQ(std::vector<int>(tiles, tiles + n), c.tiles) << c.name;
        for (int k = n; k < kTypingBoxes; ++k) EXPECT_EQ(tiles[k], -1) << c.name;
    }
}

TEST(TypingChoice, BoxesWidenTheirTilesAndReadWhatIsTyped) {
    ELSentence s;
    s.stringToWords("The cat, sat.", nullptr, false);  // tiles: sat. cat, The
    // Distinct widths of 50, 51 and 52 show which tiles changed.
    for (int i = 0; i < s.iWordsN; ++i) s.aWords[i].iW = 50 + i;
    const int tiles[] = {0, 1};
    s.attachTypingBoxes(tiles, 2);
    // Each box widens its tile by 20; tile 2, which has no box, keeps 52.
    EXPECT_EQ(s.aWords[0].iW, 70);
    EXPECT_EQ(s.aWords[1].iW, 71);
    EXPECT_EQ(s.aWords[2].iW, 52);
    EXPECT_TRUE(s.aWords[0].bTypingBox && s.aWords[1].bTypingBox);
    EXPECT_FALSE(s.aWords[2].bTypingBox);
    // In reading order with the boxes empty the line is not right; typed
    // without punctuation, in any case, it is.
    std::mt19937 chance(1);
    // A row step of 40 is given directly, since no DC was used to cut the tiles.
    s.rearrangeWords(2, 900, 400, 40, chance);
    EXPECT_FALSE(s.doCheckSentence());
    s.aWords[1].sTyped = "CAT";
    s.aWords[0].sTyped = "sat";
    EXPECT_TRUE(s.doCheckSentence());
    // The line shows the tiles' own text, with punctuation, not what was typed.
    EXPECT_EQ(u8(s.getPuzzleLine()), "The cat, sat. ");
    s.aWords[0].sTyped = "sit";
    EXPECT_FALSE(s.doCheckSentence());
}

TEST_F(WordStat, AHugeTypingKeyChoosesNoBoxInsteadOfWrappingRound) {
    // A count of two billion still fits in an int; only its product with a type count overflows.
    dbDeals.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (2000000000, 0, 1, 'often');");
    ELSentence s;
    s.stringToWords("often", nullptr, false);
    s.aWords[0].iTypeCount = 3;  // 6e9 does not fit an int
    int products[kMaxTiles], indices[kMaxTiles];
    for (int i = 0; i < kMaxTiles; ++i) {
        products[i] = kNoTypingKey;
        indices[i] = 0;
    }
    s.fillWordsTypingAndStatInfo(dbDeals, products, indices);
    // An overflowing key stays kNoTypingKey, so chooseTypingTiles picks no tile and returns 0.
    EXPECT_EQ(products[0], kNoTypingKey);
    int tiles[kTypingBoxes];
    EXPECT_EQ(s.chooseTypingTiles(products, indices, tiles), 0);
}
