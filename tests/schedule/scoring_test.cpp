// Recording an answer: ratings, due dates and places, through the in-memory
// copy of the queue and straight from the database alike.
#include <algorithm>

#include "schedule/scheduleimpl.h"
#include "schedule_fixture.h"

// The parameter turns the in-memory queue copy on or off, so each test runs twice and must give
// the same rows both ways.
class Scoring : public ScheduleDb, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ScheduleDb::SetUp();
        queue.setEnabled(GetParam());
    }
    // With the copy on, have it in step before the answer as the program does.
    void prime() { queue.sentences(dbDeals, true); }
    // Makes id the top item, syncs the copy and records a puzzle answer; returns the sentence's
    // new place.
    int puzzle(int id, bool revealed, const SentenceFacts& f = {}) {
        iTopItem = id;
        prime();
        return goNextAfterPuzzle(revealed, f);
    }
    // Only filled while bDebug is on; it lives in the scratch folder because the fixture changes
    // into it.
    std::string log() { return readFile("lx_log.txt"); }
};

// Names the two runs WithCopy and FromDatabase.
INSTANTIATE_TEST_SUITE_P(CopyOnAndOff, Scoring, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WithCopy" : "FromDatabase"; });

TEST_P(Scoring, SevenUnaidedSolutionsReachTheTopRatingAndThirtySevenDays) {
    addModule();
    // The answered sentence holds place 0 ahead of six others, so the queue always has seven rows.
    const int id = add({.iplace = 0});
    for (int i = 0; i < 6; ++i) add({.iplace = 10 * i});
    const double rating[] = {14.29, 28.57, 42.86, 57.14, 71.43, 85.71, 100.0};
    const double hours[] = {3.75, 12.2, 1.3 * 24, 3.1 * 24, 7.2 * 24, 16.3 * 24, 37 * 24};
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        // Each answer is 1000 s later, so every dtansw differs from the previous one.
        iNowDT = kNow + 1000 * n;
        puzzle(id, false);
        // The rating after n unaided solutions is n * 100 / 7; for n = 3 that is 42.857.
        const float r = std::min(100.0f, static_cast<float>(n * 100) / 7);
        EXPECT_EQ(num(id, "igansw"), n);
        EXPECT_EQ(num(id, "iaansw"), n);
        // Stored as "%f" text with six decimals, for example "14.285714"; the top rating alone is
        // stored as "100.0".
        EXPECT_EQ(row(id)["rgansw"], n == 7 ? "100.0" : cFormat("%f", r));
        EXPECT_NEAR(real(id, "rgansw"), rating[n - 1], 0.005);
        EXPECT_EQ(row(id)["dtansw"], at(iNowDT));
        EXPECT_EQ(row(id)["dtansn"], at(iNowDT + expectedInterval(r)));
        // Each interval is checked within 2 percent of the hours listed above.
        EXPECT_NEAR(expectedInterval(r) / 3600.0, hours[n - 1], hours[n - 1] * 0.02);
        EXPECT_EQ(dueInterval(r), expectedInterval(r));
    }
    // An eighth solution stays at the top.
    puzzle(id, false);
    EXPECT_EQ(num(id, "igansw"), 8);
    EXPECT_EQ(row(id)["rgansw"], "100.0");
}

TEST_P(Scoring, FirstAnswerWritesTypingRatingAndLowestWordRating) {
    addModule();
    const int nothingToType = add({.isigns = 0});
    const int words = add({.isigns = 1});
    const int answered = add({.irng2 = 120, .igansw = 1, .ivord = 4});
    // Typing rating 44.6, lowest word rating 3, no typing signs.
    const SentenceFacts facts{44.6f, 3, ""};
    puzzle(nothingToType, false, facts);
    // With no typing signs (isigns 0) the typing rating becomes 8, not the 44.6 from the facts.
    EXPECT_EQ(num(nothingToType, "irng_2"), 8);
    EXPECT_EQ(num(nothingToType, "iv_ord"), 3);
    puzzle(words, false, facts);
    // 44.6 is rounded to 45.
    EXPECT_EQ(num(words, "irng_2"), 45);
    EXPECT_EQ(num(words, "iv_ord"), 3);
    puzzle(answered, false, facts);
    // The sentence had already been solved once, so both columns keep their earlier values.
    EXPECT_EQ(num(answered, "irng_2"), 120);
    EXPECT_EQ(num(answered, "iv_ord"), 4);
    // A revealed first answer writes them too.
    const int revealedFirst = add({});
    puzzle(revealedFirst, true, facts);
    EXPECT_EQ(num(revealedFirst, "irng_2"), 45);
}

