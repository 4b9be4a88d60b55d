#pragma once
// MP3 frame headers and the frame index of a recording: where every frame
// starts, as the reader finds them (a chain of headers, each where the one
// before says the next lies), and the figures it derives from them.
#include <cstdint>
#include <vector>

// One parsed MP3 frame header.
struct FrameInfo {
    int32_t iPos = 0;         // byte offset of the header (set by the searches)
    int32_t iVersion = 0;     // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5, -1 reserved
    int32_t iLayer = 0;       // 1..3, -1 reserved
    int32_t iBitRate = 0;     // kbit/s
    int32_t iSampleRate = 0;  // Hz
    int32_t iChannels = 0;    // 1 mono, else 2
    int32_t iFrameSize = 0;   // computed length, padding not included
    int32_t iPadding = 0;
};

struct FrameIndex {
    std::vector<int> frameOfs;  // frame offsets in file order
    int firstFrameOfs = 0;
    float frameDur = 0.1f;      // mean duration of a frame, s
    int maxPcmBytes = 0;        // estimated decoded size of the whole file
};

// Indexes the regular file fd of size bytes, reading it once front to back
// through window (capacity bytes; no copy of the whole recording is made).
// False when it holds no chain of three frames or could not be read to its end.
bool indexMp3File(int fd, int64_t size, unsigned char* window, int capacity, FrameIndex& out);
