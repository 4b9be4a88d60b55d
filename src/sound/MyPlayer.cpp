#include "sound/MyPlayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "db/bytes.h"
#include "db/dbdeals.h"
#include "db/sentencerow.h"
#include "text/log.h"

namespace {

// Bit rates in kbit/s by bit-rate index.
const int kRateV1L1[16] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0};
const int kRateV1L2[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
const int kRateV1L3[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
const int kRateV2L1[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0};
const int kRateV2L23[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
const int kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// Converts a real to int, saturating instead of overflowing (NaN gives 0).
int clampToInt(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return INT_MAX;
    if (x <= -2147483648.0) return INT_MIN;
    return static_cast<int>(x);
}

// The margin as the arithmetic may use it, whatever a caller hands over.
double addSoundTime(const SoundParams& params) {
    double t = params.fAddSoundTime;
    if (!std::isfinite(t)) return 0.0;
    return t;
}

long long mtimeNs(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

template <class... A>
void logLine(const char* fmt, A... a) {
    char line[256];
    std::snprintf(line, sizeof line, fmt, a...);
    addToLog(0, line);
}

}  // namespace

// ---------------------------------------------------------------------------
// Header arithmetic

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

// ---------------------------------------------------------------------------
// Reader

TMyPlayer0802::TMyPlayer0802() = default;

unsigned char* TMyPlayer0802::decodeBuffer() {
    // Not zeroed: RawDecode writes what MakeSound reads.
    if (!m_decodeBuffer) m_decodeBuffer.reset(new unsigned char[kSoundBufSize]);
    return m_decodeBuffer.get();
}

TMyPlayer0802::~TMyPlayer0802() {
    Close();
}

// Reads the file once, front to back, through acInput (which RawDecode only
// needs later): no copy of the whole recording is made.
bool TMyPlayer0802::indexFile(int fd, off_t size) {
    const long long n = size;
    FileSource src(fd, n, acInput, kMp3InputSize);
    FrameInfo first;
    if (findFirstHeader(src, n, 0, &first) < 0) return false;
    piFrameOfs.clear();
    const int per = first.iFrameSize - 5;
    if (per > 0) piFrameOfs.reserve(static_cast<size_t>(static_cast<double>(n) / per) + 1);
    iFirstFrameOfs = first.iPos;
    iFrameCount = 0;
    double sum = 0.0;
    long long p = first.iPos;
    FrameInfo h = first;
    for (;;) {
        piFrameOfs.push_back(static_cast<int>(p));
        ++iFrameCount;
        const long long q = findNextHeader(src, n, p, h.iFrameSize);
        if (q < 0) break;
        sum += (q - p) * 0.008 / h.iBitRate;
        if (p + h.iFrameSize >= n) break;
        p = q;
        GetMp3FrameInfo(src.at(q), &h);
    }
    fFrameDur = static_cast<float>(sum / iFrameCount);
    if (!(fFrameDur > 0)) fFrameDur = 0.1f;  // a one-frame chain has no measured duration
    iMaxPcmBytes = clampToInt((sum + fFrameDur) * h.iChannels * h.iSampleRate * 2);
    if (bDebug) {
        const int last = piFrameOfs.back();
        if (findFirstHeader(src, n, last + 1LL, nullptr) >= 0) {
            addToLog(0, "****************************************\n");
            logLine("something strange at %i %X\n", last, last);
            addToLog(0, "****************************************\n");
        }
    }
    // A file that could not be read to its end is not trusted.
    return !src.failed();
}

bool TMyPlayer0802::Open() {
    Close();
    int fd = ::open(sFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    // Offsets are ints: files of 2 GiB and more are not module recordings.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= INT_MAX) {
        ::close(fd);
        return false;
    }
    const bool same = m_cache.size == st.st_size && m_cache.path == sFileName && m_cache.dev == st.st_dev &&
                      m_cache.ino == st.st_ino && m_cache.mtimeNs == mtimeNs(st) && !m_cache.frameOfs.empty();
    if (same) {
        piFrameOfs.swap(m_cache.frameOfs);
        iFrameCount = static_cast<int>(piFrameOfs.size());
        iFirstFrameOfs = m_cache.firstFrameOfs;
        fFrameDur = m_cache.frameDur;
        iMaxPcmBytes = m_cache.maxPcmBytes;
    } else {
        m_cache = IndexCache();
        if (!indexFile(fd, st.st_size)) {
            piFrameOfs.clear();
            iFrameCount = 0;
            ::close(fd);
            return false;
        }
        m_cache.path = sFileName;
        m_cache.dev = st.st_dev;
        m_cache.ino = st.st_ino;
        m_cache.size = st.st_size;
        m_cache.mtimeNs = mtimeNs(st);
        m_cache.firstFrameOfs = iFirstFrameOfs;
        m_cache.frameDur = fFrameDur;
        m_cache.maxPcmBytes = iMaxPcmBytes;
    }

    auto decoder = std::make_unique<Mp3Decoder>(Mp3Decoder::Samples::Int16);
    if (!*decoder) {
        ::close(fd);
        return false;
    }
    mpDecoder = std::move(decoder);
    m_fd = fd;
    return true;
}

int TMyPlayer0802::SetPos(int which, int position) {
    int frame = clampToInt(position / 11025.0 / fFrameDur);
    if (which == 0)
        iStartFrame = frame;
    else
        iEndFrame = frame;
    return frame;
}

void TMyPlayer0802::RawDecode(unsigned char* out, int* length, int* channels, int* sampleRate, int outCapacity) {
    *length = 0;
    if (!IsOpen() || sFileName.size() <= 2 || iFrameCount < 2) return;
    if (iEndFrame < 20) iEndFrame = 20;
    if (iEndFrame >= iFrameCount) iEndFrame = iFrameCount - 1;
    if (iStartFrame >= iEndFrame - 9) iStartFrame = iEndFrame - 10;
    if (iStartFrame < 0) iStartFrame = 0;

    // Frames iStartFrame.. lie one after another in the file: one read.
    int i = iStartFrame;
    long long total = piFrameOfs[i + 1] - piFrameOfs[i];
    while (i + 1 < iEndFrame) {
        int lenPrev = piFrameOfs[i + 1] - piFrameOfs[i];
        int lenNext = piFrameOfs[i + 2] - piFrameOfs[i + 1];
        if (!(total < 0xBFFFF - lenPrev)) break;
        if (total + lenNext > kMp3InputSize) break;  // a larger frame after a small one must still fit
        total += lenNext;
        ++i;
    }
    if (total > kMp3InputSize) total = kMp3InputSize;
    long long got = 0;
    while (got < total) {
        ssize_t r = ::pread(m_fd, acInput + got, total - got, piFrameOfs[iStartFrame] + got);
        if (r <= 0) break;
        got += r;
    }
    if (got < 4) return;

    FrameInfo h;
    GetMp3FrameInfo(acInput, &h);
    *channels = h.iChannels;
    *sampleRate = h.iSampleRate;

    *length = static_cast<int>(mpDecoder->decodeRun(acInput, static_cast<size_t>(got), out,
                                                    static_cast<size_t>(std::max(outCapacity, 0))));
}

bool TMyPlayer0802::Close() {
    mpDecoder.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!piFrameOfs.empty() && !m_cache.path.empty()) m_cache.frameOfs.swap(piFrameOfs);
    piFrameOfs.clear();
    iFrameCount = 0;
    return true;
}

// ---------------------------------------------------------------------------
// WAV images

void WriteWavHeader(unsigned char* p, int channels, int sampleRate, int dataLength) {
    std::memcpy(p, "RIFF", 4);
    le::write32(p + 4, static_cast<uint32_t>(dataLength + 36));
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    le::write32(p + 16, 16);
    le::write16(p + 20, 1);
    le::write16(p + 22, static_cast<uint16_t>(channels));
    le::write32(p + 24, static_cast<uint32_t>(sampleRate));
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
    w.dataLength = len > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(len);
    return w;
}

float SoundDuration(const SoundImage& image) {
    return image && image->size() >= kWavHeaderSize ? SoundDuration(image->data()) : 0.0f;
}

float SoundDuration(const unsigned char* image) {
    WavInfo w = ReadWavHeader(image);
    if (w.sampleRate <= 0 || w.channels <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(w.dataLength) / w.sampleRate / w.channels * 0.5);
}

// ---------------------------------------------------------------------------
// Level envelope

void normilizePart(int first, int end, float gFirst, float gEnd, const unsigned char* src, unsigned char* dst) {
    const int count = end - first;
    if (count <= 0) return;
    const double t = gFirst, dg = static_cast<double>(gEnd) - gFirst;
    for (int j = 0; j < count; ++j) {
        double v = SampleAt(src, first + j) * (t + dg * j / count);
        int16_t s;
        if (v > 32760.0)
            s = 32760;
        else if (v < -32760.0)
            s = -32760;
        else
            s = static_cast<int16_t>(v);
        SetSampleAt(dst, first + j, s);
    }
}

float getRMS(int first, int end, float, const unsigned char* samples) {
    int mx = 0, mn = 0;
    for (int i = first; i < end; ++i) {
        int s = SampleAt(samples, i);
        if (s > mx) mx = s;
        if (s < mn) mn = s;
    }
    int peak = std::max(mx, -mn);
    float g = peak < 1 ? 3.0f : std::min(3.0f, 24576.0f / peak);
    if (bDebug) {
        double p1 = std::max(peak, 1);
        logLine("MAX: %8.1f  RMS: %7.3f  RMS: %7.3f\n", p1, 24576.0 / p1, g);
    }
    return g;
}

void ShapeSoundLevel(const unsigned char* src, unsigned char* dst, int N, int ch, int sr, const SoundParams& params) {
    if (N < 0) N = 0;
    if (ch < 1) ch = 1;
    if (sr < 1) sr = 1;
    int L = clampToInt(std::min(addSoundTime(params), 1.0) * sr);
    if (L >= N / 2 - 9) L = N / 2 - 10;
    // A span shorter than the margins (or a negative margin setting) has no
    // fade of negative length: the envelope then stays inside the samples.
    if (L < 0) L = 0;
    const int K = (N - 2 * L) / sr;
    double M;
    int S, R;
    if (K >= 1) {
        M = static_cast<double>(N - 2 * L) / K;
        S = K + 2;
        R = K + 1;
    } else {
        M = N - 2 * L;
        S = 3;
        R = 2;
    }
    if (bDebug) {
        logLine("DCount:%i \n", N);
    }
    float t = 0.0f;
    int o = 0, u = 0;
    for (int i = 0; i < S; ++i) {
        int v, w;
        float g;
        if (i < R) {
            int C = clampToInt(L + M * i + M * 0.5);
            w = std::min(C, N);
            v = clampToInt(L + M * i);
            if (bDebug) {
                logLine("i:%3i  S:%8i F:%8i  S:%8i F:%8i ", i, o, w, u, v);
            }
            g = params.iAdjustSLevel == 0 ? 1.0f : getRMS(o * ch, w * ch, 0.0f, src);
        } else {
            if (bDebug) {
                logLine("i:%3i  S:%8i F:%8i  S:%8i F:%8i 0.\n", i, o, N, u, N);
            }
            v = N;
            w = N;
            g = 0.0f;
        }
        normilizePart(u * ch, v * ch, t, g, src, dst);
        o = w;
        t = g;
        u = v;
    }
}

// ---------------------------------------------------------------------------
// Sentence sound

namespace {
SoundImage makeTestTone() {
    const int n = 55125;
    auto image = std::make_shared<std::vector<unsigned char>>(kWavHeaderSize + 2 * n);
    unsigned char* target = image->data();
    WriteWavHeader(target, 1, 11025, 2 * n);
    unsigned char* s = target + kWavHeaderSize;
    for (int i = 0; i < n; ++i)
        SetSampleAt(s, i, static_cast<int16_t>(std::sin(2.0 * std::numbers::pi * 200.0 * i / 11025.0) * 8192.0));
    return image;
}
}  // namespace

std::optional<SoundSource> findSoundSource(DbDeals& db, int id) {
    SentenceRow row;
    if (id < 0 || !db.readSentence(id, row)) return std::nullopt;
    if (!row.isound) return std::nullopt;  // names no module
    DbRows rows;
    db.exec("SELECT sfname FROM sounds WHERE ididnt=?;", &rows, {*row.isound});
    if (rows.empty()) return std::nullopt;
    const std::string& name = rows.front()["sfname"];
    if (name.empty()) return std::nullopt;
    return SoundSource{"Data/" + name, row.isndbg, row.isndfn};
}

SoundImage MakeSound(DbDeals& db, TMyPlayer0802& player, int id, const SoundParams& params) {
    if (id < 0) return makeTestTone();
    const std::optional<SoundSource> source = findSoundSource(db, id);
    if (!source) return nullptr;
    return MakeSound(player, source, params);
}

SoundImage MakeSound(TMyPlayer0802& player, const std::optional<SoundSource>& source, const SoundParams& params) {
    if (!source) return makeTestTone();
    int begin = source->isndbg, end = source->isndfn;
    std::string lower = source->path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("hp_02_28_2") != std::string::npos) {
        begin /= 4;
        end /= 4;
    }
    player.sFileName = source->path;
    if (!player.Open()) return nullptr;
    const double add = addSoundTime(params) * 11025.0;
    player.SetPos(0, std::max(0, clampToInt(std::trunc(begin - add))));
    player.SetPos(1, clampToInt(std::trunc(end + add)));
    int B = 0, ch = 1, sr = 11025;
    unsigned char* body = player.decodeBuffer();
    player.RawDecode(body, &B, &ch, &sr, kSoundBufSize);
    player.Close();
    if (B < kWavHeaderSize) B = kWavHeaderSize;  // nothing decoded: an empty image
    // The decoder's first 44 bytes give way to the header, as they always have.
    auto image = std::make_shared<std::vector<unsigned char>>(static_cast<size_t>(B));
    unsigned char* target = image->data();
    WriteWavHeader(target, ch, sr, B - kWavHeaderSize);
    const int N = (B - kWavHeaderSize) / 2 / std::max(ch, 1);
    ShapeSoundLevel(body + kWavHeaderSize, target + kWavHeaderSize, N, ch, sr, params);
    return image;
}
