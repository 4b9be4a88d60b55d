// The Graphs page: the view a history opens with, the curves and their
// thinning, day marks read back from the drawn pixels, labels, and the mouse
// pan/zoom, on a memory surface and on a real panel under Xvfb.
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <cmath>
#include <limits>

#include "common/testutil.h"
#include "db/dbdeals.h"
#include "text/numbers.h"
#include "ui/graphs.h"
#include "ui/resources.h"
#include "common/window_support.h"

namespace {

// Colours the drawn images are compared with: white where nothing is drawn, light and dark green
// for the day circles, bright green for the latest answer, and red and blue for the two curves.
const wxColour kWhite(255, 255, 255);
const wxColour kLight(64, 160, 64);
const wxColour kDark(32, 112, 32);
const wxColour kLatest(64, 255, 64);
const wxColour kRed(255, 64, 64);
const wxColour kBlue(64, 64, 255);
// Size of the memory surface used by every draw() below; y values in the tests are counted down
// from H = 600.
constexpr int W = 1000, H = 600;

// One history entry; iSentN gets the int cast to its own declared type, so the helper keeps
// compiling whatever integer type that field has.
ELAnswPnt point(double rating, double day, int sentences = 20, double perDay = 10) {
    ELAnswPnt p;
    p.dRating = rating;
    p.dDay = day;
    p.iSentN = static_cast<decltype(p.iSentN)>(sentences);
    p.dAnsPerDay = perDay;
    return p;
}

// count answers on each of the given days (day numbers, in order).
std::vector<ELAnswPnt> days(const std::vector<double>& dayNumbers, int perDay, double rating = 30) {
    // Answer i of day d lies at d + 0.3 + i * 0.001, so all answers of a day share its whole part
    // and stay in order; days({100, 101}, 10) puts answers 0–9 on day 100 and 10–19 on day 101.
    std::vector<ELAnswPnt> h;
    for (double d : dayNumbers)
        for (int i = 0; i < perDay; ++i) h.push_back(point(rating, d + 0.3 + i * 0.001));
    return h;
}

// A view where answer n lies at x = 20 n and value v at y = 600 - 10 v.
GraphsView wideView() {
    // fLvlScale 100/60 spreads 60 value units over the panel's height, so 10 pixels per unit on H
    // = 600; a score of 30 lands at y = 300, and answer 10 at x = 200.
    GraphsView v;
    v.fHorStart = 0;
    v.fHorScale = 20;
    v.fLvlPos = 0;
    v.fLvlScale = 100.0f / 60;
    return v;
}

// Pixels and the positions of texts and circles from one draw, so a test can check a label's place
// without reading glyphs.
struct Drawn {
    wxImage image;
    GraphsMarks marks;
};

// marks points into the local Drawn only while drawing and is reset before returning, so the view
// never keeps the address of an object that is gone. The font is fixed before drawing, and the
// label positions the tests expect were taken with it.
Drawn draw(GraphsView& view, const std::vector<ELAnswPnt>& history, double a = 0, double b = 30) {
    Surface s(W, H);
    s.dc.SetFont(lxFont(10, wxFONTFAMILY_DEFAULT, "Tahoma"));
    Drawn d;
    view.marks = &d.marks;
    view.ShowGrphs(s.dc, W, H, history, a, b);
    view.marks = nullptr;
    d.image = s.image();
    return d;
}

// Both the text and its exact anchor must match; a right label one pixel off counts as missing.
bool hasText(const GraphsMarks& m, const wxString& text, wxPoint at) {
    for (const GraphsMarks::Text& t : m.texts)
        if (t.text == text && t.at == at) return true;
    return false;
}

// Every recorded text as "text@x,y", for failure messages only.
std::string texts(const GraphsMarks& m) {
    std::string s;
    for (const GraphsMarks::Text& t : m.texts)
        s += t.text.ToStdString() + "@" + std::to_string(t.at.x) + "," + std::to_string(t.at.y) + " ";
    return s;
}

}  // namespace

