#pragma once
// libmpg123 as the reference the sound tests compare with.
#include <cstdint>
#include <string>
#include <vector>

namespace mp3ref {

// Byte offsets of every frame libmpg123 finds in the file (an info frame
// included, tags skipped).
std::vector<long long> frameOffsets(const std::string& path);
// Decodes raw frames handed over in one piece, as a fresh decoder sees them.
std::vector<unsigned char> decodeBytes(const unsigned char* data, size_t size);
// Decodes a whole file frame by frame (no gapless trimming; an info frame
// decodes like any other), 16-bit interleaved.
std::vector<int16_t> decodeFile(const std::string& path, int* channels = nullptr, long* rate = nullptr);

}  // namespace mp3ref
