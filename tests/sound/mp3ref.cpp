/*
 * Wraps libmpg123 as a reference for the tests. newHandle configures a handle the same way for
 * every helper. frameOffsets walks a file frame by frame and records where each frame starts;
 * decodeBytes decodes a memory block in feed mode; decodeFile decodes a whole file into 16-bit
 * samples. Each call creates and deletes its own handle, so calls share no decoder state.
 */
#include "mp3ref.h"

#include <mpg123.h>

namespace mp3ref {
namespace {
// Makes a quiet handle that treats an info frame as an ordinary frame and does no gapless
// trimming. Output is limited to signed 16-bit, mono or stereo, at every rate the library lists,
// so the output's byte layout never changes between files.
mpg123_handle* newHandle() {
    mpg123_init();
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_IGNORE_INFOFRAME, 0);
    mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_format_none(h);
    const long* rates;
    size_t n;
    mpg123_rates(&rates, &n);
    for (size_t i = 0; i < n; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return h;
}
}  // namespace

std::vector<long long> frameOffsets(const std::string& path) {
    std::vector<long long> out;
    mpg123_handle* h = newHandle();
    if (mpg123_open(h, path.c_str()) == MPG123_OK) {
        for (;;) {
            // The first frame comes back as MPG123_NEW_FORMAT, so both codes count as a frame. Any
            // other code (end of stream or an error) ends the walk. mpg123_framepos gives the byte
            // offset of the frame just read.
            int r = mpg123_framebyframe_next(h);
            if (r == MPG123_OK || r == MPG123_NEW_FORMAT)
                out.push_back(mpg123_framepos(h));
            else
                break;
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    return out;
}

std::vector<unsigned char> decodeBytes(const unsigned char* data, size_t size) {
    std::vector<unsigned char> out;
    mpg123_handle* h = newHandle();
    // Feed mode with all the input handed over in a single mpg123_feed call, so the decoder sees
    // the block as one piece.
    mpg123_open_feed(h);
    mpg123_feed(h, data, size);
    unsigned char buf[8192];
    for (;;) {
        size_t done = 0;
        int r = mpg123_read(h, buf, sizeof buf, &done);
        // Bytes are kept before the return code is checked, because a read can return data
        // together with a code that ends the loop.
        out.insert(out.end(), buf, buf + done);
        if (r == MPG123_NEW_FORMAT) continue;
        if (r != MPG123_OK) break;
    }
    mpg123_delete(h);
    return out;
}

std::vector<int16_t> decodeFile(const std::string& path, int* channels, long* rate) {
    std::vector<int16_t> out;
    mpg123_handle* h = newHandle();
    if (mpg123_open(h, path.c_str()) == MPG123_OK) {
        unsigned char buf[16384];
        for (;;) {
            size_t done = 0;
            int r = mpg123_read(h, buf, sizeof buf, &done);
            const int16_t* s = reinterpret_cast<const int16_t*>(buf);
            // done counts bytes, so done / 2 is the number of 16-bit samples; interleaved channels
            // stay interleaved.
            out.insert(out.end(), s, s + done / 2);
            if (r == MPG123_NEW_FORMAT) {
                long rt;
                int ch, enc;
                // The out-parameters take the values of the latest format change; when there is
                // none, they are left as the caller set them.
                mpg123_getformat(h, &rt, &ch, &enc);
                if (channels) *channels = ch;
                if (rate) *rate = rt;
                continue;
            }
            if (r != MPG123_OK) break;
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    return out;
}

}  // namespace mp3ref
