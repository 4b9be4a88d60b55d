// The database work of one "Next sentence" on the large synthetic database,
// against one committed single-row UPDATE on the same file in the same run.
//
//   bench_next [--statements] [database]
//     without a file a fresh synthetic one is made in the temp folder and
//     removed at the end; --statements answers every question with its SQL
//     statement instead of the in-memory queue copy (for comparison)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "common/bigdb.h"
#include "schedule/queuecopy.h"
#include "schedule/schedule.h"
#include "text/efunctions.h"
#include "text/message.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / v.size();
}

template <class F>
double timeOnce(F&& f) {
    const auto t = Clock::now();
    f();
    return msSince(t);
}

}  // namespace

int main(int argc, char** argv) {
    int errors = 0;
    setMessageHandler([&errors](const std::string& text, const std::string& caption, MsgKind) {
        if (++errors <= 5) std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
    });

    DbDeals dbDeals;
    Settings settings;
    LearningSession session;
    int arg = 1;
    const bool statements = argc > arg && std::string(argv[arg]) == "--statements";
    if (statements) {
        ++arg;
        session.queue.setEnabled(false);
        std::printf("every question answered by its SQL statement (no queue copy)\n");
    }
    std::filesystem::path scratch;
    std::string file;
    if (argc > arg) {
        file = argv[arg];
    } else {
        scratch = std::filesystem::temp_directory_path() / ("lx-bench-next-" + std::to_string(::getpid()));
        std::filesystem::create_directories(scratch);
        file = (scratch / "big.db").string();
        BigDbInfo info;
        if (!makeBigDb(file, BigDbShape{}, &info)) {
            std::fprintf(stderr, "cannot make the database: %s\n", info.error.c_str());
            return 1;
        }
        std::printf("synthetic database: %d modules, %d sentences, %d history rows, %d words (made in %.2f s)\n",
                    info.modules, info.sentences, info.historyRows, info.words, info.seconds);
    }

    if (!dbDeals.openDB(file)) {
        std::fprintf(stderr, "cannot open %s\n", file.c_str());
        return 1;
    }
    ReadData(dbDeals, session);
    dbDeals.getAnswers(&session.vcAnswPn);
    session.fDayToAimPrev = CountDaysLeft(session);
    std::srand(1);
    bool chosen = false;
    const double firstChoice = timeOnce([&] { chosen = chooseTopAndNext(dbDeals, settings, session); });
    if (!chosen) {
        std::fprintf(stderr, "no sentence to learn in %s\n", file.c_str());
        return 1;
    }

    const SentenceFacts facts{450.0f, 3, ""};
    int updateRow = 1;
    auto oneNext = [&](int round) {
        session.bDone = true;
        // Every seventh answer is given with the answer revealed.
        recordNextAnswer(dbDeals, settings, session, Exercise::Puzzle, round % 7 == 6, facts, std::time(nullptr));
    };
    auto oneUpdate = [&]() {
        dbDeals.exec("UPDATE items2 SET dtedit=? WHERE ididnt=?;", nullptr,
                     {nowDateTimeText(), static_cast<long long>(updateRow)});
        updateRow = updateRow % 100000 + 997;
    };

    for (int i = 0; i < 3; ++i) {
        oneNext(i);
        oneUpdate();
    }
    const int rounds = 60;
    std::vector<double> nexts, updates;
    for (int i = 0; i < rounds; ++i) {
        nexts.push_back(timeOnce([&] { oneNext(i + 3); }));
        updates.push_back(timeOnce(oneUpdate));
    }

    // The same work with its commit left out (the caller's transaction is
    // committed outside the timing): what the answer costs besides the disk.
    std::vector<double> uncommitted;
    for (int i = 0; i < 20; ++i) {
        dbDeals.exec("BEGIN;");
        uncommitted.push_back(timeOnce([&] { oneNext(i); }));
        dbDeals.exec("COMMIT;");
    }

    // Where the time of a Next goes (reads only, outside a transaction).
    std::vector<double> score, perDay, choose;
    for (int i = 0; i < 20; ++i) {
        score.push_back(timeOnce([&] { CountScore(dbDeals, session); }));
        perDay.push_back(timeOnce([&] { answersPerDay(dbDeals, session, std::time(nullptr)); }));
        bool old = false;
        const int keep = session.iOverDo;
        choose.push_back(timeOnce([&] { old = getTopItem(dbDeals, settings, session, session.iTopItem, std::time(nullptr)).isOld; }));
        session.iOverDo = keep;
    }

    const double next = median(nexts), update = median(updates);
    std::printf("one Next (record, score, answers per day, history row, choose): median %.3f ms, mean %.3f ms, max %.3f ms\n",
                next, mean(nexts), *std::max_element(nexts.begin(), nexts.end()));
    std::printf("one committed single-row UPDATE (reference):                    median %.3f ms, mean %.3f ms\n", update,
                mean(updates));
    std::printf("  the Next without its commit: median %.3f ms\n", median(uncommitted));
    std::printf("  parts (median, reads only): score %.3f ms, answers per day %.3f ms, choosing %.3f ms\n", median(score),
                median(perDay), median(choose));
    std::printf("  once per run (and after changes made outside the answers): choosing the first sentences and taking "
                "the queue copy %.1f ms\n",
                firstChoice);
    std::printf("ratio Next / UPDATE: %.2fx (target <= 3x)%s\n", next / update, errors ? "  [SQL errors occurred]" : "");

    dbDeals.closeDB();
    if (!scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    return errors ? 1 : 0;
}
