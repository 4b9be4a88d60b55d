/*
 * A gtest fixture that opens a real study database in its own scratch folder, makes that folder
 * the working directory, and owns the settings, the learning session and a board sentence. It
 * forwards each schedule function with these objects, so tests call them by short names. Reference
 * members alias session and settings fields so tests can read and write them directly. add()
 * inserts items2 rows from Sent defaults and keeps the session's item count equal to the table's
 * row count, while row(), num() and real() read columns back. SetUp pins the session clock at kNow
 * and seeds its generator, and TearDown fails the test if any message was recorded.
 */
#pragma once
// A real study database in a scratch folder with hand-made modules and
// sentences, and the learning state reset around every test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/testutil.h"
#include "db/dbdeals.h"
#include "puzzle/ELSentence.h"
#include "schedule/queuecopy.h"
#include "schedule/schedule.h"
#include "text/datetime.h"
#include "text/log.h"
#include "text/numbers.h"
#include "text/settings.h"

// One items2 row; the defaults are those of a freshly imported sentence.
struct Sent {
    // Points at the first module that addModule inserts into an empty sounds table.
    long long isound = 1;
    int isigns = 1;
    int irng2 = 0;
    int iaansw = 0;
    int igansw = 0;
    double rgansw = 0.0;
    std::string dtansw = "";  // empty: the import time (now - 910 s)
    std::string dtansn = "";
    long long iplace = -11;
    int ivord = 0;
    double rv = 0.0;
    int igrcrd = 0;
    std::string stract = "The cat sat.";
    std::string strind = "0";
};

class ScheduleDb : public ::testing::Test {
protected:
    // A fixed moment, so that due dates and windows are exact.
    static constexpr time_t kNow = 1700000000;  // 2023-11-14

    // Members are built in declaration order, so the working directory is already the scratch
    // folder when the database opens; relative files such as lx_log.txt, read by the scoring
    // tests, land there too.
    ScratchDir dir{"lx-schedule"};
    ChangeDir cd{dir.path()};
    // Collects every message shown during the test; TearDown expects it to stay empty.
    MessageRecorder messages;
    DbDeals dbDeals;
    Settings settings;
    LearningSession session;  // after dbDeals: its queue copy lets go of the connection first
    ELSentence sentence;      // the sentence on the board

    // The session's and the settings' members under the names the tests use.
    int& iItemN = session.iItemN;
    float& fRating = session.fRating;
    std::vector<ELAnswPnt>& vcAnswPn = session.vcAnswPn;
    int& iTopItem = session.iTopItem;
    int& iNxtItem = session.iNxtItem;
    bool& bTopIsTheOld = session.bTopIsTheOld;
    bool& bNxtIsTheOld = session.bNxtIsTheOld;
    int& iOverDo = session.iOverDo;
    std::optional<SentenceRow>& vcTopItem = session.vcTopItem;
    bool& bRecording = session.bRecording;
    bool& bDone = session.bDone;
    bool& bHaveBeenAns = session.bHaveBeenAns;
    double& dGrphA = session.dGrphA;
    double& dGrphB = session.dGrphB;
    bool& bByDate = session.bByDate;
    double& fDayToAimPrev = session.fDayToAimPrev;
    time_t& iNowDT = session.iNowDT;
    int& inWordsForUp = session.inWordsForUp;
    // Unlike the references above, this is a pointer copied once when the fixture is built.
    wxString* asWordsForUp = session.asWordsForUp;
    int& iMaxTimesPzzl = settings.iMaxTimesPzzl;
    int& iMaxWordInput = settings.iMaxWordInput;
    int& iMaxVoiceRcrd = settings.iMaxVoiceRcrd;
    int& iWorkWOldSntc = settings.iWorkWOldSntc;
    int& iRecordingMod = settings.iRecordingMod;
    schedule_detail::QueueCopy& queue = session.queue;

