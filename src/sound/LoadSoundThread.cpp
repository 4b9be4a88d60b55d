#include "sound/LoadSoundThread.h"

LoadSoundThread::LoadSoundThread(Report report) : m_report(std::move(report)) {
    m_thLoadSound = std::thread([this] { Entry(); });
}

LoadSoundThread::~LoadSoundThread() { end(); }

void LoadSoundThread::order(LoadOrder order) {
    {
        std::lock_guard<std::mutex> lock(m_mtLdSnMutex);
        m_orders.push_back(std::move(order));
    }
    m_wake.notify_one();
}

void LoadSoundThread::cancel() {
    std::lock_guard<std::mutex> lock(m_mtLdSnMutex);
    m_orders.clear();
}

void LoadSoundThread::end() {
    {
        std::lock_guard<std::mutex> lock(m_mtLdSnMutex);
        m_end = true;
    }
    m_wake.notify_one();
    if (m_thLoadSound.joinable()) m_thLoadSound.join();
}

size_t LoadSoundThread::busy() {
    std::lock_guard<std::mutex> lock(m_mtLdSnMutex);
    return m_orders.size() + (m_serving ? 1 : 0);
}

void LoadSoundThread::Entry() {
    for (;;) {
        LoadOrder order;
        {
            std::unique_lock<std::mutex> lock(m_mtLdSnMutex);
            m_serving = false;
            m_wake.wait(lock, [this] { return m_end || !m_orders.empty(); });
            if (m_end) return;
            order = std::move(m_orders.front());
            m_orders.pop_front();
            m_serving = true;
        }
        SoundReady ready{order.ticket, order.slot, order.id, nullptr};
        if (!order.missing) ready.image = MakeSound(m_reader, order.source, order.params);
        if (m_report) m_report(std::move(ready));
    }
}
