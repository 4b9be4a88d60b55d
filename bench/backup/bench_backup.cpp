// Copies of the large synthetic study database (about 43 MB): the copy's time
// against `sqlite3 FILE ".backup COPY"` of the same file (target: at most
// twice as long), the longest pause of a thread that commits answers the way
// the window does while copies run (target: at most 50 ms; its longest pause
// without a copy is printed beside it), and the integrity check's time
// against opening the database as the start-up does.
//
//   bench_backup [database] [--answer-ms N]
//     without a file a fresh synthetic one is made in the temp folder and
//     removed at the end; answers are committed every N ms (default 1000,
//     faster than a learner answers: hearing a sentence takes longer)
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/bigdb.h"
#include "db/backup.h"
#include "db/dbdeals.h"
#include "db/dbworker.h"
#include "db/integrity.h"
#include "text/message.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One answer as the window records it: the sentence's row and a history row
// in one transaction.
void answer(DbDeals& db, long long id) {
    DbDeals::Transaction tx(db, DbDeals::Transaction::Immediate);
    db.exec("UPDATE items2 SET iaansw=iaansw+1, igansw=igansw+1, dtansw=datetime('now','localtime') WHERE ididnt=?;",
            nullptr, {id});
    db.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) VALUES ('50.00000', 100000, datetime('now','localtime'), "
            "'40.00000');");
    tx.commit();
}

struct Pauses {
    double longest = 0;  // ms the loop was held beyond its own 2 ms sleep
    double longestAnswer = 0;
    int answers = 0;
};

// The window's thread: wakes every 2 ms, commits an answer every answerMs,
// until stop says so.
template <class Stop>
Pauses guiLoop(DbDeals& db, int answerMs, Stop stop) {
    Pauses p;
    auto nextAnswer = Clock::now();
    long long id = 1;
    while (!stop()) {
        const auto t = Clock::now();
        if (t >= nextAnswer) {
            const auto a = Clock::now();
            answer(db, id);
            id = id % 90000 + 7;
            ++p.answers;
            p.longestAnswer = std::max(p.longestAnswer, msSince(a));
            nextAnswer += std::chrono::milliseconds(answerMs);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        p.longest = std::max(p.longest, msSince(t) - 2.0);
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    int errors = 0;
    setMessageHandler([&errors](const std::string& text, const std::string& caption, MsgKind) {
        if (++errors <= 5) std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
    });
    std::string given;
    int answerMs = 1000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--answer-ms" && i + 1 < argc) answerMs = std::max(1, std::atoi(argv[++i]));
        else given = a;
    }
    const fs::path work = fs::temp_directory_path() / ("lx-bench-backup-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string dbPath = (work / "LX_01.db").string();
    if (given.empty()) {
        BigDbInfo info;
        if (!makeBigDb(dbPath, BigDbShape{}, &info)) {
            std::fprintf(stderr, "bench_backup: %s\n", info.error.c_str());
            return 1;
        }
    } else {
        fs::copy_file(given, dbPath);
    }
    const double mb = fs::file_size(dbPath) / 1048576.0;
    std::printf("study database: %.1f MB\n", mb);

    // The reference: the sqlite3 shell's .backup of the same file.
    std::vector<double> ref;
    for (int i = 0; i < 3; ++i) {
        const std::string out = (work / "ref.db").string();
        fs::remove(out);
        const std::string cmd = "sqlite3 '" + dbPath + "' \".backup '" + out + "'\"";
        const auto t = Clock::now();
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "bench_backup: sqlite3 .backup failed (is the sqlite3 package installed?)\n");
            break;
        }
        ref.push_back(msSince(t));
        fs::remove(out);
    }

    auto clearCopies = [&] { fs::remove_all(backupFolder(dbPath)); };
    CopyStamp stamp = CopyStamp::fromTime(std::time(nullptr));

    // Our copy with nobody writing.
    std::vector<double> alone;
    for (int i = 0; i < 3; ++i) {
        clearCopies();
        const BackupResult r = makeBackup(dbPath, stamp);
        if (!r.ok()) {
            std::fprintf(stderr, "bench_backup: %s\n", r.message.c_str());
            return 1;
        }
        alone.push_back(r.seconds * 1000);
    }

    DbDeals db;
    if (!db.openDB(dbPath)) return 1;
    // The window's pauses without any copy, for comparison.
    const auto baseEnd = Clock::now() + std::chrono::seconds(3);
    const Pauses base = guiLoop(db, answerMs, [&] { return Clock::now() >= baseEnd; });

    // Copies on the worker while the window's thread answers.
    DbWorker worker;
    std::vector<double> loaded;
    int restarts = 0;
    Pauses during;
    for (int i = 0; i < 3; ++i) {
        clearCopies();
        std::atomic<bool> done{false};
        BackupResult r;
        worker.post([&](const std::atomic<bool>& cancel) {
            BackupOptions o;
            o.cancel = &cancel;
            r = makeBackup(dbPath, stamp, o);
            done = true;
        });
        const Pauses p = guiLoop(db, answerMs, [&] { return done.load(); });
        if (!r.ok()) {
            std::fprintf(stderr, "bench_backup: %s\n", r.message.c_str());
            return 1;
        }
        loaded.push_back(r.seconds * 1000);
        restarts += r.restarts;
        during.longest = std::max(during.longest, p.longest);
        during.longestAnswer = std::max(during.longestAnswer, p.longestAnswer);
        during.answers += p.answers;
    }
    worker.stop();
    db.closeDB();
    clearCopies();

    // The integrity check at start, against the start-up's own open of the file.
    std::vector<double> check, open;
    for (int i = 0; i < 3; ++i) {
        const DbCheck c = checkDatabaseFile(dbPath);
        if (c.health != DbHealth::Ok) std::fprintf(stderr, "bench_backup: the check says %s\n", c.detail.c_str());
        check.push_back(c.seconds * 1000);
        const auto t = Clock::now();
        DbDeals d;
        d.openDB(dbPath);
        d.clearAnswers();
        d.dbMaintenance(7);
        open.push_back(msSince(t));
    }

    std::printf("copy, nobody writing:       median %7.1f ms  (sqlite3 .backup: median %7.1f ms; ratio %.2f, target <= 2)\n",
                median(alone), median(ref), median(ref) > 0 ? median(alone) / median(ref) : 0.0);
    std::printf("copy, answers every %d ms: median %7.1f ms, %d restart(s) in 3 copies, %d answers\n", answerMs,
                median(loaded), restarts, during.answers);
    std::printf("window's longest pause:     %7.1f ms during copies (target <= 50), %7.1f ms without a copy\n",
                during.longest, base.longest);
    std::printf("longest answer commit:      %7.1f ms during copies, %7.1f ms without a copy\n", during.longestAnswer,
                base.longestAnswer);
    std::printf("quick_check:                median %7.1f ms  (open + housekeeping at start: median %7.1f ms; limit for "
                "checking before the window: 300 ms)\n",
                median(check), median(open));
    if (errors) std::printf("%d database error(s)\n", errors);
    fs::remove_all(work);
    return 0;
}