// Rows are written as text straight into answcn, as an older database could hold them.
TEST(GraphsHistory, ScoresWithADecimalCommaAndTheOpeningView) {
    ScratchDir dir("graphs");
    DbDeals db;
    // A fresh file in a scratch folder, so no row from another test is read.
    ASSERT_TRUE(db.openDB(dir.file("g.db")));
    // Older databases may hold a comma; "9.5" sorts after "10.2" as text.
    db.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) VALUES ('45,5', 20, '2024-03-01 10:00:00', '3,75');");
    db.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) VALUES ('9.5', 21, '2024-03-02 10:00:00', '4.5');");
    db.exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) VALUES ('10.2', 22, '2024-03-03 10:00:00', '5');");
    std::vector<ELAnswPnt> history;
    db.getAnswers(&history);
    // Three rows in, three answers out, in insertion order as the index checks below assume.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_DOUBLE_EQ(history[0].dRating, 45.5);
    EXPECT_DOUBLE_EQ(history[0].dAnsPerDay, 3.75);
    EXPECT_DOUBLE_EQ(history[1].dRating, 9.5);

    GraphsView view;
    // With 3 answers the view starts at 3 - 2000 = -1997, so the history sits at the right end of
    // a 2000-answer window at 0.2 pixels per answer. Levels run from the lowest score minus 5 (9.5
    // - 5 = 4.5) to the highest plus 5 (50.5).
    view.SetInitialView(history);
    EXPECT_FLOAT_EQ(view.fHorStart, -1997.0f);
    EXPECT_FLOAT_EQ(view.fHorScale, 0.2f);
    EXPECT_FLOAT_EQ(view.fLvlPos, 4.5f);                         // 9.5 - 5
    EXPECT_FLOAT_EQ(view.fLvlScale, 100.0f / (50.5f - 4.5f));    // up to 45.5 + 5
    db.closeDB();
}

// Empty: start 0 - 2000; the low end would be -5 but is held at 0, and span 0..5 gives scale 100/5
// = 20.
TEST(GraphsHistory, OpeningViewOfEmptyAndLowHistories) {
    GraphsView view;
    view.SetInitialView({});
    EXPECT_FLOAT_EQ(view.fHorStart, -2000.0f);
    EXPECT_FLOAT_EQ(view.fLvlPos, 0.0f);  // never below 0
    EXPECT_FLOAT_EQ(view.fLvlScale, 20.0f);
    // 2500 answers start at 2500 - 2000 = 500; all scores 2, so the range is 0 (2 - 5 held at 0)
    // up to 7, scale 100/7.
    view.SetInitialView(std::vector<ELAnswPnt>(2500, point(2, 1)));
    EXPECT_FLOAT_EQ(view.fHorStart, 500.0f);
    EXPECT_FLOAT_EQ(view.fLvlPos, 0.0f);
    EXPECT_FLOAT_EQ(view.fLvlScale, 100.0f / 7);
}

// 500 answers with slowly rising scores over days 100 to 104, too few to fill the window.
TEST(Graphs, AShortHistoryStartsRightOfTheLeftEdge) {
    std::vector<ELAnswPnt> history;
    for (int i = 0; i < 500; ++i) history.push_back(point(20 + i * 0.02, 100 + i / 100));
    GraphsView view;
    view.SetInitialView(history);
    // (0 - (500 - 2000)) * 0.2 = 300
    EXPECT_EQ(view.AnswerX(0), 300);
    std::vector<wxPoint> curve;
    // Curve 1 is the score curve; more than three points must survive the thinning.
    ASSERT_GT(view.getPointsForDraw(curve, history, 1, W, H), 3);
    EXPECT_EQ(curve.front().x, 300);
    EXPECT_EQ(curve.back().x, 400);  // trunc(0.2 * (499 + 1500) + 0.5)

    const Drawn d = draw(view, history);
    // Neither curve colour may appear anywhere left of x = 297, three columns short of the first
    // point at 300.
    for (int x = 0; x < 297; ++x)
        for (int y = 0; y < H; ++y)
            ASSERT_FALSE(near(pixelAt(d.image, x, y), kRed, 40) || near(pixelAt(d.image, x, y), kBlue, 40))
                << "curve left of its start at " << x << ", " << y;
    // Wherever the computed curve has a point at x = 320, the red line passes through that exact
    // pixel.
    for (const wxPoint& p : curve) {
        if (p.x == 320) {
            EXPECT_TRUE(near(pixelAt(d.image, 320, p.y), kRed, 40));
        }
    }
    // The latest answer is the green point at X(499) = 399.
    const int yLast = H - static_cast<int>(std::trunc((history.back().dRating - view.fLvlPos) * view.fLvlScale / 100 * H + 0.5));
    // The latest answer is marked in bright green, checked with a tolerance of 12.
    EXPECT_TRUE(colourIs(d.image, 399, yLast, kLatest, 12));
}

