// The sentence model's side of an answer: typing counters, the words typed
// right and their counts, and the bulk rating update.
#include "puzzle/ELSentence.h"
#include "schedule_fixture.h"

// Drains any words the session still has queued, then fills wrdstt with cat (count 5, typed 2),
// sat and dog.
class Words : public ScheduleDb {
protected:
    void SetUp() override {
        ScheduleDb::SetUp();
        wxString w;
        // takeWordForUp returns false once the queue is empty.
        while (takeWordForUp(w)) {
        }
        dbDeals.exec(
            "INSERT INTO wrdstt (icount, ianswr, istate, twordd) values (5, 2, 1, 'cat'), (2, 0, 0, 'sat'), (3, 0, 1, 'dog');");
    }
};

TEST_F(Words, TypedWordsQueueAndTheirCounts) {
    // Even i queues "dog" and odd i queues "cat", 50 of each; the queue holds 100, so the 101st
    // call adds nothing.
    for (int i = 0; i < 101; ++i) IncreaseWordInput(i == 100 ? "dropped" : i % 2 ? "cat" : "dog");
    EXPECT_EQ(inWordsForUp, 100) << "the 101st word is dropped";
    wxString last;
    // The last word queued came from i = 99, so 49 cats and 50 dogs stay behind.
    ASSERT_TRUE(takeWordForUp(last));
    EXPECT_EQ(last, "cat") << "the most recent word first";
    IncreaseWordInput("nosuchword");
    // The unknown word matches no row and is not counted, but the queue is emptied all the same:
    // 49 + 50 = 99.
    EXPECT_EQ(raiseTypedWordCounts(), 99);
    EXPECT_EQ(inWordsForUp, 0);
    EXPECT_EQ(dbDeals.getInt("SELECT ianswr FROM wrdstt WHERE twordd='cat';", "ianswr"), 2 + 49);
    EXPECT_EQ(dbDeals.getInt("SELECT ianswr FROM wrdstt WHERE twordd='dog';", "ianswr"), 50);
}

TEST_F(Words, TypingAnswerWithTheSentenceOnTheBoard) {
    addModule();
    const int id = add({.irng2 = 675, .iaansw = 4, .igansw = 7, .rgansw = 100.0, .strind = "0 0 1 3 0 0 "});
    // Tiles: 0 "sat.", 1 "cat", 2 "The"; "cat" is to be typed, typed 3 times.
    sentence.stringToWords("The cat sat.", nullptr, false);
    sentence.parseTypingSigns("0 0 1 3 0 0 ");
    // Fills each word's typing and statistic data from the database; the board sentence then
    // yields the facts checked below.
    sentence.fillWordsTypingAndStatInfo(dbDeals, nullptr, nullptr);
    const SentenceFacts before = puzzleFacts(sentence);
    EXPECT_EQ(before.minStatRating, 2);
    EXPECT_FLOAT_EQ(before.typingRating, 675.0f);

    iTopItem = id;
    const int typed[] = {1};
    goNextAfterInput(false, typed, 1);
    EXPECT_EQ(row(id)["strind"], "0 0 1 4 0 0 ");
    // With these numbers the typing rating is 225 per correct typing of "cat": 3 gives 675, 4
    // gives 900 and 2 gives 450.
    EXPECT_EQ(num(id, "irng_2"), 900);
    EXPECT_EQ(num(id, "iaansw"), 5);
    EXPECT_EQ(inWordsForUp, 1);
    EXPECT_EQ(asWordsForUp[0], "cat");

    goNextAfterInput(true, typed, 1);
    // A revealed answer lowers the count from 4 to 2.
    EXPECT_EQ(row(id)["strind"], "0 0 1 2 0 0 ");
    EXPECT_EQ(num(id, "irng_2"), 450);
    EXPECT_EQ(inWordsForUp, 1) << "a revealed answer queues nothing";
}

