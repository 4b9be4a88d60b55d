#pragma once
// WAV images: a 44-byte RIFF/WAVE header (PCM, 16-bit, little-endian)
// followed by the samples, channels interleaved. Sentence sounds, the test
// tone and the learner's recording are all held this way.
#include <cstdint>
#include <memory>
#include <vector>

#include "db/bytes.h"

constexpr int kWavHeaderSize = 44;

// A sound as the player plays it: a WAV image that nobody changes once made;
// whoever holds the pointer may play or draw it.
using SoundImage = std::shared_ptr<const std::vector<unsigned char>>;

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