// Answers 0–9 on day 100, 10–19 on 101, 20–29 on 102, 30–39 on 112; each new day's first answer is
// at x = 20 n: 200, 400 and 600.
TEST(Graphs, ThreeConsecutiveDaysAndATenDayGapAsCircles) {
    GraphsView view = wideView();
    // Ten answers on days 100, 101, 102 and 112; the score 30 lies at y = 300.
    const Drawn d = draw(view, days({100, 101, 102, 112}, 10));
    // One light circle at the first answer of the second and of the third day.
    for (int x : {200, 400}) {
        // The day after the previous one gets one light circle at the score's height; a second one
        // would sit 7 pixels lower, at 307.
        EXPECT_TRUE(colourIs(d.image, x, 300, kLight)) << "day mark at " << x;
        EXPECT_FALSE(near(pixelAt(d.image, x, 307), kLight, 40)) << "a second circle at " << x;
    }
    // Ten days later: four light circles stacked downward, then a dark one.
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(colourIs(d.image, 600, 300 + 7 * k, kLight)) << "circle " << k;
    EXPECT_TRUE(colourIs(d.image, 600, 328, kDark));
    // Nothing follows the dark circle at 335.
    EXPECT_FALSE(near(pixelAt(d.image, 600, 335), kLight, 40) || near(pixelAt(d.image, 600, 335), kDark, 40));
    // Each day's count under its marks, and today's answers under the latest point at X(39) = 780.
    EXPECT_TRUE(hasText(d.marks, "10", {197, 307})) << texts(d.marks);
    EXPECT_TRUE(hasText(d.marks, "10", {397, 307})) << texts(d.marks);
    EXPECT_TRUE(hasText(d.marks, "10", {597, 335})) << texts(d.marks);
    EXPECT_TRUE(hasText(d.marks, "10", {777, 307})) << texts(d.marks);
    EXPECT_TRUE(colourIs(d.image, 780, 300, kLatest, 12));
}

// A gap of 1 to 4 days gives that many light circles; any gap of 5 or more gives four light and
// one dark, so 10 and 400 days look alike.
TEST(Graphs, CirclesForEachLengthOfGap) {
    struct Case {
        double gap;  // days between the two days of answers
        int light;
        bool dark;
    };
    for (const Case c : {Case{1, 1, false}, Case{2, 2, false}, Case{3, 3, false}, Case{4, 4, false},
                         Case{5, 4, true}, Case{10, 4, true}, Case{400, 4, true}}) {
        SCOPED_TRACE("gap of " + std::to_string(c.gap) + " days");
        GraphsView view = wideView();
        // The second day begins at answer 10, x = 200.
        const Drawn d = draw(view, days({100, 100 + c.gap}, 10));
        int k = 0;
        for (; k < c.light; ++k) EXPECT_TRUE(colourIs(d.image, 200, 300 + 7 * k, kLight)) << "circle " << k;
        if (c.dark) {
            EXPECT_TRUE(colourIs(d.image, 200, 300 + 7 * k, kDark));
            ++k;
        }
        const wxColour after = pixelAt(d.image, 200, 300 + 7 * k);
        EXPECT_FALSE(near(after, kLight, 40) || near(after, kDark, 40)) << "one circle too many";
        // One recorded circle per mark plus the latest answer's.
        ASSERT_EQ(static_cast<int>(d.marks.circles.size()), k + 1);  // and the latest point
    }
}

// Day 99 holds answers 0–9, day 100 holds 10–39 (three groups with the same day number), day 101
// holds 40–49.
TEST(Graphs, TheFirstDayOnScreenCountsFromItsOwnFirstAnswer) {
    // Day 100 holds answers 10 to 39; the view starts at answer 25.
    GraphsView view = wideView();
    view.fHorStart = 25;
    const Drawn d = draw(view, days({99, 100, 100, 100, 101}, 10));
    // Day 101's mark at x = (40 - 25) * 20 tells day 100's 30 answers (not 40, counted from the history's start).
    EXPECT_TRUE(hasText(d.marks, "30", {297, 307})) << texts(d.marks);
    // Days 100, 101 and 102 with 20 answers each: 0–19, 20–39, 40–59.
    GraphsView later = wideView();
    later.fHorStart = 31;
    const std::vector<ELAnswPnt> h = days({100, 101, 102}, 20);  // day 102 begins at answer 40
    const Drawn e = draw(later, h);
    // Day 101 began at answer 20, left of the panel: day 102's mark at x = (40 - 31) * 20 counts 20.
    EXPECT_TRUE(hasText(e.marks, "20", {177, 307})) << texts(e.marks);
    // X(59) = (59 - 31) * 20 = 560, text at 557.
    EXPECT_TRUE(hasText(e.marks, "20", {557, 307})) << texts(e.marks);  // today's answers at X(59)
}