TEST_P(Scoring, RevealedAnswer) {
    addModule();
    std::vector<int> ids;
    // Places 10, 20, ..., 80; the fresh sentence holds 80.
    for (int i = 0; i < 8; ++i) ids.push_back(add({.iplace = 10 * (i + 1)}));
    const int fresh = ids[7];
    const int good = add({.igansw = 10, .rgansw = 100.0, .iplace = 90});

    // One draw, for the rank 4..6 behind the head of the queue: seed 42 draws
    // 1608637542, rank 1608637542 % 3 + 4 = 4.
    session.rng.seed(42);
    iNowDT = kNow;
    // Counting from 0 over the places 10..90, rank 4 is the row at 50; a revealed puzzle answer
    // takes that place itself.
    const int k = 4;
    EXPECT_EQ(puzzle(fresh, true), 10 * (k + 1));
    EXPECT_EQ(num(fresh, "igansw"), 0) << "never below 0";
    EXPECT_EQ(real(fresh, "rgansw"), 0.0);
    EXPECT_EQ(num(fresh, "iplace"), 10 * (k + 1));
    EXPECT_EQ(num(fresh, "iaansw"), 1);
    // A revealed answer is due 1728 s after now, whatever the rating.
    EXPECT_EQ(row(fresh)["dtansn"], at(kNow + 1728));

    // After the maximum was lowered the revealed rating is not capped.
    iMaxTimesPzzl = 7;
    puzzle(good, true);
    EXPECT_EQ(num(good, "igansw"), 9);
    EXPECT_EQ(row(good)["rgansw"], cFormat("%f", 900.0f / 7));
    EXPECT_GT(real(good, "rgansw"), 100.0);
}

TEST_P(Scoring, RevealedAnswerInAShortQueueTakesTheLastPlace) {
    addModule();
    const int a = add({.iplace = 3});
    add({.iplace = 17});
    add({.iplace = -5});
    for (int seed = 1; seed <= 5; ++seed) {
        session.rng.seed(seed);
        // With places -5, 3 and 17, a drawn rank of 4..6 lies past the end, so every seed gives
        // the last place.
        EXPECT_EQ(puzzle(a, true), 17);
        EXPECT_EQ(num(a, "iplace"), 17);
    }
    // The typing exercise's revealed answer goes one place behind it.
    iTopItem = a;
    prime();
    // A revealed typing answer also gets the 1728 s due time.
    EXPECT_EQ(goNextAfterInput(true, SentenceFacts{450.0f, 3, "1 0 "}), 18);
    EXPECT_EQ(row(a)["dtansn"], at(kNow + 1728));
}

