/*
 * Builds an index of the frame offsets of an MP3 recording when it is opened, then reads a run of
 * consecutive frames with one pread and hands them to the decoder. The latest few indexes are kept
 * in m_cache, and optionally in a file in the cache folder, so reopening an unchanged file skips
 * the walk. SetPos only stores frame numbers; clampSpan corrects them each time spanDecodeCapacity
 * or RawDecode runs. While a file is open, its offsets are swapped out of the front cache entry
 * into piFrameOfs, and Close swaps them back.
 */
#include "sound/MyPlayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "sound/frameindexfile.h"
#include "text/numbers.h"

namespace {

// Folds the modification time into one nanosecond count, so a rewrite within the same second still
// changes both the cache key and the stamp of the kept index.
long long mtimeNs(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

TMyPlayer0802::TMyPlayer0802() = default;

// Returns 0 when nothing is open or the file has fewer than two frames. For example, ten MPEG-1
// Layer III stereo frames need 10 × 1152 × 2 × 2 = 46080 bytes plus one read block, capped at
// kSoundBufSize.
size_t TMyPlayer0802::spanDecodeCapacity() {
    if (!IsOpen() || iFrameCount < 2) return 0;
    clampSpan();
    // What one frame decodes to, as the span's first frame says (16-bit
    // samples); without a readable header, the most any MPEG frame holds:
    // 1152 stereo samples. A format that changes within the span is the
    // caller's to notice (the decoder then fills its capacity).
    size_t perFrame = 1152 * 2 * 2;
    unsigned char header[4];
    FrameInfo h;
    // Only the span's first header is read; a failed read, or a header outside layers 1–3 or
    // channels 1–2, keeps the 1152-sample stereo fallback.
    if (::pread(m_fd, header, sizeof header, piFrameOfs[iStartFrame]) == sizeof header && IsFrameSync(header) &&
        GetMp3FrameInfo(header, &h) > 0 && h.iLayer >= 1 && h.iLayer <= 3 && h.iChannels >= 1 && h.iChannels <= 2) {
        const size_t samples = h.iLayer == 1 ? 384 : (h.iLayer == 2 || h.iVersion == 1) ? 1152 : 576;
        perFrame = samples * static_cast<size_t>(h.iChannels) * 2;
    }
    // The decoder stops one read block short of its capacity.
    const size_t need = static_cast<size_t>(iEndFrame - iStartFrame) * perFrame + Mp3Decoder::kReadBlock;
    return std::min(need, static_cast<size_t>(kSoundBufSize));
}

// Order matters: the end is raised to 20, then lowered to the last frame; the start is then put at
// least ten frames before the end and finally at no less than 0. For example, with 100 frames,
// start 95 and end 200 become end 99 and start 89.
void TMyPlayer0802::clampSpan() {
    if (iEndFrame < 20) iEndFrame = 20;
    if (iEndFrame >= iFrameCount) iEndFrame = iFrameCount - 1;
    if (iStartFrame >= iEndFrame - 9) iStartFrame = iEndFrame - 10;
    if (iStartFrame < 0) iStartFrame = 0;
}

TMyPlayer0802::~TMyPlayer0802() {
    Close();
}

bool TMyPlayer0802::Open() {
    Close();
    // O_NONBLOCK keeps open from waiting on a FIFO or device; the fstat check below then refuses
    // anything that is not a regular file.
    int fd = ::open(sFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    // Offsets are ints: files of 2 GiB and more are not module recordings.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= INT_MAX) {
        ::close(fd);
        return false;
    }
    const long long mtime = mtimeNs(st);
    // An entry matches only when path, device, inode, size and nanosecond mtime all agree and its
    // offsets are present; they are empty while lent to an open player.
    auto cached = std::find_if(m_cache.begin(), m_cache.end(), [&](const IndexCache& c) {
        return c.size == st.st_size && c.path == sFileName && c.dev == st.st_dev && c.ino == st.st_ino &&
               c.mtimeNs == mtime && !c.index.frameOfs.empty();
    });
    if (cached != m_cache.end()) {
        // Moves the hit to the front and keeps the others in order; the swap below and Close both
        // work on the front entry.
        std::rotate(m_cache.begin(), cached, cached + 1);
    } else {
        IndexCache made;
        made.path = sFileName;
        made.dev = st.st_dev;
        made.ino = st.st_ino;
        made.size = st.st_size;
        made.mtimeNs = mtime;
        const RecordingStamp stamp{st.st_size, mtime};
        const std::string kept = frameIndexPath(sFileName);
        // The kept file is tried first; if it is missing or stale, the recording is walked through
        // acInput and, when keeping is on, the new index is written back.
        if (!bKeepFrameIndex || !readFrameIndexFile(kept, stamp, made.index)) {
            if (!indexMp3File(fd, st.st_size, acInput, kMp3InputSize, made.index)) {
                ::close(fd);
                return false;
            }
            if (bKeepFrameIndex) writeFrameIndexFile(kept, stamp, made.index);
        }
        m_cache.insert(m_cache.begin(), std::move(made));
        // Drops the least recently used index beyond kKeptIndexes.
        if (m_cache.size() > kKeptIndexes) m_cache.pop_back();
    }
    IndexCache& c = m_cache.front();
    // This is a swap, not a copy: the entry's offsets stay empty while the file is open.
    piFrameOfs.swap(c.index.frameOfs);
    iFrameCount = static_cast<int>(piFrameOfs.size());
    iFirstFrameOfs = c.index.firstFrameOfs;
    fFrameDur = c.index.frameDur;
    iMaxPcmBytes = c.index.maxPcmBytes;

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
    // position is in 1/11025 s. For example, 22050 with fFrameDur 0.026 gives about 76.9 frames;
    // the result is not range-checked here.
    int frame = toIntSaturated(position / 11025.0 / fFrameDur);
    if (which == 0)
        iStartFrame = frame;
    else
        iEndFrame = frame;
    return frame;
}

void TMyPlayer0802::RawDecode(unsigned char* out, int* length, int* channels, int* sampleRate, int outCapacity) {
    *length = 0;
    // In these cases it returns with *length 0, leaving channels and sample rate untouched.
    if (!IsOpen() || sFileName.size() <= 2 || iFrameCount < 2) return;
    clampSpan();

    // Frames iStartFrame.. lie one after another in the file: one read.
    int i = iStartFrame;
    // Frames are stored back to back, so the difference between neighbouring offsets gives each
    // frame's length. The read grows one frame at a time until the end frame or the input-buffer
    // limit.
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
        // pread may return fewer bytes than asked; the loop stops at end of file or error, and got
        // is what was read.
        ssize_t r = ::pread(m_fd, acInput + got, total - got, piFrameOfs[iStartFrame] + got);
        if (r <= 0) break;
        got += r;
    }
    // Fewer than 4 bytes cannot hold a frame header.
    if (got < 4) return;

    FrameInfo h;
    // Channels and sample rate come from the span's first header only.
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
    // The offsets go back to the index they came from (the latest).
    if (!piFrameOfs.empty() && !m_cache.empty() && m_cache.front().index.frameOfs.empty())
        m_cache.front().index.frameOfs.swap(piFrameOfs);
    // Offsets that could not be returned to the cache are dropped here.
    piFrameOfs.clear();
    iFrameCount = 0;
    return true;
}

