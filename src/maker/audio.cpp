/*
 * Turns recordings into mono float samples and writes mono MP3. AudioReader::open tries libsndfile
 * first and sends MP3 to libmpg123, decoding in the untrimmed timeline and logging each decoded
 * frame's position. read then averages each frame's channels into one sample. Resampler wraps one
 * libsamplerate channel: push any number of times, then finish once to drain what the filter still
 * holds. Mp3Writer must be opened, written to and closed in that order, and a failed write makes
 * every later write and close fail.
 */
#include "maker/audio.h"

#include <lame/lame.h>
#include <mpg123.h>
#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "text/translate.h"

namespace makemodule {

namespace {
// Makes sure mpg123_init runs once, even when decoders are made from several threads.
std::once_flag g_mpg123Init;

mpg123_handle* newDecoder(bool likeThePlayer) {
    std::call_once(g_mpg123Init, [] { mpg123_init(); });
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h) return nullptr;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (likeThePlayer) {
        // The program decodes every frame, the info frame too, untrimmed:
        // positions must count in that timeline.
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_IGNORE_INFOFRAME, 0);
        mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    }
    // Clears every output format first, so that only 32-bit float at a supported rate, mono or
    // stereo, stays allowed and decoded bytes can be read as floats.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t nRates = 0;
    mpg123_rates(&rates, &nRates);
    for (size_t i = 0; i < nRates; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    return h;
}

}  // namespace

bool isMp3Rate(int rate) {
    for (int r : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
        if (r == rate) return true;
    return false;
}

// After a successful open exactly one of mh and sf is set. buf holds one decoded block of
// interleaved samples, and ended stays set once the source gives no more data or fails.
struct AudioReader::Impl {
    mpg123_handle* mh = nullptr;
    SNDFILE* sf = nullptr;
    std::vector<float> buf;
    size_t bufAt = 0;  // samples of buf (interleaved) not yet handed out
    bool ended = false;
    ~Impl() {
        if (mh) {
            mpg123_close(mh);
            mpg123_delete(mh);
        }
        if (sf) sf_close(sf);
    }
};

AudioReader::AudioReader() : impl_(std::make_unique<Impl>()) {}
AudioReader::~AudioReader() = default;

bool AudioReader::open(const std::string& path, std::string* error) {
    // A fresh Impl closes whatever an earlier open left behind.
    impl_ = std::make_unique<Impl>();
    // The probe with fopen lets the error message carry the system's reason for an unreadable
    // path, not just the generic decoding failure.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
    } else {
        if (error) *error = trf("%s: cannot open it (%s)", path, std::strerror(errno));
        return false;
    }
    // libsndfile first: it recognises its formats by their contents.
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (sf && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        // MP3 goes through libmpg123, decoded exactly as the program decodes it.
        sf_close(sf);
        sf = nullptr;
    }
    if (sf) {
        // The format is refused when there is no channel or the rate lies outside 4000 to 384000
        // Hz.
        if (info.channels < 1 || info.samplerate < 4000 || info.samplerate > 384000) {
            sf_close(sf);
            if (error) *error = trf("%s: the recording has an unusable sample rate or channel count", path);
            return false;
        }
        impl_->sf = sf;
        rate_ = info.samplerate;
        channels_ = info.channels;
        length_ = info.frames;
        mp3_ = false;
        return true;
    }
    mpg123_handle* h = newDecoder(true);
    if (!h || mpg123_open(h, path.c_str()) != MPG123_OK) {
        if (h) mpg123_delete(h);
        if (error) *error = trf("%s: cannot read it as a recording (MP3, WAV, OGG or FLAC expected)", path);
        return false;
    }
    long rate = 0;
    int channels = 0, enc = 0;
    if (mpg123_getformat(h, &rate, &channels, &enc) != MPG123_OK || rate <= 0 || channels < 1) {
        mpg123_close(h);
        mpg123_delete(h);
        if (error) *error = trf("%s: cannot read it as a recording (MP3, WAV, OGG or FLAC expected)", path);
        return false;
    }
    // Pins the output to the format found at the start, so decoding keeps one rate and channel
    // count.
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_FLOAT_32);
    mpg123_frameinfo fi{};
    mpg123_info(h, &fi);
    samplesPerFrame_ = fi.layer == 1 ? 384 : (fi.layer == 2 || fi.version == MPG123_1_0) ? 1152 : 576;
    impl_->mh = h;
    rate_ = static_cast<int>(rate);
    channels_ = channels;
    mp3_ = true;
    // -1 marks the length as unknown; estimatedSeconds then asks libmpg123 for its estimate.
    length_ = -1;
    return true;
}

double AudioReader::estimatedSeconds() const {
    if (rate_ <= 0) return -1;
    // For example, 441000 known frames at 44100 Hz give 10 s.
    if (length_ >= 0) return static_cast<double>(length_) / rate_;
    if (!impl_->mh) return -1;
    const off_t samples = mpg123_length(impl_->mh);
    return samples > 0 ? static_cast<double>(samples) / rate_ : -1;
}

