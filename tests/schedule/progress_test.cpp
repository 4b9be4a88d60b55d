// The score, the answers-per-day figure, the history row and point, and the
// trend of the score.
#include <sqlite3.h>

#include <cmath>

#include "schedule_fixture.h"

class Progress : public ScheduleDb, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ScheduleDb::SetUp();
        queue.setEnabled(GetParam());
    }
    void answerAt(time_t t) {
        dbDeals.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) values ('1.00000', 1, ?, '0.00000');", nullptr,
                     {at(t)});
    }
    // The figure as the 320 windows define it, one statement per window.
    float perDayByWindows(time_t now) {
        float weighted = 0, weights = 0;
        for (int i = 0; i < 320; ++i) {
            const time_t end = now - i * 10800;
            const int c = dbDeals.getInt("SELECT count(*) FROM answcn WHERE dtdate>? AND dtdate<=?;", "count(*)",
                                         {at(end - 604800), at(end)});
            const float o = 11.6f + 0.125f * i;
            const float w = o * o * std::exp(-o / 6);
            weighted += static_cast<float>(c) / 7 * w;
            weights += w;
        }
        return weighted / weights;
    }
};

INSTANTIATE_TEST_SUITE_P(CopyOnAndOff, Progress, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WithCopy" : "FromDatabase"; });

TEST_P(Progress, ScoreIsTheMeanOfTheThreeRatings) {
    EXPECT_EQ(CountScore(), 0.0f) << "no sentences: no division by zero";
    addModule();
    add({.irng2 = 900, .rgansw = 100.0, .rv = 100.0});
    add({.irng2 = 450, .rgansw = 50.0});
    add({.irng2 = 8});
    queue.sentences(dbDeals, true);
    // S_r = 150, S_t = 1358 (an integer: 1358 / 9 = 150), S_v = 100, N = 3.
    const float n = 3.0f;
    EXPECT_FLOAT_EQ(CountScore(), (150.0f / n) / 3 + (150 / n) / 3 + (100.0f / n) / 3);
    EXPECT_NEAR(CountScore(), 44.444, 0.001);
    dbDeals.exec("UPDATE items2 SET rgansw=rgansw/3 WHERE rgansw > 0;");
    EXPECT_FLOAT_EQ(CountScore(), (50.0f / n) / 3 + (150 / n) / 3 + (100.0f / n) / 3) << "follows every change";
}

TEST_P(Progress, AnswersPerDayOverItsWindows) {
    EXPECT_EQ(answersPerDay(kNow), 0.0f);
    // Seven answers within the last three hours lie in the newest window only.
    for (int i = 0; i < 7; ++i) answerAt(kNow - 100 - i);
    const float w0 = 11.6f * 11.6f * std::exp(-11.6f / 6);
    float all = 0;
    for (int i = 0; i < 320; ++i) {
        const float o = 11.6f + 0.125f * i;
        all += o * o * std::exp(-o / 6);
    }
    EXPECT_FLOAT_EQ(answersPerDay(kNow), w0 / all);

    // Answers on window edges (an end counts, a start does not), spread over
    // the 40 days and beyond, and an answer later than now.
    answerAt(kNow);
    answerAt(kNow - 604800);
    answerAt(kNow - 3 * 10800);
    answerAt(kNow - 3 * 10800 - 604800);
    for (int d = 0; d < 50; ++d)
        for (int k = 0; k <= d % 4; ++k) answerAt(kNow - d * 86400 - k * 3331);
    answerAt(kNow + 50);
    EXPECT_FLOAT_EQ(answersPerDay(kNow), perDayByWindows(kNow));
    EXPECT_FLOAT_EQ(answersPerDay(kNow + 5000), perDayByWindows(kNow + 5000));
    // Going back in time (the clock was set back) reads the older rows again.
    EXPECT_FLOAT_EQ(answersPerDay(kNow - 20 * 86400), perDayByWindows(kNow - 20 * 86400));
}

TEST_P(Progress, EachNextAddsOneHistoryRowAndPoint) {
    addModule();
    const int a = add({});
    const int b = add({});
    const int c = add({});
    ASSERT_TRUE(chooseTopAndNext());
    ASSERT_EQ(iTopItem, a);
    ASSERT_EQ(iNxtItem, b);
    for (int i = 0; i < 5; ++i) answerAt(kNow - 3600 * (i + 1));
    dbDeals.getAnswers(&vcAnswPn);
    const size_t points = vcAnswPn.size();
    const float expectedPerDay = perDayByWindows(kNow);

    bDone = bHaveBeenAns = true;
    const NextResult res = recordNextAnswer(Exercise::Puzzle, false, SentenceFacts{8.0f, 9999, ""}, kNow);
    EXPECT_EQ(iTopItem, b);
    EXPECT_EQ(iNxtItem, c) << "the answered sentence is not due, the new top is excluded";
    EXPECT_FALSE(bDone);
    EXPECT_FALSE(bHaveBeenAns);
    EXPECT_EQ(num(a, "igansw"), 1);
    EXPECT_EQ(res.place, num(a, "iplace"));

    DbRows rows;
    dbDeals.exec("SELECT * FROM answcn ORDER BY ididnt DESC;", &rows);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0]["glrang"], cFormat("%.5f", fRating));
    EXPECT_EQ(rows[0]["isentn"], "3");
    EXPECT_EQ(rows[0]["dtdate"], at(kNow));
    EXPECT_EQ(rows[0]["glansn"], cFormat("%.5f", expectedPerDay));
    EXPECT_FLOAT_EQ(res.perDay, expectedPerDay);
    EXPECT_FLOAT_EQ(fRating, (14.285714f / 3) / 3 + (8 / 9 / 3.0f) / 3);
    EXPECT_EQ(res.rating, fRating);

    ASSERT_EQ(vcAnswPn.size(), points + 1);
    EXPECT_FLOAT_EQ(vcAnswPn.back().dRating, fRating);
    EXPECT_EQ(vcAnswPn.back().iSentN, 3);
    EXPECT_DOUBLE_EQ(vcAnswPn.back().dDay, kNow / 86400.0);
    EXPECT_FLOAT_EQ(vcAnswPn.back().dAnsPerDay, expectedPerDay);
    EXPECT_EQ(res.label, cFormat("%.4f", fRating));
    EXPECT_EQ(fDayToAimPrev, res.daysLeft);

    // A typing answer and a recording each add one more.
    recordNextAnswer(Exercise::Input, false, SentenceFacts{10.0f, 1, "1 0 "}, kNow + 10);
    recordNextAnswer(Exercise::Recording, false, {}, kNow + 20);
    EXPECT_EQ(dbDeals.getInt("SELECT count(*) FROM answcn;", "count(*)"), 8);
    EXPECT_EQ(vcAnswPn.size(), points + 3);
    EXPECT_EQ(num(b, "irng_2"), 10);
    EXPECT_EQ(num(b, "igansw"), 0);
    EXPECT_EQ(num(c, "igrcrd"), 1);
}

