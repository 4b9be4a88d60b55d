#pragma once
// The Learn page's sound side as the main window uses it: the decisions of
// the record and play timers and the colours of the level graphs.
#include <functional>

#include <wx/colour.h>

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
