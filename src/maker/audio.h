#pragma once
// Reading recordings (MP3 through libmpg123; WAV, OGG, FLAC through
// libsndfile), resampling (libsamplerate) and writing MP3 (libmp3lame).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace makemodule {

// The rates an MP3 file can have; other recordings are resampled to 44100 Hz
// before encoding.
bool isMp3Rate(int rate);

// Streams a recording as mono float samples (-1..1) at its own rate.
class AudioReader {
public:
    AudioReader();
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // False with a reason for the learner in *error.
    bool open(const std::string& path, std::string* error);
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    bool isMp3() const { return mp3_; }
    // Up to maxFrames more samples appended to out; 0 at the end. A decoding
    // error past the start ends the stream early (what was read stays good).
    size_t read(std::vector<float>& out, size_t maxFrames);
    // Samples read so far.
    int64_t position() const { return position_; }
    // Total samples when the format tells it up front (-1 for MP3).
    int64_t knownLength() const { return length_; }
    // The recording's length in seconds as far as it can be told without
    // decoding it: exact for WAV, OGG and FLAC; for MP3 from the file's size and
    // its first frame (or its frame count, when it says it), so a file whose
    // bit rate varies may be longer or shorter. -1 when nothing tells.
    double estimatedSeconds() const;
    // MP3 only: byte offset of every frame decoded so far, and samples per frame.
    const std::vector<int64_t>& frameOffsets() const { return frameOffsets_; }
    int samplesPerFrame() const { return samplesPerFrame_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int rate_ = 0, channels_ = 0, samplesPerFrame_ = 0;
    bool mp3_ = false;
    int64_t position_ = 0, length_ = -1;
    std::vector<int64_t> frameOffsets_;
};

// Where the sound that an MP3 file's maker fed to its encoder starts in the
// file's decoded timeline (libmpg123 without gapless trimming, info frame
// decoded as a frame): the info frame, the encoder's delay (from the LAME tag,
// else lame's usual 576) and the decoder's 529 samples. In seconds.
double mp3SourceOffset(const std::string& path);

// Streaming sample-rate conversion of mono float samples.
class Resampler {
public:
    Resampler(int inRate, int outRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
    void push(const float* in, size_t n, std::vector<float>& out);
    void finish(std::vector<float>& out);

private:
    void* state_ = nullptr;
    double ratio_ = 1.0;
    bool same_ = true;
    std::vector<float> buf_;
};

// Mono CBR MP3 without the info frame, so that the decoded timeline is the
// input delayed by delaySamples().
class Mp3Writer {
public:
    Mp3Writer();
    ~Mp3Writer();
    Mp3Writer(const Mp3Writer&) = delete;
    Mp3Writer& operator=(const Mp3Writer&) = delete;
    bool open(const std::string& path, int rate, int kbps, std::string* error);
    bool write(const float* samples, size_t n);
    bool close(std::string* error);
    // Encoder delay + the decoder's 529 samples.
    int delaySamples() const;

private:
    void* lame_ = nullptr;
    std::FILE* file_ = nullptr;
    std::vector<unsigned char> out_;
    bool failed_ = false;
};

}  // namespace makemodule
