#pragma once
// Shared helpers of the test suites.
#include <filesystem>
#include <string>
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
