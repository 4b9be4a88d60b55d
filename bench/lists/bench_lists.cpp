// The lists on the large synthetic database (100,000 sentences, 20,000
// words): drawing a screen of rows at the end of a list against drawing the
// first screen (target: at most 1.2 times), for the sentence list and the
// word statistics in their three orders; and the rebuild of the word
// statistics against counting the same words of the same sentences in a
// hash map in memory, cutting included (target: at most 10 times).
//
//   xvfb-run -a build/bench/lists/bench_lists [database]
//     without a file a fresh synthetic one is made in the temp folder and
//     removed at the end. The rebuild changes the file's word statistics.
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "common/bigdb.h"
#include "common/timing.h"
#include "db/dbdeals.h"
#include "db/listrows.h"
#include "db/sentencerow.h"
#include "schedule/wordstats.h"
#include "text/message.h"
#include "ui/gridtable.h"
#include "ui/my_grid.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// One list: a grid of rows rows, cell height h, with renderer.
struct List {
    wxGrid* grid;
    int height;
    List(wxWindow* parent, int rows, int width, int height, wxGridCellRenderer* renderer) : height(height) {
        grid = new wxGrid(parent, wxID_ANY);
        grid->SetTable(new RowCountTable(rows, 1), true);
        grid->SetColSize(0, width);
        grid->SetDefaultRowSize(height, true);
        grid->SetDefaultRenderer(renderer);
    }
    // Draws rows [first, first + count) as the grid paints a screen of them.
    void drawScreen(wxDC& dc, int first, int count) {
        wxGridCellAttrPtr attr = grid->GetOrCreateCellAttrPtr(first, 0);
        const wxGridCellRendererPtr r(grid->GetCellRenderer(first, 0));
        const int width = grid->GetColSize(0);
        for (int row = first; row < first + count; ++row)
            r->Draw(*grid, *attr, dc, wxRect(0, (row - first) * height, width - 1, height - 1), row, 0, false);
    }
};

struct ScreenFigures {
    double first, last;
};

ScreenFigures screens(List& list, wxDC& dc, int rows, int perScreen, int runs) {
    list.drawScreen(dc, 0, perScreen);  // the ids of the order are read here, once
    ScreenFigures f;
    f.first = medianMs(runs, [&] { list.drawScreen(dc, 0, perScreen); });
    f.last = medianMs(runs, [&] { list.drawScreen(dc, rows - perScreen, perScreen); });
    return f;
}

