#pragma once
// The level graph of a WAV image as line segments, for the window that draws
// it (the sentence's sound above, the learner's recording below).
#include <cstddef>
#include <vector>

struct SoundGraphLine {
    int x1, y1, x2, y2;
};

// The polyline of the first channel over left..left+width, centred at
// top + height/2, the image's span plus 0.1 s filling the width. No more than
// capacity bytes of the image are drawn, and only the first `readable` are
// read: the samples after them count as silence (a recording in progress,
// whose microphone is still writing there). The frame rectangle is the caller's.
std::vector<SoundGraphLine> SoundGraphLines(const unsigned char* image, size_t capacity, size_t readable, int left,
                                            int top, int width, int height);
