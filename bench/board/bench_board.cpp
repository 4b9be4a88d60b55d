// One repaint of the puzzle board with 100 tiles, as the main window does it
// after every mouse step: the ruled background copied onto the composing
// surface, the tiles drawn (the active one last), and the composed picture
// put on the board panel on screen. Target: at most 4 ms. The reference
// printed beside it is the background copy alone, in the same run.
//
//   xvfb-run -a build/bench/board/bench_board [runs]
#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/dbdeals.h"
#include "dict/DictW.h"
#include "common/timing.h"
#include "puzzle/ELSentence.h"
#include "schedule/schedule.h"
#include "text/message.h"
#include "ui/main.h"

// The window's board state in reach, named one by one as the window tests
// name it (the window makes a TestWindow its friend for that).
struct TestWindow : MainDialog {
    using MainDialog::MainDialog;
    using MainDialog::dcWords;
    using MainDialog::dcWordsBack;
    using MainDialog::iGlbActWord;
    using MainDialog::sentence;
    using MainDialog::session;
};

namespace {
using Clock = std::chrono::steady_clock;


// Counts the paint events that reach the windows, to show that every repaint
// was put on screen within the measured time (GTK 3 paints the frame, the
// page and the board for the board's area).
struct PaintCounter : wxEventFilter {
    long paints = 0;
    PaintCounter() { wxEvtHandler::AddFilter(this); }
    ~PaintCounter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& e) override {
        if (e.GetEventType() == wxEVT_PAINT) ++paints;
        return Event_Skip;
    }
};

// Lets the event loop run for about ms milliseconds (the window gets mapped
// and painted).
void drain(int ms = 300) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    do {
        wxYield();
        wxTheApp->ProcessIdle();
        wxMilliSleep(2);
    } while (Clock::now() < end);
}
}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "bench_board needs a display (run it under xvfb-run -a)\n");
        return 1;
    }
    wxInitAllImageHandlers();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    setMessageHandler([](const std::string& text, const std::string& caption, MsgKind) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    });
    std::filesystem::current_path(LX_BINARY_DIR);  // Bmps/ beside the program

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lx-bench-board";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Settings settings;
    DbDeals dbDeals;
    dbDeals.openDB((dir / "board.db").string());
    dbDeals.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 0, 'Bench.mp3');");
    std::string text;
    for (int i = 0; i < 100; ++i) text += (i ? " word" : "Word") + std::to_string(i);
    dbDeals.exec(
        "INSERT INTO items2 (isound, isndbg, isndfn, isigns, irange, irng_2, iaansw, igansw, dtansw, dtansn, iplace, "
        "strbef, stract, straft, strtrn, strind, rgansw, iv_ord, rv_rtn, igrcrd) VALUES (1, 0, 11025, 0, 0, 0, 0, 0, "
        "'2000-01-01 00:00:00', '2000-01-01 00:00:00', 1, '', ?, '', '', '0', 0.0, 0, 0.0, 0);",
        nullptr, {text});

    {
        Dictionary dictionary(dir.string());  // no plug-in there
        auto* win = new TestWindow(nullptr, settings, dbDeals, dictionary);
        win->Move(0, 0);
        win->Show();
        drain();
        win->session.rng.seed(1);
        win->ShowTopItem();
        drain();
        // Every tile on a row, as in a puzzle being assembled.
        const ELSentence& sentence = win->sentence;
        for (int k = 0; k < sentence.iWordsN; ++k) {
            win->iGlbActWord = k;
            win->RightButtonPress(false);
        }
        win->iGlbActWord = -1;
        win->ShowSentence();
        drain();

        PaintCounter counter;
        const double steady = medianMs(runs, [&] { win->ShowSentence(); });
        const long paints = counter.paints;
        // The same with the picture on screen: the event loop runs until the
        // board's paint handler has copied the composed picture onto it.
        const double onScreen = medianMs(runs / 3, [&] {
            const long before = counter.paints;
            win->ShowSentence();
            const auto limit = Clock::now() + std::chrono::milliseconds(200);
            while (counter.paints == before && Clock::now() < limit) wxYield();
        });
        // A drag: pick a tile up and move it one pixel per step, each step a
        // full gesture step (the tile moves, its row follows, the board repaints).
        const ELWord& t = sentence.aWords[50];
        int x = t.iX + t.iW / 2, y = t.iY + t.iH / 2;
        win->TreatMouseEvents(x, y, false, false);
        win->TreatMouseEvents(x, y, true, false);
        int step = 0;
        const double dragging = medianMs(runs, [&] {
            x += (step++ / 40) % 2 ? -1 : 1;
            win->TreatMouseEvents(x, y, true, false);
        });
        win->TreatMouseEvents(x, y, false, false);
        const double copyOnly =
            medianMs(runs, [&] { win->dcWords->Blit(0, 0, 999, 500, win->dcWordsBack.get(), 0, 0); });

        std::printf("board repaint with %d tiles on the main window (median of %d runs):\n", sentence.iWordsN, runs);
        std::printf("  ShowSentence (compose, put on screen)      %7.3f ms\n", steady);
        std::printf("  ShowSentence until the panel is painted    %7.3f ms\n", onScreen);
        std::printf("  one drag step (move, compose, on screen)   %7.3f ms\n", dragging);
        std::printf("  reference: background copy alone          %7.3f ms\n", copyOnly);
        std::printf("  paint events during the %d ShowSentence runs: %ld\n", runs, paints);
        std::printf("  target: repaint <= 4 ms -> %s\n", std::max(steady, dragging) <= 4.0 ? "met" : "NOT met");
        delete win;
    }
    dbDeals.closeDB();
    std::filesystem::remove_all(dir);
    wxEntryCleanup();
    return 0;
}