TEST_F(Words, BoardAnswerFollowsTheMode) {
    addModule();
    const int a = add({.stract = "The cat sat."});
    const int b = add({});
    const int c = add({});
    // Picks the top and next sentences; each recorded answer below moves on, so a, b and c are
    // answered in turn.
    chooseTopAndNext();
    sentence.stringToWords("The cat sat.", nullptr, false);
    sentence.fillWordsTypingAndStatInfo(dbDeals, nullptr, nullptr);
    // No typed tiles, so this counts as a puzzle answer.
    recordBoardAnswer(nullptr, 0, kNow);
    EXPECT_EQ(num(a, "igansw"), 1);
    EXPECT_EQ(num(a, "iv_ord"), 2) << "the puzzle's first answer takes the board's word ratings";
    const int typed[] = {1};
    recordBoardAnswer(typed, 1, kNow + 1);
    EXPECT_EQ(num(b, "irng_2"), 225) << "typing boxes were used: a typing answer (cat typed once, 1 x 5 x 900 / 20)";
    bRecording = true;
    recordBoardAnswer(typed, 1, kNow + 2);
    EXPECT_EQ(num(c, "igrcrd"), 1) << "recording mode records a recording, whatever the view";
}

TEST_F(Words, UpdateSentsRatings) {
    std::vector<std::string> progress;
    int hidden = 0;
    // setProgressHandler returns the handler it replaces; it is restored at the end.
    auto oldProgress = setProgressHandler([&](const std::string& label, int done, int total) {
        progress.push_back(label + " " + std::to_string(done) + "/" + std::to_string(total));
    });
    setHideProgressHandler([&] { ++hidden; });

    UpdateSentsRatings();
    EXPECT_EQ(progress, std::vector<std::string>{"Get array of sentences 1/100"});
    // With no sentences the progress still shows once and is hidden once.
    EXPECT_EQ(hidden, 1) << "an empty table still opens and closes";

    addModule();
    const int a = add({.irng2 = 10, .ivord = 0, .stract = "The cat sat.", .strind = "0 0 1 3 0 0 "});
    const int b = add({.irng2 = 8, .ivord = 7, .stract = "A dog!", .strind = "0"});
    sentence.stringToWords("Something else on the board", nullptr, false);
    progress.clear();
    UpdateSentsRatings();
    EXPECT_EQ(num(a, "iv_ord"), 2);
    EXPECT_EQ(num(a, "irng_2"), 675);
    EXPECT_EQ(num(b, "iv_ord"), 3);
    // The two sentences are rated from their own text, not from the board's sentence.
    EXPECT_EQ(num(b, "irng_2"), 10) << "'dog' is to be typed but was never typed: a product of 0 gives 10";
    EXPECT_EQ(progress.front(), "Get array of sentences 1/100");
    EXPECT_EQ(progress.back(), "Updating 1/2");
    EXPECT_EQ(hidden, 2);
    EXPECT_EQ(sentence.iWordsN, 5) << "the board's sentence is left alone";

    // A sentence the file refuses to change: none changes, or the ratings
    // would come from two different counts.
    ASSERT_TRUE(dbDeals.exec("UPDATE items2 SET iv_ord=0 WHERE ididnt=?;", nullptr, {static_cast<long long>(a)}));
    ASSERT_TRUE(dbDeals.exec("CREATE TRIGGER refuse BEFORE UPDATE ON items2 WHEN OLD.ididnt=" + std::to_string(b) +
                             " BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    // The trigger aborts any update of b, and the whole run fails with a left unchanged; the
    // progress is still hidden.
    EXPECT_FALSE(::UpdateSentsRatings(dbDeals, settings));
    EXPECT_EQ(num(a, "iv_ord"), 0);
    EXPECT_EQ(hidden, 3);
    ASSERT_TRUE(dbDeals.exec("DROP TRIGGER refuse;"));
    EXPECT_TRUE(::UpdateSentsRatings(dbDeals, settings));
    EXPECT_EQ(num(a, "iv_ord"), 2);
    // Put the previous handlers back so later tests do not report into these lambdas.
    setProgressHandler(oldProgress);
    setHideProgressHandler(nullptr);
}
