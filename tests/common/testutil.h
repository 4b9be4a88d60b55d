#pragma once
// Shared helpers of the test suites.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "text/message.h"

// A fresh folder under the system's temp folder, removed at the end.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag = "lx");
    ~ScratchDir();
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Runs the test inside a folder (the program's relative paths hang on it).
class ChangeDir {
public:
    explicit ChangeDir(const std::filesystem::path& to);
    ~ChangeDir();

private:
    std::filesystem::path m_old;
};

// Sets the process's time zone (a TZ value such as "CET-1CEST,M3.5.0,M10.5.0/3")
// for the scope, then puts back the one before.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// Records the learner's messages instead of showing them.
class MessageRecorder {
public:
    struct Entry {
        std::string text, caption;
        MsgKind kind;
    };
    MessageRecorder();
    ~MessageRecorder();
    std::vector<Entry> entries;

private:
    MessageHandler m_previous;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// The longest a test waits for a condition unless it says otherwise: far
// beyond what any condition needs on an idle machine, so that a loaded one
// still sees it come. Only a fault waits this long.
constexpr std::chrono::seconds kWaitLimit{60};

// Waits until done() holds, looking every millisecond; false when it still
// does not after limit. For suites without an event loop (the window suites
// wait with waitFor of common/window_support.h, which runs the loop).
template <class F>
bool waitUntil(F&& done, std::chrono::milliseconds limit = kWaitLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
