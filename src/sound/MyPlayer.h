#pragma once
// Sentence sounds: the MP3 reader that cuts a span of frames out of a module's
// recording, and MakeSound, which turns a sentence's span into a playable WAV
// image (margins, fade-in/out, optional level evening).
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/bytes.h"
#include "sound/mp3decoder.h"

class DbDeals;


constexpr int kSoundBufSize = 8388608;  // the most a sentence's decoded span may take
constexpr int kMp3InputSize = 0xC0000;  // raw frames handed to the decoder at once
constexpr int kWavHeaderSize = 44;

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

    // Indexes sFileName (reusing the index of the file last opened when the
    // file is unchanged) and prepares the decoder. False when the file cannot
    // be read or holds no chain of three frames.
    bool Open();
    // which == 0 sets iStartFrame, else iEndFrame, from a position in 1/11025 s.
    int SetPos(int which, int position);
    // Decodes frames iStartFrame .. iEndFrame-1 (clamped so that at least ten
    // frames of the file are used) into out, at most outCapacity bytes.
    void RawDecode(unsigned char* out, int* length, int* channels, int* sampleRate,
                   int outCapacity = kSoundBufSize);
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Where MakeSound has a span decoded: kSoundBufSize bytes, kept for the
    // next sentence (only the pages a span used are ever touched).
    unsigned char* decodeBuffer();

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

private:
    bool indexFile(int fd, off_t size);

    int m_fd = -1;
    std::unique_ptr<unsigned char[]> m_decodeBuffer;
    // The index of the file last opened, kept across Close: studying a module
    // opens the same file for every sentence.
    struct IndexCache {
        std::string path;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        long long mtimeNs = 0;
        std::vector<int> frameOfs;
        int firstFrameOfs = 0;
        float frameDur = 0.1f;
        int maxPcmBytes = 0;
    } m_cache;
};

// A sound as the player plays it: a WAV image (44-byte header + samples) that
// nobody changes once made; whoever holds the pointer may play or draw it.
using SoundImage = std::shared_ptr<const std::vector<unsigned char>>;

// What MakeSound reads of the settings (a copy: the loader must not read the
// GUI's settings while they are edited).
struct SoundParams {
    float fAddSoundTime = 3.0f;  // s of sound before and after the sentence
    int iAdjustSLevel = 0;       // 1: even out the level second by second
};

// Where a sentence's sound lies: the module recording and the span in it.
struct SoundSource {
    std::string path;   // "Data/" + sounds.sfname
    int isndbg = 0;     // 1/11025 s from the start of the recording
    int isndfn = 0;
};
// The source of sentence id (its items2 row and its module's sounds row);
// none when either row is missing or names no file.
std::optional<SoundSource> findSoundSource(DbDeals& db, int id);

// The WAV image of a sentence's sound, read through player (which keeps the
// last file's frame index); no source gives a 5-second 200 Hz test tone. Null
// when the recording cannot be read.
SoundImage MakeSound(TMyPlayer0802& player, const std::optional<SoundSource>& source, const SoundParams& params);
// The same for sentence id of db; id < 0 gives the test tone, a missing row
// or file gives null.
SoundImage MakeSound(DbDeals& db, TMyPlayer0802& player, int id, const SoundParams& params);

// The level envelope of a decoded span: fade-in over the leading margin,
// one ramp per second of core (to the gain measured around each boundary when
// params.iAdjustSLevel is set), fade-out over the trailing margin. src and dst
// hold frames*channels samples.
void ShapeSoundLevel(const unsigned char* src, unsigned char* dst, int frames, int channels, int sampleRate,
                     const SoundParams& params);
// Linear gain ramp from gFirst to gEnd over samples first..end-1, clipped to +-32760.
void normilizePart(int first, int end, float gFirst, float gEnd, const unsigned char* src, unsigned char* dst);
// Gain that brings the peak of samples first..end-1 to 24576, at most 3.
float getRMS(int first, int end, float unused, const unsigned char* samples);

// WAV image header (44 bytes, PCM 16-bit, little-endian).
struct WavInfo {
    int channels = 0;
    int sampleRate = 0;
    int dataLength = 0;  // bytes of samples
};
void WriteWavHeader(unsigned char* image, int channels, int sampleRate, int dataLength);
WavInfo ReadWavHeader(const unsigned char* image);
// Duration in seconds as the program measures it: data ÷ rate ÷ channels × 0.5;
// 0 for a header without rate or channels.
float SoundDuration(const unsigned char* image);
// The same for an image; 0 for none.
float SoundDuration(const SoundImage& image);

inline int16_t SampleAt(const unsigned char* samples, long index) {
    return static_cast<int16_t>(le::read16(samples + 2 * index));
}
inline void SetSampleAt(unsigned char* samples, long index, int16_t value) {
    le::write16(samples + 2 * index, static_cast<uint16_t>(value));
}