// 40 answers on one day; the sentence count is 20 for answers 0–9, 25 from 10, 30 from 12 and 26
// from 30.
TEST(Graphs, SentenceCountChangesAreLabelledInColumns) {
    std::vector<ELAnswPnt> h = days({100}, 40);
    for (size_t n = 10; n < h.size(); ++n) h[n].iSentN = 25;
    for (size_t n = 12; n < h.size(); ++n) h[n].iSentN = 30;
    for (size_t n = 30; n < h.size(); ++n) h[n].iSentN = 26;
    GraphsView view = wideView();
    const Drawn d = draw(view, h);
    // The label holds the new count and, in brackets, its change from the previous one, placed one
    // pixel right of the change at X(10) = 200.
    EXPECT_TRUE(hasText(d.marks, "25(5)", {201, 1})) << texts(d.marks);
    // X(12) = 240 lies within 89 pixels of the label at 200, so this one moves down to y = 15
    // instead of overlapping it.
    EXPECT_TRUE(hasText(d.marks, "30(5)", {241, 15})) << texts(d.marks);  // within 89 pixels: below
    // X(30) = 600 is far from the others, so its label goes back to the top row.
    EXPECT_TRUE(hasText(d.marks, "26(-4)", {601, 1})) << texts(d.marks);
    // A grey line over the full height at each change.
    for (int x : {200, 240, 600}) EXPECT_TRUE(colourIs(d.image, x, 590, wxColour(224, 224, 224), 4)) << x;
}

// With no answers only the level grid is drawn: no curves, no circles.
TEST(Graphs, AnEmptyHistoryShowsOnlyTheValueGrid) {
    GraphsView view;
    view.SetInitialView({});  // values 0 .. 5: lines every 0.5
    const Drawn d = draw(view, {});
    std::vector<std::string> labels;
    for (const GraphsMarks::Text& t : d.marks.texts) labels.push_back(t.text.ToStdString());
    // At scale 20 one unit is 120 pixels, so lines every 0.5 are 60 pixels apart; the 0 and 5.00
    // levels on the panel's edges carry no label.
    EXPECT_EQ(labels, (std::vector<std::string>{"0.50", "1.00", "1.50", "2.00", "2.50", "3.00", "3.50", "4.00", "4.50"}));
    EXPECT_TRUE(hasText(d.marks, "0.50", {1, 541}));  // y = 600 - 0.5 * 20 / 100 * 600
    // The grid line for 0.50 is grey at y = 540; its label sits one pixel below and right of the
    // line's start.
    EXPECT_TRUE(colourIs(d.image, 500, 540, wxColour(224, 224, 224), 4));
    // y = 320 is level 2.33, between two lines, so the background stays white.
    EXPECT_TRUE(colourIs(d.image, 500, 320, kWhite, 0));
    EXPECT_TRUE(d.marks.circles.empty());
}

// Each case sets how many value units the panel's height shows, with the panel's bottom at level
// 10; the grid step and label count follow from that span.
TEST(Graphs, GridStepFollowsTheVisibleSpan) {
    struct Case {
        float span;         // value range over the panel's height
        double firstLine;   // above fLvlPos = 10
        int lines;
    };
    // Far out of the scores' range the lines keep 2 pixels apart (steps of 100, 1000, ...).
    for (const Case c : {Case{0.0625f, 10.01, 6}, Case{1, 10.1, 9}, Case{10, 11, 9}, Case{100, 20, 9}, Case{400, 20, 39},
                         Case{1e5f, 1000, 100}}) {
        GraphsView view;
        view.fLvlPos = 10;
        // fLvlScale is 100 over the span, so span 10 means scale 10.
        view.fLvlScale = 100 / c.span;
        const Drawn d = draw(view, {});
        ASSERT_EQ(static_cast<int>(d.marks.texts.size()), c.lines) << c.span << ": " << texts(d.marks);
        // The lowest labelled line is the first multiple of the step above 10, printed with two
        // decimals.
        EXPECT_EQ(d.marks.texts.front().text.ToStdString(), cFormat("%.2f", c.firstLine)) << c.span;
    }
}

