#pragma once
// libmpg123 set up the one way the program decodes MP3: every frame handed
// over is decoded, an info frame too (so that frame k of the file is frame k
// of the decoded timeline), nothing is trimmed, at the stream's own rate and
// channels. The sentence sounds and the module maker both decode through it,
// so the maker's positions count in the timeline the sounds are cut from.
#include <cstddef>
#include <cstdint>
#include <string>

struct mpg123_handle_struct;

class Mp3Decoder {
public:
    enum class Samples { Int16, Float32 };
    // Gapless: the encoder's delay and padding trimmed as the file's info
    // frame says (only to read what the file says of itself).
    enum class Timeline { EveryFrame, Gapless };

    explicit Mp3Decoder(Samples samples, Timeline timeline = Timeline::EveryFrame);
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;
    // False when libmpg123 could not make a decoder.
    explicit operator bool() const { return m_h != nullptr; }

    // Bytes asked of the decoder at a time in feed mode.
    static constexpr size_t kReadBlock = 8192;
    // Decodes a run of whole frames held in memory as a stream of its own
    // into out, up to capacity bytes less one read block; returns the bytes
    // written. A format change inside the run is followed.
    size_t decodeRun(const unsigned char* frames, size_t size, unsigned char* out, size_t capacity);

    // A file read frame by frame. False when it is no MP3 libmpg123 can read.
    bool open(const std::string& path);
    long rate() const { return m_rate; }
    int channels() const { return m_channels; }
    // Samples a frame of this file holds per channel.
    int samplesPerFrame() const { return m_samplesPerFrame; }
    // The encoder's delay the file's info frame gives, -1 when it gives none.
    long encoderDelay() const;
    // The next frame's samples (interleaved, in the output format asked
    // for, at the file's first rate and channels); false at the end or on
    // an error.
    bool nextFrame(const unsigned char** samples, size_t* bytes);
    // Byte offset in the file of the frame nextFrame gave last.
    int64_t framePosition() const;

private:
    mpg123_handle_struct* m_h = nullptr;
    Samples m_samples;
    long m_rate = 0;
    int m_channels = 0;
    int m_samplesPerFrame = 0;
};
