// MakeSound: a sentence's span of a module recording made into the WAV image
// the player plays. The input is a span and the two settings MakeSound reads
// (first part: begin and end as 32-bit numbers, the added sound time as a
// 32-bit float, whatever its bits, a level-adjustment byte) and the
// recording's bytes (second part). An image must hold what its header
// announces, within the decode buffer's size.
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "fuzzsupport.h"
#include "sound/MyPlayer.h"
#include "sound/sentencesound.h"

namespace {

template <class T>
T take(std::string_view& head) {
    T v{};
    const size_t k = std::min(sizeof(T), head.size());
    std::memcpy(&v, head.data(), k);
    head.remove_prefix(k);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = lxfuzz::splitParts(lxfuzz::asView(data, size), 2);
    std::string_view head = parts[0];
    SoundSource source;
    source.isndbg = take<int32_t>(head);
    source.isndfn = take<int32_t>(head);
    SoundParams params;
    params.fAddSoundTime = take<float>(head);
    const uint8_t flags = take<uint8_t>(head);
    params.iAdjustSLevel = flags & 1;
    // The recording of one old module is read with its positions divided by four.
    source.path = lxfuzz::scratchDir() + ((flags & 2) ? "/HP_02_28_2.mp3" : "/m.mp3");
    lxfuzz::writeFile(source.path, parts.size() > 1 ? parts[1] : std::string_view());

    // A new reader each time: the index of the last file is kept by the reader.
    auto player = std::make_unique<TMyPlayer0802>();
    const SoundImage image = MakeSound(*player, source, params);
    ::unlink(source.path.c_str());
    if (!image) return 0;
    LXFUZZ_CHECK(image->size() >= static_cast<size_t>(kWavHeaderSize) && image->size() <= static_cast<size_t>(kSoundBufSize),
                 std::to_string(image->size()));
    const WavInfo w = ReadWavHeader(image->data());
    LXFUZZ_CHECK(image->size() == static_cast<size_t>(kWavHeaderSize) + static_cast<size_t>(w.dataLength),
                 std::to_string(image->size()) + " vs " + std::to_string(w.dataLength));
    LXFUZZ_CHECK(w.channels >= 1 && w.channels <= 2 && w.sampleRate > 0, std::to_string(w.channels));
    const float seconds = SoundDuration(image);
    LXFUZZ_CHECK(seconds >= 0 && seconds < 3600, std::to_string(seconds));
    return 0;
}
