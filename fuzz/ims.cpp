// The pictures file (.ims) of a module: the reader from memory and the one
// from disk (positioned reads) must agree, and a picture they hand out must be
// the file's own bytes, within the limits, with a size from its JPEG header.
#include <string>
#include <vector>

#include "db/imsfile.h"
#include "fuzzsupport.h"

namespace {

// The first pictures, the last slots, and indices a damaged row could hold.
const std::vector<int> kIndices = {0, 1, 2, 3, 4, 5, 6, 7, 250, 498, 499, 500, -1, 1 << 30};

void checkPicture(std::string_view file, const ImsPicture& p) {
    if (p.state != ImsState::Ok) {
        LXFUZZ_CHECK(p.bytes.empty() && p.width == 0 && p.height == 0, imsStateName(p.state));
        return;
    }
    LXFUZZ_CHECK(p.index >= 0 && p.index < kImsPictureSlots, std::to_string(p.index));
    LXFUZZ_CHECK(!p.bytes.empty() && static_cast<int64_t>(p.bytes.size()) <= kImsMaxPictureBytes,
                 std::to_string(p.bytes.size()));
    LXFUZZ_CHECK(p.offset >= kImsDataOffset && p.offset + static_cast<int64_t>(p.bytes.size()) <=
                                                    static_cast<int64_t>(file.size()),
                 std::to_string(p.offset));
    LXFUZZ_CHECK(file.substr(static_cast<size_t>(p.offset), p.bytes.size()) == p.bytes, "bytes differ from the file");
    LXFUZZ_CHECK(p.width > 0 && p.height > 0 && static_cast<int64_t>(p.width) * p.height <= kImsMaxPixels,
                 std::to_string(p.width) + "x" + std::to_string(p.height));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file = lxfuzz::asView(data, size);
    const std::vector<ImsPicture> fromMemory = readImsPictures(file, kIndices);
    LXFUZZ_CHECK(fromMemory.size() == kIndices.size(), "");
    for (const ImsPicture& p : fromMemory) checkPicture(file, p);

    static const std::string path = lxfuzz::scratchDir() + "/B.ims";
    lxfuzz::writeFile(path, file);
    std::vector<ImsPicture> fromDisk;
    LXFUZZ_CHECK(readImsPicturesFile(path, kIndices, &fromDisk), "");
    LXFUZZ_CHECK(fromDisk.size() == fromMemory.size(), "");
    for (size_t i = 0; i < fromDisk.size(); ++i) {
        const ImsPicture &a = fromMemory[i], &b = fromDisk[i];
        LXFUZZ_CHECK(a.state == b.state && a.index == b.index && a.bytes == b.bytes && a.width == b.width &&
                         a.height == b.height,
                     std::string(imsStateName(a.state)) + " / " + imsStateName(b.state));
    }
    return 0;
}
