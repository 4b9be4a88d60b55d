#pragma once
// The Learn page's sound side as the main window uses it: the decisions of
// the record and play timers, the recording view's layout and its colours.
#include <functional>

#include <wx/colour.h>
#include <wx/gdicmn.h>

// Whole seconds of the UTC clock that the record and play timers compare.
long long utcSeconds();
// Asks "Show the answer?" (Yes/No, No the default); true on Yes.
bool askShowAnswerBox();

// The record timer ends a recording at its first tick after
// start + trunc(len) + 2 (3.7 s of sound, len 4.2, started at 100: second 107).
bool recordingTimeIsOver(long long now, long long start, float len);
// The play timer reveals the sentence from second start + trunc(len) on.
bool playbackTimeIsOver(long long now, long long start, float len);


// The level graphs: the line of the sound, the frame and the fill behind it.
inline const wxColour kGraphLineColour(0, 70, 160);
inline const wxColour kGraphFrameColour(150, 190, 200);
inline const wxColour kGraphFillColour(248, 255, 255);

// The recording view on a board of this size: the compared sentence's words
// with the score, the sentence's level graph, the recording's, and the two
// pitch curves under them.
struct RecordingViewLayout {
    wxRect tiles;  // empty: no tiles are shown
    wxRect words, sentence, recording, pitch;
};
RecordingViewLayout recordingViewLayout(const wxSize& board);
// A sentence shown as a puzzle in recording mode: its tiles keep the board's
// upper tilesHeight pixels, and the recording view's parts share the rest.
RecordingViewLayout puzzleRecordingLayout(const wxSize& board, int tilesHeight);

// The words' marks and the pitch curves.
inline const wxColour kWordGoodColour(0, 130, 60);
inline const wxColour kWordDifferentColour(215, 110, 0);
inline const wxColour kWordMissedColour(200, 0, 0);
inline const wxColour kPitchSentenceColour(0, 110, 210);
inline const wxColour kPitchLearnerColour(230, 90, 0);
