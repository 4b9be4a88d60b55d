// Redraw of the Graphs page with a long history against a short one, the
// same panel and the view each opens with (its last 2000 answers, the same
// picture): target at most 1.5 times. Also: the whole history on the panel (every answer
// visible), one step of a pan drag, and reading the history from SQLite.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/graphs/bench_graphs [runs]
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/panel.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "common/timing.h"
#include "db/dbdeals.h"
#include "text/numbers.h"
#include "ui/graphs.h"
#include "ui/resources.h"

namespace {
using Clock = std::chrono::steady_clock;

void drain(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    do {
        wxYield();
        wxTheApp->ProcessIdle();
        wxMilliSleep(2);
    } while (Clock::now() < end);
}

// A learner's history of n answers: 20 to 80 answers on most days, days off,
// a module added every 1500 answers or so, the score rising with noise.
std::vector<ELAnswPnt> history(size_t n) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<ELAnswPnt> h;
    h.reserve(n);
    double day = 19000, score = 5, perDay = 40;
    int sentences = 20, left = 0;
    while (h.size() < n) {
        if (left == 0) {
            day += u(rng) < 0.2 ? 2 + std::floor(u(rng) * 5) : 1;
            left = 20 + static_cast<int>(u(rng) * 60);
            perDay = perDay * 0.8 + left * 0.2;
        }
        --left;
        if (u(rng) < 1.0 / 1500) sentences += 20 + static_cast<int>(u(rng) * 40);
        score += (75 - score) * 0.0004 + (u(rng) - 0.5) * 0.3;
        ELAnswPnt p;
        p.dRating = score;
        p.iSentN = static_cast<decltype(p.iSentN)>(sentences);
        p.dDay = day + 0.7 + (60 - left) * 0.0005;
        p.dAnsPerDay = perDay;
        h.push_back(p);
    }
    return h;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Page {
    wxFrame* frame;
    wxPanel* panel;
    wxBitmap bitmap{GraphsView::kSurfaceWidth, GraphsView::kSurfaceHeight};
    wxMemoryDC surface{bitmap};
    long paints = 0;
    Page() {
        // The Graphs panel of the main window (700 x 590) is about 680 x 515.
        frame = new wxFrame(nullptr, wxID_ANY, "Graphs", wxPoint(0, 0), wxSize(690, 525));
        panel = new wxPanel(frame, wxID_ANY);
        surface.SetFont(lxFont(10, wxFONTFAMILY_DEFAULT, "Tahoma"));
        panel->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(panel);
            GraphsView::CopySurface(dc, surface);
            ++paints;
        });
        frame->Show();
        drain(300);
    }
    void draw(GraphsView& view, const std::vector<ELAnswPnt>& h) {
        const wxSize s = panel->GetClientSize();
        view.ShowGrphs(surface, s.x, s.y, h, 0.001, 30);
    }
    // Drawn and copied onto the panel by its paint handler.
    void redraw(GraphsView& view, const std::vector<ELAnswPnt>& h) {
        draw(view, h);
        const long before = paints;
        panel->Refresh(false);
        panel->Update();
        const auto limit = Clock::now() + std::chrono::milliseconds(200);
        while (paints == before && Clock::now() < limit) wxYield();
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "bench_graphs needs a display (run it under xvfb-run -a)\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    {
        Page page;
        // The short history is the long one's last 2000 answers, so that both
        // opening views show the same picture: only the history's length differs.
        const std::vector<ELAnswPnt> large = history(40000);
        const std::vector<ELAnswPnt> small(large.end() - 2000, large.end());
        GraphsView a, b;
        a.SetInitialView(small);
        b.SetInitialView(large);
        a.fLvlPos = b.fLvlPos;
        a.fLvlScale = b.fLvlScale;

        // Taken in turns, so that a change in the machine's load falls on both.
        std::vector<double> ds, dl, ss, sl;
        for (int i = 0; i < runs; ++i) {
            ds.push_back(medianMs(1, [&] { page.draw(a, small); }));
            dl.push_back(medianMs(1, [&] { page.draw(b, large); }));
            ss.push_back(medianMs(1, [&] { page.redraw(a, small); }));
            sl.push_back(medianMs(1, [&] { page.redraw(b, large); }));
        }
        const double drawSmall = median(ds), drawLarge = median(dl);
        const double screenSmall = median(ss), screenLarge = median(sl);
        // Each run's pair compared on its own: a burst of load elsewhere spoils
        // one pair, not the figure.
        std::vector<double> drawRatios, screenRatios;
        for (int i = 0; i < runs; ++i) {
            drawRatios.push_back(dl[i] / ds[i]);
            screenRatios.push_back(sl[i] / ss[i]);
        }
        const double drawRatio = median(drawRatios), screenRatio = median(screenRatios);

        // A pan drag on the long history: one pixel per mouse event, each one
        // redrawn and put on screen, 40 pixels right then back.
        GraphsView pan = b;
        pan.MouseEvent(300, 200, true, false);
        int step = 0, x = 300;
        const double panStep = medianMs(runs, [&] {
            x += (step++ / 40) % 2 ? -1 : 1;
            if (pan.MouseEvent(x, 200, true, false)) page.redraw(pan, large);
        });
        pan.MouseEvent(x, 200, false, false);

        // Every answer on the panel: the walks cover the whole history.
        GraphsView whole = b;
        whole.fHorStart = 0;
        whole.fHorScale = static_cast<float>(page.panel->GetClientSize().x) / 40000.0f;
        const double drawWhole = medianMs(runs / 2, [&] { page.draw(whole, large); });
        GraphsView wholeSmall = a;
        wholeSmall.fHorStart = 0;
        wholeSmall.fHorScale = static_cast<float>(page.panel->GetClientSize().x) / 2000.0f;
        const double drawWholeSmall = medianMs(runs / 2, [&] { page.draw(wholeSmall, small); });

        // Reading the history (once at start, and when the page finds the table grown).
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lx-bench-graphs";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        DbDeals db;
        db.openDB((dir / "g.db").string());
        db.exec("BEGIN;");
        for (const ELAnswPnt& p : large)
            db.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) VALUES (?, ?, '2024-01-01 10:00:00', ?);",
                    nullptr, {cFormat("%.5f", p.dRating), static_cast<long long>(p.iSentN), cFormat("%.5f", p.dAnsPerDay)});
        db.exec("COMMIT;");
        std::vector<ELAnswPnt> read;
        const double reading = medianMs(5, [&] { db.getAnswers(&read); });
        db.closeDB();
        std::filesystem::remove_all(dir);

        const wxSize s = page.panel->GetClientSize();
        std::printf("Graphs page redraw, panel %d x %d, the opening view (last 2000 answers), median of %d runs:\n", s.x,
                    s.y, runs);
        std::printf("  drawing the surface, 40,000 answers       %7.3f ms\n", drawLarge);
        std::printf("  reference: the same with 2,000 answers    %7.3f ms   ratio %.2fx (median of the runs' ratios)\n",
                    drawSmall, drawRatio);
        std::printf("  drawn and painted on the panel, 40,000    %7.3f ms\n", screenLarge);
        std::printf("  reference: the same with 2,000 answers    %7.3f ms   ratio %.2fx\n", screenSmall, screenRatio);
        std::printf("  one pan drag step (1 pixel), 40,000       %7.3f ms (drawn and painted)\n", panStep);
        std::printf("  every answer on the panel: 40,000         %7.3f ms, 2,000: %.3f ms\n", drawWhole, drawWholeSmall);
        std::printf("  reading 40,000 history rows (getAnswers)  %7.3f ms (once, not per redraw)\n", reading);
        const double ratio = std::max(drawRatio, screenRatio);
        std::printf("  target: 40,000 vs 2,000 <= 1.5x -> %s (%.2fx)\n", ratio <= 1.5 ? "met" : "NOT met", ratio);
        page.frame->Destroy();
        drain(50);
    }
    wxEntryCleanup();
    return 0;
}
