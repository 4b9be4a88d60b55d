#include "sound/sentencesound.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "sound/MyPlayer.h"
#include "text/numbers.h"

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
    const double add = params.margin() * 11025.0;
    player.SetPos(0, std::max(0, toIntSaturated(std::trunc(begin - add))));
    player.SetPos(1, toIntSaturated(std::trunc(end + add)));
    int B = 0, ch = 1, sr = 11025;
    // The span is decoded straight into the image, sized by the span's
    // frames: the first sentence of a session pays for the pages of one
    // buffer, not of a decode buffer and then the image.
    size_t capacity = player.spanDecodeCapacity();
    auto image = std::make_shared<std::vector<unsigned char>>(std::max<size_t>(capacity, kWavHeaderSize));
    player.RawDecode(image->data(), &B, &ch, &sr, static_cast<int>(capacity));
    if (capacity > Mp3Decoder::kReadBlock && static_cast<size_t>(B) + Mp3Decoder::kReadBlock > capacity &&
        capacity < static_cast<size_t>(kSoundBufSize)) {
        // More than the frames the index counts (a file it read wrong): the
        // whole of the largest span, as ever.
        capacity = kSoundBufSize;
        image->assign(capacity, 0);
        player.RawDecode(image->data(), &B, &ch, &sr, static_cast<int>(capacity));
    }
    player.Close();
    if (B < kWavHeaderSize) B = kWavHeaderSize;  // nothing decoded: an empty image
    image->resize(static_cast<size_t>(B));
    if (image->capacity() > 2 * image->size()) image->shrink_to_fit();
    unsigned char* target = image->data();
    const int N = (B - kWavHeaderSize) / 2 / std::max(ch, 1);
    // In place: the level of a stretch is measured before anything at or
    // after it is written.
    ShapeSoundLevel(target + kWavHeaderSize, target + kWavHeaderSize, N, ch, sr, params);
    // The decoder's first 44 bytes give way to the header, as they always have.
    WriteWavHeader(target, ch, sr, B - kWavHeaderSize);
    return image;
}