// The same screens read the way a row at an offset is read without the
// kept order: one "ORDER BY ... LIMIT r,1" query per cell.
double offsetQueries(DbDeals& db, const char* sql, int first, int count) {
    return medianMs(5, [&] {
        for (int r = first; r < first + count; ++r)
            db.exec(sql, [](int, const char* const*, const char* const*) {}, {static_cast<long long>(r)});
    });
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "bench_lists needs a display (run it under xvfb-run -a)\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int errors = 0;
    setMessageHandler([&errors](const std::string& text, const std::string& caption, MsgKind) {
        if (++errors <= 5) std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
    });

    std::filesystem::path scratch;
    std::string file;
    if (argc > 1) {
        file = argv[1];
    } else {
        scratch = std::filesystem::temp_directory_path() / ("lx-bench-lists-" + std::to_string(::getpid()));
        std::filesystem::create_directories(scratch);
        file = (scratch / "big.db").string();
        BigDbInfo info;
        if (!makeBigDb(file, BigDbShape{}, &info)) {
            std::fprintf(stderr, "cannot make the database: %s\n", info.error.c_str());
            return 1;
        }
        std::printf("synthetic database: %d modules, %d sentences, %d words (made in %.2f s)\n", info.modules,
                    info.sentences, info.words, info.seconds);
    }
    DbDeals db;
    if (!db.openDB(file)) {
        std::fprintf(stderr, "cannot open %s\n", file.c_str());
        return 1;
    }
    int status = 0;
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
        const time_t now = std::time(nullptr);

        // ---- the sentence list: 615 pixels wide, rows of 50, 12 to a screen
        ListOrder sentences(kSentenceListOrder);
        const int nSentences = sentences.size(db);
        List sentenceList(frame, nSentences, 615, 50, new MyGridCellRenderer(db, sentences, now));
        wxBitmap sentenceBmp(615, 50 * 12, 24);
        wxMemoryDC sdc(sentenceBmp);
        const ScreenFigures s = screens(sentenceList, sdc, nSentences, 12, 30);
        const double sRatio = s.last / s.first;
        std::printf("sentence list, %d sentences, a screen of 12 rows: first %.2f ms, last %.2f ms, last/first %.2f "
                    "(target <= 1.2) %s\n",
                    nSentences, s.first, s.last, sRatio, sRatio <= 1.2 ? "ok" : "MISSED");
        status |= sRatio > 1.2;
        // After any change of the database the order's ids are read again, once.
        db.exec("UPDATE items2 SET dtedit=dtedit WHERE ididnt=1;");
        const auto t = Clock::now();
        sentenceList.drawScreen(sdc, nSentences - 12, 12);
        std::printf("  the last screen after a change of the database (ids read again): %.2f ms\n", msSince(t));
        std::printf("  reference, one \"ORDER BY iplace LIMIT r,1\" per cell: first %.2f ms, last %.2f ms\n",
                    offsetQueries(db, "SELECT * FROM items2 ORDER BY iplace ASC LIMIT ?,1;", 0, 12),
                    offsetQueries(db, "SELECT * FROM items2 ORDER BY iplace ASC LIMIT ?,1;", nSentences - 12, 12));

        // ---- the word statistics: 310 pixels wide, rows of 25, 20 to a screen
        const char* orders[] = {kWordOrderAbc, kWordOrderCount, kWordOrderTyped};
        const char* names[] = {"alphabetical", "by occurrences", "by typings"};
        ListOrder words(kWordOrderAbc);
        const int nWords = words.size(db);
        List wordList(frame, nWords, 310, 25, new WrGridCellRenderer(db, words));
        wxBitmap wordBmp(310, 25 * 20, 24);
        wxMemoryDC wdc(wordBmp);
        for (int k = 0; k < 3; ++k) {
            words.setQuery(orders[k]);
            const ScreenFigures w = screens(wordList, wdc, nWords, 20, 30);
            const double ratio = w.last / w.first;
            std::printf("word statistics %s, %d words, a screen of 20 rows: first %.2f ms, last %.2f ms, last/first "
                        "%.2f (target <= 1.2) %s\n",
                        names[k], nWords, w.first, w.last, ratio, ratio <= 1.2 ? "ok" : "MISSED");
            status |= ratio > 1.2;
        }
        std::printf("  reference, one \"ORDER BY twordd LIMIT r,1\" per cell: first %.2f ms, last %.2f ms\n",
                    offsetQueries(db, "SELECT * FROM wrdstt ORDER BY twordd ASC LIMIT ?,1;", 0, 20),
                    offsetQueries(db, "SELECT * FROM wrdstt ORDER BY twordd ASC LIMIT ?,1;", nWords - 20, 20));
        frame->Destroy();
    }

    // ---- the rebuild against counting in memory
    std::vector<std::string> texts;
    db.forEachSentence("SELECT ididnt, stract FROM items2 ORDER BY ididnt;",
                       [&](const SentenceRow& row) { texts.push_back(row.stract); });
    size_t distinct = 0;
    const double inMemory = medianMs(3, [&] {
        std::unordered_map<std::string, int> counts;
        std::vector<std::string> w;
        for (const std::string& text : texts) {
            w.clear();
            statisticWords(text, w);
            for (std::string& word : w) ++counts[std::move(word)];
        }
        distinct = counts.size();
    });
    int rebuilt = 0;
    std::vector<double> rebuilds;
    for (int i = 0; i < 3; ++i) {
        const auto t = Clock::now();
        rebuilt = rebuildWordStatistics(db);
        rebuilds.push_back(msSince(t));
    }
    const double ratio = rebuilds[1] / inMemory;  // the first also drops the words no sentence holds
    std::printf("word statistics rebuild, %zu sentences, %d words: first %.0f ms, then %.0f ms and %.0f ms\n",
                texts.size(), rebuilt, rebuilds[0], rebuilds[1], rebuilds[2]);
    std::printf("  reference, the same words counted in a hash map in memory: %.0f ms (%zu words)\n", inMemory,
                distinct);
    std::printf("  rebuild/in memory %.2f (target <= 10) %s\n", ratio, ratio <= 10 ? "ok" : "MISSED");
    status |= ratio > 10 || rebuilt != static_cast<int>(distinct);
    if (rebuilt != static_cast<int>(distinct)) std::printf("  the rebuild counted other words than the reference\n");

    db.closeDB();
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
    wxEntryCleanup();
    return status || errors ? 1 : 0;
}
