// The spoken attempts' scores on a real SQLite file: the table comes with the
// first score, the scores of a sentence come back oldest first, and a score
// refused by the database leaves no half-made table behind.
#include <gtest/gtest.h>

#include "common/testutil.h"
#include "db/dbdeals.h"
#include "db/speechscores.h"

namespace {

struct SpeechScores : ::testing::Test {
    ScratchDir dir{"lxspeechdb"};
    DbDeals db;
    MessageRecorder messages;
    std::string path = dir.file("study.db");
    void SetUp() override { ASSERT_TRUE(db.openDB(path)); }
    int tables() { return db.getInt("SELECT count(*) FROM sqlite_master WHERE type='table';", "count(*)"); }
};

TEST_F(SpeechScores, AreKeptPerSentenceInATableOfTheirOwn) {
    const int before = tables();
    EXPECT_TRUE(speechScores(db, 7).empty());
    EXPECT_EQ(tables(), before);  // asking makes nothing
    ASSERT_TRUE(addSpeechScore(db, 7, "2026-12-17 10:00:05", 64));
    ASSERT_TRUE(addSpeechScore(db, 8, "2026-12-17 09:00:00", 12));
    ASSERT_TRUE(addSpeechScore(db, 7, "2026-12-17 09:59:00", 80));
    EXPECT_EQ(tables(), before + 1);
    const std::vector<SpeechScore> seven = speechScores(db, 7);
    ASSERT_EQ(seven.size(), 2u);
    EXPECT_EQ(seven[0].when, "2026-12-17 09:59:00");
    EXPECT_EQ(seven[0].score, 80);
    EXPECT_EQ(seven[1].score, 64);
    EXPECT_EQ(speechScores(db, 8).size(), 1u);
    // Kept in the file, for the next start.
    db.closeDB();
    DbDeals again;
    ASSERT_TRUE(again.openDB(path));
    EXPECT_EQ(speechScores(again, 7).size(), 2u);
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(SpeechScores, ARefusedScoreLeavesTheFileAsItWas) {
    const int before = tables();
    db.closeDB();
    DbDeals readOnly;
    ASSERT_TRUE(readOnly.openAsIs(path, /*writable=*/false));
    readOnly.setQuiet(true);
    EXPECT_FALSE(addSpeechScore(readOnly, 7, "2026-12-17 10:00:05", 64));
    EXPECT_FALSE(readOnly.inTransaction());
    readOnly.closeDB();
    ASSERT_TRUE(db.openDB(path));
    EXPECT_EQ(tables(), before);
    EXPECT_TRUE(speechScores(db, 7).empty());
}

}  // namespace
