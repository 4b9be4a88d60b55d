#pragma once
// The audio back end of the sound workers: play a WAV image from memory,
// stop, capture the microphone. The workers know only this interface; the
// SDL2 implementation lives in AudioOutSdl.cpp. All members may be called
// from any thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// A missing device is told to the learner once per run and direction, not on
// every sentence. Back ends report what they find; the owner installs a hook
// (called on whatever thread found it; post to the GUI thread from there) and
// then shows what take() hands out.
enum class AudioDevice { Output, Input };
struct AudioNotice {
    std::string text, caption;
    bool empty() const { return text.empty(); }
};
class AudioNotices {
public:
    void report(AudioDevice device, bool present);
    bool missing(AudioDevice device);
    // The next notice not yet shown (empty when there is none); each is handed out once.
    AudioNotice take();
    void setHook(std::function<void()> hook);
    // Forgets what was reported and told.
    void reset();

private:
    struct DeviceState {
        bool missing = false;
        bool pending = false;  // missing and not yet told
        bool told = false;
    };
    DeviceState& stateOf(AudioDevice d) { return m_devices[d == AudioDevice::Output ? 0 : 1]; }
    std::mutex m_mutex;
    DeviceState m_devices[2];
    std::function<void()> m_hook;
};

class AudioOut {
public:
    virtual ~AudioOut() = default;

    // Starts playing a 16-bit PCM WAV image (44-byte header + samples; no more
    // than capacity bytes are read) and returns at once. While another sound
    // is still playing nothing is played (false); without an output device
    // nothing is played either (false, and the device is reported missing).
    virtual bool play(const unsigned char* image, size_t capacity) = 0;
    // Stops any sound being played.
    virtual void stop() = 0;
    virtual bool isPlaying() = 0;

    // Starts capturing mono 16-bit samples at 11025 Hz from the default input
    // device into buffer, `samples` of them, and returns at once; the capture
    // ends by itself when they are there. A capture still open is closed first.
    // False when there is no input device (reported missing).
    virtual bool startCapture(unsigned char* buffer, size_t samples) = 0;
    // True while an open capture still has samples to fill.
    virtual bool isCapturing() = 0;
    virtual size_t capturedSamples() = 0;
    // Closes the input device (a finished or a running capture).
    virtual void stopCapture() = 0;
    // Closes the input device when its capture is full (one step: a capture
    // another thread starts meanwhile is left alone).
    virtual void stopCaptureIfDone() {
        if (!isCapturing()) stopCapture();
    }

    // Closes every device and releases the audio system (program end).
    virtual void shutdown() = 0;
    // Frees what the back end keeps for the calling thread; each worker that
    // used the back end calls it as it ends (SDL keeps its error text and
    // other per-thread state of threads it did not start until then).
    virtual void releaseThread() {}

    // Where the back end reports the devices it finds or misses (may be null).
    void setNotices(AudioNotices* notices) { m_notices = notices; }

    // Who is told that a capture has filled its buffer (the recorder, which
    // then closes the device; null: nobody). The hook runs on the back end's
    // own thread, which it must not hold up: it passes the news on.
    void setCaptureFullHook(std::function<void()> hook) {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        m_captureFull = std::move(hook);
    }

protected:
    void reportDevice(AudioDevice device, bool present) {
        if (m_notices) m_notices->report(device, present);
    }
    // Back ends call it once when a capture's buffer is full.
    void captureFull() {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        if (m_captureFull) m_captureFull();
    }

private:
    AudioNotices* m_notices = nullptr;
    std::mutex m_hookMutex;  // a hook being replaced is not running
    std::function<void()> m_captureFull;
};

// The SDL2 back end.
std::unique_ptr<AudioOut> makeSdlAudioOut();
