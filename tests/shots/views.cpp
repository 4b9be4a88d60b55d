// Pictures of the Graphs page and the pictures window, for a person to look
// at. Part of the picture maker lx_shots (see every_page.cpp).
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "ui/graphs.h"
#include "ui/images__frame.h"
#include "ui/resources.h"
#include "common/window_support.h"

namespace {

const char* shotsFolder() {
    const char* folder = std::getenv("LX_SHOTS");
    if (!folder || !*folder) return nullptr;
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder;
}

// The X server's picture of a window (the toolkit's screen DC is stale on GTK 3).
void shoot(wxWindow* w, const std::string& file) {
    captureScreen(w->GetScreenRect(), file);
}

// About four months of study: most days 20 to 70 answers, a few days off and
// a holiday of nine days; modules added now and then (the score dips as new
// sentences come in). Answers per day: a weighted mean of the last four weeks.
std::vector<ELAnswPnt> studyHistory() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<ELAnswPnt> h;
    int sentences = 20;
    double score = 6;
    std::vector<int> perDayCounts;
    const double firstDay = 19700;  // early December 2023
    for (int d = 0; d < 125; ++d) {
        const bool holiday = d >= 58 && d < 67;
        const bool off = holiday || u(rng) < 0.15;
        const int count = off ? 0 : 20 + static_cast<int>(u(rng) * 50);
        perDayCounts.push_back(count);
        if (d == 18 || d == 45 || d == 80 || d == 104) {
            const int added = 20 + static_cast<int>(u(rng) * 30);
            score *= static_cast<double>(sentences) / (sentences + added) * 0.35 + 0.65;
            sentences += added;
        }
        for (int i = 0; i < count; ++i) {
            perDayCounts.back() = i + 1;
            double weighted = 0, weights = 0;
            for (int w = 0; w < 4; ++w) {
                double sum = 0;
                for (int k = d - 7 * (w + 1) + 1; k <= d - 7 * w; ++k) sum += k >= 0 ? perDayCounts[static_cast<size_t>(k)] : 0;
                weighted += (1 - 0.2 * w) * sum / 7;
                weights += 1 - 0.2 * w;
            }
            score += (62 - score) * 0.0009 + (u(rng) - 0.5) * 0.35;
            ELAnswPnt p;
            p.dRating = score;
            p.iSentN = static_cast<decltype(p.iSentN)>(sentences);
            p.dDay = firstDay + d + (17.0 + i * 0.02) / 24;  // evenings
            p.dAnsPerDay = weighted / weights;
            h.push_back(p);
        }
    }
    return h;
}

// The score's straight line over the answer number.
void trend(const std::vector<ELAnswPnt>& h, double& a, double& b) {
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    const double n = static_cast<double>(h.size());
    for (size_t i = 0; i < h.size(); ++i) {
        sx += i;
        sy += h[i].dRating;
        sxy += i * h[i].dRating;
        sxx += static_cast<double>(i) * i;
    }
    a = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    b = (sxx * sy - sx * sxy) / (n * sxx - sx * sx);
}

}  // namespace

TEST(ViewShots, GraphsPage) {
    const char* folder = shotsFolder();
    if (!folder) GTEST_SKIP() << "set LX_SHOTS to a folder to take the pictures";
    const std::vector<ELAnswPnt> h = studyHistory();
    double a = 0, b = 0;
    trend(h, a, b);

    // The main window's size and its Graphs page.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Lexorin", wxPoint(0, 0), wxSize(700, 590));
    auto* book = new wxNotebook(frame, wxID_ANY);
    for (const char* name : {"Learn", "Edit", "List"}) book->AddPage(new wxPanel(book), name);
    auto* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    sizer->Add(panel, 1, wxEXPAND | wxALL, 5);
    page->SetSizer(sizer);
    book->AddPage(page, "Graphs", true);
    for (const char* name : {"Statistic", "Setting", "About"}) book->AddPage(new wxPanel(book), name);

    Surface surface(GraphsView::kSurfaceWidth, GraphsView::kSurfaceHeight);
    surface.dc.SetFont(lxFont(10, wxFONTFAMILY_DEFAULT, "Tahoma"));
    GraphsView view;
    view.SetInitialView(h);
    panel->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        wxPaintDC dc(panel);
        GraphsView::CopySurface(dc, surface.dc);
    });
    frame->Show();
    pump(300);
    auto show = [&](const std::string& name) {
        const wxSize s = panel->GetClientSize();
        view.ShowGrphs(surface.dc, s.x, s.y, h, a, b);
        panel->Refresh(false);
        pump(300);
        shoot(frame, std::string(folder) + "/" + name);
    };
    show("graphs-1-opening.png");
    // The whole history: dragged to the left edge and stretched out.
    view.fHorStart = -20;
    view.fHorScale = static_cast<float>(panel->GetClientSize().x - 40) / static_cast<float>(h.size());
    show("graphs-2-whole.png");
    // Close up on a fortnight, around the holiday.
    view.fHorScale = 0.9f;
    size_t first = 0;
    while (first < h.size() && h[first].dDay < 19700 + 52) ++first;
    view.fHorStart = static_cast<float>(first);
    view.fLvlPos = static_cast<float>(h[first].dRating) - 10;
    view.fLvlScale = 100.0f / 25;
    show("graphs-3-holiday.png");
    std::printf("history: %zu answers, score %.1f -> %.1f, trend %.5f x + %.2f\n", h.size(), h.front().dRating,
                h.back().dRating, a, b);
    frame->Destroy();
    pump(50);
}

TEST(ViewShots, PicturesWindow) {
    const char* folder = shotsFolder();
    if (!folder) GTEST_SKIP() << "set LX_SHOTS to a folder to take the pictures";
    auto* parent = new wxFrame(nullptr, wxID_ANY, "Lexorin", wxPoint(0, 0), wxSize(700, 590));
    parent->Show();
    auto* pictures = new Images_Frame(parent);
    struct Shot {
        const char* name;
        wxRect rect;
        std::vector<int> indices;
    };
    // The settings' first size, the window's own layout size, and a wide one.
    for (const Shot& s : {Shot{"pictures-1-settings-size.png", {720, 0, 300, 600}, {0}},
                          Shot{"pictures-2-layout-size.png", {720, 0, 456, 420}, {1, 2}},
                          Shot{"pictures-3-wide.png", {600, 0, 680, 520}, {0, 1, 2}}}) {
        pictures->LoadPictures("Data/Everyday.ims", s.indices);
        EXPECT_EQ(pictures->GetPictureCount(), static_cast<int>(s.indices.size())) << "build/Data/Everyday.ims";
        pictures->SetSize(s.rect.x, s.rect.y, s.rect.width, s.rect.height, 0);
        pictures->Show();
        pictures->ShowPicts();
        pump(400);
        shoot(pictures, std::string(folder) + "/" + s.name);
    }
    parent->Destroy();
    pump(50);
}
