#pragma once
// What every suite that shows windows needs, written once: letting the event
// loop run, waiting on a condition with a generous deadline, reading back
// drawn pixels, and screenshots for people to look at. Header only: the
// suites that draw link wxWidgets, the others never include it.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdlib>
#include <string>

#include "common/testutil.h"

// The longest a wait on a condition lasts unless a test says otherwise.
constexpr int kWaitMs = static_cast<int>(std::chrono::milliseconds(kWaitLimit).count());

// Lets the event loop run for about ms milliseconds: a turn for what is
// already queued (a repaint, a posted event), never a wait for something
// to happen, which is waitFor's work.
inline void pump(int ms = 30) {
    wxStopWatch watch;
    do {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(2);
    } while (watch.Time() < ms);
}

// Runs the event loop until done() holds; false when it still does not after
// ms milliseconds.
template <class F>
bool waitFor(F&& done, int ms = kWaitMs) {
    wxStopWatch watch;
    while (!done()) {
        if (watch.Time() > ms) return done();
        pump(10);
    }
    return true;
}

// A bitmap with a memory DC on it; image() reads what was drawn.
struct Surface {
    wxBitmap bitmap;
    wxMemoryDC dc;
    Surface(int width, int height) : bitmap(width, height, 24) { dc.SelectObject(bitmap); }
    wxImage image() {
        dc.SelectObject(wxNullBitmap);
        wxImage img = bitmap.ConvertToImage();
        dc.SelectObject(bitmap);
        return img;
    }
};

inline wxColour pixelAt(const wxImage& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.GetWidth() || y >= img.GetHeight()) return wxColour(1, 2, 3);
    return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

// Colours within a few steps per channel (anti-aliasing, JPEG rounding).
inline bool near(const wxColour& a, const wxColour& b, int tolerance = 8) {
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

inline ::testing::AssertionResult colourIs(const wxImage& img, int x, int y, const wxColour& want, int tolerance = 8) {
    const wxColour got = pixelAt(img, x, y);
    if (near(got, want, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got.GetAsString(wxC2S_CSS_SYNTAX)
                                         << ", expected " << want.GetAsString(wxC2S_CSS_SYNTAX);
}

// The X server's picture of a screen rectangle, written to file (the
// toolkit's screen context shows a stale picture on GTK 3).
inline void captureScreen(const wxRect& r, const std::string& file) {
    const std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                            "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " '" + file + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}
