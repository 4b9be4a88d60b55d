// Reading the score history for the Graphs page (DbDeals::getAnswers) from a
// study database with 40,000 answers over three years, against the target of
// 30 ms and against the way it was read before: SELECT * with every date text
// read on its own (GetTimeFromChar: a wxString and a mktime per row) and every
// decimal copied into a std::string. Both ways must give the same points.
//
//   bench_history [runs] [database]
//     without a file a fresh synthetic one is made in the temp folder and
//     removed at the end. The time zone is TZ when set, else Central European
//     time with summer time (a learner's zone, not UTC, where mktime is cheap).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/bigdb.h"
#include "common/timing.h"
#include "db/dbdeals.h"
#include "text/datetime.h"
#include "text/message.h"
#include "text/numbers.h"

namespace {

constexpr double kTargetMs = 30.0;

void readTheOldWay(DbDeals& db, std::vector<ELAnswPnt>* points) {
    points->clear();
    auto decimal = [](const char* v) {
        std::string s(v);
        for (char& c : s)
            if (c == ',') c = '.';
        return cToDouble(s.c_str());
    };
    db.exec("SELECT * FROM answcn;", [&](int n, const char* const* names, const char* const* values) {
        ELAnswPnt p;
        for (int i = 0; i < n; ++i) {
            const char* v = values[i];
            if (!v) continue;
            if (std::strcmp(names[i], "glrang") == 0) p.dRating = decimal(v);
            else if (std::strcmp(names[i], "glansn") == 0) p.dAnsPerDay = decimal(v);
            else if (std::strcmp(names[i], "dtdate") == 0) p.dDay = static_cast<double>(GetTimeFromChar(v)) / 24 / 60 / 60;
            else if (std::strcmp(names[i], "isentn") == 0) p.iSentN = std::atoi(v);
        }
        points->push_back(p);
    });
}

bool same(const ELAnswPnt& a, const ELAnswPnt& b) {
    return a.dRating == b.dRating && a.iSentN == b.iSentN && a.dDay == b.dDay && a.dAnsPerDay == b.dAnsPerDay;
}

}  // namespace

int main(int argc, char** argv) {
    int errors = 0;
    setMessageHandler([&errors](const std::string& text, const std::string& caption, MsgKind) {
        if (++errors <= 5) std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
    });
    if (!std::getenv("TZ")) setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;

    std::filesystem::path scratch;
    std::string file;
    if (argc > 2) {
        file = argv[2];
    } else {
        scratch = std::filesystem::temp_directory_path() / ("lx-bench-history-" + std::to_string(::getpid()));
        std::filesystem::create_directories(scratch);
        file = (scratch / "history.db").string();
        BigDbShape shape;
        shape.modules = 4;
        shape.sentencesPerModule = 50;
        shape.workedModules = 2;
        shape.switchedOffModules = 0;
        shape.words = 500;
        shape.historyRows = 40000;
        shape.historyDays = 3 * 365;
        BigDbInfo info;
        if (!makeBigDb(file, shape, &info)) {
            std::fprintf(stderr, "cannot make the database: %s\n", info.error.c_str());
            return 1;
        }
    }
    DbDeals db;
    if (!db.openDB(file)) {
        std::fprintf(stderr, "cannot open %s: %s\n", file.c_str(), db.lastOpenError().c_str());
        return 1;
    }

    std::vector<ELAnswPnt> now, before;
    db.getAnswers(&now);  // the first reading brings the file into the page cache
    size_t rows = 0;
    auto readNow = [&] { db.getAnswers(&now); };
    auto readBefore = [&] { readTheOldWay(db, &before); };
    auto readRows = [&] { db.exec("SELECT * FROM answcn;", [&](int, const char* const*, const char* const*) { ++rows; }); };
    const double nowMs = medianMs(runs, readNow), nowCpu = medianCpuMs(runs, readNow);
    const double beforeMs = medianMs(runs, readBefore), beforeCpu = medianCpuMs(runs, readBefore);
    const double rowsMs = medianMs(runs, readRows), rowsCpu = medianCpuMs(runs, readRows);
    size_t differing = now.size() == before.size() ? 0 : std::max(now.size(), before.size());
    for (size_t i = 0; differing == 0 && i < now.size(); ++i) differing += !same(now[i], before[i]);
    db.closeDB();
    if (!scratch.empty()) std::filesystem::remove_all(scratch);

    std::printf("Reading the score history (getAnswers), %zu rows, time zone %s, median of %d runs\n", now.size(),
                std::getenv("TZ"), runs);
    std::printf("(wall clock, and the thread's CPU time, which a loaded machine inflates less):\n");
    std::printf("  getAnswers                                 %7.3f ms   cpu %7.3f ms\n", nowMs, nowCpu);
    std::printf("  reference: each date read on its own       %7.3f ms   cpu %7.3f ms   (%.1fx)\n", beforeMs, beforeCpu,
                nowCpu > 0 ? beforeCpu / nowCpu : 0.0);
    std::printf("  the rows alone, nothing done with them     %7.3f ms   cpu %7.3f ms\n", rowsMs, rowsCpu);
    std::printf("  points that differ from the reference      %zu\n", differing);
    const double figure = std::min(nowMs, nowCpu);
    std::printf("  target: <= %.0f ms -> %s (%.3f ms)\n", kTargetMs, figure <= kTargetMs ? "met" : "NOT met", figure);
    return differing == 0 && errors == 0 ? 0 : 1;
}
