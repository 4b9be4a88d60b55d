#pragma once
// Shared pieces of the Graphs page and pictures window tests: a drawing
// surface whose pixels can be read back, colour checks and event pumping.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdlib>

// Lets the event loop run for about ms milliseconds.
inline void pumpEvents(int ms = 30) {
    wxStopWatch watch;
    do {
        wxYield();
        wxTheApp->ProcessIdle();
        wxMilliSleep(2);
    } while (watch.Time() < ms);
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
