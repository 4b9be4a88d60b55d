// Choosing the next sentence: the tiers and their order on hand-made rows.
#include <functional>

#include "schedule_fixture.h"

namespace {

// One row of the tier table. recording and recordingMod go into bRecording and iRecordingMod
// before rows runs. rows builds the sentences through the fixture and returns the id the choice
// must give, or -1 when nothing may be chosen.
struct TierCase {
    const char* name;
    bool recording;
    int recordingMod;
    std::function<int(ScheduleDb*)> rows;  // makes the rows, returns the expected id (-1: none)
};

}  // namespace

// Lifts the fixture's helpers into public reach, so the case lambdas, which get a ScheduleDb
// pointer and cast it back, can call them.
class Choose : public ScheduleDb {
public:
    using ScheduleDb::add;
    using ScheduleDb::addModule;
    using ScheduleDb::at;
    using ScheduleDb::kNow;
    // old starts true, so the check below passes only when getTopItem writes false; every tier
    // case here must come from the normal tiers, not from the old-sentence tier.
    int pick(int exclude = -1) {
        bool old = true;
        const int id = getTopItem(exclude, old, kNow);
        EXPECT_FALSE(old);
        return id;
    }
};

TEST_F(Choose, TiersInTheirOrder) {
    // Times around kNow: answered 600 seconds before, due 100 seconds before, due an hour after,
    // and answered a day before.
    const std::string justAnswered = at(kNow - 600), due = at(kNow - 100), later = at(kNow + 3600), long_ago = at(kNow - 86400);
    const TierCase cases[] = {
        {"new sentences come in import order, not queue order", false, 0,
         [](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             // The first row added gets the lower id, so it wins over the iplace 10 row although
             // the queue would put that one first.
             const int a = c->add({.iplace = 50});
             c->add({.iplace = 10});
             return a;
         }},
        {"a sentence answered 10 minutes ago waits though it is due", false, 0,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             // This row was due 100 seconds ago but answered only 600 seconds ago, so it is held
             // back and the untouched row added next is chosen.
             c->add({.dtansw = justAnswered, .dtansn = due});
             return c->add({});
         }},
        {"a sentence not yet due waits", false, 0,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             c->add({.dtansw = long_ago, .dtansn = later});
             return c->add({});
         }},
        {"the fallback takes the head of the queue, due or not", false, 0,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             // Neither row is due, so the fallback takes the lower iplace, 20 over 30, even though
             // that row was answered a day ago.
             c->add({.dtansw = justAnswered, .dtansn = later, .iplace = 30});
             return c->add({.dtansw = long_ago, .dtansn = later, .iplace = 20});
         }},
        {"a mastered puzzle (100, typing 900) is left to the fallback", false, 0,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             c->add({.irng2 = 900, .rgansw = 100.0, .iplace = 1});
             return c->add({.iplace = 99});
         }},
        {"unfinished typing of a mastered puzzle comes before the fallback", false, 0,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             c->add({.irng2 = 900, .rgansw = 100.0, .iplace = 1});
             // Typing at 450 of 900 is unfinished, so this row beats the mastered one despite
             // iplace 99 against 1.
             return c->add({.irng2 = 450, .rgansw = 100.0, .iplace = 99});
         }},
        {"typing rating 8 (nothing to type) counts as finished", false, 0,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             // Both rows sit at typing 8, so no tier before the fallback claims them, and the
             // fallback takes the lower iplace, 1.
             const int a = c->add({.irng2 = 8, .rgansw = 100.0, .iplace = 1});
             c->add({.irng2 = 8, .rgansw = 100.0, .iplace = 2});
             return a;  // through the fallback
         }},
        {"sentences of a switched-off module are never chosen", false, 0,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             // The argument of addModule switches the module on (1) or off (0), and its returned
             // id goes into isound. The off row at iplace -100 would head the queue; the on row is
             // not due and comes only through the fallback.
             const long long on = c->addModule(1), off = c->addModule(0);
             c->add({.isound = off, .iplace = -100});
             return c->add({.isound = on, .dtansn = later, .iplace = 100});
         }},
        {"only switched-off modules: nothing", false, 0,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             const long long off = c->addModule(0);
             c->add({.isound = off});
             return -1;
         }},
        {"recording with puzzle: any unfinished exercise, in queue order", true, 0,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             // In mode 0 the two rv 50 rows qualify and iplace 10 beats 30; the rv 100 row at
             // iplace 5 has finished every exercise and is skipped.
             c->add({.irng2 = 900, .rgansw = 100.0, .iplace = 30, .rv = 50.0});
             const int b = c->add({.irng2 = 900, .rgansw = 100.0, .iplace = 10, .rv = 50.0});
             c->add({.irng2 = 900, .rgansw = 100.0, .iplace = 5, .rv = 100.0});
             return b;
         }},
        {"recording when the puzzle is done: puzzle or typing unfinished, or recording", true, 1,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             // In mode 1 the first row is finished everywhere and skipped; of the rgansw 50 row at
             // iplace 20 and the rv 40 row at iplace 10, the lower place wins.
             c->add({.irng2 = 900, .rgansw = 100.0, .iplace = 1, .rv = 100.0});
             c->add({.rgansw = 50.0, .iplace = 20});
             return c->add({.irng2 = 900, .rgansw = 100.0, .iplace = 10, .rv = 40.0});
         }},
        {"only recording: finished puzzle and typing first, in import order", true, 2,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             // Mode 2 passes over unfinished typing (450) and an unfinished puzzle (rgansw 50);
             // only the third row, with both finished, qualifies despite iplace 30.
             c->add({.irng2 = 450, .rgansw = 100.0, .iplace = 1, .ivord = 50, .rv = 50.0});
             c->add({.rgansw = 50.0, .iplace = 2});
             return c->add({.irng2 = 900, .rgansw = 100.0, .iplace = 30, .rv = 50.0});
         }},
        {"only recording, typing unfinished: highest lowest-word rating first", true, 2,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             // Both rows have unfinished typing; ivord 7 beats 5, even though that row's rv is 0
             // and the other's is 50.
             c->add({.irng2 = 450, .rgansw = 100.0, .iplace = 1, .ivord = 5, .rv = 50.0});
             return c->add({.irng2 = 450, .rgansw = 100.0, .iplace = 2, .ivord = 7, .rv = 0.0});
         }},
        {"only recording, equal word ratings: iv_ord*100000-ididnt DESC puts the older first", true, 2,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             // With ivord 7 in both, the key is 700000 - ididnt: id 1 gives 699999 and id 2 gives
             // 699998, so the descending order takes the first row added.
             const int a = c->add({.irng2 = 450, .rgansw = 100.0, .iplace = 2, .ivord = 7, .rv = 50.0});
             c->add({.irng2 = 450, .rgansw = 100.0, .iplace = 1, .ivord = 7, .rv = 50.0});
             return a;
         }},
        {"only recording: an unfinished puzzle is left to the fallback", true, 2,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             // The recording tier finds nothing here, so the fallback takes the lowest iplace, the
             // fully finished row at 1.
             c->add({.rgansw = 50.0, .iplace = 2});
             return c->add({.irng2 = 900, .rgansw = 100.0, .iplace = 1, .rv = 100.0});
         }},
        {"an unknown recording mode goes straight to the fallback", true, 7,
         [&](ScheduleDb* t) {
             auto* c = static_cast<Choose*>(t);
             c->addModule();
             // Mode 7 matches no recording tier, so the fallback picks iplace 1 although that row
             // is not due and an untouched row at iplace 2 exists.
             c->add({.iplace = 2});
             return c->add({.dtansn = later, .iplace = 1});
         }},
    };
    for (const TierCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Emptying sqlite_sequence restarts the ids at 1 for each case, so cases that rank on
        // ididnt see the same ids every time.
        dbDeals.exec("DELETE FROM items2; DELETE FROM sounds; DELETE FROM sqlite_sequence;");
        bRecording = tc.recording;
        iRecordingMod = tc.recordingMod;
        const int expected = tc.rows(this);
        EXPECT_EQ(pick(), expected);
    }
}

