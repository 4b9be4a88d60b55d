#pragma once
// A sentence's sound played slower with its pitch kept (time stretching by
// librubberband), for learners who cannot yet follow a fast speaker.
#include "sound/wavimage.h"

// The speeds the learning page offers, fastest first; 1 is the sound as it is.
inline constexpr int kPlaySpeeds[] = {100, 90, 80, 70, 60, 50};  // percent
constexpr int kSlowestSpeed = 50, kFullSpeed = 100;

// The image played at speed percent of its pace (kSlowestSpeed..kFullSpeed;
// other values are brought into that range): as long as its length ÷ speed,
// its pitch unchanged. At full speed, or for an image without samples, the
// image itself.
SoundImage slowedImage(const SoundImage& image, int speedPercent);
