// The in-memory copy of the queue must give exactly what the statements give:
// the same long run of answers, mixed with changes from outside (other
// statements, another connection, deletions the update hook does not see),
// leaves the same database and the same results with and without it.
#include <sqlite3.h>

#include <sstream>

#include "schedule_fixture.h"

namespace {

// A small linear congruential generator whose state wraps modulo 2^64. The same seed gives the
// same sequence every time, so both runs build and answer identical data.
struct Lcg {
    unsigned long long s;
    int below(int n) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // Takes the bits from 33 up, then the remainder by n, giving 0 to n-1; n must be above
        // zero.
        return static_cast<int>((s >> 33) % static_cast<unsigned long long>(n));
    }
};

// Turns a query result into text, one line per row of key=value pairs, so whole tables can be
// compared as strings.
std::string dump(DbDeals& db, const char* sql) {
    DbRows rows;
    db.exec(sql, &rows);
    std::ostringstream out;
    for (const DbRow& r : rows) {
        for (const auto& [k, v] : r) out << k << '=' << v << ' ';
        out << '\n';
    }
    return out.str();
}

// Opens a second SQLite connection to the same file, so its writes bypass dbDeals and the update
// hook on dbDeals' connection. An ASSERT failure returns before the exec.
void otherConnection(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace

class CopyAgreement : public ScheduleDb {
protected:
    // Builds a database in file from a fixed seed, plays 160 answers with outside changes mixed
    // in, and returns the per-step log followed by dumps of items2 and answcn.
    std::string run(const std::string& file, bool copyOn) {
        dbDeals.closeDB();
        EXPECT_TRUE(dbDeals.openDB(file));
        // The only input that differs between the two runs.
        queue.setEnabled(copyOn);
        Lcg g{7};
        const time_t base = kNow - 60 * 86400;
        dbDeals.exec("BEGIN;");
        // Six modules, with the fifth switched off; the 360 sentences go 60 per module through
        // isound 1 + i/60.
        for (int m = 0; m < 6; ++m) addModule(m == 4 ? 0 : 1);
        for (int i = 0; i < 360; ++i) {
            Sent s;
            s.isound = 1 + i / 60;
            // The first 200 sentences were worked 0 to 7 times; the rest are new.
            const int worked = i < 200 ? g.below(8) : 0;
            s.igansw = worked;
            // The value is printed with %f and read back, so it holds the six-decimal value: for
            // example, worked 3 gives 42.857143.
            s.rgansw = cToDouble(cFormat("%f", std::min(100.0f, worked * 100.0f / 7)).c_str());
            // Two in three worked rows get typing 8 to 900; the rest get 900.
            s.irng2 = worked ? (g.below(3) ? 8 + g.below(893) : 900) : 0;
            // New rows take -11 in the first module down to -61 in the sixth, ahead of worked rows
            // at -50 to 349.
            s.iplace = worked ? g.below(400) - 50 : -11 - 10 * (i / 60);
            s.ivord = g.below(50);
            s.rv = worked > 5 ? 12.5 * g.below(9) : 0.0;
            if (worked) {
                // Answered between 60 days and 1 day before kNow, and due 0 to 19 whole days
                // later.
                const time_t answered = base + g.below(59 * 86400);
                s.dtansw = at(answered);
                s.dtansn = at(answered + g.below(20) * 86400);
            }
            add(s);
        }
        for (int i = 0; i < 600; ++i)
            dbDeals.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) values ('5.00000', 360, ?, '9.00000');", nullptr,
                         {at(base + g.below(60 * 86400))});
        dbDeals.exec("END;");

        iItemN = dbDeals.getInt("SELECT count(*) FROM items2;", "count(*)");
        dbDeals.getAnswers(&vcAnswPn);
        // Session state is reset in full so both runs start alike; session.rng gets its own seed,
        // 11.
        iOverDo = 0;
        iWorkWOldSntc = 1;
        bRecording = false;
        bTopIsTheOld = bNxtIsTheOld = false;
        dGrphA = 1.0;
        dGrphB = 0.0;
        fDayToAimPrev = -1.0;
        session.rng.seed(11);
        chooseTopAndNext();

        std::ostringstream results;
        for (int step = 0; step < 160; ++step) {
            // 700 seconds pass between answers.
            const time_t now = kNow + step * 700;
            // Recording runs in mode 1 for steps 40 to 59 and in mode 2 for steps 60 to 79, and is
            // off from step 80.
            if (step == 40) {
                bRecording = true;
                iRecordingMod = 1;
            }
            if (step == 60) iRecordingMod = 2;
            if (step == 80) bRecording = false;
            // A random id may already be deleted, and then the update changes nothing in either
            // run.
            if (step % 20 == 7)
                dbDeals.exec("UPDATE items2 SET rgansw=?, igansw=?, iplace=? WHERE ididnt=?;", nullptr,
                             {100.0 * g.below(8) / 7, (long long)g.below(8), (long long)g.below(500),
                              (long long)(1 + g.below(360))});
            // iItemN is recounted after each deletion, since the score divides by it.
            if (step % 30 == 11) {
                dbDeals.exec("DELETE FROM items2 WHERE ididnt=?;", nullptr, {(long long)(1 + g.below(360))});
                iItemN = dbDeals.getInt("SELECT count(*) FROM items2;", "count(*)");
            }
            if (step == 50) {
                // Five new rows go into module 6 at the head of the queue.
                for (int i = 0; i < 5; ++i) add({.isound = 6, .iplace = -100});
            }
            if (step == 70) otherConnection(file, "UPDATE items2 SET iplace=iplace+3 WHERE ididnt % 7 = 0;");
            if (step == 90) dbDeals.exec("DELETE FROM answcn;");  // no WHERE: the hook does not see it
            // A history row is added behind dbDeals' back, with a date in the standard form.
            if (step == 100) otherConnection(file, "INSERT INTO answcn (glrang, isentn, dtdate, glansn) values ('1', 1, '2023-11-15 01:00:00', '1');");
            // One statement changes many rows at once.
            if (step == 120) dbDeals.exec("UPDATE items2 SET irng_2=irng_2+1 WHERE irng_2 BETWEEN 10 AND 800;");

            const int kind = g.below(10);
            const bool revealed = g.below(6) == 0;
            const SentenceFacts facts{static_cast<float>(8 + g.below(893)), g.below(30), "1 " + std::to_string(step) + " "};
            // Kinds 0 to 5 answer the puzzle, 6 and 7 typing, and 8 and 9 recording; one answer in
            // six was revealed.
            const Exercise ex = kind < 6 ? Exercise::Puzzle : kind < 8 ? Exercise::Input : Exercise::Recording;
            bDone = true;
            const NextResult r = recordNextAnswer(ex, revealed, facts, now);
            // Every figure is printed with fixed precision, so a float that differs in a late
            // digit still shows.
            results << step << ": top " << iTopItem << " next " << iNxtItem << " old " << bTopIsTheOld << bNxtIsTheOld
                    << " place " << r.place << " rating " << cFormat("%.7g", r.rating) << " perDay "
                    << cFormat("%.7g", r.perDay) << " left " << cFormat("%.9g", r.daysLeft) << '\n';
        }
        if (copyOn) {
            EXPECT_TRUE(queue.sentences(dbDeals, false)) << "the copy kept up";
        }
        // Both tables are ordered by ididnt, so the row order does not depend on how SQLite stores
        // them.
        return results.str() + dump(dbDeals, "SELECT * FROM items2 ORDER BY ididnt;") + dump(dbDeals, "SELECT * FROM answcn ORDER BY ididnt;");
    }
};

