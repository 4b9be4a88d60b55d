// Drawing a tile, and the tiles that stand for typing boxes. Runs on a display.
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "puzzle/ELSentence.h"

namespace {
// Converts a wxString to its UTF-8 bytes, so expected text can be written as byte strings and
// compared with plain std::string equality.
std::string u8(const wxString& s) { return std::string(s.utf8_str()); }

// Every drawing starts from this background. isPaper compares against it exactly, so any pixel
// touched by the tile or its antialiasing counts as not paper.
const wxColour kPaper(255, 255, 230);

// A tile drawn on paper of its own; returns the picture.
wxImage drawTile(ELWord& t, const wxFont* dcFont = nullptr, int w = 300, int h = 120) {
    // The bitmap is 24 bits per pixel with no alpha, so its image data is exactly width*height*3
    // bytes, the size the memcmp in AlwaysWithTheBoardFont compares.
    wxBitmap bmp(w, h, 24);
    {
        // The DC is scoped so that it releases the bitmap before ConvertToImage reads it at the
        // end.
        wxMemoryDC dc(bmp);
        dc.SetBackground(wxBrush(kPaper));
        dc.Clear();
        // With no font given, the DC keeps its default font; AlwaysWithTheBoardFont passes an
        // unrelated font here to show that the tile's output does not follow it.
        if (dcFont) dc.SetFont(*dcFont);
        t.Show(&dc);
    }
    return bmp.ConvertToImage();
}

wxColour at(const wxImage& img, int x, int y) { return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)); }
bool isPaper(const wxImage& img, int x, int y) { return at(img, x, y) == kPaper; }
// Reads a colour constant as 0x00BBGGRR, with red in the low byte; for example, 0x00332211 gives
// red 0x11, green 0x22 and blue 0x33.
wxColour unpack(uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Bounding box of the pixels much darker than the tile's fill.
wxRect inkBox(const wxImage& img, const wxRect& area) {
    // The minimum corner starts past the area and the maximum at -1. If no pixel qualifies, x1
    // stays -1 and an empty rectangle is returned.
    int x0 = area.GetRight() + 1, y0 = area.GetBottom() + 1, x1 = -1, y1 = -1;
    // A pixel is ink when its three channels sum below 300, an average under 100, so a mid-grey
    // border near 128 never counts.
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
            if (img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y) < 3 * 100) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // A rectangle built from two corner points includes both of them, so a single ink pixel gives
    // width 1.
    return x1 < 0 ? wxRect() : wxRect(wxPoint(x0, y0), wxPoint(x1, y1));
}
}  // namespace

TEST(TileDrawing, RoundedFillBorderAndText) {
    // All three colour constants are tried, so the fill check cannot pass by coincidence with a
    // single colour.
    for (uint32_t colour : {DarkClw, DarkCla, LightCl}) {
        ELWord t;
        t.SetB("Hello");
        t.iX = 30;
        t.iY = 20;
        t.lColour = colour;
        const wxImage img = drawTile(t);
        // iW and iH are read only after drawing; Show is expected to have measured the tile and
        // stored its size.
        ASSERT_GT(t.iW, 20) << "measured before drawing";
        ASSERT_GT(t.iH, 12);
        // r and b are the last column and row inside the tile, inclusive; the paper checks below
        // sit 2 pixels beyond them.
        const int r = t.iX + t.iW - 1, b = t.iY + t.iH - 1;

        // The fill, left of the text and in the middle of the height.
        EXPECT_EQ(at(img, t.iX + 4, t.iY + t.iH / 2), unpack(colour));
        EXPECT_EQ(at(img, r - 4, t.iY + t.iH / 2), unpack(colour));
        // A grey border on the straight edges, paper around the tile.
        for (const wxPoint p : {wxPoint(t.iX + t.iW / 2, t.iY), wxPoint(t.iX + t.iW / 2, b), wxPoint(t.iX, t.iY + t.iH / 2),
                                wxPoint(r, t.iY + t.iH / 2)}) {
            const wxColour c = at(img, p.x, p.y);
            // A tolerance of 40 around 128 allows for antialiasing on the border line.
            EXPECT_NEAR(c.Red(), 128, 40) << p.x << "," << p.y;
            EXPECT_NEAR(c.Green(), 128, 40) << p.x << "," << p.y;
        }
        EXPECT_TRUE(isPaper(img, t.iX - 2, t.iY + t.iH / 2));
        EXPECT_TRUE(isPaper(img, r + 2, t.iY + t.iH / 2));
        EXPECT_TRUE(isPaper(img, t.iX + t.iW / 2, t.iY - 2));
        EXPECT_TRUE(isPaper(img, t.iX + t.iW / 2, b + 2));
        // Corner radius 12: the corner pixel itself stays paper.
        EXPECT_TRUE(isPaper(img, t.iX, t.iY));
        EXPECT_TRUE(isPaper(img, r, b));

        // The word in black, starting 10 pixels in and 6 down, inside the tile.
        const wxRect ink = inkBox(img, wxRect(t.iX + 2, t.iY + 2, t.iW - 4, t.iH - 4));
        ASSERT_FALSE(ink.IsEmpty());
        // Allowing between 10 and 13 pixels for the first ink covers the glyph's side bearing. The
        // right and bottom limits require at least 8 and 6 pixels of padding.
        EXPECT_GE(ink.GetLeft(), t.iX + 10);
        EXPECT_LE(ink.GetLeft(), t.iX + 13);
        EXPECT_GE(ink.GetTop(), t.iY + 6);
        EXPECT_LE(ink.GetRight(), r - 8);
        EXPECT_LE(ink.GetBottom(), b - 6);
    }
}