// Another program reads the study database (a copy being made, a viewer) over
// the commit of an answer: SQLite cannot write it and the answer is not
// recorded. The session stays as it was (the same sentence on top, the same
// next one, no history point, the typed words still waiting), the learner is
// told, and the next Next records the answer. (The top sentence moved on and
// the history point was added all the same.)
TEST_P(Progress, AFailedCommitLeavesTheSessionAsItWas) {
    addModule();
    const int a = add({});
    const int b = add({});
    add({});
    ASSERT_TRUE(chooseTopAndNext(kNow));
    ASSERT_EQ(iTopItem, a);
    ASSERT_EQ(iNxtItem, b);
    answerAt(kNow - 3600);
    dbDeals.getAnswers(&vcAnswPn);
    IncreaseWordInput("cat");
    const float rating = fRating;
    const int overDo = iOverDo;
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("LX_01.db").c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM items2;", nullptr, nullptr, nullptr), SQLITE_OK);

    bDone = true;
    messages.entries.clear();
    NextResult res = recordNextAnswer(Exercise::Puzzle, false, SentenceFacts{}, kNow);
    EXPECT_FALSE(res.saved);
    EXPECT_EQ(res.top, a);
    EXPECT_EQ(res.next, b);
    EXPECT_EQ(iTopItem, a);
    EXPECT_EQ(iNxtItem, b);
    EXPECT_EQ(iOverDo, overDo);
    EXPECT_TRUE(bDone) << "the board stays solved";
    EXPECT_EQ(fRating, rating);
    EXPECT_EQ(vcAnswPn.size(), 1u);
    EXPECT_EQ(inWordsForUp, 1);
    EXPECT_EQ(num(a, "igansw"), 0);
    EXPECT_EQ(dbDeals.getInt("SELECT count(*) FROM answcn;", "count(*)"), 1);
    // One message, saying why, not the database's own box first.
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries.back().text, answerNotSavedText("database is locked"));
    messages.entries.clear();

    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    res = recordNextAnswer(Exercise::Puzzle, false, SentenceFacts{}, kNow);
    EXPECT_TRUE(res.saved);
    EXPECT_EQ(iTopItem, b);
    EXPECT_EQ(res.top, b);
    EXPECT_EQ(num(a, "igansw"), 1);
    EXPECT_EQ(vcAnswPn.size(), 2u);
    EXPECT_EQ(inWordsForUp, 0);
    EXPECT_EQ(dbDeals.getInt("SELECT count(*) FROM answcn;", "count(*)"), 2);
}