TEST_F(CopyAgreement, SameResultsWithAndWithoutTheCopy) {
    const std::string withCopy = run(dir.file("a.db"), true);
    const std::string fromDatabase = run(dir.file("b.db"), false);
    // Without this check, two nearly empty outputs would agree without proving anything.
    ASSERT_GT(withCopy.size(), 10000u);
    if (withCopy != fromDatabase) {
        // Walks both texts line by line, reports the first line that differs, then fails.
        std::istringstream a(withCopy), b(fromDatabase);
        std::string la, lb;
        int line = 0;
        while (std::getline(a, la) && std::getline(b, lb)) {
            ++line;
            if (la != lb) {
                ADD_FAILURE() << "first difference at line " << line << ":\n  with copy: " << la << "\n  statements: " << lb;
                break;
            }
        }
        FAIL() << "results differ";
    }
}

// The copy holds the history dates as numbers; dates and window edges in any
// other form must still count as SQLite compares their texts.
TEST_F(ScheduleDb, HistoryCountsCompareDatesAsTexts) {
    // Dates in the standard form, one of them repeated.
    const std::vector<std::string> dates = {"2023-11-14 10:00:00", "2023-11-14 10:00:01", "2023-11-13 23:59:59",
                                            "2023-11-14 10:00:00", "2023-11-01 00:00:00"};
    // Forms that do not fit the fixed pattern the copy reads as numbers.
    const std::vector<std::string> oddDates = {"2023-11-14", "2023-11-14T09:00:00", "2023-11-14 9:00:00",
                                               "2023-11-14 10:00:00.5", "2023-11-14 10:00:0x", "2023-11-2"};
    // Edges where text order and time order part: "10000-01-01 00:00:00" sorts before "9999-12-31
    // 23:59:59" as text because '1' < '9', and "2023-11-14" sorts before every time of that day.
    const std::vector<std::string> edges = {"2023-11-14 10:00:00", "2023-11-14 09:59:59", "2023-11-14 23:00:00",
                                            "2023-11-14",          "2023-11-14T",         "2023-11-14 10:00:00.1",
                                            "10000-01-01 00:00:00", "9999-12-31 23:59:59", "2023-11-01 00:00:00"};
    const auto insert = [&](const std::string& d) {
        dbDeals.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) values ('1', 1, ?, '0');", nullptr, {d});
    };
    // Loads the history after the start date and checks each edge's count against the SQL count
    // over the same window.
    const auto expectCounts = [&](const char* what) {
        ASSERT_TRUE(queue.history(dbDeals, "2023-10-01 00:00:00", true)) << what;
        const std::vector<long long> counts = queue.countUpTo(edges);
        for (size_t j = 0; j < edges.size(); ++j)
            EXPECT_EQ(counts[j], dbDeals.getInt("SELECT count(*) FROM answcn WHERE dtdate>'2023-10-01 00:00:00' "
                                                "AND dtdate<=?;", "count(*)", {edges[j]}))
                << what << ": edge \"" << edges[j] << "\"";
    };
    for (const std::string& d : dates) insert(d);
    expectCounts("loaded");
    // One insert and one delete after loading; the copy must follow both.
    insert("2023-11-14 09:59:59");
    dbDeals.exec("DELETE FROM answcn WHERE dtdate='2023-11-13 23:59:59';");
    expectCounts("followed");
    // A date of another form: the copy gives way to the statements.
    for (const std::string& d : oddDates) {
        queue.drop();
        ASSERT_TRUE(queue.history(dbDeals, "2023-10-01 00:00:00", true)) << d;
        insert(d);
        EXPECT_FALSE(queue.history(dbDeals, "2023-10-01 00:00:00", true)) << "added \"" << d << "\"";
        queue.drop();
        EXPECT_FALSE(queue.history(dbDeals, "2023-10-01 00:00:00", true)) << "loaded \"" << d << "\"";
        dbDeals.exec("DELETE FROM answcn WHERE dtdate=?;", nullptr, {d});
    }
    // With the odd dates gone, a fresh load succeeds and the counts match again.
    queue.drop();
    expectCounts("after the odd dates left");
}