// Hands out the buffered samples first, then refills the buffer with 8192 frames from libsndfile
// or one MP3 frame, and stops at maxFrames or the end.
size_t AudioReader::read(std::vector<float>& out, size_t maxFrames) {
    Impl& m = *impl_;
    const size_t ch = static_cast<size_t>(channels_);
    size_t got = 0;
    while (got < maxFrames && !m.ended) {
        if (m.bufAt < m.buf.size()) {
            // Only whole frames are taken. Each is averaged over its channels: a stereo frame
            // (0.2, 0.4) gives 0.3.
            const size_t take = std::min(maxFrames - got, (m.buf.size() - m.bufAt) / ch);
            for (size_t k = 0; k < take; ++k) {
                float s = 0;
                for (size_t c = 0; c < ch; ++c) s += m.buf[m.bufAt + k * ch + c];
                out.push_back(s / static_cast<float>(ch));
            }
            m.bufAt += take * ch;
            got += take;
            continue;
        }
        m.buf.clear();
        m.bufAt = 0;
        if (m.sf) {
            m.buf.resize(8192 * ch);
            const sf_count_t n = sf_readf_float(m.sf, m.buf.data(), 8192);
            // A count of zero or less marks the end, and buf is emptied so that the loop stops.
            if (n <= 0) m.ended = true;
            m.buf.resize(static_cast<size_t>(std::max<sf_count_t>(n, 0)) * ch);
        } else {
            off_t num = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            const int r = mpg123_decode_frame(m.mh, &num, &audio, &bytes);
            // A format change carries no audio, so the loop decodes again.
            if (r == MPG123_NEW_FORMAT) continue;
            if (r != MPG123_OK) {
                m.ended = true;
                break;
            }
            // One entry is added per decoded frame, in decode order, so entry k belongs to the
            // k-th frame of the untrimmed timeline.
            frameOffsets_.push_back(static_cast<int64_t>(mpg123_framepos(m.mh)));
            const auto* f = reinterpret_cast<const float*>(audio);
            m.buf.assign(f, f + bytes / sizeof(float));
        }
    }
    position_ += static_cast<int64_t>(got);
    return got;
}

