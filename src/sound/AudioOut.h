#pragma once
// The audio back end of the sound workers: play a WAV image from memory,
// stop, capture the microphone. The workers know only this interface; the
// SDL2 implementation lives in AudioOutSdl.cpp. All members may be called
// from any thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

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

    // Closes every device and releases the audio system (program end).
    virtual void shutdown() = 0;
};

// The back end in use: the SDL2 one unless a test installed another.
AudioOut& audioOut();
// Installs a back end and returns the previous one (null: back to SDL2).
std::unique_ptr<AudioOut> setAudioOut(std::unique_ptr<AudioOut> backEnd);
std::unique_ptr<AudioOut> makeSdlAudioOut();

// A missing device is told to the learner once per run and direction, not on
// every sentence. Back ends report what they find; the GUI installs a hook
// (called on whatever thread found it; post to the GUI thread from there) and
// then shows what takeAudioNotice hands out.
enum class AudioDevice { Output, Input };
void reportAudioDevice(AudioDevice device, bool present);
bool audioDeviceMissing(AudioDevice device);
struct AudioNotice {
    std::string text, caption;
    bool empty() const { return text.empty(); }
};
// The next notice not yet shown (empty when there is none); each is handed out once.
AudioNotice takeAudioNotice();
void setAudioNoticeHook(std::function<void()> hook);
// Forgets what was reported and told (tests).
void resetAudioNotices();
