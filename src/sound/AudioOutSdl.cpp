// SDL2 audio back end.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "db/bytes.h"
#include "sound/AudioOut.h"
#include "sound/wavimage.h"

namespace {

// m_mutex guards the device ids and the init state. The capture callback runs on SDL's own thread
// without it and passes its progress through the atomic m_capGot.
class SdlAudioOut final : public AudioOut {
public:
    ~SdlAudioOut() override { shutdown(); }

    bool play(const unsigned char* image, size_t capacity) override {
        if (!image || capacity < kWavHeaderSize) return false;
        WavInfo w = ReadWavHeader(image);
        // Byte 34 of the 44-byte header holds bits per sample, and only 16-bit data is played.
        const int bits = le::read16(image + 34);
        if (w.channels < 1 || w.channels > 8 || w.sampleRate < 1 || w.sampleRate > 768000 || bits != 16) return false;
        // The declared data length, capped by what follows the header: a dataLength of 10000 with
        // a capacity of 5044 plays 5000 bytes.
        size_t bytes = std::min<size_t>(static_cast<size_t>(w.dataLength), capacity - kWavHeaderSize);
        // Cuts to whole frames: a stereo frame is 4 bytes, so 5001 becomes 5000 and 3 becomes 0,
        // which is refused.
        bytes -= bytes % (2 * static_cast<size_t>(w.channels));
        if (bytes == 0) return false;

        std::lock_guard<std::mutex> lock(m_mutex);
        if (!initLocked()) {
            reportDevice(AudioDevice::Output, false);
            return false;
        }
        if (m_out && SDL_GetQueuedAudioSize(m_out) > 0) return false;  // never interrupt a running sound
        // The device is reopened only when the rate or channel count changes, so sentences in one
        // format reuse it.
        if (!m_out || m_outRate != w.sampleRate || m_outChannels != w.channels) {
            closeOutputLocked();
            SDL_AudioSpec want{}, have{};
            want.freq = w.sampleRate;
            want.format = AUDIO_S16LSB;
            want.channels = static_cast<Uint8>(w.channels);
            want.samples = 2048;
            // allowed_changes 0: SDL converts to whatever the card wants.
            m_out = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (!m_out) {
                reportDevice(AudioDevice::Output, false);
                return false;
            }
            m_outRate = w.sampleRate;
            m_outChannels = w.channels;
        }
        reportDevice(AudioDevice::Output, true);
        if (SDL_QueueAudio(m_out, image + kWavHeaderSize, static_cast<Uint32>(bytes)) != 0) return false;
        // SDL opens devices paused, and unpausing starts the queued samples.
        SDL_PauseAudioDevice(m_out, 0);
        return true;
    }

    void stop() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_out) SDL_ClearQueuedAudio(m_out);
    }

    bool isPlaying() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_out && SDL_GetQueuedAudioSize(m_out) > 0;
    }

    bool startCapture(unsigned char* buffer, size_t samples) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Closed before the arguments are checked, so even a refused start ends the earlier
        // capture.
        closeInputLocked();
        if (!buffer || samples == 0) return false;
        if (!initLocked()) {
            reportDevice(AudioDevice::Input, false);
            return false;
        }
        m_capBuf = buffer;
        // Two bytes per mono sample: 11025 samples fill 22050 bytes, which is one second.
        m_capBytes = samples * 2;
        m_capGot.store(0);
        SDL_AudioSpec want{}, have{};
        want.freq = 11025;
        want.format = AUDIO_S16LSB;
        want.channels = 1;
        want.samples = 512;
        want.callback = &SdlAudioOut::captureCallback;
        want.userdata = this;
        m_in = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (!m_in) {
            m_capBuf = nullptr;
            reportDevice(AudioDevice::Input, false);
            return false;
        }
        reportDevice(AudioDevice::Input, true);
        SDL_PauseAudioDevice(m_in, 0);
        return true;
    }

    bool isCapturing() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An open device whose buffer is full counts as not capturing, though it stays open until
        // it is stopped.
        return m_in && m_capGot.load() < m_capBytes;
    }

    size_t capturedSamples() override { return m_capGot.load() / 2; }

    void stopCapture() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        closeInputLocked();
    }

    void stopCaptureIfDone() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The test and the close happen under one lock, so a capture another thread starts in
        // between cannot be closed here.
        if (m_in && m_capGot.load() >= m_capBytes) closeInputLocked();
    }

    void shutdown() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        closeInputLocked();
        closeOutputLocked();
        if (m_inited) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m_inited = false;
        }
    }

    void releaseThread() override { SDL_TLSCleanup(); }

private:
    bool initLocked() {
        if (m_inited) return true;
        // The toolkit owns the process's signals; SDL must not take SIGINT/SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // On failure m_inited stays false, so the next play or capture tries again.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        m_inited = true;
        return true;
    }

    void closeOutputLocked() {
        if (m_out) SDL_CloseAudioDevice(m_out);
        m_out = 0;
        // Zeroed so that the next play's format test opens a new device.
        m_outRate = m_outChannels = 0;
    }

    void closeInputLocked() {
        if (m_in) SDL_CloseAudioDevice(m_in);  // waits for a running callback
        m_in = 0;
        m_capBuf = nullptr;
    }

    static void captureCallback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<SdlAudioOut*>(user);
        size_t got = self->m_capGot.load();
        // Once the buffer is full, further calls SDL makes until the device closes return here
        // without writing.
        if (!self->m_capBuf || got >= self->m_capBytes || len <= 0) return;
        // Copies at most what is left: with 22050 bytes wanted and 21504 received, a 1024-byte
        // block adds 546.
        size_t n = std::min(static_cast<size_t>(len), self->m_capBytes - got);
        std::memcpy(self->m_capBuf + got, stream, n);
        self->m_capGot.store(got + n);
        // got was below m_capBytes on entry, so the hook fires only on the call that fills the
        // buffer.
        if (got + n >= self->m_capBytes) self->captureFull();
    }

    std::mutex m_mutex;
    bool m_inited = false;
    SDL_AudioDeviceID m_out = 0;
    int m_outRate = 0, m_outChannels = 0;
    SDL_AudioDeviceID m_in = 0;
    unsigned char* m_capBuf = nullptr;
    size_t m_capBytes = 0;
    std::atomic<size_t> m_capGot{0};
};

}  // namespace

std::unique_ptr<AudioOut> makeSdlAudioOut() {
    return std::make_unique<SdlAudioOut>();
}
