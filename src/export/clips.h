#pragma once
// A sentence's own sound as an MP3 file: the frames of the module's
// recording that cover its span, copied as they are (no decoding, no new
// encoding, so nothing is lost and 500 sentences take well under a second).
// The span's ends go to the nearest frame boundary: a clip is as long as its
// sentence to half a frame at each end (13 ms at 44.1 kHz), and one frame
// more at its start when the sentence's first frame keeps part of its data in
// the frame before (the bit reservoir): decoders skip a frame whose data lies
// before the clip, and the first frame they decode after a cut sounds rough,
// so both fall before the sentence. (At low bit rates a frame may reach
// further back; its sentence then begins a little rough.)
#include <string>
#include <vector>

class SentenceClips {
public:
    SentenceClips() = default;
    ~SentenceClips();
    SentenceClips(const SentenceClips&) = delete;
    SentenceClips& operator=(const SentenceClips&) = delete;

    // Indexes the frames of the recording; false when it cannot be read or
    // holds no MP3 frames.
    bool open(const std::string& recording);
    // The clip of the span [begin, end] in 1/11025 s, as the sentence rows
    // count; empty when the span holds no frame of the file.
    std::string clip(int begin, int end);
    // Seconds of sound in one frame.
    double frameSeconds() const { return m_frameDur; }

private:
    int m_fd = -1;
    std::vector<long long> m_ofs;  // frame offsets, and one past the last frame's end
    double m_frameDur = 0;
    bool m_quarterPositions = false;
    bool m_infoFrame = false;      // frame 0 is an encoder's info frame, not sound
};
