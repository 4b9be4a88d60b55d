#pragma once
// The Graphs page: the score history drawn over the answer number (score in
// red, answers per day in blue), the score's trend with a band as wide as the
// last score's distance from it, a value grid, day marks with the number of
// answers of each day, and the points where the number of sentences changed.
// The left button drags the picture, the right button stretches it.
//
// GraphsView holds the page's view and mouse state and draws onto any DC; the
// window owns the 1000 x 600 surface and copies it onto its panel.
#include <cstddef>
#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "db/dbdeals.h"

class wxDC;

// The texts and circles of one redraw, for a reader that cannot see pixels
// (tests): grid values, day counts, sentence-count labels, the latest count.
struct GraphsMarks {
    struct Text {
        wxPoint at;
        wxString text;
    };
    struct Circle {
        wxPoint centre;
        wxColour fill;
    };
    std::vector<Text> texts;
    std::vector<Circle> circles;
};

class GraphsView {
public:
    // The view: answer number at the left edge, pixels per answer, value at
    // the bottom edge, percent of the height per value unit.
    float fHorStart = 0.0f;
    float fHorScale = 0.2f;
    float fLvlPos = 0.0f;
    float fLvlScale = 1.0f;

    // The view a history opens with: its last 2000 answers (a shorter one
    // starts right of the left edge), from 5 below the lowest score to 5
    // above the highest.
    void SetInitialView(const std::vector<ELAnswPnt>& history);

    // Draws the page for a panel of width x height onto dc (the surface, with
    // its font already chosen). dGrphA/dGrphB: the score's trend over the
    // answer number.
    void ShowGrphs(wxDC& dc, int width, int height, const std::vector<ELAnswPnt>& history, double dGrphA,
                   double dGrphB);

    // The polyline of one curve (mode 1 score, 2 answers per day) for a panel
    // of width x height into points; returns the number of points. Points on
    // one pixel column are thinned to the column's first, lowest and highest.
    int getPointsForDraw(std::vector<wxPoint>& points, const std::vector<ELAnswPnt>& history, int mode, int width,
                         int height) const;

    // One mouse event over the panel (position, buttons down now). True when
    // the view changed and the page must be redrawn.
    bool MouseEvent(int x, int y, bool leftDown, bool rightDown);

    // X of answer n: trunc((n - fHorStart) * fHorScale), in single precision.
    long AnswerX(long n) const;
    // The answers with 0 <= X(n) <= width among the first count: [first, end).
    struct Range {
        size_t first = 0, end = 0;
        bool empty() const { return first >= end; }
    };
    Range VisibleAnswers(size_t count, int width) const;

    // Step 10 and the panel's paint: the surface's 999 x 600 picture onto the panel.
    static void CopySurface(wxDC& panel, wxDC& surface);
    static constexpr int kSurfaceWidth = 1000;
    static constexpr int kSurfaceHeight = 600;

    // When set, each redraw records its texts and circles here (emptied first).
    GraphsMarks* marks = nullptr;

private:
    // Height above the bottom edge of value v in a panel height pixels high.
    double levelHeight(double v, int height) const;
    void drawGrid(wxDC& dc, int width, int height) const;
    void drawTrend(wxDC& dc, int width, int height, const std::vector<ELAnswPnt>& history, double a, double b) const;
    // Day marks and sentence-count lines; the day counts go to labels. Returns
    // the index of the last day mark.
    size_t drawDayMarks(wxDC& dc, int height, const std::vector<ELAnswPnt>& history, Range visible,
                        std::vector<GraphsMarks::Text>& labels) const;
    void drawSentenceLabels(wxDC& dc, const std::vector<ELAnswPnt>& history, Range visible) const;
    void text(wxDC& dc, const wxString& s, int x, int y) const;
    void circle(wxDC& dc, int x, int y) const;  // 6 x 6 around (x, y) with the DC's pen and brush

    // Mouse state between events: the last position of a left drag and of a
    // right drag, the buttons seen at the previous event.
    int iHorXP = 0, iLvlYP = 0;
    int iSclXS = 0, iLvlYS = 0;
    bool bM_leftDown = false, bM_rightDown = false;

    std::vector<wxPoint> pntsDraw;  // the polyline being built, kept to spare an allocation per redraw
    std::vector<GraphsMarks::Text> dayLabels;
};
