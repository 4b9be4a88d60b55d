#pragma once
// The positions file of a module (B.pos), little-endian, 12004 bytes:
//   0      N: how many records count (signed 32-bit)
//   4      500 records of three signed 32-bit words: the line's flag (0: the
//          line is no sentence), where the sentence begins and ends in the
//          module's recording (1/11025 s of its decoded timeline)
//   6004   500 records of six signed 16-bit words: the sentence's picture
//          count, then up to five picture numbers of B.ims
// The file comes from outside: records it does not hold whole are not read,
// picture numbers it does not hold count as 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kPosMaxRecords = 500;
inline constexpr size_t kPosRecordsAt = 4;
inline constexpr size_t kPosRecordSize = 12;
inline constexpr size_t kPosPicturesAt = kPosRecordsAt + kPosMaxRecords * kPosRecordSize;  // 6004
inline constexpr size_t kPosPictureRecordSize = 12;
inline constexpr size_t kPosFileSize = kPosPicturesAt + kPosMaxRecords * kPosPictureRecordSize;  // 12004
// Positions count this many units a second.
inline constexpr int kPosUnitsPerSecond = 11025;

struct PosRecord {
    int32_t flag = 1;  // 0: the line is no sentence
    int32_t begin = 0, end = 0;
    std::array<int16_t, 6> pictures{};  // count, then up to five picture numbers
    bool sentence() const { return flag != 0; }
};

// The whole file for these records (at most kPosMaxRecords, the rest are
// zero) and N (the number of records unless given). Empty when there are too
// many records.
std::string posFileBytes(const std::vector<PosRecord>& records, std::optional<int32_t> count = std::nullopt);

// A .pos file's bytes as read (possibly short or damaged).
class PosFile {
public:
    explicit PosFile(std::string bytes) : m_b(std::move(bytes)) {}
    // N as the file says (0 when it is too short to say).
    int count() const;
    // Records a text of `lines` lines can use: at most N, at most 500, at most
    // lines, and only records the file holds whole.
    int usable(size_t lines) const;
    // Record j (0 <= j < usable(...)).
    PosRecord record(int j) const;

private:
    std::string m_b;
};

// Reads the head of a .pos file (no more than kPosFileSize bytes: nothing
// after them is ever used). False when it cannot be opened or read.
bool readPosFile(const std::string& path, std::string& out, std::string* why = nullptr);
