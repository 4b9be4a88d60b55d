#pragma once
// The learner's voice: the record buffer and the start of a recording.
#include <atomic>

constexpr int kSoundRSize = 4194304;

// The recording as a WAV image (mono 16-bit). The GUI thread writes its
// header before a recording; the input device fills the samples meanwhile
// the GUI draws them.
extern unsigned char SoundR[kSoundRSize];
extern unsigned char* const pcSoundRcrds;  // what the player plays on flag 3: always SoundR

// Prepares SoundR for a new recording: silence as long as the current
// sentence (pcSoundPiece) plus one second, announced at 22050 Hz. A capture
// still running is ended first.
void InitializeRecordMemory();
// Writes the final header (11025 Hz, x + 0.2 s) and starts capturing x
// seconds into SoundR. False when there is no input device.
bool StartRecord(float x);
