#pragma once
// The learner's voice as a WAV image in a buffer of kSoundRSize bytes: its
// reset for each sentence and the header of a recording. The sound desk owns
// the buffer and the capture; these only write the buffer.
#include "sound/wavimage.h"

constexpr int kSoundRSize = 4194304;  // the recording buffer: 44-byte header + samples

// An empty recording: silence as long as `current` plus one second, announced
// at 22050 Hz (a sentence without a sound yet counts as none).
void InitializeRecordMemory(unsigned char* record, const SoundImage& current);
// The final header of a recording of x seconds (11025 Hz, x + 0.2 s); the
// samples to capture (0 for a length that is none).
int WriteRecordHeader(unsigned char* record, float x);
