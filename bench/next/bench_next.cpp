// The database work of one "Next sentence" on the large synthetic database,
// against one committed single-row UPDATE on the same file in the same run:
// the Next of a puzzle, and the Next of a typed sentence (the typing record
// written back, the words typed right counted in the word statistics).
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
#include "db/sentencerow.h"
#include "puzzle/ELSentence.h"
#include "schedule/queuecopy.h"
#include "schedule/schedule.h"
#include "text/datetime.h"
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
    session.rng.seed(1);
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

    // Typed sentences: the top sentence with boxes on the tiles its word
    // statistics choose, as the learning page shows it (outside the timing),
    // then the Next of the typing answer.
    ELSentence board;
    int typedTiles[kTypingBoxes] = {-1, -1, -1};
    int typedN = 0;
    auto prepareTyped = [&]() {
        SentenceRow row;
        typedN = 0;
        if (!dbDeals.readSentence(session.iTopItem, row)) return;
        board.stringToWords(row.stract.c_str(), nullptr, false);
        board.parseTypingSigns(row.strind.c_str());
        int products[kMaxTiles], indices[kMaxTiles];
        std::fill(products, products + kMaxTiles, kNoTypingKey);
        std::fill(indices, indices + kMaxTiles, 0);
        board.fillWordsTypingAndStatInfo(dbDeals, products, indices);
        typedN = board.chooseTypingTiles(products, indices, typedTiles);
        // A sentence without candidates still has its last word typed here.
        if (typedN == 0 && board.iWordsN > 0) {
            typedTiles[0] = 0;
            typedN = 1;
        }
        board.attachTypingBoxes(typedTiles, typedN);
    };
    long long typedWords = 0;
    auto oneTypedNext = [&](int round) {
        session.bDone = true;
        session.bHaveBeenAns = round % 7 == 6;
        recordBoardAnswer(dbDeals, settings, session, board, typedTiles, typedN, std::time(nullptr));
    };
    for (int i = 0; i < 3; ++i) {
        prepareTyped();
        oneTypedNext(i);
        oneUpdate();
    }
    const long long answersBefore = dbDeals.getInt("SELECT sum(ianswr) FROM wrdstt;", "sum(ianswr)");
    std::vector<double> typedNexts, typedUpdates;
    for (int i = 0; i < rounds; ++i) {
        prepareTyped();
        typedWords += typedN;
        typedNexts.push_back(timeOnce([&] { oneTypedNext(i + 3); }));
        typedUpdates.push_back(timeOnce(oneUpdate));
    }
    const long long raised = dbDeals.getInt("SELECT sum(ianswr) FROM wrdstt;", "sum(ianswr)") - answersBefore;

    // What the answer after a commit by another connection costs: the queue
    // copy cannot follow it and is read again. (A loader raising the words'
    // counts on its own connection would cause this after every typed answer;
    // the counts are written in the answer's own transaction instead.)
    std::vector<double> afterOther;
    {
        DbDeals other;
        if (other.openDB(file)) {
            for (int i = 0; i < 5; ++i) {
                other.exec("UPDATE wrdstt SET ianswr=ianswr+1 WHERE ididnt=?;", nullptr, {static_cast<long long>(i + 1)});
                afterOther.push_back(timeOnce([&] { oneNext(i); }));
            }
            other.closeDB();
        }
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
    const double typedNext = median(typedNexts), typedUpdate = median(typedUpdates);
    std::printf("\none Next of a typed sentence (%.1f words typed on average, %lld word counts raised): median %.3f ms, "
                "mean %.3f ms, max %.3f ms\n",
                static_cast<double>(typedWords) / rounds, raised, typedNext, mean(typedNexts),
                *std::max_element(typedNexts.begin(), typedNexts.end()));
    std::printf("one committed single-row UPDATE (reference, same rounds):      median %.3f ms\n", typedUpdate);
    std::printf("ratio typed Next / UPDATE: %.2fx (target <= 3x)%s\n", typedNext / typedUpdate,
                errors ? "  [SQL errors occurred]" : "");
    if (!afterOther.empty())
        std::printf("  for comparison: a Next right after another connection's commit (queue copy read again): median "
                    "%.1f ms\n",
                    median(afterOther));

    dbDeals.closeDB();
    if (!scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    return errors ? 1 : 0;
}
