/*
 * Test helpers that each change one thing for a scope: a temp folder, the TZ variable, the working
 * folder or the message handler. Each destructor puts that thing back or removes it, so every
 * object must outlive its use. File reads and writes are whole and binary.
 */
#include "common/testutil.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& tag) {
    std::random_device rd;
    for (;;) {
        m_path = fs::temp_directory_path() / (tag + "-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        // create_directories returns false when the folder already exists, so a clash loops again
        // with a new random number.
        if (fs::create_directories(m_path)) break;
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) {
        m_had = true;
        m_old = old;
    }
    setenv("TZ", tz, 1);
    // tzset makes the C library's local time conversions take the new TZ at once.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    // TZ that was unset before is unset again rather than left empty.
    if (m_had) setenv("TZ", m_old.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

ChangeDir::ChangeDir(const fs::path& to) : m_old(fs::current_path()) { fs::current_path(to); }
ChangeDir::~ChangeDir() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when the old folder is gone.
    fs::current_path(m_old, ec);
}

MessageRecorder::MessageRecorder() {
    // The handler keeps this, so the recorder must outlive every message shown while it is set.
    m_previous = setMessageHandler([this](const std::string& text, const std::string& caption, MsgKind kind) {
        entries.push_back({text, caption, kind});
    });
}
MessageRecorder::~MessageRecorder() { setMessageHandler(m_previous); }

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
