#pragma once
// The recorder worker: opens the microphone for a recording the GUI thread
// prepared, and closes it once the recording is full.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "sound/AudioOut.h"

class RcrdSoundThread {
public:
    explicit RcrdSoundThread(AudioOut& out);
    ~RcrdSoundThread();  // ends the worker (and any capture)
    RcrdSoundThread(const RcrdSoundThread&) = delete;
    RcrdSoundThread& operator=(const RcrdSoundThread&) = delete;

    // Runs start on the worker: it opens the capture of a recording the
    // owner prepared (and may find the recording given up meanwhile).
    void record(std::function<void()> start);
    void end();
    // Orders not yet taken up (tests wait for 0).
    size_t pending();

private:
    void Entry();

    AudioOut& m_out;
    std::mutex m_mtRcrdMutex;
    std::condition_variable m_wake;
    bool m_end = false;
    std::function<void()> m_start;
    bool m_running = false;  // an order taken up and not yet done
    std::thread m_thRcrdSound;
};
