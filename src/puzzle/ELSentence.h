#pragma once
// The sentence on the puzzle board: up to 100 word tiles, the right answer,
// the layouts, pushing a row apart, reading back and checking the answer.
// Nothing here needs a window; measuring and drawing need a wxDC.
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "puzzle/ELWord.h"

class wxDC;
class DbDeals;

constexpr int kMaxTiles = 100;       // tiles a sentence holds
constexpr int kMaxLetterTiles = 98;  // tiles of a sentence cut into letters
constexpr int kAnswerRows = 7;       // rows 0..6 form the answer
constexpr int kTypingBoxes = 3;      // words typed in one sentence at most
constexpr int kNoTypingKey = 65535;  // a typing key this large chooses no box

// Row height of the board for the board font: the height of "III" plus 20.
int boardRowStep(wxDC* dc);

// The words of a sentence (UTF-8) in reading order, cut as its tiles are in
// word mode (all of them, also past the 100 a sentence has tiles for).
std::vector<std::string_view> cutSentenceWords(std::string_view text);

// A place for a tile on the board: its top-left corner and its row.
struct BoardSlot {
    int x, y, row;
};

class ELSentence {
public:
    int iWordsN = 0;
    // In word mode entry 0 is the last word of the sentence and entry
    // iWordsN-1 the first; in letter mode letters stand in text order.
    ELWord aWords[kMaxTiles];
    wxString sCheckLine;  // the right answer: every tile's text and a space, upper-cased
    wxString sSentence;   // the whole sentence, upper-cased

    // Replaces the tiles with those of text (UTF-8). Word mode cuts at spaces
    // (the first 100 words get tiles); letter mode makes a tile of every
    // character other than a space (at most 98). Tiles are measured on dc with
    // the board font; with a null dc they stay unmeasured (iW = iH = -1) and
    // Show measures them.
    void stringToWords(const char* text, wxDC* dc, bool byChar);
    // Initial layout on a board of w x h with rows of height step: mode 2 =
    // reading order, any other mode = the shuffled pool; both draw from chance.
    void rearrangeWords(int mode, int w, int h, int step, std::mt19937& chance);
    // Pushes the tiles of tile k's row apart from tile k (w, h unused).
    void doCheckWordsOverlap(int k, int w, int h);
    // The answer as assembled on rows 0..6, left to right, each tile's text
    // followed by a space.
    wxString getPuzzleLine() const;
    // The assembled answer equals the right one (case never counts).
    bool doCheckSentence() const;

    // Helpers for the board's gestures.
    // Lowest tile index whose inside holds (x, y), or -1.
    int hitTest(int x, int y) const;
    // Moves tile k by (dx, dy); its row follows without snapping.
    void moveWord(int k, int dx, int dy, int h, int step);
    // Snaps tile k onto the row it lies in.
    void snapWord(int k, int h, int step);
    // Where tile k goes when it is sent to the end of the answer on a board
    // of w x h with rows of height step: 15 px after the last tile of the
    // lowest row in use, or, when the row is full, at x 25 on the rows below.
    // Tiles in the way (the pool's, or any other) are passed, and a place
    // must lie on the board; when nothing is free from the lowest row in use
    // down, the rows in use above it are tried the same way. None: the board
    // has no free place for the tile.
    std::optional<BoardSlot> endOfAnswerSlot(int k, int w, int h, int step) const;

    // The typing record (items2.strind): "%i %i " (typing sign, typing count)
    // for every tile from index 0 up.
    void parseTypingSigns(const char* text);
    std::string getTypingSigns() const;
    // Typing rating on the given scale: 8 without typing candidates, else
    // min(iTypeCount * iStatCount) * 900 / scale within 10..900.
    float getInpRating(int scale) const;
    // Looks every tile's word up in the word statistics (wrdstt): sets
    // bTypeSign and iStatCount, and, when both arrays (100 entries) are given,
    // the typing priority (icount * iTypeCount) and tile index of every
    // typing candidate.
    void fillWordsTypingAndStatInfo(DbDeals& db, int* products, int* indices);
    // The tiles to type, from the keys above (products preset to kNoTypingKey,
    // indices to 0, both of 100 entries; they are sorted in place): the three
    // smallest keys below kNoTypingKey (equal keys in tile order), returned in
    // ascending tile order with -1 after them. Returns how many (0..3).
    int chooseTypingTiles(int* products, int* indices, int tiles[kTypingBoxes]) const;
    // Typing boxes stand on these tiles from now on: each tile grows by 20
    // pixels for its box and reads back what the box holds (sTyped, empty now).
    void attachTypingBoxes(const int* tiles, int n);
    // The typing answer for the tiles typed in boxes: each counter drops by 2
    // (not below 0) when the answer was revealed, else rises by 1. Returns the
    // words typed right (lower-cased, trimmed) for the word statistics queue.
    std::vector<wxString> applyTypingAnswer(const int* tiles, int n, bool revealed);
    // Smallest iStatCount of the tiles, at most 9999.
    int getMinStatRating() const;
    // The sentence with its most frequent inner words masked by '*' for a
    // recording rating rv (0..100); the first and last words stay readable.
    wxString getRecordingLine(float rv) const;
};

// The word statistics row of word (lower-cased, trimmed): "*s", "*d" and
// "*ll" endings of words longer than 4 characters are cut first (suffixCut).
bool FindWordInStat(DbDeals& db, wxString word, int& istate, int& icount, bool& suffixCut);