TEST(TileDrawing, AlwaysWithTheBoardFont) {
    ELWord onBoard;
    onBoard.SetB("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 world");
    onBoard.iX = 5;
    onBoard.iY = 5;
    // The copy is taken before drawing, so both tiles start with identical fields, including their
    // still unmeasured size.
    ELWord other = onBoard;
    const wxImage a = drawTile(onBoard, &boardFont());
    const wxFont tiny(wxFontInfo(7).Italic());
    const wxImage b = drawTile(other, &tiny);
    EXPECT_EQ(other.iW, onBoard.iW);
    EXPECT_EQ(other.iH, onBoard.iH);
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    // A byte-for-byte comparison of the RGB data. It is valid because both bitmaps are 300x120 and
    // 24-bit.
    EXPECT_EQ(0, memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3));
}

TEST(TileDrawing, CyrillicAndLongWordsShowTheirText) {
    std::string longCyr;
    // Thirty copies of one two-byte UTF-8 character make a long word.
    for (int i = 0; i < 30; ++i) longCyr += "\xD1\x8F";
    ELSentence s;
    s.stringToWords(("\xD1\x91\xD0\xB6 " + longCyr).c_str(), nullptr, false);
    for (int i = 0; i < s.iWordsN; ++i) {
        ELWord& t = s.aWords[i];
        t.iX = 4;
        t.iY = 4;
        // A 900-pixel-wide canvas lets the long tile fit without being clipped by the bitmap.
        const wxImage img = drawTile(t, nullptr, 900, 80);
        const wxRect ink = inkBox(img, wxRect(t.iX + 2, t.iY + 2, t.iW - 4, t.iH - 4));
        ASSERT_FALSE(ink.IsEmpty()) << t.cWord;
        // The ink must span more than three quarters of the width left after 20 padding pixels;
        // for iW 420, that is more than 300, so a truncated word fails.
        EXPECT_GT(ink.GetWidth(), (t.iW - 20) * 3 / 4) << "the whole word is drawn: " << t.cWord;
    }
}

TEST(TileDrawing, RedrawsWhatChanged) {
    wxBitmap bmp(400, 100, 24);
    wxMemoryDC dc(bmp);
    // The bitmap is deselected before conversion and reselected afterwards, so the same DC, and
    // state set on it such as the text colour, carries across paints.
    auto paint = [&](ELWord& t) {
        dc.SetBackground(wxBrush(kPaper));
        dc.Clear();
        t.Show(&dc);
        dc.SelectObject(wxNullBitmap);
        const wxImage img = bmp.ConvertToImage();
        dc.SelectObject(bmp);
        return img;
    };
    ELWord t;
    t.SetB("cat");
    t.iX = 20;
    t.iY = 10;
    wxImage img = paint(t);
    EXPECT_EQ(at(img, t.iX + 4, t.iY + t.iH / 2), unpack(DarkClw));
    // The ink width of "cat" is kept for comparison with the longer word later.
    const int narrow = inkBox(img, wxRect(t.iX + 2, t.iY + 2, t.iW - 4, t.iH - 4)).GetWidth();

    t.lColour = LightCl;  // hovered
    img = paint(t);
    EXPECT_EQ(at(img, t.iX + 4, t.iY + t.iH / 2), unpack(LightCl));

    t.iX = 200;  // moved: drawn where it is now
    img = paint(t);
    // x 24 lies inside where the tile stood at iX 20; after moving, nothing may be drawn there.
    EXPECT_TRUE(isPaper(img, 24, t.iY + t.iH / 2));
    EXPECT_EQ(at(img, t.iX + 4, t.iY + t.iH / 2), unpack(LightCl));

    t.SetB("caterpillar");  // new text, measured again on drawing
    t.lColour = DarkCla;
    img = paint(t);
    EXPECT_EQ(at(img, t.iX + 4, t.iY + t.iH / 2), unpack(DarkCla));
    // "caterpillar" has 11 letters against 3, so if the text is measured again its ink should be
    // more than twice as wide.
    EXPECT_GT(inkBox(img, wxRect(t.iX + 2, t.iY + 2, t.iW - 4, t.iH - 4)).GetWidth(), narrow * 2);

    dc.SetTextForeground(wxColour(200, 0, 0));  // the dc's text colour is used
    img = paint(t);
    bool red = false;
    for (int y = t.iY; y < t.iY + t.iH; ++y)
        for (int x = t.iX; x < t.iX + t.iW; ++x) red = red || (img.GetRed(x, y) > 150 && img.GetGreen(x, y) < 60);
    EXPECT_TRUE(red);
}

