/*
 * Wraps one libmpg123 handle for two uses: decodeRun feeds a run of frames held in memory and
 * reads it out block by block, while open followed by repeated nextFrame calls reads a file frame
 * by frame. The constructor allows the chosen encoding at every rate the library knows, and open
 * then narrows that to the file's first format. When the handle could not be made, m_h stays null
 * and every method returns its failure value.
 */
#include "sound/mp3decoder.h"

#include <mpg123.h>

#include <mutex>

namespace {

// libmpg123 wants its library-wide set-up once per process.
std::once_flag g_mpg123Init;

// Reads that give nothing before the input counts as used up.
constexpr int kMaxIdleReads = 64;

// Int16 maps to signed 16-bit output; any other value maps to 32-bit float.
int encodingOf(Mp3Decoder::Samples s) {
    return s == Mp3Decoder::Samples::Int16 ? MPG123_ENC_SIGNED_16 : MPG123_ENC_FLOAT_32;
}

}  // namespace

Mp3Decoder::Mp3Decoder(Samples samples, Timeline timeline) : m_samples(samples) {
    // call_once runs mpg123_init a single time even when decoders are built on several threads.
    std::call_once(g_mpg123Init, [] { mpg123_init(); });
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h) return;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // With EveryFrame, the info frame is decoded like any other and gapless trimming is turned
    // off, so frame k of the file is frame k of the output.
    if (timeline == Timeline::EveryFrame) {
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_IGNORE_INFOFRAME, 0);
        mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    }
    // After format_none clears every output format, each supported rate is allowed in mono or
    // stereo with one encoding, so the stream keeps its own rate.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t nRates = 0;
    mpg123_rates(&rates, &nRates);
    for (size_t i = 0; i < nRates; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, encodingOf(samples));
    m_h = reinterpret_cast<mpg123_handle_struct*>(h);
}

Mp3Decoder::~Mp3Decoder() {
    if (!m_h) return;
    mpg123_handle* h = reinterpret_cast<mpg123_handle*>(m_h);
    mpg123_close(h);
    mpg123_delete(h);
}

size_t Mp3Decoder::decodeRun(const unsigned char* frames, size_t size, unsigned char* out, size_t capacity) {
    mpg123_handle* h = reinterpret_cast<mpg123_handle*>(m_h);
    // Each call opens a fresh feed, so every run is decoded as a stream of its own.
    if (!h || mpg123_open_feed(h) != MPG123_OK) return 0;
    if (mpg123_feed(h, frames, size) != MPG123_OK) return 0;
    size_t length = 0;
    int idle = 0;
    // Reading stops once less than one block is left: with a capacity of 20000, the reads fill 0
    // and 8192, then 16384 + 8192 > 20000 ends the loop, returning 16384.
    while (length + kReadBlock <= capacity) {
        size_t done = 0;
        const int r = mpg123_read(h, out + length, kReadBlock, &done);
        length += done;
        if (r == MPG123_NEW_FORMAT) continue;
        if (r != MPG123_OK) break;
        // Consecutive reads that return no bytes are counted, and the loop ends after more than
        // kMaxIdleReads of them.
        idle = done ? 0 : idle + 1;
        if (idle > kMaxIdleReads) break;
    }
    return length;
}

bool Mp3Decoder::open(const std::string& path) {
    mpg123_handle* h = reinterpret_cast<mpg123_handle*>(m_h);
    if (!h) return false;
    // Closes any file opened earlier before opening the next one.
    mpg123_close(h);
    long rate = 0;
    int channels = 0, enc = 0;
    if (mpg123_open(h, path.c_str()) != MPG123_OK) return false;
    if (mpg123_getformat(h, &rate, &channels, &enc) != MPG123_OK || rate <= 0 || channels < 1) {
        // Closed on failure so that the handle is not left holding a file it cannot describe.
        mpg123_close(h);
        return false;
    }
    // The first format holds for the whole file: the reader hands out one
    // rate and channel count.
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, encodingOf(m_samples));
    mpg123_frameinfo fi{};
    mpg123_info(h, &fi);
    // Layer 1 gives 384 samples; layer 2, or layer 3 of MPEG-1, gives 1152. Layer 3 of MPEG-2 or
    // 2.5 gives 576, so a 22050 Hz MPEG-2 layer-3 file gets 576.
    m_samplesPerFrame = fi.layer == 1 ? 384 : (fi.layer == 2 || fi.version == MPG123_1_0) ? 1152 : 576;
    m_rate = rate;
    m_channels = channels;
    return true;
}

long Mp3Decoder::encoderDelay() const {
    long delay = -1;
    double unused = 0;
    if (!m_h || mpg123_getstate(reinterpret_cast<mpg123_handle*>(m_h), MPG123_ENC_DELAY, &delay, &unused) != MPG123_OK)
        return -1;
    return delay >= 0 ? delay : -1;
}

bool Mp3Decoder::nextFrame(const unsigned char** samples, size_t* bytes) {
    mpg123_handle* h = reinterpret_cast<mpg123_handle*>(m_h);
    if (!h) return false;
    for (;;) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t n = 0;
        const int r = mpg123_decode_frame(h, &num, &audio, &n);
        // The pointer handed out belongs to libmpg123's buffer and holds until the next decode
        // call.
        if (r == MPG123_NEW_FORMAT) continue;
        if (r != MPG123_OK) return false;
        *samples = audio;
        *bytes = n;
        return true;
    }
}

int64_t Mp3Decoder::framePosition() const {
    return m_h ? static_cast<int64_t>(mpg123_framepos(reinterpret_cast<mpg123_handle*>(m_h))) : -1;
}