TEST_F(Choose, TopAndNextAndTheNoLessonsCase) {
    // On an empty database there is no top or next, both ids stay -1, and loading then fails.
    EXPECT_FALSE(chooseTopAndNext());
    EXPECT_EQ(iTopItem, -1);
    EXPECT_EQ(iNxtItem, -1);
    EXPECT_FALSE(loadTopItem());
    EXPECT_STREQ(kNoLessonsText, "There is no selected lessons.\nPlease add or choose one.");
    EXPECT_STREQ(kNoLessonsCaption, "Ooops....");

    addModule();
    const int a = add({});
    EXPECT_TRUE(chooseTopAndNext());
    EXPECT_EQ(iTopItem, a);
    EXPECT_EQ(iNxtItem, -1) << "the only sentence is excluded from the next choice";
    ASSERT_TRUE(loadTopItem());
    EXPECT_EQ(vcTopItem->stract, "The cat sat.");

    const int b = add({});
    EXPECT_TRUE(chooseTopAndNext());
    EXPECT_EQ(iTopItem, a);
    EXPECT_EQ(iNxtItem, b);

    // The chosen row is deleted after the choice, so loadTopItem must fail and leave vcTopItem
    // empty.
    dbDeals.exec("DELETE FROM items2 WHERE ididnt=?;", nullptr, {(long long)a});
    EXPECT_FALSE(loadTopItem()) << "a row gone since the choice reads as nothing to show";
    EXPECT_FALSE(vcTopItem.has_value());
}