    // The schedule functions with this fixture's database, settings and session.
    int getTopItem(int exclude, bool& isOld, time_t now) {
        const TopChoice c = ::getTopItem(dbDeals, settings, session, exclude, now);
        isOld = c.isOld;
        return c.id;
    }
    // With no argument it uses the real clock, not the session's pinned iNowDT.
    bool chooseTopAndNext(time_t now = std::time(nullptr)) { return ::chooseTopAndNext(dbDeals, settings, session, now); }
    bool loadTopItem() { return ::loadTopItem(dbDeals, session); }
    // Ranks against session.iItemN, which add() refreshes after every insert.
    int queueRank(float p) { return ::queueRank(p, session.iItemN); }
    float CountScore() { return ::CountScore(dbDeals, session); }
    float answersPerDay(time_t now) { return ::answersPerDay(dbDeals, session, now); }
    void addHistoryPoint(time_t now, float rating, int itemN, float perDay) {
        ::addHistoryPoint(dbDeals, session, now, rating, itemN, perDay);
    }
    double CountDaysLeft() { return ::CountDaysLeft(session); }
    std::string ratingLabelAfterAnswer(float rating, double daysLeft) {
        return ::ratingLabelAfterAnswer(session, rating, daysLeft);
    }
    int goNextAfterPuzzle(bool revealed, const SentenceFacts& facts) {
        return ::goNextAfterPuzzle(dbDeals, settings, session, revealed, facts);
    }
    int goNextAfterInput(bool revealed, const SentenceFacts& facts) {
        return ::goNextAfterInput(dbDeals, settings, session, revealed, facts);
    }
    int goNextAfterRecording() { return ::goNextAfterRecording(dbDeals, settings, session); }
    // These overloads take the board sentence and typed tiles instead of ready-made SentenceFacts.
    int goNextAfterPuzzle(bool revealed) { return ::goNextAfterPuzzle(dbDeals, settings, session, sentence, revealed); }
    int goNextAfterInput(bool revealed, const int* typed, int n) {
        return ::goNextAfterInput(dbDeals, settings, session, sentence, revealed, typed, n);
    }
    NextResult recordNextAnswer(Exercise kind, bool revealed, const SentenceFacts& facts, time_t now) {
        return ::recordNextAnswer(dbDeals, settings, session, kind, revealed, facts, now);
    }
    NextResult recordBoardAnswer(const int* typed, int n, time_t now) {
        return ::recordBoardAnswer(dbDeals, settings, session, sentence, typed, n, now);
    }
    SentenceFacts puzzleFacts(const ELSentence& s) { return ::puzzleFacts(settings, s); }
    void UpdateSentsRatings() { ::UpdateSentsRatings(dbDeals, settings); }
    int IncreaseWordInput(const wxString& w) { return ::IncreaseWordInput(session, w); }
    bool takeWordForUp(wxString& w) { return ::takeWordForUp(session, w); }
    int raiseTypedWordCounts() { return ::raiseTypedWordCounts(dbDeals, session); }

    void SetUp() override {
        ASSERT_TRUE(dbDeals.openDB(dir.file("LX_01.db")));
        iNowDT = kNow;
        bDebug = false;
        // A fixed seed makes the random rank draws repeatable; tests that need a particular draw
        // seed again.
        session.rng.seed(1);
    }
    void TearDown() override {
        dbDeals.closeDB();
        bDebug = false;
        // The streamed message is only evaluated when the check fails, so front() is never called
        // on an empty list.
        EXPECT_TRUE(messages.entries.empty()) << "first message: " << messages.entries.front().text;
    }

    static std::string at(time_t t) { return dateTimeText(t); }

    long long addModule(int isigns = 1) {
        dbDeals.exec("INSERT INTO sounds (isigns, icodes, sfname) values (?, 0, 'm.mp3');", nullptr, {(long long)isigns});
        return dbDeals.lastInsertRowId();
    }

    // Blank dtansw and dtansn become the import time kNow - 910, which is also written to dtedit.
    // The item count is refreshed after the insert because queue ranks depend on it. Returns the
    // new row's ididnt.
    int add(const Sent& s) {
        const std::string imported = at(kNow - 910);
        dbDeals.exec(
            "INSERT INTO items2 (isound, isndbg, isndfn, isigns, irange, irng_2, iaansw, igansw, rgansw, dtansw, dtansn, "
            "iplace, isntbf, isntaf, iv_ord, rv_rtn, igrcrd, strbef, stract, straft, strtrn, strind, ipicnm, ipic_1, "
            "ipic_2, ipic_3, ipic_4, ipic_5, dtedit) values (?, 0, 11025, ?, 0, ?, ?, ?, ?, ?, ?, ?, -1, -1, ?, ?, ?, '', "
            "?, '', '', ?, 0, 0, 0, 0, 0, 0, ?);",
            nullptr,
            {s.isound, (long long)s.isigns, (long long)s.irng2, (long long)s.iaansw, (long long)s.igansw, s.rgansw,
             s.dtansw.empty() ? imported : s.dtansw, s.dtansn.empty() ? imported : s.dtansn, s.iplace, (long long)s.ivord,
             s.rv, (long long)s.igrcrd, s.stract, s.strind, imported});
        iItemN = dbDeals.getInt("SELECT count(*) FROM items2;", "count(*)");
        return static_cast<int>(dbDeals.lastInsertRowId());
    }

    // Gives an empty DbRow when no row has that id.
    DbRow row(int id) {
        DbRows rows;
        dbDeals.exec("SELECT * FROM items2 WHERE ididnt=?;", &rows, {(long long)id});
        return rows.empty() ? DbRow{} : rows.front();
    }
    int num(int id, const char* column) { return std::atoi(row(id)[column].c_str()); }
    double real(int id, const char* column) { return cToDouble(row(id)[column].c_str()); }

    // Interval in seconds for rating p: (e^(5.7p/100) - 1) / (e^5.7 - 1) * 37 days, truncated. At
    // p = 14.29: 1.258 / 297.9 * 3196800 is about 13500 s, or 3.75 h; at p = 100 it is exactly 37
    // days. Part of the arithmetic is done in float, and dueInterval must match it exactly.
    static long long expectedInterval(float p) {
        return static_cast<long long>((std::exp(static_cast<double>(5.7f * p / 100)) - 1.0) / (std::exp(5.7f) - 1.0f) *
                                      37.0f * 86400.0);
    }
};
