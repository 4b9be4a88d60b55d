// Drawing the tiles of one board repaint: the ruled background copied onto the
// composing surface, then 100 tiles drawn with ELWord::Show, as the board does
// after every move. Target: at most 4 ms per repaint. The reference printed
// beside it is the background copy alone, in the same run.
//
//   xvfb-run -a bench_tiles      (needs a display)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "common/timing.h"
#include "puzzle/ELSentence.h"

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "bench_tiles needs a display (run it under xvfb-run -a)\n");
        return 1;
    }
    {
        wxBitmap board(1000, 500), back(1000, 500);
        wxMemoryDC dc(board), backDc(back);
        dc.SetFont(boardFont());
        const int step = boardRowStep(&dc);
        backDc.GradientFillLinear(wxRect(0, 0, 998, 498), wxColour(255, 255, 230), wxColour(255, 255, 224), wxSOUTH);
        backDc.SetPen(wxPen(wxColour(208, 208, 208), 1, wxPENSTYLE_SOLID));
        for (int y = step; y <= 499; y += step) backDc.DrawLine(0, y, 998, y);

        std::string text;
        for (int i = 0; i < 100; ++i) text += (i ? " word" : "Word") + std::to_string(i);
        ELSentence s;
        s.stringToWords(text.c_str(), &dc, false);
        std::mt19937 chance(1);
        s.rearrangeWords(1, 1000, 500, step, chance);

        auto repaint = [&](int active) {
            dc.Blit(0, 0, 999, 500, &backDc, 0, 0);
            for (int i = 0; i < s.iWordsN; ++i)
                if (i != active) s.aWords[i].Show(&dc);
            if (active >= 0) s.aWords[active].Show(&dc);
        };
        const double first = medianMs(1, [&] { repaint(-1); });
        // A drag: the active tile moves and changes colour between repaints.
        int frame = 0;
        const double dragging = medianMs(200, [&] {
            ELWord& t = s.aWords[frame % s.iWordsN];
            t.lColour = (frame / s.iWordsN) % 2 ? LightCl : DarkCla;
            s.moveWord(frame % s.iWordsN, 1, 0, 500, step);
            repaint(frame % s.iWordsN);
            ++frame;
        });
        const double steady = medianMs(200, [&] { repaint(-1); });
        const double copyOnly = medianMs(200, [&] { dc.Blit(0, 0, 999, 500, &backDc, 0, 0); });

        std::printf("board repaint with %d tiles (median of 200 runs; the first repaint is one run):\n", s.iWordsN);
        std::printf("  first repaint (every face drawn)   %7.3f ms\n", first);
        std::printf("  repaint while dragging one tile    %7.3f ms\n", dragging);
        std::printf("  repaint, nothing changed           %7.3f ms\n", steady);
        std::printf("  reference: background copy alone   %7.3f ms\n", copyOnly);
        std::printf("  target: repaint <= 4 ms -> %s\n", std::max(dragging, steady) <= 4.0 ? "met" : "NOT met");
    }
    wxEntryCleanup();
    return 0;
}
