#pragma once
// The loader's reports as a test or a benchmark takes them in, standing for
// the window: collected on the loader thread, handed to the desk on the
// caller's thread, as the window's CallAfter does.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/sound.h"

class SoundReports {
public:
    // The function to give StartSoundWorkers.
    SoundDesk::Report report() {
        return [this](SoundReady r) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_waiting.push_back(std::move(r));
        };
    }
    // Hands every report waiting to the desk, and returns them.
    std::vector<SoundReady> deliver(SoundDesk& desk) {
        std::vector<SoundReady> now;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            now.swap(m_waiting);
        }
        for (const SoundReady& r : now) desk.accept(r);
        return now;
    }
    // Waits until the desk's loader has nothing left to do, then delivers;
    // false when that took longer than limit. Reports delivered are added
    // to got when it is given.
    bool settle(SoundDesk& desk, std::vector<SoundReady>* got = nullptr,
                std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        bool idle;
        while (!(idle = desk.loaderBusy() == 0) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::vector<SoundReady> now = deliver(desk);
        if (got) got->insert(got->end(), now.begin(), now.end());
        return idle;
    }

private:
    std::mutex m_mutex;
    std::vector<SoundReady> m_waiting;
};
