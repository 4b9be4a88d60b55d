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
