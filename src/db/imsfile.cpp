/*
 * Reads numbered JPEG pictures out of a module pictures file and builds such files. readPictures
 * serves both readers: it takes the size table and each picture through a ReadAt callback, which
 * is bounded in memory by readImsPictures and done with pread by readImsPicturesFile. It gives
 * every asked index a state, and imsFileBytes lays out what it reads.
 */
#include "db/imsfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "db/bytes.h"

namespace {

// Reads exactly length bytes at offset into out; false on a short read.
using ReadAt = std::function<bool(int64_t offset, int64_t length, std::string* out)>;

std::vector<ImsPicture> readPictures(int64_t fileSize, const ReadAt& readAt, const std::vector<int>& indices) {
    std::vector<ImsPicture> pictures;
    pictures.reserve(indices.size());
    std::string table;
    // Without the whole 2000-byte table, every index below kImsPictureSlots gets NoTable; larger
    // indices still get IndexTooLarge.
    const bool haveTable =
        fileSize >= kImsDataOffset && readAt(kImsTableOffset, kImsDataOffset - kImsTableOffset, &table);
    for (int asked : indices) {
        ImsPicture p;
        p.index = asked > 0 ? asked : 0;
        if (p.index >= kImsPictureSlots) {
            p.state = ImsState::IndexTooLarge;
        } else if (!haveTable) {
            p.state = ImsState::NoTable;
        } else {
            const auto* entries = reinterpret_cast<const unsigned char*>(table.data());
            int64_t start = kImsDataOffset;
            // A picture starts after the sum of all earlier sizes, summed in 64 bits so 499
            // entries cannot overflow: sizes 100 and 200 put picture 2 at 2008 + 300 = 2308. A
            // negative earlier entry can pull start below 2008, which is caught as BadOffset.
            for (int k = 0; k < p.index; ++k) start += static_cast<int32_t>(le::read32(entries + 4 * k));
            const int64_t length = static_cast<int32_t>(le::read32(entries + 4 * p.index));
            p.offset = start;
            // The first failing check sets the state; start is compared with fileSize before
            // fileSize - start is used, so no start + length is ever formed.
            if (length < 0) p.state = ImsState::NegativeSize;
            else if (length > kImsMaxPictureBytes) p.state = ImsState::TooLarge;
            else if (start < kImsDataOffset) p.state = ImsState::BadOffset;
            else if (start > fileSize || length > fileSize - start) p.state = ImsState::PastEnd;
            else if (!readAt(start, length, &p.bytes)) p.state = ImsState::PastEnd;  // the file shrank meanwhile
            else if (!jpegDimensions(p.bytes, &p.width, &p.height)) p.state = ImsState::NotJpeg;
            else if (static_cast<int64_t>(p.width) * p.height > kImsMaxPixels) p.state = ImsState::TooManyPixels;
        }
        // A failed picture keeps its index, state and offset (when the table was read), but no
        // bytes or size.
        if (p.state != ImsState::Ok) {
            p.bytes.clear();
            p.width = p.height = 0;
        }
        pictures.push_back(std::move(p));
    }
    return pictures;
}

}  // namespace

const char* imsStateName(ImsState s) {
    switch (s) {
        case ImsState::Ok: return "ok";
        case ImsState::NoTable: return "file shorter than its size table";
        case ImsState::IndexTooLarge: return "index above 499";
        case ImsState::NegativeSize: return "negative size";
        case ImsState::TooLarge: return "larger than the read buffer";
        case ImsState::BadOffset: return "sizes before it point before the data";
        case ImsState::PastEnd: return "reaches past the end of the file";
        case ImsState::NotJpeg: return "not a JPEG";
        case ImsState::TooManyPixels: return "too many pixels";
    }
    return "?";
}

std::vector<ImsPicture> readImsPictures(std::string_view file, const std::vector<int>& indices) {
    const auto size = static_cast<int64_t>(file.size());
    return readPictures(
        size,
        [&](int64_t offset, int64_t length, std::string* out) {
            // The same bounds that readPictures checks, so an out-of-range request fails rather
            // than substr throwing or clipping.
            if (offset < 0 || length < 0 || offset > size || length > size - offset) return false;
            out->assign(file.substr(static_cast<size_t>(offset), static_cast<size_t>(length)));
            return true;
        },
        indices);
}

bool readImsPicturesFile(const std::string& path, const std::vector<int>& indices, std::vector<ImsPicture>* out) {
    if (!out) return false;
    out->clear();
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; fstat then turns it away as
    // not regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // A folder or a device named like a pictures file holds no pictures.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    *out = readPictures(
        static_cast<int64_t>(st.st_size),
        [fd](int64_t offset, int64_t length, std::string* bytes) {
            bytes->resize(static_cast<size_t>(length));
            int64_t done = 0;
            while (done < length) {
                const ssize_t n = ::pread(fd, bytes->data() + done, static_cast<size_t>(length - done), offset + done);
                // End of file before length bytes, or an error, fails the read, which readPictures
                // records as PastEnd.
                if (n <= 0) return false;
                done += n;
            }
            return true;
        },
        indices);
    ::close(fd);
    return true;
}

bool jpegDimensions(std::string_view bytes, int* width, int* height) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) return false;
    size_t i = 2;
    while (i + 1 < n) {
        if (b[i] != 0xFF) return false;
        const unsigned char marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++i;
            continue;
        }
        i += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a length
        if (marker == 0xD9 || marker == 0xDA) return false;                  // end of image or scan, no frame seen
        if (i + 2 > n) return false;
        // The segment length is big-endian and counts its own two bytes, so FF E0 00 10 spans 2 +
        // 16 bytes and i += 16 lands on the next marker.
        const size_t length = static_cast<size_t>(b[i]) << 8 | b[i + 1];
        if (length < 2 || length > n - i) return false;
        // SOF markers are C0 to CF except C4, C8 and CC, which are other segments.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7) return false;
            // After the two length bytes come one precision byte, then height and width, each
            // big-endian; a length of at least 7 keeps them inside the segment.
            const int h = b[i + 3] << 8 | b[i + 4];
            const int w = b[i + 5] << 8 | b[i + 6];
            if (w == 0 || h == 0) return false;  // a height given later (DNL) is not something we decode
            if (width) *width = w;
            if (height) *height = h;
            return true;
        }
        i += length;
    }
    return false;
}

std::string imsFileBytes(const std::vector<std::string>& pictures) {
    if (pictures.size() > static_cast<size_t>(kImsPictureSlots)) return {};
    size_t total = 0;
    for (const std::string& p : pictures) total += p.size();
    std::string b;
    b.reserve(static_cast<size_t>(kImsDataOffset) + total);
    le::append32(b, static_cast<uint32_t>(pictures.size()));
    le::append32(b, static_cast<uint32_t>(total));
    for (size_t k = 0; k < static_cast<size_t>(kImsPictureSlots); ++k)
        le::append32(b, k < pictures.size() ? static_cast<uint32_t>(pictures[k].size()) : 0);
    for (const std::string& p : pictures) b += p;
    return b;
}
