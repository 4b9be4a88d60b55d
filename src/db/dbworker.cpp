/*
 * Jobs queue under m_mutex and run in order on one thread, which post starts when none is
 * joinable; after stop joins it, the next post clears m_quit and starts a new one.
 */
#include "db/dbworker.h"

DbWorker::~DbWorker() { stop(); }

void DbWorker::post(Job job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(job));
    m_quit = false;
    if (!m_thread.joinable()) m_thread = std::thread([this] { loop(); });
    m_wake.notify_one();
}

size_t DbWorker::pending() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_jobs.size() + (m_running ? 1 : 0);
}

void DbWorker::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_jobs.clear();
        m_cancel = true;
        m_wake.notify_one();
    }
    if (m_thread.joinable()) m_thread.join();
    m_cancel = false;
}

void DbWorker::loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
        if (m_quit) return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        // Unlocked during the job so post and pending do not wait for the job to finish.
        lock.unlock();
        job(m_cancel);
        lock.lock();
        m_running = false;
    }
}
