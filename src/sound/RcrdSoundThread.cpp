#include "sound/RcrdSoundThread.h"

#include <chrono>

RcrdSoundThread::RcrdSoundThread(AudioOut& out) : m_out(out) {
    m_thRcrdSound = std::thread([this] { Entry(); });
}

RcrdSoundThread::~RcrdSoundThread() { end(); }

void RcrdSoundThread::record(std::function<void()> start) {
    {
        std::lock_guard<std::mutex> lock(m_mtRcrdMutex);
        m_start = std::move(start);
    }
    m_wake.notify_one();
}

void RcrdSoundThread::end() {
    {
        std::lock_guard<std::mutex> lock(m_mtRcrdMutex);
        m_end = true;
    }
    m_wake.notify_one();
    if (m_thRcrdSound.joinable()) m_thRcrdSound.join();
}

size_t RcrdSoundThread::pending() {
    std::lock_guard<std::mutex> lock(m_mtRcrdMutex);
    return (m_start ? 1 : 0) + (m_running ? 1 : 0);
}

void RcrdSoundThread::Entry() {
    using namespace std::chrono_literals;
    for (;;) {
        std::function<void()> start;
        {
            std::unique_lock<std::mutex> lock(m_mtRcrdMutex);
            m_wake.wait_for(lock, 100ms, [this] { return m_end || m_start; });
            if (m_end) break;
            start = std::move(m_start);
            m_start = nullptr;
            m_running = static_cast<bool>(start);
        }
        if (start) {
            start();
            std::lock_guard<std::mutex> lock(m_mtRcrdMutex);
            m_running = false;
        }
        // A filled buffer ends the capture: close the device.
        m_out.stopCaptureIfDone();
    }
    m_out.stopCapture();
    m_out.releaseThread();
}
