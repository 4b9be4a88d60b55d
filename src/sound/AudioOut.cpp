#include "sound/AudioOut.h"

#include <mutex>

namespace {

std::mutex g_backEndMutex;
std::unique_ptr<AudioOut> g_backEnd;

struct DeviceState {
    bool missing = false;
    bool pending = false;  // missing and not yet told
    bool told = false;
};

std::mutex g_noticeMutex;
DeviceState g_devices[2];
std::function<void()> g_noticeHook;

DeviceState& stateOf(AudioDevice d) {
    return g_devices[d == AudioDevice::Output ? 0 : 1];
}

}  // namespace

AudioOut& audioOut() {
    std::lock_guard<std::mutex> lock(g_backEndMutex);
    if (!g_backEnd) g_backEnd = makeSdlAudioOut();
    return *g_backEnd;
}

std::unique_ptr<AudioOut> setAudioOut(std::unique_ptr<AudioOut> backEnd) {
    std::lock_guard<std::mutex> lock(g_backEndMutex);
    std::unique_ptr<AudioOut> old = std::move(g_backEnd);
    g_backEnd = std::move(backEnd);
    return old;
}

void reportAudioDevice(AudioDevice device, bool present) {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(g_noticeMutex);
        DeviceState& s = stateOf(device);
        s.missing = !present;
        if (!present && !s.told && !s.pending) {
            s.pending = true;
            hook = g_noticeHook;
        }
    }
    if (hook) hook();
}

bool audioDeviceMissing(AudioDevice device) {
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    return stateOf(device).missing;
}

AudioNotice takeAudioNotice() {
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    for (AudioDevice d : {AudioDevice::Output, AudioDevice::Input}) {
        DeviceState& s = stateOf(d);
        if (!s.pending) continue;
        s.pending = false;
        s.told = true;
        if (d == AudioDevice::Output)
            return {"No sound device was found.\nThe sentences cannot be played.", "Sound"};
        return {"No microphone was found.\nYour voice cannot be recorded.", "Sound"};
    }
    return {};
}

void setAudioNoticeHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    g_noticeHook = std::move(hook);
}

void resetAudioNotices() {
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    for (DeviceState& s : g_devices) s = DeviceState();
}
