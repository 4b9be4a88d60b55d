/*
 * Writes and reads the fixed 12004-byte layout of a .pos file. posFileBytes lays out N at offset
 * 0, the 12-byte span records from offset 4 and the picture words from 6004, leaving unused slots
 * zero. PosFile reads the same offsets back from whatever bytes readPosFile got, which may be
 * short, so callers bound j with usable() before calling record().
 */
#include "db/posfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>

#include "db/bytes.h"
#include "text/files.h"

std::string posFileBytes(const std::vector<PosRecord>& records, std::optional<int32_t> count) {
    // With more than 500 records the span area would run into the picture area, so the result is
    // empty instead.
    if (records.size() > static_cast<size_t>(kPosMaxRecords)) return {};
    std::string b(kPosFileSize, '\0');
    le::write32(b.data(), static_cast<uint32_t>(count.value_or(static_cast<int32_t>(records.size()))));
    for (size_t j = 0; j < records.size(); ++j) {
        const PosRecord& r = records[j];
        // Record j starts at 4 + 12·j and its pictures at 6004 + 12·j: j = 2 gives 28 and 6028.
        char* at = b.data() + kPosRecordsAt + kPosRecordSize * j;
        le::write32(at, static_cast<uint32_t>(r.flag));
        le::write32(at + 4, static_cast<uint32_t>(r.begin));
        le::write32(at + 8, static_cast<uint32_t>(r.end));
        char* pictures = b.data() + kPosPicturesAt + kPosPictureRecordSize * j;
        for (size_t k = 0; k < r.pictures.size(); ++k) le::write16(pictures + 2 * k, static_cast<uint16_t>(r.pictures[k]));
    }
    return b;
}

int PosFile::count() const {
    return m_b.size() >= 4 ? static_cast<int32_t>(le::read32(m_b.data())) : 0;
}

int PosFile::usable(size_t lines) const {
    const long long held =
        m_b.size() >= kPosRecordsAt ? static_cast<long long>((m_b.size() - kPosRecordsAt) / kPosRecordSize) : 0;
    long long n = std::min<long long>(count(), kPosMaxRecords);
    n = std::min<long long>(n, static_cast<long long>(lines));
    n = std::min(n, held);
    // A negative N ends up here as 0.
    return n > 0 ? static_cast<int>(n) : 0;
}

PosRecord PosFile::record(int j) const {
    PosRecord r;
    // The span words are read without a size check, so j must be below usable().
    const char* at = m_b.data() + kPosRecordsAt + kPosRecordSize * static_cast<size_t>(j);
    r.flag = static_cast<int32_t>(le::read32(at));
    r.begin = static_cast<int32_t>(le::read32(at + 4));
    r.end = static_cast<int32_t>(le::read32(at + 8));
    const size_t pictures = kPosPicturesAt + kPosPictureRecordSize * static_cast<size_t>(j);
    for (size_t k = 0; k < r.pictures.size(); ++k) {
        const size_t p = pictures + 2 * k;
        // A 6004-byte file holds every span but no picture word, so all of its pictures read as 0.
        r.pictures[k] = p + 2 <= m_b.size() ? static_cast<int16_t>(le::read16(m_b.data() + p)) : 0;
    }
    return r;
}

bool readPosFile(const std::string& path, std::string& out, std::string* why) {
    std::FILE* f = fopenRegularFile(path, why);
    if (!f) return false;
    out.assign(kPosFileSize, '\0');
    const size_t n = std::fread(out.data(), 1, out.size(), f);
    const bool failed = std::ferror(f) != 0;
    if (failed && why) *why = std::strerror(errno);
    std::fclose(f);
    // A short file stays short, which lets PosFile see how much it really holds.
    out.resize(n);
    return !failed;
}