// Thinning of a curve into pixel columns, checked point by point on a 100-high panel with one
// pixel per value unit.
TEST(Graphs, PointsForDrawKeepEachColumnsExtremes) {
    struct Case {
        const char* what;
        float start, scale;
        int width;
        std::vector<double> values;  // value v is drawn at y = 100 - v
        std::vector<wxPoint> expected;
    };
    // x is the answer's column, scale * (n - start) with halves rounded up: at 0.5, answers 0..4
    // fall in columns 0, 1, 1, 2, 2. y = 100 - v. A column keeps its first point and then its
    // highest and lowest, in the order they come; the last answer is always added, which is why
    // the final column of "one more 55" shows 45 twice. Values outside the panel are held 10
    // pixels past its edges.
    const std::vector<Case> cases = {
        {"two answers per column", 0, 0.5f, 100, {10, 20, 30, 40, 50},
         {{0, 90}, {1, 80}, {1, 70}, {2, 60}, {2, 50}}},
        {"lowest and highest of a column after its first point", 0, 0.25f, 100, {50, 60, 30, 90, 10, 30, 55, 55},
         {{0, 50}, {0, 40}, {1, 70}, {1, 10}, {1, 90}, {2, 45}, {2, 45}}},
        {"a flat column adds nothing", 0, 0.25f, 100, {50, 50, 50, 50, 50, 50}, {{0, 50}, {1, 50}, {1, 50}}},
        {"stops at the panel's width", 0, 0.5f, 2, {10, 20, 30, 40, 50}, {{0, 90}, {1, 80}}},
        {"starts at the answer at the left edge", 2.6f, 0.5f, 100, {10, 20, 30, 40, 50},
         {{0, 70}, {0, 60}, {1, 50}}},
        {"a history shorter than the view starts inside", -4, 0.5f, 100, {10, 20, 30}, {{2, 90}, {3, 80}, {3, 70}}},
        {"far values stay 10 pixels beyond the edges", 0, 1, 100, {1000, -500, 50, 50}, {{0, -10}, {1, 110}, {2, 50}, {3, 50}}},
        {"one point", 0, 1, 100, {40}, {{0, 60}}},
        {"nothing after the history", 10, 1, 100, {40, 41}, {}},
    };
    // getPointsForDraw returns the number of points it put into pts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphsView view;
        view.fHorStart = c.start;
        view.fHorScale = c.scale;
        view.fLvlPos = 0;
        view.fLvlScale = 1;  // one pixel per value unit on a panel 100 high
        std::vector<ELAnswPnt> h;
        for (double v : c.values) h.push_back(point(v, 1, 20, v / 2));
        std::vector<wxPoint> pts;
        EXPECT_EQ(view.getPointsForDraw(pts, h, 1, c.width, 100), static_cast<int>(c.expected.size()));
        EXPECT_EQ(pts, c.expected);
    }
    // The answers-per-day curve reads its own field (here half the score).
    GraphsView view;
    view.fHorStart = 0;
    view.fHorScale = 0.5f;
    view.fLvlScale = 1;
    std::vector<ELAnswPnt> h;
    for (double v : {10, 20, 30, 40, 50}) h.push_back(point(v, 1, 20, v / 2));
    std::vector<wxPoint> perDay;
    view.getPointsForDraw(perDay, h, 2, 100, 100);
    EXPECT_EQ(perDay, (std::vector<wxPoint>{{0, 95}, {1, 90}, {1, 85}, {2, 80}, {2, 75}}));
}

// 40000 answers at 0.025 pixels each fill all 1000 columns; column k starts at answer 20 + 40 k
// because 0.025 * 20 = 0.5 rounds up.
TEST(Graphs, ANoisyLongHistoryStillReachesTheRightEdge) {
    // 40 answers per pixel column (each begins at answer 20 + 40 k), the first
    // in the middle, then alternating far apart: three points per column.
    std::vector<ELAnswPnt> h;
    for (int i = 0; i < 40000; ++i) h.push_back(point(i % 40 == 20 ? 50 : i % 2 ? 80 : 20, 100 + i / 200));
    GraphsView view;
    view.fHorStart = 0;
    view.fHorScale = 0.025f;
    view.fLvlPos = 0;
    view.fLvlScale = 1;
    std::vector<wxPoint> pts;
    const int n = view.getPointsForDraw(pts, h, 1, W, H);
    // The count must pass 2048, so no fixed cap of that size stops the curve short, and stays
    // within three points per column plus the last answer.
    EXPECT_GT(n, 2048);
    EXPECT_LE(n, 3 * W + 1);
    EXPECT_EQ(pts.back().x, 999);
}

