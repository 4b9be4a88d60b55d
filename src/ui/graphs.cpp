#include "ui/graphs.h"

#include <wx/dc.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "text/numbers.h"

namespace {

const wxColour kGridColour(224, 224, 224);
const wxColour kTrendColour(224, 224, 224);
const wxColour kBandLowColour(232, 232, 232);
const wxColour kBandHighColour(240, 240, 240);
const wxColour kScoreColour(255, 64, 64);
const wxColour kPerDayColour(64, 64, 255);
const wxColour kDayColour(64, 160, 64);
const wxColour kFarDayColour(32, 112, 32);
const wxColour kLatestColour(64, 255, 64);

// A drawing coordinate from a computed one. Zooming far in or out can put
// points millions of pixels away (or make them infinite); those are off the
// panel anyway, and the toolkit's fixed-point coordinates must not overflow.
int pixel(double v) {
    constexpr double kFar = 1e6;
    if (std::isnan(v)) return static_cast<int>(-kFar);
    return static_cast<int>(std::clamp(v, -kFar, kFar));
}

// Draws the part of the line (x0, y0)-(x1, y1) that lies near the panel, so
// that a steep trend far off the panel keeps its slope where it crosses it.
void drawClippedLine(wxDC& dc, double x0, double y0, double x1, double y1, int width, int height) {
    const double margin = 16;
    const double lo[2] = {-margin, -margin}, hi[2] = {width + margin, height + margin};
    const double p0[2] = {x0, y0}, dp[2] = {x1 - x0, y1 - y0};
    double t0 = 0, t1 = 1;
    for (int k = 0; k < 2; ++k) {
        if (!std::isfinite(p0[k]) || !std::isfinite(dp[k])) return;
        if (dp[k] == 0) {
            if (p0[k] < lo[k] || p0[k] > hi[k]) return;
            continue;
        }
        double a = (lo[k] - p0[k]) / dp[k], b = (hi[k] - p0[k]) / dp[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return;
    }
    dc.DrawLine(pixel(std::round(x0 + t0 * dp[0])), pixel(std::round(y0 + t0 * dp[1])),
                pixel(std::round(x0 + t1 * dp[0])), pixel(std::round(y0 + t1 * dp[1])));
}

// The value grid's step for a fifth of the visible value span.
double gridStep(float r) {
    if (r <= 0.02f) return 0.01;
    if (r <= 0.05f) return 0.02;
    if (r <= 0.1f) return 0.05;
    if (r <= 0.2f) return 0.1;
    if (r <= 0.5f) return 0.2;
    if (r <= 1.0f) return 0.5;
    if (r <= 2.0f) return 1;
    if (r <= 5.0f) return 2;
    if (r <= 10.0f) return 5;
    return 10;
}

}  // namespace

void GraphsView::text(wxDC& dc, const wxString& s, int x, int y) const {
    dc.DrawText(s, x, y);
    if (marks) marks->texts.push_back({wxPoint(x, y), s});
}

void GraphsView::circle(wxDC& dc, int x, int y) const {
    dc.DrawEllipse(x - 3, y - 3, 6, 6);
    if (marks) marks->circles.push_back({wxPoint(x, y), dc.GetBrush().GetColour()});
}

void GraphsView::SetInitialView(const std::vector<ELAnswPnt>& history) {
    fHorStart = static_cast<float>(history.size()) - 2000.0f;
    // Scores are compared as numbers (the column holds text, where "9.5" would
    // sort above "10.2").
    double lowest = 0, highest = 0;
    bool any = false;
    for (const ELAnswPnt& p : history) {
        if (std::isnan(p.dRating)) continue;
        lowest = any ? std::min(lowest, p.dRating) : p.dRating;
        highest = any ? std::max(highest, p.dRating) : p.dRating;
        any = true;
    }
    fLvlPos = static_cast<float>(lowest) - 5.0f;
    if (fLvlPos < 0.0f) fLvlPos = 0.0f;
    const float top = static_cast<float>(highest) + 5.0f;
    if (top - fLvlPos > 0.0f && std::isfinite(top - fLvlPos)) fLvlScale = 100.0f / (top - fLvlPos);
}

long GraphsView::AnswerX(long n) const {
    const float v = (static_cast<float>(n) - fHorStart) * fHorScale;
    if (std::isnan(v)) return std::numeric_limits<long>::min();
    return static_cast<long>(std::clamp(std::trunc(static_cast<double>(v)), -1e15, 1e15));
}

GraphsView::Range GraphsView::VisibleAnswers(size_t count, int width) const {
    // X(n) never decreases with n: the visible answers are one run, found by
    // halving instead of walking the whole history.
    auto firstWhere = [&](auto pred) {
        size_t lo = 0, hi = count;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (pred(AnswerX(static_cast<long>(mid)))) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    };
    Range r;
    r.first = firstWhere([](long x) { return x >= 0; });
    r.end = firstWhere([&](long x) { return x > width; });
    if (r.end < r.first) r.end = r.first;
    return r;
}

double GraphsView::levelHeight(double v, int height) const {
    return (v - static_cast<double>(fLvlPos)) * static_cast<double>(fLvlScale) / 100.0 * height;
}

int GraphsView::getPointsForDraw(std::vector<wxPoint>& points, const std::vector<ELAnswPnt>& history, int mode,
                                 int width, int height) const {
    points.clear();
    const size_t count = history.size();
    const double start = std::trunc(static_cast<double>(fHorStart));
    if (count == 0 || !(start < static_cast<double>(count))) return 0;
    const float yScale = fLvlScale / 100.0f * static_cast<float>(height);

    // The column being thinned: its x, the y appended when it began, its
    // lowest and highest y so far.
    int colX = 0, colFirst = 0, colMin = 0, colMax = 0;
    auto flushColumn = [&] {
        if (colMin != colFirst) points.emplace_back(colX, colMin);
        if (colMax != colFirst) points.emplace_back(colX, colMax);
    };
    // No cap on the count: the thinning leaves at most three points per pixel
    // column, and a noisy curve must still reach the right edge.
    for (size_t n = start > 0 ? static_cast<size_t>(start) : 0; n < count; ++n) {
        const double xd = std::trunc(fHorScale * (static_cast<float>(n) - fHorStart) + 0.5);
        if (xd >= width) break;
        if (!(xd >= 0)) continue;
        const int x = static_cast<int>(xd);
        const double value = mode == 1 ? history[n].dRating : history[n].dAnsPerDay;
        double yd = height - std::trunc(static_cast<double>(yScale) * (value - static_cast<double>(fLvlPos)) + 0.5);
        yd = std::isnan(yd) ? height + 10.0 : std::clamp(yd, -10.0, height + 10.0);
        const int y = static_cast<int>(yd);
        if (points.empty()) {
            points.emplace_back(x, y);
        } else if (n + 1 == count) {
            // The curve ends on the history's last point.
            flushColumn();
            points.emplace_back(x, y);
            break;
        } else if (x == colX) {
            colMin = std::min(colMin, y);
            colMax = std::max(colMax, y);
            continue;
        } else {
            flushColumn();
            points.emplace_back(x, y);
        }
        colX = x;
        colFirst = colMin = colMax = y;
    }
    return static_cast<int>(points.size());
}

void GraphsView::drawGrid(wxDC& dc, int width, int height) const {
    const float top = 100.0f / fLvlScale + fLvlPos;
    const float r = (top - fLvlPos) / 5;
    if (!std::isfinite(top) || !std::isfinite(r) || !(fLvlScale > 0.0f)) return;
    double s = gridStep(r);
    // Zoomed out far beyond the scores' range, lines every 10 units would
    // merge into a grey block (and take ages): keep them 2 pixels apart.
    const double pixelsPerUnit = static_cast<double>(fLvlScale) / 100.0 * height;
    while (s * pixelsPerUnit < 2 && std::isfinite(s)) s *= 10;
    dc.SetPen(wxPen(kGridColour, 1, wxPENSTYLE_SOLID));
    double k = std::trunc(static_cast<double>(fLvlPos) / s + 1);
    for (int lines = 0; lines <= height + 1; ++lines, k += 1) {
        const double v = k * s;
        if (!(v < top)) break;
        const int y = pixel(std::trunc(height - levelHeight(v, height) + 0.5));
        dc.DrawLine(0, y, width, y);
        text(dc, wxString::FromUTF8(cFormat("%.2f", v)), 1, y + 1);
    }
}

void GraphsView::drawTrend(wxDC& dc, int width, int height, const std::vector<ELAnswPnt>& history, double a,
                           double b) const {
    const double y0 = std::trunc(levelHeight(a * fHorStart + b, height) + 0.5);
    const double y1 =
        std::trunc(levelHeight(a * static_cast<double>(static_cast<float>(width) / fHorScale + fHorStart) + b, height) +
                   0.5);
    const double n = static_cast<double>(history.size());
    const double d = std::trunc(levelHeight(a * (n - 1) + b, height) + 0.5 -
                                std::trunc(levelHeight(history.back().dRating, height) + 0.5));
    dc.SetPen(wxPen(kTrendColour, 6, wxPENSTYLE_SOLID));
    drawClippedLine(dc, 0, height - y0, width, height - y1, width, height);
    dc.SetPen(wxPen(kBandLowColour, 4, wxPENSTYLE_SOLID));
    drawClippedLine(dc, 0, height - y0 + d, width, height - y1 + d, width, height);
    dc.SetPen(wxPen(kBandHighColour, 4, wxPENSTYLE_SOLID));
    drawClippedLine(dc, 0, height - y0 - d, width, height - y1 - d, width, height);
}

size_t GraphsView::drawDayMarks(wxDC& dc, int height, const std::vector<ELAnswPnt>& history, Range visible,
                                std::vector<GraphsMarks::Text>& labels) const {
    double day = std::trunc(history[visible.first].dDay);
    int sentences = history[visible.first].iSentN;
    // The day on screen first may have begun left of the panel: its count
    // starts at its first answer, not at the start of the history.
    size_t mark = visible.first;
    while (mark > 0 && std::trunc(history[mark - 1].dDay) == day) --mark;

    const wxPen sentencePen(kGridColour, 1, wxPENSTYLE_SOLID);
    const wxPen dayPen(kDayColour, 1, wxPENSTYLE_SOLID);
    const wxBrush dayBrush(kDayColour, wxBRUSHSTYLE_SOLID);
    const wxBrush farBrush(kFarDayColour, wxBRUSHSTYLE_SOLID);
    for (size_t n = visible.first + 1; n < visible.end; ++n) {
        const ELAnswPnt& p = history[n];
        const int x = pixel(static_cast<double>(AnswerX(static_cast<long>(n))));
        if (p.iSentN != sentences) {
            dc.SetPen(sentencePen);
            dc.DrawLine(x, 0, x, height);
            sentences = p.iSentN;
        }
        if (!(p.dDay > day + 1)) continue;
        dc.SetPen(dayPen);
        dc.SetBrush(dayBrush);
        double y = std::trunc(levelHeight(p.dRating, height) + 0.5);
        // One light circle for the next day, one more per empty day up to
        // three, and a dark one for four or more empty days.
        for (int d = 1; d < 5 && day + d <= p.dDay; ++d) {
            circle(dc, x, pixel(height - y));
            y -= 7;
        }
        if (p.dDay >= day + 5) {
            dc.SetBrush(farBrush);
            circle(dc, x, pixel(height - y));
            y -= 7;
        }
        labels.push_back({wxPoint(x - 3, pixel(height - y)), wxString::Format("%i", static_cast<int>(n - mark))});
        day = std::trunc(p.dDay);
        mark = n;
    }
    return mark;
}

void GraphsView::drawSentenceLabels(wxDC& dc, const std::vector<ELAnswPnt>& history, Range visible) const {
    int sentences = history[visible.first].iSentN;
    int y = 1;
    long column = -100;
    for (size_t n = visible.first + 1; n < visible.end; ++n) {
        const int now = history[n].iSentN;
        if (now == sentences) continue;
        const long x = AnswerX(static_cast<long>(n));
        if (x > column + 89) {
            y = 1;
            column = x + 1;
        } else {
            y += 14;
        }
        text(dc, wxString::Format("%i(%i)", now, now - sentences), pixel(static_cast<double>(x) + 1), y);
        sentences = now;
    }
}

void GraphsView::ShowGrphs(wxDC& dc, int width, int height, const std::vector<ELAnswPnt>& history, double dGrphA,
                           double dGrphB) {
    if (marks) *marks = GraphsMarks();
    dc.GradientFillLinear(wxRect(0, 0, width, height), *wxWHITE, *wxWHITE, wxDOWN);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    drawGrid(dc, width, height);
    if (history.empty()) return;

    drawTrend(dc, width, height, history, dGrphA, dGrphB);
    const size_t count = history.size();
    if (count > 40000) {
        // Where the trend's reach begins: it is fitted to the last 40,000 answers.
        const long x = AnswerX(static_cast<long>(count - 40000));
        if (x > 0 && x < width) dc.DrawLine(static_cast<int>(x), 0, static_cast<int>(x), height);
    }

    // Bevelled joins: a jagged curve of a thousand points strokes four times
    // faster than with round ones, and at 3 pixels they look the same.
    for (const auto& [mode, colour] : {std::pair{1, kScoreColour}, std::pair{2, kPerDayColour}}) {
        if (getPointsForDraw(pntsDraw, history, mode, width, height) <= 3) continue;
        wxPen pen(colour, 3, wxPENSTYLE_SOLID);
        pen.SetJoin(wxJOIN_BEVEL);
        dc.SetPen(pen);
        dc.DrawLines(static_cast<int>(pntsDraw.size()), pntsDraw.data());
    }

    const Range visible = VisibleAnswers(count, width);
    if (visible.empty()) return;
    dayLabels.clear();
    const size_t mark = drawDayMarks(dc, height, history, visible, dayLabels);
    drawSentenceLabels(dc, history, visible);

    // The day counts. Where days lie only a few pixels apart their numbers
    // would run into each other: one that would cover the count before it, or
    // today's, is left out.
    const wxSize digit = dc.GetTextExtent("0");
    auto box = [&](const GraphsMarks::Text& t) { return wxRect(t.at, wxSize(digit.x * int(t.text.length()), digit.y)); };
    const bool latestShown = visible.end == count;
    GraphsMarks::Text today;
    if (latestShown) {
        const int x = pixel(static_cast<double>(AnswerX(static_cast<long>(count - 1))));
        const int y = pixel(height - std::trunc(levelHeight(history.back().dRating, height) + 0.5));
        // The answers of the day so far, the latest one included.
        today = {wxPoint(x - 3, y + 7), wxString::Format("%i", static_cast<int>(count - mark))};
    }
    wxRect previous;
    for (const GraphsMarks::Text& t : dayLabels) {
        const wxRect r = box(t);
        if (r.Intersects(previous) || (latestShown && r.Intersects(box(today)))) continue;
        text(dc, t.text, t.at.x, t.at.y);
        previous = r;
    }

    if (latestShown) {
        dc.SetPen(wxPen(kLatestColour, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(kLatestColour, wxBRUSHSTYLE_SOLID));
        circle(dc, today.at.x + 3, today.at.y - 7);
        text(dc, today.text, today.at.x, today.at.y);
    }
}

bool GraphsView::MouseEvent(int x, int y, bool leftDown, bool rightDown) {
    if (x == 0 && y == 0 && leftDown == bM_leftDown && rightDown == bM_rightDown) return false;
    if (leftDown && !bM_leftDown) {
        iHorXP = x;
        iLvlYP = y;
    }
    if (rightDown && !bM_rightDown) {
        iSclXS = x;
        iLvlYS = y;
    }
    bool changed = false;
    // Events at x = 0 or y = 0 (leaving the panel, synthetic events) move nothing.
    if (x != 0 && y != 0) {
        // Pixel by pixel in single precision, as the learner's hand moved.
        if (leftDown) {
            const float answers = 500.0f / fHorScale * 0.01f;
            for (int i = iHorXP; i < x; ++i) fHorStart -= answers;
            for (int i = iHorXP; i > x; --i) fHorStart += answers;
            const float values = 1.0f / fLvlScale;
            for (int i = iLvlYP; i > y; --i) fLvlPos -= values;
            for (int i = iLvlYP; i < y; ++i) fLvlPos += values;
            iHorXP = x;
            iLvlYP = y;
            changed = true;
        }
        if (rightDown) {
            for (int i = iSclXS; i < x; ++i) fHorScale *= 1.01f;
            for (int i = iSclXS; i > x; --i) fHorScale /= 1.01f;
            for (int i = iLvlYS; i > y; --i) fLvlScale *= 1.02f;
            for (int i = iLvlYS; i < y; ++i) fLvlScale /= 1.02f;
            iSclXS = x;
            iLvlYS = y;
            changed = true;
        }
    }
    bM_leftDown = leftDown;
    bM_rightDown = rightDown;
    return changed;
}

void GraphsView::CopySurface(wxDC& panel, wxDC& surface) {
    panel.Blit(0, 0, kSurfaceWidth - 1, kSurfaceHeight, &surface, 0, 0);
}
