#pragma once
// The loop the three sound workers share: a thread that sleeps until it is
// given a command or a deadline of its own comes, serves the commands one by
// one in the order they came, and then looks at its clock (the player's
// repeat). Nothing is polled: an idle worker costs no wake-ups.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

template <class Command>
class SoundWorker {
public:
    using Clock = std::chrono::steady_clock;
    // What the worker runs, all of it on its own thread.
    struct Body {
        std::function<void(Command&)> serve;  // one command
        // Once the commands are served, and at each deadline: the next
        // deadline, or none to sleep until the next command.
        std::function<std::optional<Clock::time_point>()> look;
        std::function<void()> atEnd;  // as the thread ends
    };

    // Starts the thread. An owner that gives functions touching its members
    // declares the worker after them: it is then ended before they go.
    explicit SoundWorker(Body body) : m_body(std::move(body)) {
        m_thread = std::thread([this] { run(); });
    }
    ~SoundWorker() { end(); }
    SoundWorker(const SoundWorker&) = delete;
    SoundWorker& operator=(const SoundWorker&) = delete;

    void post(Command c) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commands.push_back(std::move(c));
        }
        m_wake.notify_one();
    }
    // Posts c in place of the commands not yet taken up.
    void replace(Command c) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commands.clear();
            m_commands.push_back(std::move(c));
        }
        m_wake.notify_one();
    }
    // Drops the commands not yet taken up (one being served goes on).
    void drop() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.clear();
    }
    // Commands waiting or being served, the look at the clock that follows
    // them included (tests wait for 0).
    size_t pending() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands.size() + (m_busy ? 1 : 0);
    }
    // Ends the thread once the command being served (if any) is done; the
    // commands still waiting are dropped.
    void end() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_end = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::optional<Clock::time_point> deadline;
        bool look = static_cast<bool>(m_body.look);
        while (!m_end) {
            if (!m_commands.empty()) {
                Command c = std::move(m_commands.front());
                m_commands.pop_front();
                m_busy = true;
                lock.unlock();
                m_body.serve(c);
                lock.lock();
                // Busy until the look that follows, so that a command's effect
                // on the clock is done when pending() says 0.
                look = static_cast<bool>(m_body.look);
                m_busy = look;
                continue;
            }
            if (look) {
                m_busy = true;
                lock.unlock();
                deadline = m_body.look();
                lock.lock();
                m_busy = false;
                look = false;
                continue;  // commands that came meanwhile first
            }
            if (!deadline) {
                m_wake.wait(lock);
            } else if (m_wake.wait_until(lock, *deadline) == std::cv_status::timeout ||
                       Clock::now() >= *deadline) {
                look = true;
            }
        }
        m_commands.clear();
        lock.unlock();
        if (m_body.atEnd) m_body.atEnd();
    }

    Body m_body;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Command> m_commands;
    bool m_busy = false;
    bool m_end = false;
    std::thread m_thread;
};
