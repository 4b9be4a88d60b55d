/*
 * Tracks each device direction under one mutex. report() marks a missing device pending at most
 * once until reset(), and take() turns pending into told. A present report clears only missing, so
 * a device that is lost again is not told twice.
 */
#include "sound/AudioOut.h"

void AudioNotices::report(AudioDevice device, bool present) {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        DeviceState& s = stateOf(device);
        s.missing = !present;
        if (!present && !s.told && !s.pending) {
            s.pending = true;
            hook = m_hook;
        }
    }
    // Called after the lock is released, so the hook may itself call take() or missing() without
    // deadlock.
    if (hook) hook();
}

bool AudioNotices::missing(AudioDevice device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return stateOf(device).missing;
}

AudioNotice AudioNotices::take() {
    std::lock_guard<std::mutex> lock(m_mutex);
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

void AudioNotices::setHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hook = std::move(hook);
}

void AudioNotices::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (DeviceState& s : m_devices) s = DeviceState();
}
