#pragma once
// The level envelope of a sentence's decoded span: fade-in over the leading
// margin, one gain ramp per second of the sentence, fade-out over the
// trailing margin.
#include <cmath>

// What a sentence's sound reads of the settings (a copy: the loader must not
// read the GUI's settings while they are edited).
struct SoundParams {
    float fAddSoundTime = 3.0f;  // s of sound before and after the sentence
    int iAdjustSLevel = 0;       // 1: even out the level second by second
    int iPlaySpeed = 100;        // percent of the recording's pace, its pitch kept (slowedImage)
    // The margin as the arithmetic may use it, whatever a caller hands over.
    double margin() const { return std::isfinite(fAddSoundTime) ? fAddSoundTime : 0.0; }
};

// The envelope of a decoded span: fade-in over the leading margin, one ramp
// per second of core (to the gain measured around each boundary when
// params.iAdjustSLevel is set), fade-out over the trailing margin. src and dst
// hold frames*channels samples.
void ShapeSoundLevel(const unsigned char* src, unsigned char* dst, int frames, int channels, int sampleRate,
                     const SoundParams& params);
// Linear gain ramp from gFirst to gEnd over samples first..end-1, clipped to +-32760.
void normilizePart(int first, int end, float gFirst, float gEnd, const unsigned char* src, unsigned char* dst);
// Gain that brings the peak of samples first..end-1 to 24576, at most 3.
float getRMS(int first, int end, float unused, const unsigned char* samples);
