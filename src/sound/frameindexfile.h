#pragma once
// The frame index of a recording kept in the learner's cache folder
// (~/.cache/Lexorin/frames/<name>-<hash of its path>.frames), so that the
// first sentence of a session need not walk every frame header of a long
// recording again. An index is trusted only while the recording has the
// size and modification time it had when the index was made, and only when
// it is whole; anything else is ignored and the index made anew.
#include <cstdint>
#include <string>

#include "sound/mp3frames.h"

// What a kept index must match: the recording as fstat sees it.
struct RecordingStamp {
    int64_t size = -1;
    int64_t mtimeNs = 0;
};

// Where the index of recording is kept; empty when no cache folder is known.
std::string frameIndexPath(const std::string& recording);
// False (out untouched) for a missing, stale, damaged or oversized file.
bool readFrameIndexFile(const std::string& path, const RecordingStamp& stamp, FrameIndex& out);
// Writes through a fresh file and a rename, so that a reader never sees half
// an index; false when the folder cannot be written (the index is then made
// again next time: a read-only module folder costs time, never the sound).
bool writeFrameIndexFile(const std::string& path, const RecordingStamp& stamp, const FrameIndex& index);
