#pragma once
// A thread for long work on the study database beside the learner (a copy,
// an integrity check): jobs run one after another, in the order posted, each
// on connections of its own. A job tells its owner of its end itself (the
// window passes such a report to its own thread). The destructor asks the
// running job to stop, drops those still waiting and waits.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class DbWorker {
public:
    // A job looks at cancel now and then and stops early when it is set.
    using Job = std::function<void(const std::atomic<bool>& cancel)>;

    DbWorker() = default;
    ~DbWorker();
    DbWorker(const DbWorker&) = delete;
    DbWorker& operator=(const DbWorker&) = delete;

    void post(Job job);
    // Jobs waiting or running.
    size_t pending();
    // Asks the running job to stop, drops the waiting ones and waits for the thread.
    void stop();

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_running = false;  // a job is being run
    bool m_quit = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};
