#pragma once
// A sentence's sound: the frames of its span (plus a margin on both sides)
// cut out of the module's recording, decoded and shaped into a WAV image; and
// the test tone that stands for a sentence without a recording.
#include <optional>
#include <string>

#include "sound/envelope.h"
#include "sound/wavimage.h"

class TMyPlayer0802;

// Where a sentence's sound lies: the module recording and the span in it.
struct SoundSource {
    std::string path;   // "Data/" + sounds.sfname
    int isndbg = 0;     // 1/11025 s from the start of the recording
    int isndfn = 0;
};

// The WAV image of a sentence's sound, read through player (which keeps the
// last file's frame index); no source gives a 5-second 200 Hz test tone.
// Null when the recording cannot be read.
SoundImage MakeSound(TMyPlayer0802& player, const std::optional<SoundSource>& source, const SoundParams& params);
