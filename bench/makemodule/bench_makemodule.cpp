// Making a module from a recording and its transcript (lx-makemodule --audio):
//  accuracy: a recording of at least 100 sentences in another synthetic voice
//    than the aligner's (flite slt, slower, higher, noise, uneven pauses): the
//    share of sentence starts and ends found within 150 ms of the truth
//    (target >= 95 %) and the median error;
//  speed: a 60-minute MP3 and its running text, the command as a learner runs
//    it: wall time against the recording's length (target <= 0.05x) and the
//    command's peak memory (target <= 500 MB).
// The recordings are made once (flite, sox, lame) and kept in bench-cache.
// Usage: bench_makemodule [--skip-hour]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/audio.h"
#include "fixtures/speech.h"
#include "maker/makemodule.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Plain English sentences: the licence texts every Debian system has.
std::vector<std::string> corpus() {
    std::vector<std::string> out;
    for (const char* name : {"GPL-3", "GPL-2", "LGPL-2.1", "Apache-2.0", "MPL-2.0", "GFDL-1.3"}) {
        const std::string text = makemodule::decodeText(readAll(std::string("/usr/share/common-licenses/") + name));
        for (const std::string& s : makemodule::splitSentences(text)) {
            size_t words = 1, letters = 0, odd = 0;
            for (char c : s) {
                words += c == ' ';
                letters += std::isalpha(static_cast<unsigned char>(c)) != 0;
                odd += c == '<' || c == '>' || c == '/' || c == '@' || c == '_' || c == '=' || c == '"';
            }
            // Only sentences that running text gives back whole, so the truth
            // and the command's table line up.
            const bool whole = std::isupper(static_cast<unsigned char>(s[0])) && std::string(".!?").find(s.back()) != std::string::npos &&
                               makemodule::splitSentences(s).size() == 1;
            if (whole && words >= 5 && words <= 40 && odd == 0 && letters * 10 >= s.size() * 7) out.push_back(s);
        }
    }
    return out;
}

struct Made {
    std::string mp3, text;
    std::vector<std::pair<double, double>> truth;
    double seconds = 0;
};

