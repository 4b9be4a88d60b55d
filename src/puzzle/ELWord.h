#pragma once
// One word tile of the puzzle board: its place, size, row, colour, and the
// typing and statistics information of the word it stands for.
#include <cstdint>
#include <string>
#include <string_view>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

class wxDC;

// Tile colours, packed as 0x00BBGGRR (red in the low byte).
constexpr uint32_t packColour(unsigned r, unsigned g, unsigned b) { return (b << 16) | (g << 8) | r; }
constexpr uint32_t LightCl = packColour(255, 255, 244);  // the tile under the pointer
constexpr uint32_t DarkClw = packColour(222, 232, 232);  // a tile in the pool (on no row)
constexpr uint32_t DarkCla = packColour(234, 234, 234);  // a tile placed on a row

// The font the board measures and draws its tiles with: 16 pt, default family,
// normal style and weight. Needs wx to be initialised.
const wxFont& boardFont();

// Upper/lower-casing of a whole line: the toolkit's conversion, then the
// Cyrillic folding, which the toolkit leaves to the C locale.
wxString upperLine(const wxString& s);
wxString lowerLine(const wxString& s);

class ELWord {
public:
    int iX = 0;
    int iY = 0;
    int iW = 0;      // -1 until measured
    int iH = 0;      // -1 until measured
    int iRow = -1;   // board row from 0 at the top; -1 = in the pool
    // The whole token in UTF-8: a long word keeps all of its text, so the
    // sentence it belongs to stays solvable.
    std::string cWord;
    bool bTypeSign = false;
    int iTypeCount = 0;
    int iStatCount = 0;
    uint32_t lColour = DarkClw;
    // A typing box stands in this tile's place: the window owns the box, puts
    // it where the tile is and keeps sTyped equal to what the box holds.
    bool bTypingBox = false;
    wxString sTyped;

    // New text: size and row unknown (-1), pool colour, no typing box. The
    // typing and statistics fields and the position stay as they are.
    void SetB(std::string_view text);
    // Measures the text with the board font: iW = width + 20, iH = height + 12.
    void SetS(wxDC* dc);
    // Strictly inside: the border pixels are outside.
    bool CheckIn(int x, int y) const;
    // Finds the row that holds the point half a row below the top edge,
    // limited to the rows of a board of height h; unless keepY, snaps onto it.
    void adjustVPosition(int h, int step, bool keepY);
    // The text the tile stands for in the assembled answer.
    wxString GetB() const;
    // Draws the tile; a tile with a typing box is only measured (the box
    // stands in its place).
    void Show(wxDC* dc);

    wxString text() const { return wxString::FromUTF8(cWord.data(), cWord.size()); }

private:
    // The drawn face, kept while text, size, colour and ink stay the same:
    // drawing a rounded tile with its text costs far more than copying it.
    wxBitmap m_face;
    std::string m_faceText;
    int m_faceW = 0, m_faceH = 0;
    uint32_t m_faceColour = 0;
    wxColour m_faceInk;
};