// The range from VisibleAnswers is checked against a brute-force scan of every answer whose x lies
// on 0..W inclusive.
TEST(Graphs, VisibleAnswersAreThoseWithXOnThePanel) {
    struct Case {
        float start, scale;
        size_t count;
    };
    for (const Case c : {Case{0, 0.2f, 5000}, Case{-1500, 0.2f, 500}, Case{38000, 0.2f, 40000}, Case{37999.7f, 0.37f, 40000},
                         Case{-3, 3.3f, 100}, Case{100000, 1, 10}, Case{-1e6f, 1, 10}, Case{12.5f, 1e-4f, 40000},
                         Case{0, 0.2f, 0}}) {
        GraphsView view;
        view.fHorStart = c.start;
        view.fHorScale = c.scale;
        // first == count means no answer was seen; the view's range must then be empty, as with a
        // count of 0.
        size_t first = c.count, end = c.count;
        for (size_t n = 0; n < c.count; ++n) {
            const long x = view.AnswerX(static_cast<long>(n));
            if (x >= 0 && x <= W) {
                if (first == c.count) first = n;
                end = n + 1;
            }
        }
        const GraphsView::Range r = view.VisibleAnswers(c.count, W);
        if (first == c.count) {
            EXPECT_TRUE(r.empty()) << c.start << " " << c.scale;
        } else {
            EXPECT_EQ(r.first, first) << c.start << " " << c.scale;
            EXPECT_EQ(r.end, end) << c.start << " " << c.scale;
        }
    }
}

// 40100 answers at 0.05 pixels each: the last 40000 begin at answer 100, X(100) = 5.
TEST(Graphs, ALineWhereTheLast40000AnswersBegin) {
    std::vector<ELAnswPnt> h(40100, point(30, 100));
    GraphsView view;
    view.fHorStart = 0;
    view.fHorScale = 0.05f;  // X(100) = 5
    view.fLvlPos = 0;
    view.fLvlScale = 100.0f / 60;
    const Drawn d = draw(view, h);
    int band = 0;
    // At x = 5 a light grey line covers more than half the height, while at x = 15 fewer than 20
    // pixels have that colour.
    for (int y = 0; y < H; ++y) band += near(pixelAt(d.image, 5, y), wxColour(240, 240, 240), 2);
    EXPECT_GT(band, H / 2);
    int elsewhere = 0;
    for (int y = 0; y < H; ++y) elsewhere += near(pixelAt(d.image, 15, y), wxColour(240, 240, 240), 2);
    EXPECT_LT(elsewhere, 20);
}

// At fHorScale 0.2 one pixel of drag is 25 answers, so 10 pixels are 250; the vertical pan is one
// pixel over fLvlScale per pixel.
TEST(GraphsMouse, PanTenPixelsAtScaleOneFifthIs250Answers) {
    GraphsView view;
    view.fHorStart = 1000;
    view.fLvlPos = 10;
    view.fLvlScale = 2;
    // The press only sets the anchor and leaves the view as it was.
    EXPECT_TRUE(view.MouseEvent(100, 100, true, false));  // press: the anchor
    EXPECT_FLOAT_EQ(view.fHorStart, 1000);
    EXPECT_TRUE(view.MouseEvent(104, 100, true, false));
    EXPECT_TRUE(view.MouseEvent(110, 100, true, false));
    // Dragging right shows earlier answers, so the start goes down; the offset is measured against
    // the press, so going back to x = 100 restores 1000.
    EXPECT_FLOAT_EQ(view.fHorStart, 750);  // dragged right: earlier answers
    EXPECT_TRUE(view.MouseEvent(100, 100, true, false));
    EXPECT_FLOAT_EQ(view.fHorStart, 1000);
    // Up by 4 pixels: 4 x 1 / fLvlScale lower values.
    EXPECT_TRUE(view.MouseEvent(100, 96, true, false));
    EXPECT_FLOAT_EQ(view.fLvlPos, 8);
    // Releasing returns false: nothing to redraw.
    EXPECT_FALSE(view.MouseEvent(100, 96, false, false));  // the release
    // Moving without a button moves nothing.
    view.MouseEvent(300, 300, false, false);
    EXPECT_FLOAT_EQ(view.fHorStart, 1000);
    EXPECT_FLOAT_EQ(view.fLvlPos, 8);
}