// A recording of the sentences (in turn, from the start again if needed)
// until it lasts `minutes`, or of `count` sentences; cached.
bool make(const std::string& name, const std::vector<std::string>& all, size_t count, double minutes,
          const fx::SpeechOptions& o, Made& m) {
    const fs::path dir = fs::path(LX_BENCH_CACHE);
    fs::create_directories(dir);
    m.mp3 = (dir / (name + ".mp3")).string();
    m.text = (dir / (name + ".txt")).string();
    const std::string truthFile = (dir / (name + ".truth")).string();
    if (!fs::exists(m.mp3) || !fs::exists(truthFile)) {
        std::vector<std::string> chosen;
        double estimate = 0;
        for (size_t k = 0; (count && chosen.size() < count) || (minutes > 0 && estimate < minutes * 60); ++k) {
            chosen.push_back(all[k % all.size()]);
            estimate += 0.058 * static_cast<double>(chosen.back().size()) + 0.7;  // seconds, roughly
        }
        std::fprintf(stderr, "making %s: %zu sentences...\n", name.c_str(), chosen.size());
        std::string error;
        auto sp = fx::speakSentences(chosen, o, &error);
        if (!sp) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        fx::Mp3Options mo;
        mo.bitrate = 48;
        if (!fx::makeMp3(m.mp3, sp->pcm, mo, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        // Running text, as a book's would be: a paragraph every few sentences.
        std::ofstream t(m.text);
        for (size_t k = 0; k < chosen.size(); ++k) t << chosen[k] << (k % 5 == 4 ? "\n\n" : " ");
        std::ofstream f(truthFile);
        for (auto [a, b] : sp->truth) f << a << " " << b << "\n";
    }
    std::ifstream f(truthFile);
    double a, b;
    m.truth.clear();
    while (f >> a >> b) m.truth.emplace_back(a, b);
    // lame's and the decoder's delay: the module's positions count from there.
    for (auto& [x, y] : m.truth) x += fx::kMp3Delay / 22050.0, y += fx::kMp3Delay / 22050.0;
    m.seconds = m.truth.empty() ? 0 : m.truth.back().second + 1;
    return !m.truth.empty();
}

// Runs the command; wall seconds and the child's peak memory in MB.
bool runTool(const std::vector<std::string>& args, double& seconds, double& peakMb, std::string& out) {
    const std::string log = (fs::path(LX_BENCH_CACHE) / "tool.log").string();
    const auto t0 = std::chrono::steady_clock::now();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* f = std::freopen(log.c_str(), "w", stdout);
        (void)f;
        std::vector<char*> a;
        for (const std::string& s : args) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execv(a[0], a.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    peakMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    out = readAll(log);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts and ends from the command's table, against the truth.
void accuracy(const std::string& table, const std::vector<std::pair<double, double>>& truth, double shiftSeconds) {
    std::vector<double> found;
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        int n, h1, m1, h2, m2;
        double s1, s2;
        if (std::sscanf(line.c_str(), "%d %d:%d:%lf - %d:%d:%lf", &n, &h1, &m1, &s1, &h2, &m2, &s2) == 7) {
            found.push_back(h1 * 3600 + m1 * 60 + s1);
            found.push_back(h2 * 3600 + m2 * 60 + s2);
        }
    }
    std::vector<double> err;
    for (size_t k = 0; k < truth.size() && 2 * k + 1 < found.size(); ++k) {
        err.push_back(std::abs(found[2 * k] + shiftSeconds - truth[k].first));
        err.push_back(std::abs(found[2 * k + 1] + shiftSeconds - truth[k].second));
    }
    if (err.empty() || found.size() != 2 * truth.size()) {
        std::printf("  sentences found: %zu of %zu (the text was cut differently)\n", found.size() / 2, truth.size());
        if (err.empty()) return;
    }
    std::sort(err.begin(), err.end());
    const auto within = std::count_if(err.begin(), err.end(), [](double e) { return e <= 0.150; });
    std::printf("  starts and ends within 150 ms: %.1f %% of %zu (target >= 95 %%)\n",
                100.0 * static_cast<double>(within) / static_cast<double>(err.size()), err.size());
    std::printf("  median error %.0f ms, 90th percentile %.0f ms, largest %.0f ms\n", err[err.size() / 2] * 1000,
                err[err.size() * 9 / 10] * 1000, err.back() * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    const bool skipHour = argc > 1 && std::string(argv[1]) == "--skip-hour";
    const std::vector<std::string> all = corpus();
    std::printf("corpus: %zu sentences from /usr/share/common-licenses\n", all.size());
    const std::string out = (fs::path(LX_BENCH_CACHE) / "out").string();
    fs::create_directories(out);

    fx::SpeechOptions acc;
    acc.voice = "slt";
    acc.tempo = 0.95;
    acc.pitchCents = 150;
    acc.noise = 0.01;
    acc.seed = 3;
    Made a;
    if (!make("align-120", all, 120, 0, acc, a)) return 1;
    double sec = 0, mb = 0;
    std::string table;
    const bool ok = runTool({LX_TOOL, "--audio", a.mp3, a.text, out + "/acc", "--running"}, sec, mb, table);
    std::printf("\naccuracy: %zu sentences, %.1f min, flite slt (aligner: espeak-ng), tempo 0.95, +150 cents, noise\n",
                a.truth.size(), a.seconds / 60);
    if (!ok) std::printf("  the command failed or refused the text: see %s/tool.log\n", LX_BENCH_CACHE);
    accuracy(table, a.truth, 0);
    std::printf("  %.1f s for %.1f min of sound\n", sec, a.seconds / 60);

    if (skipHour) return 0;
    fx::SpeechOptions hour;
    hour.voice = "kal16";  // the fastest flite voice: an hour is made in about a minute
    hour.tempo = 1.05;
    hour.pitchCents = -100;
    hour.noise = 0.008;
    hour.minPause = 0.2;
    hour.maxPause = 1.2;
    hour.seed = 5;
    Made h;
    if (!make("align-60min", all, 0, 63, hour, h)) return 1;
    const bool ok2 = runTool({LX_TOOL, "--audio", h.mp3, h.text, out + "/hour", "--running"}, sec, mb, table);
    std::printf("\nspeed: %.1f min MP3 (%zu sentences), running text, the command as a learner runs it\n", h.seconds / 60,
                h.truth.size());
    if (!ok2) std::printf("  the command failed or refused the text: see %s/tool.log\n", LX_BENCH_CACHE);
    std::printf("  %.1f s = %.3fx the recording's length (target <= 0.05x)\n", sec, sec / h.seconds);
    std::printf("  peak memory %.0f MB (target <= 500 MB)\n", mb);
    accuracy(table, h.truth, 0);
    return 0;
}