// A typing box stands in a tile's place: the window owns the box and hands
// the tile what it holds.
TEST(TypingBox, GetBComparesTheTypedWordWithoutPunctuationOrCase) {
    ELWord t;
    t.SetB("cat,");
    t.bTypingBox = true;
    // Each case pairs what was typed into the box with what GetB must return.
    const std::pair<const char*, const char*> cases[] = {
        {"CAT", "cat,"},     // right: the tile's own text, with its comma
        {"cat", "cat,"},
        {"Cat,", "cat,"},    // typed with the comma: differs, so the typed word, lower-cased
        {"dog", "dog"},
        {"", ""},
        {"CATS", "cats"},
    };
    for (const auto& [typed, result] : cases) {
        t.sTyped = wxString::FromUTF8(typed);
        EXPECT_EQ(u8(t.GetB()), result) << typed;
    }
    t.SetB("\xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA!");
    t.bTypingBox = true;
    t.sTyped = wxString::FromUTF8("\xD1\x91\xD0\xB6\xD0\xB8\xD0\xBA");
    // For the non-ASCII word, GetB must hand back the tile's own cWord, just as "CAT" gives back
    // "cat,".
    EXPECT_EQ(t.cWord, u8(t.GetB()));
}

TEST(TypingBox, SentenceWithABoxIsRightWhenTheBoxHoldsTheWord) {
    wxBitmap bmp(1000, 500);
    wxMemoryDC dc(bmp);
    ELSentence s;
    s.stringToWords("The cat, the dog.", &dc, false);  // tiles: dog. the cat, The
    // Tile 2 is "cat,", following the reversed tile order noted above.
    s.aWords[2].bTypingBox = true;
    // A fixed seed keeps the arrangement the same on every run.
    std::mt19937 chance(2);
    s.rearrangeWords(2, 800, 400, boardRowStep(&dc), chance);
    // An empty box leaves the sentence wrong even though the tiles are in place.
    s.aWords[2].sTyped = "";
    EXPECT_FALSE(s.doCheckSentence());
    s.aWords[2].sTyped = "CAT";
    EXPECT_TRUE(s.doCheckSentence());
    // The line shows the tile's own text, "cat," with its comma, rather than the typed "CAT". Each
    // word is followed by a space.
    EXPECT_EQ(u8(s.getPuzzleLine()), "The cat, the dog. ");
    s.aWords[2].sTyped = "dog";
    EXPECT_FALSE(s.doCheckSentence());
}

TEST(TypingBox, ATileWithABoxIsMeasuredAndDrawsNothing) {
    ELWord t;
    t.SetB("window");
    t.bTypingBox = true;
    t.iX = 120;
    t.iY = 48;
    const wxImage img = drawTile(t);
    EXPECT_GT(t.iW, 20) << "measured";
    EXPECT_EQ(t.iX, 120);
    EXPECT_EQ(t.iY, 48);
    // Every third pixel is sampled; ASSERT stops at the first pixel that is not paper, instead of
    // reporting thousands.
    for (int y = 0; y < img.GetHeight(); y += 3)
        for (int x = 0; x < img.GetWidth(); x += 3) ASSERT_TRUE(isPaper(img, x, y)) << x << "," << y;
}
