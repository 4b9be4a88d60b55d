#pragma once
// The pictures file of a module (B.ims), little-endian:
//   0     two 32-bit words (picture count and data length when written by
//         our tools; never trusted, never needed)
//   8     500 signed 32-bit sizes, entry k = length of picture k
//   2008  the pictures, each a whole JPEG file, one right after another
// The file comes from outside: a damaged entry costs its own picture and
// nothing else; nothing is read outside the file or beyond the read limit.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kImsPictureSlots = 500;
inline constexpr int64_t kImsTableOffset = 8;
inline constexpr int64_t kImsDataOffset = kImsTableOffset + 4 * kImsPictureSlots;  // 2008
// The pictures window reads one picture at a time into a buffer this large.
inline constexpr int64_t kImsMaxPictureBytes = 131072;
// A small JPEG can announce a huge picture (a few bytes per 8 x 8 block of
// one colour); decoding it would take gigabytes. 8 megapixels is far beyond
// any picture that fits the read limit honestly.
inline constexpr int64_t kImsMaxPixels = 8 * 1024 * 1024;

enum class ImsState {
    Ok,
    NoTable,         // the file is shorter than its size table
    IndexTooLarge,   // index above 499
    NegativeSize,    // the picture's size entry is negative
    TooLarge,        // the size entry exceeds kImsMaxPictureBytes
    BadOffset,       // the sizes before it sum to a place before the data
    PastEnd,         // the picture would reach past the end of the file
    NotJpeg,         // no JPEG start or no frame header before the image data
    TooManyPixels,   // the JPEG announces more than kImsMaxPixels
};
const char* imsStateName(ImsState s);

struct ImsPicture {
    int index = 0;        // picture number read (an index of 0 or less reads picture 0)
    ImsState state = ImsState::Ok;
    int64_t offset = 0;   // where its bytes start in the file (when the table allowed reading it)
    std::string bytes;    // the JPEG file, only when state is Ok
    int width = 0, height = 0;  // from the JPEG's frame header, when Ok
};

// The pictures of the given indices, in the order asked, from the file's bytes.
std::vector<ImsPicture> readImsPictures(std::string_view file, const std::vector<int>& indices);

// The same from a file on disk: the table is read once, then each picture by
// one positioned read. False (and nothing in out) when it cannot be opened.
bool readImsPicturesFile(const std::string& path, const std::vector<int>& indices, std::vector<ImsPicture>* out);

// The whole file for these pictures (at most kImsPictureSlots; empty when
// there are more), as the module maker writes it.
std::string imsFileBytes(const std::vector<std::string>& pictures);

// Size of a JPEG image from its frame header (SOF0..SOF15), walking the
// markers from the start of the file up to the image data. False when the
// bytes do not start as a JPEG or carry no frame header before the scan.
bool jpegDimensions(std::string_view bytes, int* width, int* height);
