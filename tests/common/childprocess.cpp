/*
 * Builds a private run folder beside the build's program and starts a child process in it, with a
 * trimmed environment, output sent to files and an optional file size limit. The constructor forks
 * and execs at once. running() reaps the child without blocking and records its status and end
 * time, and signal, wait and killAt all poll through it, so m_done turns true only once the child
 * has been reaped. The destructor kills and reaps a child that was never seen to end.
 */
#include "common/childprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

ProgramFolder::ProgramFolder() {
    std::random_device rd;
    // The pid and a random number keep folders of concurrent or repeated runs apart.
    m_dir = fs::path(LX_BINARY_DIR) / ("run-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(m_dir / "Data");
    fs::create_directories(m_dir / "home");
    // A hard link keeps the program's own path (its folder is where it runs from).
    std::error_code ec;
    fs::create_hard_link(fs::path(LX_BINARY_DIR) / "lexorin", m_dir / "lexorin", ec);
    // A hard link fails across file systems (or where links are refused); a copy is the fallback
    // there.
    if (ec) fs::copy_file(fs::path(LX_BINARY_DIR) / "lexorin", m_dir / "lexorin");
}

ProgramFolder::~ProgramFolder() {
    std::error_code ec;
    fs::remove_all(m_dir, ec);
}

ChildProcess::ChildProcess(std::vector<std::string> args, const Options& o) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // rfind at position 0 is a prefix test: HOME and XDG_CONFIG_HOME are always dropped, and
        // DISPLAY is dropped unless the options keep it.
        if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 || (!o.display && v.rfind("DISPLAY=", 0) == 0))
            continue;
        env.push_back(v);
    }
    if (!o.home.empty()) {
        env.push_back("HOME=" + o.home);
        env.push_back("XDG_CONFIG_HOME=" + o.home + "/config");
    }
    // These pointers reach into args and env, which stay alive in this frame through fork and
    // execve.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Taken before fork, so ranFor and killAt both count from just before the child exists.
    m_started = Clock::now();
    m_pid = fork();
    if (m_pid == 0) {
        if (o.maxFileSize != RLIM_INFINITY) {
            // A write past the limit then fails with EFBIG, as on a full disk,
            // instead of ending the process.
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit r{o.maxFileSize, o.maxFileSize};
            setrlimit(RLIMIT_FSIZE, &r);
        }
        auto redirect = [](const std::string& path, int to) {
            // With an empty path output goes to /dev/null; a file that cannot be opened leaves the
            // inherited stream in place.
            const int fd = path.empty() ? open("/dev/null", O_WRONLY) : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) dup2(fd, to);
        };
        redirect(o.out, 1);
        redirect(o.err, 2);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails; _exit skips the parent's atexit handlers and buffered
        // output in the child.
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (!m_done && m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool ChildProcess::running() {
    if (m_done) return false;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so only a real reap marks it
    // done.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_done = true;
        m_status = status;
        m_ended = Clock::now();
    }
    return !m_done;
}

void ChildProcess::signal(int sig) {
    if (running()) kill(m_pid, sig);
}

int ChildProcess::wait(std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (running() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!m_done) return -1;
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

bool ChildProcess::killAt(Clock::duration at) {
    while (running() && Clock::now() < m_started + at) std::this_thread::sleep_for(std::chrono::microseconds(200));
    // Checked again because the child may have ended between the last poll and now; a reaped child
    // is never killed.
    if (!running()) return false;
    kill(m_pid, SIGKILL);
    // The status is not stored here, so wait() after a kill by this method gives an exit code of
    // 0.
    waitpid(m_pid, nullptr, 0);
    m_done = true;
    m_ended = Clock::now();
    return true;
}
