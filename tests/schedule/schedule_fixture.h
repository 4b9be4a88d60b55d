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
#include "schedule/queuecopy.h"
#include "schedule/schedule.h"
#include "text/efunctions.h"
#include "text/log.h"
#include "text/numbers.h"
#include "text/settings.h"

// One items2 row; the defaults are those of a freshly imported sentence.
struct Sent {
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

    ScratchDir dir{"lx-schedule"};
    ChangeDir cd{dir.path()};
    MessageRecorder messages;

    void SetUp() override {
        dbDeals.closeDB();
        ASSERT_TRUE(dbDeals.openDB(dir.file("LX_01.db")));
        iItemN = 0;
        fRating = 0;
        vcAnswPn.clear();
        iTopItem = iNxtItem = -1;
        bTopIsTheOld = bNxtIsTheOld = false;
        iOverDo = 0;
        bRecording = false;
        bDone = bHaveBeenAns = false;
        dGrphA = 1.0;
        dGrphB = 0.0;
        bByDate = false;
        fDayToAimPrev = -1.0;
        iNowDT = kNow;
        iMaxTimesPzzl = 7;
        iMaxWordInput = 20;
        iMaxVoiceRcrd = 8;
        iWorkWOldSntc = 0;
        iRecordingMod = 0;
        bDebug = false;
        std::srand(1);
    }
    void TearDown() override {
        schedule_detail::QueueCopy::instance().setEnabled(true);
        dbDeals.closeDB();
        bDebug = false;
        EXPECT_TRUE(messages.entries.empty()) << "first message: " << messages.entries.front().text;
    }

    static std::string at(time_t t) { return dateTimeText(t); }

    long long addModule(int isigns = 1) {
        dbDeals.exec("INSERT INTO sounds (isigns, icodes, sfname) values (?, 0, 'm.mp3');", nullptr, {(long long)isigns});
        return dbDeals.lastInsertRowId();
    }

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

    DbRow row(int id) {
        DbRows rows;
        dbDeals.exec("SELECT * FROM items2 WHERE ididnt=?;", &rows, {(long long)id});
        return rows.empty() ? DbRow{} : rows.front();
    }
    int num(int id, const char* column) { return std::atoi(row(id)[column].c_str()); }
    double real(int id, const char* column) { return cToDouble(row(id)[column].c_str()); }

    static long long expectedInterval(float p) {
        return static_cast<long long>((std::exp(static_cast<double>(5.7f * p / 100)) - 1.0) / (std::exp(5.7f) - 1.0f) *
                                      37.0f * 86400.0);
    }
};