double mp3SourceOffset(const std::string& path) {
    // Without a LAME tag the encoder's usual 576 samples plus the decoder's 529 are assumed at
    // 44100 Hz: 1105 / 44100 ≈ 0.0251 s.
    double offset = (576 + 529) / 44100.0;
    mpg123_handle* h = newDecoder(false);
    if (!h) return offset;
    if (mpg123_open(h, path.c_str()) == MPG123_OK) {
        long rate = 0;
        int channels = 0, enc = 0;
        if (mpg123_getformat(h, &rate, &channels, &enc) == MPG123_OK && rate > 0) {
            mpg123_frameinfo fi{};
            mpg123_info(h, &fi);
            const int spf = fi.layer == 1 ? 384 : (fi.layer == 2 || fi.version == MPG123_1_0) ? 1152 : 576;
            long delay = -1;
            double unused = 0;
            // With a tag, for example a 44100 Hz MPEG-1 file with a delay of 576: 1152 + 576 + 529
            // = 2257 samples ≈ 0.0512 s.
            const bool tagged = mpg123_getstate(h, MPG123_ENC_DELAY, &delay, &unused) == MPG123_OK && delay >= 0;
            offset = (tagged ? spf + delay + 529 : 576 + 529) / static_cast<double>(rate);
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    return offset;
}

// The ratio is output over input: 22050 to 16000 Hz gives about 0.726. Equal rates, or a failed
// src_new, make push copy its input unchanged.
Resampler::Resampler(int inRate, int outRate) : ratio_(static_cast<double>(outRate) / inRate), same_(inRate == outRate) {
    if (!same_) {
        int err = 0;
        state_ = src_new(SRC_SINC_FASTEST, 1, &err);
    }
}

Resampler::~Resampler() {
    if (state_) src_delete(static_cast<SRC_STATE*>(state_));
}

// end_of_input stays 0 here, so the filter keeps its state between calls and block edges leave no
// seams.
void Resampler::push(const float* in, size_t n, std::vector<float>& out) {
    if (same_ || !state_) {
        out.insert(out.end(), in, in + n);
        return;
    }
    SRC_DATA d{};
    d.src_ratio = ratio_;
    d.end_of_input = 0;
    while (n > 0) {
        const size_t chunk = std::min<size_t>(n, 16384);
        // Room for chunk × ratio outputs plus a margin of 64, for the frames the filter releases
        // from earlier input.
        buf_.resize(static_cast<size_t>(static_cast<double>(chunk) * ratio_) + 64);
        d.data_in = in;
        d.input_frames = static_cast<long>(chunk);
        d.data_out = buf_.data();
        d.output_frames = static_cast<long>(buf_.size());
        if (src_process(static_cast<SRC_STATE*>(state_), &d) != 0) return;
        out.insert(out.end(), buf_.begin(), buf_.begin() + d.output_frames_gen);
        in += d.input_frames_used;
        n -= static_cast<size_t>(d.input_frames_used);
        // No input used and nothing made would otherwise repeat forever.
        if (d.input_frames_used == 0 && d.output_frames_gen == 0) break;
    }
}

// Drains the filter's held-back samples by feeding it no input with end_of_input set: at most 64
// rounds of 4096, stopping at the first round that yields nothing.
void Resampler::finish(std::vector<float>& out) {
    if (same_ || !state_) return;
    SRC_DATA d{};
    d.src_ratio = ratio_;
    d.end_of_input = 1;
    const float none = 0;
    buf_.resize(4096);
    for (int guard = 0; guard < 64; ++guard) {
        d.data_in = &none;
        d.input_frames = 0;
        d.data_out = buf_.data();
        d.output_frames = static_cast<long>(buf_.size());
        if (src_process(static_cast<SRC_STATE*>(state_), &d) != 0 || d.output_frames_gen == 0) break;
        out.insert(out.end(), buf_.begin(), buf_.begin() + d.output_frames_gen);
    }
}

Mp3Writer::Mp3Writer() = default;

Mp3Writer::~Mp3Writer() {
    if (lame_) lame_close(static_cast<lame_global_flags*>(lame_));
    if (file_) std::fclose(file_);
}

bool Mp3Writer::open(const std::string& path, int rate, int kbps, std::string* error) {
    // Mono in and out at the same rate, constant bit rate, and no VBR tag, so no info frame comes
    // before the audio.
    lame_global_flags* l = lame_init();
    if (!l) {
        if (error) *error = trs("cannot start the MP3 encoder");
        return false;
    }
    lame_ = l;
    lame_set_num_channels(l, 1);
    lame_set_in_samplerate(l, rate);
    lame_set_out_samplerate(l, rate);
    lame_set_mode(l, MONO);
    lame_set_brate(l, kbps);
    lame_set_VBR(l, vbr_off);
    lame_set_bWriteVbrTag(l, 0);
    lame_set_quality(l, 5);
    // lame_ is already set at this point, so the destructor still closes the encoder after this
    // refusal.
    if (lame_init_params(l) < 0) {
        if (error) *error = trf("the MP3 encoder refused %s Hz at %s kbit/s", std::to_string(rate), std::to_string(kbps));
        return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        if (error) *error = trf("%s: cannot write it (%s)", path, std::strerror(errno));
        return false;
    }
    return true;
}

int Mp3Writer::delaySamples() const {
    // For example, an encoder delay of 576 gives 1105 samples.
    return (lame_ ? lame_get_encoder_delay(static_cast<const lame_global_flags*>(lame_)) : 576) + 529;
}

bool Mp3Writer::write(const float* samples, size_t n) {
    if (!lame_ || !file_ || failed_) return false;
    while (n > 0) {
        const size_t chunk = std::min<size_t>(n, 65536);
        // 1.25 × samples + 7200 bytes is lame's stated worst-case output for one call.
        out_.resize(chunk * 5 / 4 + 7200);
        // The same samples are passed for both channels; with the mode set to mono only one
        // channel is encoded.
        const int r = lame_encode_buffer_ieee_float(static_cast<lame_global_flags*>(lame_), samples, samples,
                                                   static_cast<int>(chunk), out_.data(), static_cast<int>(out_.size()));
        // failed_ stays set, so every later write and close also reports failure.
        if (r < 0 || (r > 0 && std::fwrite(out_.data(), 1, static_cast<size_t>(r), file_) != static_cast<size_t>(r))) {
            failed_ = true;
            return false;
        }
        samples += chunk;
        n -= chunk;
    }
    return true;
}

bool Mp3Writer::close(std::string* error) {
    bool ok = !failed_ && lame_ && file_;
    if (ok) {
        // 7200 bytes is lame's stated room for the frames a flush can still give out.
        out_.resize(7200);
        const int r = lame_encode_flush(static_cast<lame_global_flags*>(lame_), out_.data(), static_cast<int>(out_.size()));
        ok = r >= 0 && std::fwrite(out_.data(), 1, static_cast<size_t>(r), file_) == static_cast<size_t>(r);
    }
    if (file_ && std::fclose(file_) != 0) ok = false;
    // file_ is cleared so that the destructor does not close it a second time; the encoder itself
    // is freed only by the destructor.
    file_ = nullptr;
    if (!ok && error) *error = trs("writing the MP3 file failed (disk full?)");
    return ok;
}

}  // namespace makemodule
