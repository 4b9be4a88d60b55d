#pragma once
// The MP3 reader: cuts a span of frames out of a module's recording and
// decodes it.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "sound/mp3decoder.h"
#include "sound/mp3frames.h"

constexpr int kSoundBufSize = 8388608;  // the most a sentence's decoded span may take
constexpr int kMp3InputSize = 0xC0000;  // raw frames handed to the decoder at once

class TMyPlayer0802 {
public:
    TMyPlayer0802();
    ~TMyPlayer0802();
    TMyPlayer0802(const TMyPlayer0802&) = delete;
    TMyPlayer0802& operator=(const TMyPlayer0802&) = delete;

    // Parses 4 header bytes; returns the computed frame length (one less than
    // the standard's when the fraction is below one half, padding not added).
    static int GetMp3FrameInfo(const unsigned char* header, FrameInfo* info);
    // A usable header at data[pos] (the caller guarantees pos + 4 <= length).
    static bool IsFrameSync(const unsigned char* header);
    // The header following a frame at p with computed length f: the first of
    // p+f+3, p+f+2, p+f+1, p+f, p+f-1 that passes the sync test; -1 if none.
    static int FindNextHeader(const unsigned char* data, int length, int p, int f);
    // First frame at or after start that begins a chain of three frames.
    static bool findFirstHeaderFromPos(const unsigned char* data, int length, int start, FrameInfo* info);

    // Indexes sFileName and prepares the decoder. The index of a file opened
    // lately is reused while the file is unchanged; with bKeepFrameIndex, an
    // index kept in the cache folder is read instead of walking the file, and
    // a new one is kept there. False when the file cannot be read or holds no
    // chain of three frames.
    bool Open();
    // which == 0 sets iStartFrame, else iEndFrame, from a position in 1/11025 s.
    int SetPos(int which, int position);
    // Decodes frames iStartFrame .. iEndFrame-1 (clamped so that at least ten
    // frames of the file are used) into out, at most outCapacity bytes.
    void RawDecode(unsigned char* out, int* length, int* channels, int* sampleRate,
                   int outCapacity = kSoundBufSize);
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }
    // The capacity RawDecode needs for the span now set (clamped as it
    // clamps it): enough for every frame of the span, at most kSoundBufSize.
    size_t spanDecodeCapacity();

    std::string sFileName;
    // The raw frames handed to the decoder; while a file is indexed, the
    // window through which it is read.
    unsigned char acInput[kMp3InputSize];
    std::unique_ptr<Mp3Decoder> mpDecoder;
    int iFirstFrameOfs = 0;
    int iStartFrame = 0;
    int iEndFrame = 0;
    std::vector<int> piFrameOfs;  // frame offsets in file order
    int iFrameCount = 0;
    float fFrameDur = 0.1f;
    int iMaxPcmBytes = 0;
    // Read and write the index kept in the learner's cache folder (frameindexfile.h).
    bool bKeepFrameIndex = false;

private:
    // Holds the span within the file and at least ten frames long.
    void clampSpan();

    int m_fd = -1;
    // The indexes of the files opened last, kept across Close, the latest
    // first: studying a module opens the same file for every sentence, and a
    // session mixing modules goes back and forth between a few.
    struct IndexCache {
        std::string path;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        long long mtimeNs = 0;
        FrameIndex index;
    };
    static constexpr size_t kKeptIndexes = 4;
    std::vector<IndexCache> m_cache;
};