// Placement of an unaided answer: a later sentence of the module that is as
// good (a), the earlier ones of the module (b), the whole queue (c); with the
// trace that the debug log gets.
TEST_P(Scoring, PlacementRulesAndTheirTrace) {
    // With debug on, placement writes the trace that each case compares against lx_log.txt.
    bDebug = true;
    struct Case {
        const char* name;
        std::vector<Sent> rows;
        // top selects the row that gets answered; old is copied into bTopIsTheOld; trace is the
        // exact log text expected.
        int top;  // index into rows
        bool old;
        int place;
        const char* trace;
    };
    // The rating after one solution, 100/7; one more unaided answer gives the 28.571428 seen in
    // each trace.
    const double r1 = 14.285714;
    const Case cases[] = {
        {"a: a later sentence of the module as good as the new rating",
         {{.igansw = 0, .iplace = 5}, {.igansw = 1, .rgansw = r1, .iplace = 7}, {.rgansw = 40.0, .iplace = 300}},
         1, false, 300, "0: 1 28.571428 \n0: 25\n1: 300\n"},
        {"b: the latest place of the module's earlier sentences",
         {{.igansw = 0, .iplace = 5}, {.igansw = 1, .rgansw = r1, .iplace = 7}, {.rgansw = 20.0, .iplace = 300}},
         1, false, 5, "0: 1 28.571428 \n0: 25\n1: -1\n2: 5\n"},
        {"c: 20 behind the rank's place when that is later than the rest",
         {{.igansw = 0, .iplace = -3}, {.igansw = 1, .rgansw = r1, .iplace = 7}, {.rgansw = 20.0, .iplace = 300}},
         1, false, 17, "0: 1 28.571428 \n0: 17\n1: -1\n2: -3\n3: -3\n4: 17\n"},
        {"c: the latest place of all earlier sentences answered as often",
         {{.isound = 2, .igansw = 2, .iplace = 40},
          {.igansw = 0, .iplace = -3},
          {.igansw = 1, .rgansw = r1, .iplace = 7},
          {.rgansw = 20.0, .iplace = 300}},
         2, false, 40, "0: 1 28.571428 \n0: 17\n1: -1\n2: -3\n3: 40\n"},
        {"c: the rank's place itself when it lies 20 or more behind the own place",
         {{.igansw = 6, .rgansw = 85.714286, .iplace = -50}, {.iplace = 300}, {.iplace = 200}},
         0, false, 300, "0: 6 100.000000 \n0: 300\n1: -1\n2: 0\n3: 0\n4: 300\n"},
        {"an old sentence goes to the rank of its rating, one behind",
         {{.iplace = 1}, {.iplace = 2}, {.igansw = 3, .rgansw = 42.857143, .iplace = 3}, {.iplace = 4}},
         2, true, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing sqlite_sequence restarts the ids at 1, so isound 1 and 2 name the two modules
        // added next.
        dbDeals.exec("DELETE FROM items2; DELETE FROM sounds; DELETE FROM sqlite_sequence;");
        // Each case's trace is compared on its own.
        std::remove("lx_log.txt");
        addModule();
        addModule();
        std::vector<int> ids;
        for (const Sent& s : c.rows) ids.push_back(add(s));
        bTopIsTheOld = c.old;
        EXPECT_EQ(puzzle(ids[c.top], false), c.place);
        EXPECT_EQ(num(ids[c.top], "iplace"), c.place);
        EXPECT_EQ(log(), c.trace);
    }
    bTopIsTheOld = false;
}

TEST_P(Scoring, TypingAnswer) {
    addModule();
    for (int i = 0; i < 10; ++i) add({.iplace = 100 + i});
    // Placed at 50, ahead of ten rows at 100..109, so the answered row heads the queue.
    const int id = add({.irng2 = 200, .iaansw = 5, .igansw = 7, .rgansw = 100.0, .iplace = 50});
    iTopItem = id;
    prime();
    session.rng.seed(7);  // draws 327741615: 327741615 % 5000 / 1000 = 1
    const int place = goNextAfterInput(false, SentenceFacts{449.6f, 3, "1 2 0 0 "});
    EXPECT_EQ(num(id, "irng_2"), 450);
    EXPECT_EQ(num(id, "iaansw"), 6);
    // The answer writes the facts' typing rating (449.6 rounded to 450) and typing signs, and
    // counts one more answer in iaansw.
    EXPECT_EQ(num(id, "igansw"), 7) << "typing never touches the puzzle counters";
    EXPECT_EQ(row(id)["rgansw"], "100.0");
    EXPECT_EQ(row(id)["strind"], "1 2 0 0 ");
    EXPECT_EQ(num(id, "iplace"), place);
    // x = (1 + 449.6/9) * 5.7/100: the rank and the interval of a rating of
    // 50.96 percent, rank 0 of eleven (iplace 50).
    EXPECT_EQ(place, 51);
    // Both times go through the same parser, so the difference does not depend on how it reads the
    // time zone.
    const long long due = GetTimeFromChar(row(id)["dtansn"].c_str()) - GetTimeFromChar(at(kNow).c_str());
    EXPECT_GE(due, expectedInterval(50.9f));
    EXPECT_LE(due, expectedInterval(51.0f));

    // Revealed: due in 1728 s, one behind the rank 4..6; seed 3 draws
    // 2365658986, rank 2365658986 % 3 + 4 = 5 (iplace 104).
    session.rng.seed(3);
    // Rank 5 is the row at 104; the revealed typing answer goes one behind it, to 105.
    EXPECT_EQ(goNextAfterInput(true, SentenceFacts{10.0f, 3, "1 0 0 0 "}), 105);
    EXPECT_EQ(num(id, "irng_2"), 10);
    EXPECT_EQ(row(id)["dtansn"], at(kNow + 1728));
}

TEST_P(Scoring, RecordingAnswer) {
    addModule();
    for (int i = 0; i < 5; ++i) add({.iplace = 10 * i});
    const int id = add({.iaansw = 2, .iplace = 7, .igrcrd = 3});
    iTopItem = id;
    prime();
    goNextAfterRecording();
    // Recording count 3 becomes 4, and the recording rating reads 50.0.
    EXPECT_EQ(row(id)["rv_rtn"], "50.0");
    EXPECT_EQ(num(id, "igrcrd"), 4);
    EXPECT_EQ(num(id, "iaansw"), 3);

    // An old sentence goes behind the whole queue.
    bTopIsTheOld = true;
    // Changed straight in the database, then primed again so that, with the copy on, it is in step
    // before the answer.
    dbDeals.exec("UPDATE items2 SET igrcrd=9 WHERE ididnt=?;", nullptr, {(long long)id});
    prime();
    // Places 0..40 plus its own 7: behind the whole queue is 41.
    EXPECT_EQ(goNextAfterRecording(), 41);
    EXPECT_EQ(row(id)["rv_rtn"], "100.0") << "capped at 100";
    bTopIsTheOld = false;
}

TEST_P(Scoring, MissingRowWritesNothing) {
    addModule();
    add({});
    iTopItem = 99;
    // No row has id 99, so each kind of answer returns -1; no prime is needed.
    EXPECT_EQ(goNextAfterPuzzle(false, {}), -1);
    EXPECT_EQ(goNextAfterInput(false, {}), -1);
    EXPECT_EQ(goNextAfterRecording(), -1);
}