TEST(Trend, LeastSquares) {
    const double x[] = {0, 1, 2, 3}, y[] = {1, 3, 5, 7};
    double a = 0, b = 0;
    ASSERT_TRUE(DoCalcAB(4, x, y, a, b));
    EXPECT_DOUBLE_EQ(a, 2.0);
    EXPECT_DOUBLE_EQ(b, 1.0);
    // No line through one point, or through points of one x.
    a = b = 42;
    const double same[] = {2, 2, 2};
    EXPECT_FALSE(DoCalcAB(1, x, y, a, b));
    EXPECT_FALSE(DoCalcAB(3, same, y, a, b));
    EXPECT_FALSE(DoCalcAB(0, x, y, a, b));
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 42);
}

class DaysLeft : public ::testing::Test {
protected:
    LearningSession session;
    std::vector<ELAnswPnt>& vcAnswPn = session.vcAnswPn;
    double& dGrphA = session.dGrphA;
    double& dGrphB = session.dGrphB;
    bool& bByDate = session.bByDate;
    double CountDaysLeft() { return ::CountDaysLeft(session); }

    static ELAnswPnt point(double rating, double day) {
        ELAnswPnt p;
        p.dRating = rating;
        p.dDay = day;
        return p;
    }
};

TEST_F(DaysLeft, TooFewPointsKeepTheTrend) {
    EXPECT_EQ(CountDaysLeft(), -1.0);
    vcAnswPn.push_back(point(10, 19000.5));
    EXPECT_EQ(CountDaysLeft(), -1.0) << "the first point is never used";
    vcAnswPn.push_back(point(11, 19000.6));
    EXPECT_EQ(CountDaysLeft(), -1.0) << "one usable point makes no line";
    bByDate = true;
    vcAnswPn.push_back(point(12, 19000.6));
    EXPECT_EQ(CountDaysLeft(), -1.0) << "two points of the same day make no line over days";
    EXPECT_EQ(dGrphA, 1.0);
    EXPECT_EQ(dGrphB, 0.0);
    EXPECT_FALSE(std::isnan(CountDaysLeft()));
}

TEST_F(DaysLeft, FivePointsUseTheNewestFour) {
    // The first point lies far off the line: it must not count.
    const double ratings[] = {80, 11, 12, 13, 14};
    for (int i = 0; i < 5; ++i) vcAnswPn.push_back(point(ratings[i], 19000.2 + i * 0.5));
    // y = x + 10 over the answer numbers 1..4: 90 is reached at 80, 75 answers after the 5th.
    EXPECT_DOUBLE_EQ(CountDaysLeft(), 75.0);
    EXPECT_DOUBLE_EQ(dGrphA, 1.0);
    EXPECT_DOUBLE_EQ(dGrphB, 10.0);
    // Over days: x = day - 19000 = 0.7, 1.2, 1.7, 2.2, y = 2x + 9.6; 90 at 40.2,
    // which is 38 days after the last answer.
    bByDate = true;
    EXPECT_NEAR(CountDaysLeft(), 38.0, 1e-9);
    EXPECT_NEAR(dGrphA, 2.0, 1e-9);
    EXPECT_NEAR(dGrphB, 9.6, 1e-9);
}

