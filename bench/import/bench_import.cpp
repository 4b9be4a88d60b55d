// Importing a 500-sentence module against the plain work underneath it: 500
// single-row inserts of the same rows in one transaction through SQLite, in
// the same run, on the same disk. Prints both medians and their ratio
// (target: the import at most 3 times the reference).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db/dbdeals.h"
#include "db/posfile.h"
#include "text/message.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// One count drives the written files, the reference inserts and the printed labels, so both sides
// always handle the same number of rows.
constexpr int kSentences = 500;
// With seven runs the median is the fourth sorted value.
constexpr int kRuns = 7;

// Text depends only on i, so the import and the reference store identical strings.
std::string sentence(int i) { return "This is the sentence number " + std::to_string(i) + ", and it's a typical one."; }
std::string translation(int i) { return "Это предложение номер " + std::to_string(i) + ", вполне обычное."; }

void writeModule(const fs::path& data) {
    std::ofstream txt(data / "bench.txt"), txr(data / "bench.txr"), mp3(data / "bench.mp3");
    std::vector<PosRecord> records;
    for (int i = 0; i < kSentences; ++i) {
        txt << sentence(i) << "\r\n";
        txr << translation(i) << "\r\n";
        // The span written here, i*30000 to i*30000+25000 (for i = 2: 60000 to 85000), matches the
        // values the reference binds.
        records.push_back({1, i * 30000, i * 30000 + 25000, {}});
    }
    // The sound file holds text, not audio.
    mp3 << "only its existence counts here";
    std::ofstream(data / "bench.pos", std::ios::binary) << posFileBytes(records);
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The same 500 rows, one prepared INSERT reused, one transaction.
double reference(const std::string& file) {
    // Opening and closing through DbDeals first creates the schema, which raw SQLite then writes
    // into.
    DbDeals db;  // the same schema as the program's
    db.openDB(file);
    db.closeDB();
    sqlite3* h = nullptr;
    sqlite3_open(file.c_str(), &h);
    // The clock starts after opening, as in import, so neither side counts connection or schema
    // setup.
    const auto t0 = Clock::now();
    sqlite3_exec(h, "BEGIN IMMEDIATE TRANSACTION;", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO items2 (isound, isndbg, isndfn, isigns, irange, irng_2, iaansw, igansw, rgansw, "
                       "dtansw, dtansn, iplace, isntbf, isntaf, iv_ord, rv_rtn, igrcrd, strbef, stract, straft, "
                       "strtrn, strind, ipicnm, ipic_1, ipic_2, ipic_3, ipic_4, ipic_5, dtedit) values (1, ?, ?, 1, "
                       "0, 0, 0, 0, 0.0, '2024-01-01 10:00:00', '2024-01-01 10:00:00', -11, -1, -1, 0, 0.0, 0, ?, ?, "
                       "?, ?, '0', 0, 0, 0, 0, 0, 0, '2024-01-01 10:15:10');",
                       -1, &st, nullptr);
    for (int i = 0; i < kSentences; ++i) {
        // The first sentence has no previous neighbour and the last no next one, so those get
        // empty text.
        const std::string bef = i ? sentence(i - 1) : "", act = sentence(i), aft = i + 1 < kSentences ? sentence(i + 1) : "",
                          trn = translation(i);
        sqlite3_bind_int(st, 1, i * 30000);
        sqlite3_bind_int(st, 2, i * 30000 + 25000);
        // SQLITE_TRANSIENT makes SQLite copy the text, needed because these strings are destroyed
        // at the end of each iteration.
        sqlite3_bind_text(st, 3, bef.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, act.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, aft.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, trn.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        // Reset rewinds the one prepared statement for reuse; the next iteration's bindings
        // replace these.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // The commit is inside the timing, so the disk write counts for the reference as it does for
    // the import.
    sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
    const double t = ms(Clock::now() - t0);
    sqlite3_close(h);
    return t;
}

double import(const std::string& file, int& result) {
    DbDeals db;
    db.openDB(file);
    const auto t0 = Clock::now();
    // The result code is handed back through result so main can compare it with kAddOk.
    result = db.AddItems("bench.txt", 7);
    const double t = ms(Clock::now() - t0);
    db.closeDB();
    return t;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("lx-bench-import-" + std::to_string(getpid()));
    fs::create_directories(dir / "Data");
    fs::current_path(dir);
    writeModule(dir / "Data");
    int errors = 0;
    setMessageHandler([&](const std::string& text, const std::string& caption, MsgKind) {
        if (++errors <= 5) std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
    });

    std::vector<double> ref, imp;
    int result = 0;
    // Each run writes fresh database files, and reference and import alternate so a change in
    // machine load falls on both.
    for (int r = 0; r < kRuns; ++r) {
        const std::string a = (dir / ("ref" + std::to_string(r) + ".db")).string();
        const std::string b = (dir / ("imp" + std::to_string(r) + ".db")).string();
        ref.push_back(reference(a));
        imp.push_back(import(b, result));
        if (result != kAddOk) std::fprintf(stderr, "import answered %d\n", result);
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);

    // The ratio compares medians, not single runs.
    const double i = median(imp), f = median(ref);
    std::printf("import of a %d-sentence module (AddItems):                 median %.2f ms (min %.2f)\n", kSentences, i,
                *std::min_element(imp.begin(), imp.end()));
    std::printf("%d single-row INSERTs in one transaction (reference):     median %.2f ms (min %.2f)\n", kSentences, f,
                *std::min_element(ref.begin(), ref.end()));
    std::printf("ratio import / reference: %.2fx (target <= 3x)%s\n", i / f, errors ? "  [errors occurred]" : "");
    return 0;
}
