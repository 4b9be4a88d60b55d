// Counting the words of all sentences into the word statistics, against a
// small module counted by hand.
#include <gtest/gtest.h>

#include <map>

#include "common/testutil.h"
#include "db/dbdeals.h"
#include "fixtures/modulefiles.h"
#include "schedule/wordstats.h"

namespace {

class WordStats : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.openDB(dir.file("LX_01.db"))); }
    // A sentence in its stored form (apostrophes as "#*#").
    void sentence(const std::string& stored) {
        db.exec("INSERT INTO items2 (isound, iplace, stract) VALUES (1, 1, ?);", nullptr, {stored});
    }
    void word(const std::string& w, int count, int typed, int tick) {
        db.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (?, ?, ?, ?);", nullptr,
                {(long long)count, (long long)typed, (long long)tick, w});
    }
    // word -> "count typed tick"
    std::map<std::string, std::string> table() {
        std::map<std::string, std::string> m;
        db.exec("SELECT twordd, icount, ianswr, istate FROM wrdstt;", [&](int, const char* const*, const char* const* v) {
            m[v[0]] = std::string(v[1]) + " " + v[2] + " " + v[3];
        });
        return m;
    }
    std::string indices() {
        std::string s;
        db.exec("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='wrdstt' ORDER BY name;",
                [&](int, const char* const*, const char* const* v) { s += std::string(v[0]) + " "; });
        return s;
    }

    ScratchDir dir{"lx-wordstats"};
    DbDeals db;
    MessageRecorder messages;
};

}  // namespace

// Which words of a sentence count, and in which order (its tiles' order, the
// last word first).
TEST(StatisticWords, WhatCountsAsAWord) {
    struct Case {
        const char* sentence;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"The cat sat on the mat.", {"mat", "on", "sat", "cat"}},  // "the" is too simple
        {"Don't stop-gap U.S. a cat!", {"cat"}},  // apostrophe, hyphen, full stop inside, one letter
        {"It's 2024: numbers 42 and 7th", {"numbers"}},  // digits trimmed away; "and", "th" too simple
        {"\u00abПривет\u00bb, сказал КОТ.", {"кот", "сказал", "привет"}},
        {"  (Hello)   \"WORLD\"  ", {"world", "hello"}},  // empty words between spaces count for nothing
        {"am an at rd th to x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        std::vector<std::string> words;
        statisticWords(c.sentence, words);
        EXPECT_EQ(words, c.words);
    }
    // Only a sentence's first 100 words have tiles.
    std::string many;
    for (int i = 1; i <= 101; ++i) many += "word" + std::string(1, char('a' + i / 26)) + std::string(1, char('a' + i % 26)) + " ";
    std::vector<std::string> words;
    statisticWords(many, words);
    ASSERT_EQ(words.size(), 100u);
    EXPECT_EQ(words.back(), "wordab");
    EXPECT_EQ(words.front(), "worddw");  // the 100th word; the 101st ("worddx") has no tile
}

TEST_F(WordStats, CountedByHand) {
    sentence("The cat sat on the mat.");
    sentence("Don#*#t stop-gap U.S. a cat!");
    sentence(fx::toCp1251("Кот сказал: cat."));  // an old database's Windows-1251 text
    sentence("Sat, sat, SAT.");
    word("cat", 99, 5, 1);   // still occurs: its typings and tick stay
    word("gone", 4, 2, 1);   // occurs no more: it goes
    word("mat", 0, 0, 1);
    std::vector<std::string> progress;
    bool hidden = false;
    const ProgressHandler previousProgress = setProgressHandler(
        [&](const std::string& label, int done, int total) {
            progress.push_back(label + " " + std::to_string(done) + "/" + std::to_string(total));
            EXPECT_TRUE(db.inTransaction() || label == "Get array of sentences");
        });
    setHideProgressHandler([&] { hidden = true; });

    EXPECT_EQ(rebuildWordStatistics(db), 6);

    setProgressHandler(previousProgress);
    setHideProgressHandler(nullptr);
    EXPECT_EQ(table(), (std::map<std::string, std::string>{{"cat", "3 5 1"},
                                                           {"mat", "1 0 1"},
                                                           {"on", "1 0 0"},
                                                           {"sat", "4 0 0"},
                                                           {"кот", "1 0 0"},
                                                           {"сказал", "1 0 0"}}));
    EXPECT_EQ(indices(), "ianswr icount twordd ");
    EXPECT_EQ(progress.front(), "Get array of sentences 1/100");
    EXPECT_EQ(progress[1], "Words statistic 1/4");
    EXPECT_EQ(progress[4], "Words statistic 4/4");
    EXPECT_EQ(progress.back(), "Update indices 1/100");
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_TRUE(messages.entries.empty());

    // Counted again: the same table.
    const auto once = table();
    EXPECT_EQ(rebuildWordStatistics(db), 6);
    EXPECT_EQ(table(), once);
}

TEST_F(WordStats, NoSentencesLeaveNoWords) {
    word("cat", 3, 1, 1);
    EXPECT_EQ(rebuildWordStatistics(db), 0);
    EXPECT_TRUE(table().empty());
    EXPECT_EQ(indices(), "ianswr icount twordd ");
}

// A rebuild the database refuses halfway leaves the statistics and their
// indices as they were.
TEST_F(WordStats, ARefusedRebuildChangesNothing) {
    sentence("A new word here.");
    word("here", 7, 2, 1);
    word("old", 3, 1, 0);
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON wrdstt BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const auto before = table();
    EXPECT_EQ(rebuildWordStatistics(db), -1);
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].caption, "sqlite exec error:");
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(table(), before);
    EXPECT_EQ(indices(), "ianswr icount twordd ");
}