// Each pixel right multiplies the horizontal scale by 1.01f and each pixel up the level scale by
// 1.02f, one pixel at a time in float, so exact equality holds only if the test repeats the same
// float steps.
TEST(GraphsMouse, RightDragStretchesPixelByPixelInSinglePrecision) {
    GraphsView view;
    view.fLvlScale = 3;
    view.MouseEvent(200, 200, false, true);
    view.MouseEvent(210, 195, false, true);  // 10 right, 5 up
    float scale = 0.2f, level = 3;
    for (int i = 0; i < 10; ++i) scale *= 1.01f;
    for (int i = 0; i < 5; ++i) level *= 1.02f;
    EXPECT_EQ(view.fHorScale, scale);
    EXPECT_EQ(view.fLvlScale, level);
    // Dragging back divides by the same factors pixel by pixel; the start is not moved by zooming.
    view.MouseEvent(200, 200, false, true);  // and back
    for (int i = 0; i < 10; ++i) scale /= 1.01f;
    for (int i = 0; i < 5; ++i) level /= 1.02f;
    EXPECT_EQ(view.fHorScale, scale);
    EXPECT_EQ(view.fLvlScale, level);
    EXPECT_FLOAT_EQ(view.fHorStart, 0);
}

// An event at x = 0 or y = 0 only updates the button state and anchor; it never moves the view and
// never asks for a redraw.
TEST(GraphsMouse, EventsAtXOrYZeroOnlyKeepButtonsAndAnchors) {
    struct Step {
        int x, y;
        bool left, right;
        bool redraw;
        float start, level;  // the view after the event
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // fHorScale 0.2: 25 answers per pixel; fLvlScale 1: 1 value per pixel.
    const std::vector<Case> cases = {
        {"press at x = 0 sets the anchor", {{0, 50, true, false, false, 0, 0}, {10, 50, true, false, true, -250, 0}}},
        {"press at y = 0 sets the anchor", {{100, 0, true, false, false, 0, 0}, {100, 10, true, false, true, 0, 10}}},
        {"a drag through x = 0 moves nothing there",
         {{20, 50, true, false, true, 0, 0}, {0, 50, true, false, false, 0, 0}, {20, 50, true, false, true, 0, 0}}},
        {"(0, 0) with the same buttons is ignored",
         {{20, 50, true, false, true, 0, 0}, {0, 0, true, false, false, 0, 0}, {30, 50, true, false, true, -250, 0}}},
        {"(0, 0) with a release keeps the release",
         {{20, 50, true, false, true, 0, 0}, {0, 0, false, false, false, 0, 0}, {60, 50, true, false, true, 0, 0},
          {70, 50, true, false, true, -250, 0}}},
        {"a right press at x = 0 zooms nothing", {{0, 40, false, true, false, 0, 0}}},
    };
    // Each case starts from a default view with one value unit per pixel; every step checks the
    // redraw flag and the whole view, scales included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphsView view;
        view.fLvlScale = 1;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            EXPECT_EQ(view.MouseEvent(s.x, s.y, s.left, s.right), s.redraw) << "step " << i;
            EXPECT_FLOAT_EQ(view.fHorStart, s.start) << "step " << i;
            EXPECT_FLOAT_EQ(view.fLvlPos, s.level) << "step " << i;
            EXPECT_FLOAT_EQ(view.fHorScale, 0.2f) << "step " << i;
            EXPECT_FLOAT_EQ(view.fLvlScale, 1) << "step " << i;
        }
    }
}

// A NaN score and a day of 1e300 sit among ordinary answers; the 1e10 and -1e10 passed on cover
// extreme arguments as well.
TEST(Graphs, AnyViewDrawsInTime) {
    // Dragged far enough a view can become absurd; it must still draw, quickly.
    std::vector<ELAnswPnt> h;
    for (int i = 0; i < 3000; ++i) h.push_back(point(20 + i % 50, 100 + i / 30, 20 + i / 1000, 5));
    h[10].dRating = std::numeric_limits<double>::quiet_NaN();
    h[11].dDay = 1e300;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float start, scale, pos, lvl;
    };
    // "Quickly" against an ordinary view of the same history drawn on the
    // same machine at the same time: a load slows both alike, while a view
    // that walks through every one of 1e30 grid lines never ends.
    auto drawnIn = [&](const Case& c, Drawn* d = nullptr) {
        GraphsView view;
        view.fHorStart = c.start;
        view.fHorScale = c.scale;
        view.fLvlPos = c.pos;
        view.fLvlScale = c.lvl;
        wxStopWatch watch;
        const Drawn drawn = draw(view, h, 1e10, -1e10);
        if (d) *d = drawn;
        return watch.Time();
    };
    // The reference: the same history in a normal view on the same machine.
    const long ordinary = drawnIn(Case{0, 0.2f, 0, 1});
    for (const Case c : {Case{0, 1e-30f, 0, 1}, Case{0, 1e30f, 0, 1}, Case{0, inf, 0, 1}, Case{0, 0, 0, 1},
                         Case{0, 0.2f, 0, 1e-30f}, Case{0, 0.2f, 0, 1e30f}, Case{0, 0.2f, 0, 0}, Case{0, 0.2f, 0, inf},
                         Case{nan, 0.2f, 0, 1}, Case{0, nan, nan, nan}, Case{-1e30f, 0.2f, -1e30f, 1},
                         Case{1e30f, 0.2f, 1e30f, 1}, Case{1e9f, 0.2f, 3e9f, 1e-3f}}) {
        Drawn d;
        // Each absurd view may take up to 50 times the reference plus one second, and may not lay
        // out more than about three labels per pixel row.
        EXPECT_LE(drawnIn(c, &d), 50 * ordinary + 1000) << c.start << " " << c.scale << " " << c.pos << " " << c.lvl;
        EXPECT_LE(d.marks.texts.size(), 3u * H + 10);
    }
}

