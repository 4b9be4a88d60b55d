#pragma once
// The program (or a test's driver program) as a child process: a folder of
// its own to run from, a start with its output in files and an optional file
// size limit, and an end by exit or by SIGKILL at a chosen moment.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The program runs from its own folder and imports from its Data/: a folder
// of its own beside the build's program, with the program linked (or copied)
// into it, an empty Data/ and a home folder. Removed at the end.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;
    std::string file(const std::string& name) const { return (m_dir / name).string(); }
    std::string program() const { return file("lexorin"); }
    std::string home() const { return file("home"); }

private:
    std::filesystem::path m_dir;
};

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;
    struct Options {
        Options(std::string home = {}, rlim_t maxFileSize = RLIM_INFINITY, std::string out = {}, std::string err = {})
            : home(std::move(home)), maxFileSize(maxFileSize), out(std::move(out)), err(std::move(err)) {}
        std::string home;    // HOME and XDG_CONFIG_HOME=<home>/config; DISPLAY is dropped
        rlim_t maxFileSize;  // RLIMIT_FSIZE: a disk that is full at that size (also for out and err)
        std::string out, err;  // files for stdout / stderr (empty: /dev/null)
        bool display = false;  // keep DISPLAY (a run with windows, under Xvfb)
    };
    ChildProcess(std::vector<std::string> args, const Options& options);
    ~ChildProcess();  // a child still running is killed
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running();
    // Sends sig (SIGTERM: the program closes as its window's close does).
    void signal(int sig);
    // Exit status, or -1 when it did not end within the limit or ended by a signal.
    int wait(std::chrono::seconds limit = std::chrono::seconds(120));
    // SIGKILL at `at` after the start (or at once if that is past); true when
    // the process was still running then.
    bool killAt(Clock::duration at);
    Clock::time_point started() const { return m_started; }
    Clock::duration ranFor() const { return m_ended - m_started; }

private:
    pid_t m_pid = -1;
    bool m_done = false;
    int m_status = 0;
    Clock::time_point m_started, m_ended;
};