TEST_F(DaysLeft, FortyThousandAndOnePointsUseTheNewest39999) {
    // The two oldest points lie far off, the third a little: only the newest
    // 39,999 (indices 2..40000) may count.
    const int n = 40001;
    vcAnswPn.reserve(n);
    for (int i = 0; i < n; ++i) vcAnswPn.push_back(point(i < 2 ? 1000.0 : 0.001 * i + (i == 2 ? 5.0 : 0.0), 19000 + i / 500.0));
    auto lineOver = [&](int from, double& a, double& b) {
        std::vector<double> x, y;
        for (int i = n - 1; i >= from; --i) {
            x.push_back(i);
            y.push_back(vcAnswPn[i].dRating);
        }
        ASSERT_TRUE(DoCalcAB(static_cast<int>(x.size()), x.data(), y.data(), a, b));
    };
    double a = 0, b = 0, a3 = 0, b3 = 0;
    lineOver(2, a, b);
    lineOver(3, a3, b3);
    ASSERT_NE(a, a3) << "the third point must make a difference";
    const double d = CountDaysLeft();
    EXPECT_DOUBLE_EQ(dGrphA, a);
    EXPECT_DOUBLE_EQ(dGrphB, b);
    EXPECT_DOUBLE_EQ(d, (90 - b) / a - n);
    EXPECT_NEAR(dGrphA, 0.001, 1e-6);
}

TEST(RatingLabel, Texts) {
    LearningSession session;
    double& fDayToAimPrev = session.fDayToAimPrev;
    bool& bByDate = session.bByDate;
    auto ratingLabelAfterAnswer = [&](float rating, double daysLeft) {
        return ::ratingLabelAfterAnswer(session, rating, daysLeft);
    };
    bDebug = false;
    fDayToAimPrev = 12.0;
    EXPECT_EQ(ratingLabelAfterAnswer(43.21234f, 10.04), "43.2123");
    EXPECT_EQ(ratingLabelPlain(43.21234f, 10.04), "43.2123");
    bDebug = true;
    bByDate = false;
    EXPECT_EQ(ratingLabelAfterAnswer(43.21234f, 10.04), "43.2123 10.0 1.960");
    bByDate = true;
    EXPECT_EQ(ratingLabelAfterAnswer(43.21234f, 10.04), "43.2123 10.0 1.9600");
    EXPECT_EQ(ratingLabelPlain(43.21234f, 10.04), "43.2123 10.0");
    fDayToAimPrev = -1.0;
    EXPECT_EQ(ratingLabelAfterAnswer(43.21234f, 10.04), "43.2123") << "no previous estimate yet";
    bDebug = false;
    bByDate = false;
}

// The copy keeps running sums instead of adding every sentence for every
// answer; the score must still read exactly as from SQLite's own sums.
TEST_F(ScheduleDb, ScoreFromRunningSumsMatchesSqlitesSums) {
    addModule();
    std::srand(5);
    auto odd = [] { return 100.0 * std::rand() / RAND_MAX / 7 * (std::rand() % 8); };
    dbDeals.exec("BEGIN;");
    for (int i = 0; i < 3000; ++i) add({.irng2 = std::rand() % 901, .rgansw = odd(), .rv = odd()});
    dbDeals.exec("END;");
    auto& copy = queue;
    ASSERT_TRUE(copy.sentences(dbDeals, true));
    auto fromSqlite = [this] {
        DbRows rows;
        dbDeals.exec("SELECT sum(rgansw), sum(irng_2), sum(rv_rtn) FROM items2;", &rows);
        const float n = static_cast<float>(iItemN);
        const float r = static_cast<float>(cToDouble(rows[0]["sum(rgansw)"].c_str()));
        const long long t = std::atoll(rows[0]["sum(irng_2)"].c_str());
        const float v = static_cast<float>(cToDouble(rows[0]["sum(rv_rtn)"].c_str()));
        return (r / n) / 3 + (t / 9 / n) / 3 + (v / n) / 3;
    };
    for (int step = 0; step < 400; ++step) {
        const long long id = 1 + std::rand() % 3000;
        if (step % 50 == 49) dbDeals.exec("UPDATE items2 SET rgansw=NULL WHERE ididnt=?;", nullptr, {id});
        else
            dbDeals.exec("UPDATE items2 SET rgansw=?, rv_rtn=?, irng_2=? WHERE ididnt=?;", nullptr,
                         {odd(), odd(), (long long)(std::rand() % 901), id});
        ASSERT_TRUE(copy.sentences(dbDeals, false));
        ASSERT_EQ(CountScore(), fromSqlite()) << "step " << step;
    }
}