// The view on a real panel: the toolkit's mouse events drive it.
TEST(GraphsWindow, DraggingOnThePanelPansAndStretches) {
    // 3000 answers, 60 a day, rising slowly, the sentence count growing every 1000.
    std::vector<ELAnswPnt> h;
    for (int i = 0; i < 3000; ++i) h.push_back(point(30 + i * 0.005, 100 + i / 60, 20 + i / 1000, 8));
    GraphsView view;
    view.SetInitialView(h);
    // The view draws into a fixed-size memory surface and the panel only copies that surface when
    // it paints.
    Surface surface(GraphsView::kSurfaceWidth, GraphsView::kSurfaceHeight);
    surface.dc.SetFont(lxFont(10, wxFONTFAMILY_DEFAULT, "Tahoma"));

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Graphs", wxPoint(0, 0), wxSize(900, 500));
    auto* panel = new wxPanel(frame, wxID_ANY);
    int redraws = 0;
    // Draws at the panel's current client size, counts the redraw and asks for a paint without
    // erasing first.
    auto redraw = [&] {
        const wxSize s = panel->GetClientSize();
        view.ShowGrphs(surface.dc, s.x, s.y, h, 0.01, 20);
        ++redraws;
        panel->Refresh(false);
    };
    panel->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        wxPaintDC dc(panel);
        GraphsView::CopySurface(dc, surface.dc);
    });
    // Forwards the toolkit's position and button state; the view says whether to redraw, and Skip
    // lets the toolkit go on with the event.
    auto onMouse = [&](wxMouseEvent& e) {
        if (view.MouseEvent(e.GetX(), e.GetY(), e.LeftIsDown(), e.RightIsDown())) redraw();
        e.Skip();
    };
    for (const auto& t : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION})
        panel->Bind(t, onMouse);
    frame->Show();
    redraw();
    // Lets the frame appear and the first paint happen before the mouse is moved.
    pump(300);

    wxUIActionSimulator sim;
    auto moveTo = [&](int x, int y) {
        sim.MouseMove(panel->ClientToScreen(wxPoint(x, y)));
        pump(40);
    };
    // On a busy machine the last motion may come late: wait for it.
    auto settle = [&](auto done) { waitFor(done); };
    const float start = view.fHorStart;
    // Left drag in 2-pixel steps from 400 to 410: 10 pixels at scale 0.2 make 250 answers earlier.
    moveTo(400, 200);
    sim.MouseDown(wxMOUSE_BTN_LEFT);
    pump(40);
    for (int x = 402; x <= 410; x += 2) moveTo(x, 200);
    // The last motion event can arrive late, so wait until the start reaches its final value
    // before releasing.
    settle([&] { return view.fHorStart == start - 250; });
    sim.MouseUp(wxMOUSE_BTN_LEFT);
    pump(40);
    EXPECT_FLOAT_EQ(view.fHorStart, start - 250);
    // Every motion that moved the view asked for a redraw, so there are several beyond the first.
    EXPECT_GT(redraws, 2);

    // Right drag 10 pixels right, in two moves of 5: the horizontal scale grows by 1.01f per
    // pixel, ten times.
    moveTo(500, 300);
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    pump(40);
    moveTo(505, 300);
    moveTo(510, 300);
    float scale = 0.2f;
    for (int i = 0; i < 10; ++i) scale *= 1.01f;
    settle([&] { return view.fHorScale == scale; });
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    pump(40);
    EXPECT_FLOAT_EQ(view.fHorScale, scale);
    // Destroy is deferred, so pumping lets the frame really go before the test ends.
    frame->Destroy();
    pump(50);
}
