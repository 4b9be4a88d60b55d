// The MP3 reader of a module's recording (TMyPlayer0802): the header
// arithmetic and the sync test at the input's first positions, the search for
// the first chain of three frames in memory, the index of the input as a
// recording on disk, and the decoding of spans. The index must agree with the
// search in memory, lie inside the file in increasing order on headers the
// sync test accepts, and a decoded span must stay within the buffer it is
// given (a heap block of exactly that size).
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzzsupport.h"
#include "sound/MyPlayer.h"

namespace {

// A new name for every input: the reader keeps the index of the file it read
// last, and a rewritten file of the same size could look unchanged.
std::string nextRecording() {
    static std::string last;
    static unsigned long n = 0;
    if (!last.empty()) ::unlink(last.c_str());
    last = lxfuzz::scratchDir() + "/rec" + std::to_string(n++) + ".mp3";
    return last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int n = static_cast<int>(std::min<size_t>(size, INT_MAX));
    for (int i = 0; i + 4 <= n && i < 64; ++i) {
        FrameInfo f;
        const int len = TMyPlayer0802::GetMp3FrameInfo(data + i, &f);
        if (TMyPlayer0802::IsFrameSync(data + i)) {
            LXFUZZ_CHECK(len > 0 && len == f.iFrameSize && f.iSampleRate > 0, std::to_string(len));
            const int next = TMyPlayer0802::FindNextHeader(data, n, i, len);
            LXFUZZ_CHECK(next == -1 || (next > i && next + 4 <= n && TMyPlayer0802::IsFrameSync(data + next)),
                         std::to_string(next));
        }
    }
    FrameInfo first;
    const bool chain = TMyPlayer0802::findFirstHeaderFromPos(data, n, 0, &first);
    if (chain) LXFUZZ_CHECK(first.iPos >= 0 && first.iPos + 4 <= n && TMyPlayer0802::IsFrameSync(data + first.iPos), "");

    static TMyPlayer0802 player;
    player.sFileName = nextRecording();
    lxfuzz::writeFile(player.sFileName, lxfuzz::asView(data, size));
    const bool opened = player.Open();
    LXFUZZ_CHECK(opened == chain, opened ? "indexed without a chain in memory" : "a chain in memory, not indexed");
    if (!opened) return 0;

    const std::vector<int>& ofs = player.piFrameOfs;
    LXFUZZ_CHECK(player.iFrameCount == static_cast<int>(ofs.size()) && !ofs.empty(), std::to_string(ofs.size()));
    LXFUZZ_CHECK(ofs.front() == first.iPos && player.iFirstFrameOfs == first.iPos, std::to_string(ofs.front()));
    for (size_t k = 0; k < ofs.size(); ++k) {
        LXFUZZ_CHECK(ofs[k] >= 0 && ofs[k] + 4 <= n && TMyPlayer0802::IsFrameSync(data + ofs[k]), std::to_string(k));
        if (k > 0) LXFUZZ_CHECK(ofs[k] > ofs[k - 1], std::to_string(k));
    }
    LXFUZZ_CHECK(std::isfinite(player.fFrameDur) && player.fFrameDur > 0, std::to_string(player.fFrameDur));

    // Spans as MakeSound sets them and as a damaged row could ask for them,
    // into buffers of the full size and of a few decoder blocks.
    const int count = player.iFrameCount;
    const struct {
        int start, end, capacity;
    } spans[] = {{0, 0, kSoundBufSize},          {count / 2, count, kSoundBufSize}, {-5, INT_MAX, 3 * 8192},
                 {count - 1, count + 5, 20000}, {INT_MIN, INT_MIN, 8192},           {0, count - 1, 8191}};
    for (const auto& s : spans) {
        player.iStartFrame = s.start;
        player.iEndFrame = s.end;
        std::vector<unsigned char> out(static_cast<size_t>(s.capacity));
        int length = -1, channels = 0, rate = 0;
        player.RawDecode(out.data(), &length, &channels, &rate, s.capacity);
        LXFUZZ_CHECK(length >= 0 && length <= s.capacity, std::to_string(length));
        LXFUZZ_CHECK(player.iStartFrame >= 0 && player.iStartFrame <= player.iEndFrame && player.iEndFrame < count,
                     std::to_string(player.iStartFrame) + ".." + std::to_string(player.iEndFrame));
    }
    player.Close();
    return 0;
}
