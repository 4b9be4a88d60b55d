/*
 * Writes and reads the 44-byte PCM WAV header at fixed offsets through the little-endian helpers,
 * and derives a sound's length in seconds from the header alone, so an image shorter than the
 * header counts as silent.
 */
#include "sound/wavimage.h"

#include <climits>
#include <cstring>

#include "db/bytes.h"

void WriteWavHeader(unsigned char* p, int channels, int sampleRate, int dataLength) {
    std::memcpy(p, "RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the samples, so 22050 data bytes give 22086.
    le::write32(p + 4, static_cast<uint32_t>(dataLength + 36));
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    le::write32(p + 16, 16);
    le::write16(p + 20, 1);
    le::write16(p + 22, static_cast<uint16_t>(channels));
    le::write32(p + 24, static_cast<uint32_t>(sampleRate));
    // Byte rate and block align assume 16-bit samples, 2 bytes per sample per channel: mono at
    // 11025 Hz gives 22050 bytes a second.
    le::write32(p + 28, static_cast<uint32_t>(sampleRate * 2 * channels));
    le::write16(p + 32, static_cast<uint16_t>(2 * channels));
    le::write16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    le::write32(p + 40, static_cast<uint32_t>(dataLength));
}

WavInfo ReadWavHeader(const unsigned char* p) {
    WavInfo w;
    w.channels = le::read16(p + 22);
    w.sampleRate = static_cast<int>(le::read32(p + 24));
    const uint32_t len = le::read32(p + 40);
    // The 32-bit length is capped at INT_MAX so a huge field cannot turn negative in the int.
    w.dataLength = len > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(len);
    return w;
}

float SoundDuration(const SoundImage& image) {
    return image && image->size() >= kWavHeaderSize ? SoundDuration(image->data()) : 0.0f;
}

float SoundDuration(const unsigned char* image) {
    WavInfo w = ReadWavHeader(image);
    if (w.sampleRate <= 0 || w.channels <= 0) return 0.0f;
    // Two bytes a sample: 44100 data bytes, mono, 22050 Hz give 44100 / 22050 / 1 × 0.5 = 1.0 s.
    return static_cast<float>(static_cast<double>(w.dataLength) / w.sampleRate / w.channels * 0.5);
}
