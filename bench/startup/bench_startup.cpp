// Start-up to the main window shown with its first sentence, with the large
// study database against one small module: the same program in the same run.
// (An empty database would stop at the "no lessons" box.) Then the integrity
// check's share of the start-up, for a database just small enough to be
// checked before it is opened. Needs a display (xvfb-run -a).
//
//   xvfb-run -a build/bench/startup/bench_startup [runs]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "common/bigdb.h"

extern char** environ;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kBuild = LX_BINARY_DIR;
const std::string kLog = kBuild + "/lx_log.txt";

std::string readAll(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The number after `label` in the log, -1 when it is not there.
long logged(const std::string& log, const std::string& label) {
    const auto p = log.find(label);
    return p == std::string::npos ? -1 : std::stol(log.substr(p + label.size()));
}

// One start: the program's own figure from its debug log, in ms; -1 on
// failure. *checkMs: the check of the study database before it was opened
// (-1 when it was left for after the start).
long startOnce(const std::string& db, const fs::path& home, long* checkMs = nullptr) {
    fs::remove(kLog);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("HOME=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(v);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<std::string> args = {kBuild + "/lexorin", "-debug", "-bname", db};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    long ms = -1;
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        const std::string log = readAll(kLog);
        const auto p = log.find("Main window ready after ");
        if (p != std::string::npos && log.find(" ms", p) != std::string::npos) {
            ms = std::stol(log.substr(p + 24));
            if (checkMs) *checkMs = logged(log, "study database check: whole in ");
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) return -1;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return ms;
}

// Every module names the recording shipped beside the program, so the
// start-up keeps them switched on.
void keepModulesOn(const std::string& db) {
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_exec(h, "UPDATE sounds SET sfname='Everyday.mp3';", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

double median(std::vector<long> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path work = fs::temp_directory_path() / ("lx-bench-startup-" + std::to_string(getpid()));
    fs::create_directories(work / "home/config/Lexorin");
    // No sample module for the empty database: both starts do the same work.
    // A settled installation: its client id made, the sample module already offered.
    std::ofstream(work / "home/config/Lexorin/LexorinWx.ini") << "[Common]\nSampleOffered=1\nLXClientID=7EAB10072C05U06001BEEF\n";
    const std::string big = (work / "big.db").string(), small = (work / "small.db").string();
    // The small one: one module of 20 sentences, no history. Both keep their
    // modules switched on by naming the recording shipped beside the program.
    BigDbShape smallShape;
    smallShape.modules = 1;
    smallShape.sentencesPerModule = 20;
    smallShape.historyRows = 0;
    smallShape.words = 20;
    smallShape.workedModules = 0;
    smallShape.switchedOffModules = 0;
    BigDbInfo info, smallInfo;
    if (!makeBigDb(big, BigDbShape{}, &info) || !makeBigDb(small, smallShape, &smallInfo)) {
        std::fprintf(stderr, "cannot make the databases: %s%s\n", info.error.c_str(), smallInfo.error.c_str());
        return 1;
    }
    for (const std::string& db : {big, small}) keepModulesOn(db);
    std::printf("large database: %d sentences in %d modules, %d history rows, %d words (made in %.1f s)\n",
                info.sentences, info.modules, info.historyRows, info.words, info.seconds);
    std::vector<long> withBig, withEmpty;
    startOnce(small, work / "home");  // warm the caches once
    for (int i = 0; i < runs; ++i) {
        withEmpty.push_back(startOnce(small, work / "home"));
        withBig.push_back(startOnce(big, work / "home"));
    }
    if (std::count(withBig.begin(), withBig.end(), -1) || std::count(withEmpty.begin(), withEmpty.end(), -1)) {
        std::fprintf(stderr, "a start failed\n");
        fs::remove_all(work);
        return 1;
    }
    const double b = median(withBig), e = median(withEmpty);
    std::printf("start-up to the first sentence on screen, median of %d: large database %.0f ms, one small module %.0f ms\n", runs, b, e);
    std::printf("ratio large/small: %.2fx (target <= 1.3x)\n", b / e);

    // The integrity check at start: a database just under the size that is
    // checked before it is opened pays for it in its start-up; the large one
    // is checked after the window is up (bench_backup times that check).
    const std::string medium = (work / "medium.db").string();
    BigDbShape mediumShape;
    mediumShape.modules = 60;
    mediumShape.historyRows = 12000;
    mediumShape.words = 12000;
    BigDbInfo mediumInfo;
    if (!makeBigDb(medium, mediumShape, &mediumInfo)) {
        std::fprintf(stderr, "cannot make the medium database: %s\n", mediumInfo.error.c_str());
        fs::remove_all(work);
        return 1;
    }
    keepModulesOn(medium);
    std::vector<long> mediumStart, mediumCheck;
    for (int i = 0; i < runs; ++i) {
        long check = -1;
        mediumStart.push_back(startOnce(medium, work / "home", &check));
        mediumCheck.push_back(check);
    }
    const double mb = fs::file_size(medium) / 1048576.0;
    fs::remove_all(work);
    if (std::count(mediumStart.begin(), mediumStart.end(), -1) || std::count(mediumCheck.begin(), mediumCheck.end(), -1)) {
        std::fprintf(stderr, "a start of the medium database failed or did not check it first\n");
        return 1;
    }
    const double ms = median(mediumStart), mc = median(mediumCheck);
    std::printf("quick_check before the open, %.1f MB database: median %.0f ms of a %.0f ms start-up; without it %.0f ms "
                "(%.0f%% more; its limit is 300 ms)\n",
                mb, mc, ms, ms - mc, ms > mc ? 100.0 * mc / (ms - mc) : 0.0);
    return 0;
}
