#pragma once
// The sound room as the windows use it: the workers' start and end, the
// commands the GUI gives them, and the state of the Learn page's sound buttons.
#include <atomic>
#include <cstddef>
#include <functional>

#include "sound/AudioOut.h"
#include "sound/LoadSoundThread.h"
#include "sound/MyPlayer.h"
#include "sound/PlaySoundThread.h"
#include "sound/RcrdSoundThread.h"
#include "sound/RecordSoundW.h"
#include "sound/SoundGraph.h"

extern std::atomic<bool> bDoPlayingLoop;  // the repeat loop is on (GUI writes, player reads)
extern float fTLen;                       // length of the playback or recording in progress, s
extern int iStrtL;                        // wall-clock second a single playback started
extern int iStrtR;                        // wall-clock second a recording started

// Creates and starts the loader, the player and the recorder, in this order,
// with their flags at 0. nextItem tells the loader which sentence to prepare
// (the GUI's iNxtItem); idleWork is the loader's every-round job (the drain of
// the typed-word queue). Both are called on the loader thread.
void StartSoundWorkers(std::function<int()> nextItem, std::function<void()> idleWork = {});
// Sets every flag to 10, waits for the three workers and closes the audio devices.
void StopSoundWorkers();

// A flag written under its own mutex.
void SetLoaderFlag(int value);
void SetPlayerFlag(int value);
void SetRecorderFlag(int value);
int GetLoaderFlag();
int GetPlayerFlag();
int GetRecorderFlag();

// MakeSound for callers on the GUI thread: holds m_mtLdSnMutex for the call.
int MakeSoundLocked(unsigned char* target, int id);
// Both sentence sounds anew: pcSoundPiece = SoundP0 with top's sound, SoundP1
// with next's; then InitializeRecordMemory.
void PrepareSentenceSounds(int topItem, int nextItem);
// Stops any sound being played.
void StopSound();
// The size of the buffer an image lives in (SoundP0, SoundP1, SoundBody or
// SoundR; 44 for anything else), for SoundGraphLines and AudioOut::play.
size_t SoundImageCapacity(const unsigned char* image);
// Moving to the next sentence: stop the sound, make the prepared buffer the
// current one (topItem is the sentence now on top), tell the loader to refill
// the other one, restart the loop's playing if it is on, reset the recording.
void SwapSoundBuffersOnNext(int topItem);
