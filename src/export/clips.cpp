#include "export/clips.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "sound/MyPlayer.h"

namespace {

// How far back in the frames before it a Layer III frame's sound data begins
// (its bit reservoir): the first 9 bits (MPEG-1) or 8 bits (MPEG-2 and 2.5)
// after the header and its checksum; -1 for a frame of another layer.
int mainDataBegin(const unsigned char* f, size_t length) {
    if (length < 8 || !TMyPlayer0802::IsFrameSync(f)) return -1;
    FrameInfo h;
    TMyPlayer0802::GetMp3FrameInfo(f, &h);
    if (h.iLayer != 3) return -1;
    const unsigned char* side = f + ((f[1] & 1) == 0 ? 6 : 4);
    return h.iVersion == 1 ? (side[0] << 1) | (side[1] >> 7) : side[0];
}

}  // namespace

SentenceClips::~SentenceClips() {
    if (m_fd >= 0) ::close(m_fd);
}

bool SentenceClips::open(const std::string& recording) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_ofs.clear();
    TMyPlayer0802 player;
    player.sFileName = recording;
    if (!player.Open() || player.iFrameCount < 1) return false;
    for (int i = 0; i < player.iFrameCount; ++i) m_ofs.push_back(player.piFrameOfs[static_cast<size_t>(i)]);
    player.Close();
    m_fd = ::open(recording.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return false;
    // The last frame ends where its header says (a tag may follow it).
    unsigned char head[4] = {};
    const long long last = m_ofs.back();
    FrameInfo info;
    m_frameDur = 0;
    // A frame holds a fixed number of samples: the exact duration, where
    // the reader's average (bytes over bit rate) is a little short.
    if (::pread(m_fd, head, 4, m_ofs.front()) == 4 && TMyPlayer0802::IsFrameSync(head)) {
        TMyPlayer0802::GetMp3FrameInfo(head, &info);
        const int samples = info.iLayer == 1 ? 384 : info.iLayer == 3 && info.iVersion != 1 ? 576 : 1152;
        if (info.iSampleRate > 1) m_frameDur = static_cast<double>(samples) / info.iSampleRate;
    }
    if (::pread(m_fd, head, 4, last) == 4 && TMyPlayer0802::IsFrameSync(head)) {
        TMyPlayer0802::GetMp3FrameInfo(head, &info);
        // The parser's length can be one short; the standard's is the floor.
        const double per = (info.iVersion == 1 ? 144000.0 : 72000.0) * info.iBitRate / info.iSampleRate;
        m_ofs.push_back(last + static_cast<long long>(per) + info.iPadding);
    }  // else the last frame's start ends the file: that frame is left out
    // An encoder's info frame ("Xing"/"Info" in its side data) carries no
    // sound; in a clip a player would take it for the whole file's.
    unsigned char first[64] = {};
    const ssize_t got = ::pread(m_fd, first, sizeof first, m_ofs.front());
    const auto end = first + std::max<ssize_t>(got, 0);
    m_infoFrame = std::search(first, end, "Xing", "Xing" + 4) != end || std::search(first, end, "Info", "Info" + 4) != end;
    // One old module counts its positions four times too large.
    std::string lower = recording;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    m_quarterPositions = lower.find("hp_02_28_2") != std::string::npos;
    return m_frameDur > 0;
}

std::string SentenceClips::clip(int begin, int end) {
    if (m_fd < 0 || m_ofs.size() < 2 || end <= begin) return {};
    if (m_quarterPositions) begin /= 4, end /= 4;
    const long long frames = static_cast<long long>(m_ofs.size()) - 1;
    auto frameAt = [&](int position) {
        return std::clamp<long long>(std::llround(position / 11025.0 / m_frameDur), 0, frames);
    };
    long long a = frameAt(begin), b = frameAt(end);
    const long long firstSound = m_infoFrame ? 1 : 0;
    a = std::max(a, firstSound);
    if (b <= a) return {};
    // The sentence's first frame keeps data in the frame before it: that
    // frame comes along (silent), where a frame is short enough for the clip
    // to stay as long as its sentence to 50 ms.
    if (a > firstSound && m_frameDur <= 0.027) {
        unsigned char f[8] = {};
        if (::pread(m_fd, f, sizeof f, m_ofs[static_cast<size_t>(a)]) == sizeof f && mainDataBegin(f, sizeof f) > 0) --a;
    }
    std::string bytes(static_cast<size_t>(m_ofs[static_cast<size_t>(b)] - m_ofs[static_cast<size_t>(a)]), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t r = ::pread(m_fd, bytes.data() + got, bytes.size() - got, m_ofs[static_cast<size_t>(a)] + static_cast<long long>(got));
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    bytes.resize(got);
    return bytes;
}
