#include "sound/frameindexfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <vector>

#include "db/bytes.h"
#include "text/folders.h"

namespace {

// Layout, little-endian: magic "LXFI", version, the recording's size and
// modification time (ns), frame count n, first frame offset, mean frame
// duration (float bits), decoded size estimate, checksum of every other
// byte; then n - 1 steps from each frame to the next as 16-bit numbers (a
// frame header search never steps further than 2 KB).
constexpr char kMagic[4] = {'L', 'X', 'F', 'I'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 48;
constexpr size_t kChecksumAt = 40;
constexpr uint32_t kMaxStep = 0xFFFF;
// A frame lasts 1152 samples at 8 kHz at most; the reader's fallback is 0.1 s.
constexpr float kMaxFrameDur = 1.0f;

// FNV-1a over the header (its checksum field left out) and the steps.
uint64_t checksum(const unsigned char* data, size_t size) {
    uint64_t h = 14695981039346656037ULL;
    for (size_t i = 0; i < size; ++i) {
        if (i >= kChecksumAt && i < kChecksumAt + 8) continue;
        h = (h ^ data[i]) * 1099511628211ULL;
    }
    return h;
}

bool readAll(int fd, unsigned char* to, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t r = ::read(fd, to + got, size - got);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

bool writeAll(int fd, const unsigned char* from, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t r = ::write(fd, from + done, size - done);
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

}  // namespace

std::string frameIndexPath(const std::string& recording) {
    // The learner's cache folder ($XDG_CACHE_HOME, else ~/.cache): Data/ and
    // the working folder hold the learner's own files, which other parts list.
    std::string cache;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') cache = xdg;  // a relative one is to be ignored
    else if (const std::string home = homeFolder(); !home.empty()) cache = home + "/.cache";
    if (cache.empty() || recording.empty()) return {};
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(recording, ec).lexically_normal().string();
    if (ec) return {};
    // One file per recording: its name, and the hash of its full path.
    uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : absolute) h = (h ^ c) * 1099511628211ULL;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return cache + "/Lexorin/frames/" + std::filesystem::path(absolute).filename().string() + "-" + hex + ".frames";
}

bool readFrameIndexFile(const std::string& path, const RecordingStamp& stamp, FrameIndex& out) {
    if (stamp.size <= 0 || stamp.size >= INT32_MAX) return false;  // offsets are ints
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    // Every frame is at least a byte long: an index of more steps than the
    // recording has bytes is damaged, and is not read.
    const bool sane = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(kHeaderBytes) &&
                      (st.st_size - static_cast<off_t>(kHeaderBytes)) / 2 < stamp.size;
    std::vector<unsigned char> data;
    if (sane) data.resize(static_cast<size_t>(st.st_size));
    const bool read = sane && readAll(fd, data.data(), data.size());
    ::close(fd);
    if (!read) return false;

    const unsigned char* h = data.data();
    const uint32_t n = le::read32(h + 24);
    if (std::memcmp(h, kMagic, 4) != 0 || le::read32(h + 4) != kVersion) return false;
    if (static_cast<int64_t>(le::read64(h + 8)) != stamp.size || static_cast<int64_t>(le::read64(h + 16)) != stamp.mtimeNs)
        return false;
    if (n == 0 || data.size() != kHeaderBytes + 2 * (static_cast<size_t>(n) - 1)) return false;
    if (le::read64(h + kChecksumAt) != checksum(h, data.size())) return false;
    const int32_t first = static_cast<int32_t>(le::read32(h + 28));
    float dur;
    const uint32_t durBits = le::read32(h + 32);
    std::memcpy(&dur, &durBits, sizeof dur);
    const int32_t maxPcm = static_cast<int32_t>(le::read32(h + 36));
    if (first < 0 || !(dur > 0.0f && dur <= kMaxFrameDur) || maxPcm < 0) return false;

    FrameIndex index;
    index.frameOfs.resize(n);
    int64_t at = first;
    index.frameOfs[0] = first;
    for (uint32_t k = 1; k < n; ++k) {
        const uint16_t step = le::read16(h + kHeaderBytes + 2 * (k - 1));
        if (step == 0) return false;
        at += step;
        if (at + 4 > stamp.size) return false;  // each frame's header lies inside the recording
        index.frameOfs[k] = static_cast<int>(at);
    }
    if (first + 4LL > stamp.size) return false;
    index.firstFrameOfs = first;
    index.frameDur = dur;
    index.maxPcmBytes = maxPcm;
    out = std::move(index);
    return true;
}

bool writeFrameIndexFile(const std::string& path, const RecordingStamp& stamp, const FrameIndex& index) {
    const size_t n = index.frameOfs.size();
    if (n == 0 || n > UINT32_MAX || stamp.size <= 0) return false;
    std::vector<unsigned char> data(kHeaderBytes + 2 * (n - 1));
    unsigned char* h = data.data();
    std::memcpy(h, kMagic, 4);
    le::write32(h + 4, kVersion);
    le::write64(h + 8, static_cast<uint64_t>(stamp.size));
    le::write64(h + 16, static_cast<uint64_t>(stamp.mtimeNs));
    le::write32(h + 24, static_cast<uint32_t>(n));
    le::write32(h + 28, static_cast<uint32_t>(index.frameOfs[0]));
    uint32_t durBits;
    std::memcpy(&durBits, &index.frameDur, sizeof durBits);
    le::write32(h + 32, durBits);
    le::write32(h + 36, static_cast<uint32_t>(index.maxPcmBytes));
    for (size_t k = 1; k < n; ++k) {
        const long long step = static_cast<long long>(index.frameOfs[k]) - index.frameOfs[k - 1];
        if (step <= 0 || step > kMaxStep) return false;  // not an index this layout can hold
        le::write16(h + kHeaderBytes + 2 * (k - 1), static_cast<uint16_t>(step));
    }
    le::write64(h + kChecksumAt, checksum(h, data.size()));

    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, h, data.size());
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}