TEST_F(Choose, OldSentenceEveryEighthCall) {
    addModule();
    // fresh is new at iplace 5; learned has every exercise done, with recording at 95.
    const int fresh = add({.iplace = 5});
    const int learned = add({.irng2 = 900, .rgansw = 100.0, .iplace = 50, .rv = 95.0});
    add({.irng2 = 8, .rgansw = 100.0, .iplace = 10, .rv = 90.0});  // recording not good enough

    // Switches the old-sentence tier on; iOverDo counts calls from 0.
    iWorkWOldSntc = 1;
    bool old = false;
    for (int call = 1; call <= 7; ++call) {
        EXPECT_EQ(getTopItem(-1, old, kNow), fresh) << call;
        EXPECT_FALSE(old);
    }
    // On the eighth call the old tier returns the learned row, sets old and resets iOverDo to 0;
    // the ninth call is a normal choice again.
    EXPECT_EQ(getTopItem(-1, old, kNow), learned);
    EXPECT_TRUE(old);
    EXPECT_EQ(iOverDo, 0);
    EXPECT_EQ(getTopItem(-1, old, kNow), fresh);
    EXPECT_FALSE(old);

    // Without a learned sentence the eighth call goes on with the normal tiers.
    dbDeals.exec("UPDATE items2 SET rv_rtn=50.0;");
    // A counter of 7 makes the next call the eighth. With no row good enough, the normal tiers
    // give fresh and the counter still drops to 0.
    iOverDo = 7;
    EXPECT_EQ(getTopItem(-1, old, kNow), fresh);
    EXPECT_FALSE(old);
    EXPECT_EQ(iOverDo, 0);

    // While the setting is off the counter keeps growing, so switching it on
    // makes the very next choice an old one.
    dbDeals.exec("UPDATE items2 SET rv_rtn=100.0 WHERE ididnt=?;", nullptr, {(long long)learned});
    iWorkWOldSntc = 0;
    for (int call = 0; call < 20; ++call) getTopItem(-1, old, kNow);
    EXPECT_EQ(iOverDo, 20);
    iWorkWOldSntc = 1;
    EXPECT_EQ(getTopItem(-1, old, kNow), learned);
    EXPECT_TRUE(old);
    // The old tier never returns the excluded sentence.
    iOverDo = 8;
    // With iOverDo at 8 the old tier fires, but it must pass over learned, its only candidate.
    EXPECT_NE(getTopItem(learned, old, kNow), learned);
}
