#include "sound/mp3frames.h"

#include <unistd.h>

#include <algorithm>

#include "sound/MyPlayer.h"
#include "text/log.h"
#include "text/numbers.h"

namespace {

// Bit rates in kbit/s by bit-rate index.
const int kRateV1L1[16] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0};
const int kRateV1L2[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
const int kRateV1L3[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
const int kRateV2L1[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0};
const int kRateV2L23[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
const int kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

}  // namespace

int TMyPlayer0802::GetMp3FrameInfo(const unsigned char* b, FrameInfo* fi) {
    FrameInfo f;
    f.iPos = fi ? fi->iPos : 0;
    switch ((b[1] >> 3) & 3) {
        case 0: f.iVersion = 3; break;
        case 1: f.iVersion = -1; break;
        case 2: f.iVersion = 2; break;
        default: f.iVersion = 1; break;
    }
    switch ((b[1] >> 1) & 3) {
        case 0: f.iLayer = -1; break;
        case 1: f.iLayer = 3; break;
        case 2: f.iLayer = 2; break;
        default: f.iLayer = 1; break;
    }
    int bri = b[2] >> 4;
    if (f.iVersion < 0 || f.iLayer < 0) {
        f.iBitRate = 1;
    } else if (f.iVersion == 1) {
        f.iBitRate = f.iLayer == 1 ? kRateV1L1[bri] : f.iLayer == 2 ? kRateV1L2[bri] : kRateV1L3[bri];
    } else {
        f.iBitRate = f.iLayer == 1 ? kRateV2L1[bri] : kRateV2L23[bri];
    }
    int sri = (b[2] >> 2) & 3;
    // A reserved version, or the reserved rate index that the sync test
    // excludes anyway, gives 1 Hz rather than a division by zero.
    f.iSampleRate = (f.iVersion < 0 || sri == 3) ? 1 : kSampleRates[f.iVersion - 1][sri];
    f.iPadding = (b[2] >> 1) & 1;
    f.iChannels = b[3] >= 0xC0 ? 1 : 2;
    double k = f.iVersion == 1 ? 144000.0 : 72000.0;
    f.iFrameSize = static_cast<int>(k * f.iBitRate / f.iSampleRate - 0.5);
    if (fi) *fi = f;
    return f.iFrameSize;
}

bool TMyPlayer0802::IsFrameSync(const unsigned char* b) {
    return b[0] == 0xFF && b[1] >= 0xE0 && b[2] >= 0x10 && b[2] <= 0xEF && (b[2] & 0x0C) != 0x0C;
}

namespace {

// The searches read 4-byte headers through a source: the bytes in memory, or
// a file through a window.
struct MemorySource {
    const unsigned char* data;
    const unsigned char* at(long long pos) { return data + pos; }
};

// A file seen through a buffer that slides along it. Reloads keep some bytes
// before the asked position, so that the search's look-ahead (at most two
// frames of 72 KB) and its return to the next candidate stay in the buffer.
class FileSource {
public:
    FileSource(int fd, long long length, unsigned char* buffer, int capacity)
        : m_fd(fd), m_length(length), m_buf(buffer), m_cap(capacity) {}
    // 4 bytes at pos; the caller has checked pos + 4 <= length.
    const unsigned char* at(long long pos) {
        if (pos < m_base || pos + 4 > m_base + m_len) load(pos);
        if (pos + 4 > m_base + m_len) return kZero;  // the file shrank meanwhile: no header there
        return m_buf + (pos - m_base);
    }
    bool failed() const { return m_failed; }

private:
    void load(long long pos) {
        m_base = std::max(0LL, pos - kBackOff);
        m_len = 0;
        const long long want = std::min<long long>(m_cap, m_length - m_base);
        while (m_len < want) {
            ssize_t r = ::pread(m_fd, m_buf + m_len, static_cast<size_t>(want - m_len), m_base + m_len);
            if (r <= 0) break;
            m_len += r;
        }
        if (m_len < want) m_failed = true;
    }
    static constexpr long long kBackOff = 160 * 1024;
    static constexpr unsigned char kZero[4] = {0, 0, 0, 0};
    int m_fd;
    long long m_length;
    unsigned char* m_buf;
    int m_cap;
    long long m_base = 0, m_len = 0;
    bool m_failed = false;
};

template <class Source>
long long findNextHeader(Source& src, long long length, long long p, int f) {
    for (int d = 3; d >= -1; --d) {
        const long long x = p + f + d;
        // Only positions after p whose four header bytes lie inside the data.
        if (x <= p || x + 4 > length) continue;
        if (TMyPlayer0802::IsFrameSync(src.at(x))) return x;
    }
    return -1;
}

template <class Source>
long long findFirstHeader(Source& src, long long length, long long start, FrameInfo* info) {
    for (long long a = std::max(0LL, start); a < length - 4; ++a) {
        const unsigned char* b = src.at(a);
        if (!TMyPlayer0802::IsFrameSync(b)) continue;
        FrameInfo c;
        const int fc = TMyPlayer0802::GetMp3FrameInfo(b, &c);
        if (length < a + 3LL * fc) return -1;
        const long long c2 = findNextHeader(src, length, a, fc);
        if (c2 >= 0) {
            FrameInfo h2;
            const int f2 = TMyPlayer0802::GetMp3FrameInfo(src.at(c2), &h2);
            if (length < c2 + 3LL * f2) return -1;
            if (findNextHeader(src, length, c2, f2) >= 0) {
                c.iPos = static_cast<int32_t>(a);
                if (info) *info = c;
                return a;
            }
        }
        if (!(a + 1 < length - 4000)) return -1;
    }
    return -1;
}

}  // namespace

int TMyPlayer0802::FindNextHeader(const unsigned char* data, int length, int p, int f) {
    MemorySource src{data};
    return static_cast<int>(findNextHeader(src, length, p, f));
}

bool TMyPlayer0802::findFirstHeaderFromPos(const unsigned char* data, int length, int start, FrameInfo* info) {
    MemorySource src{data};
    return findFirstHeader(src, length, start, info) >= 0;
}


bool indexMp3File(int fd, int64_t size, unsigned char* window, int capacity, FrameIndex& out) {
    const long long n = size;
    FileSource src(fd, n, window, capacity);
    FrameInfo first;
    if (findFirstHeader(src, n, 0, &first) < 0) return false;
    out.frameOfs.clear();
    const int per = first.iFrameSize - 5;
    if (per > 0) out.frameOfs.reserve(static_cast<size_t>(static_cast<double>(n) / per) + 1);
    out.firstFrameOfs = first.iPos;
    double sum = 0.0;
    long long p = first.iPos;
    FrameInfo h = first;
    for (;;) {
        out.frameOfs.push_back(static_cast<int>(p));
        const long long q = findNextHeader(src, n, p, h.iFrameSize);
        if (q < 0) break;
        sum += (q - p) * 0.008 / h.iBitRate;
        if (p + h.iFrameSize >= n) break;
        p = q;
        TMyPlayer0802::GetMp3FrameInfo(src.at(q), &h);
    }
    out.frameDur = static_cast<float>(sum / static_cast<double>(out.frameOfs.size()));
    if (!(out.frameDur > 0)) out.frameDur = 0.1f;  // a one-frame chain has no measured duration
    out.maxPcmBytes = toIntSaturated((sum + out.frameDur) * h.iChannels * h.iSampleRate * 2);
    if (bDebug) {
        const int last = out.frameOfs.back();
        if (findFirstHeader(src, n, last + 1LL, nullptr) >= 0) {
            addToLog(0, "****************************************\n");
            addToLogF(0, "something strange at %i %X\n", last, last);
            addToLog(0, "****************************************\n");
        }
    }
    // A file that could not be read to its end is not trusted.
    return !src.failed();
}
