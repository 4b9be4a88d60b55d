// Making a module from a recording and its transcript (lx-makemodule --audio):
//  accuracy: a recording of at least 100 sentences in another synthetic voice
//    than the aligner's (flite slt, slower, higher, noise, uneven pauses): the
//    share of sentence starts and ends found within 150 ms of the truth
//    (target >= 95 %) and the median error;
//  a recording as learners have them: a spoken introduction and a closing
//    that the text lacks, three sentences the text skips, two sentences of
//    the text the recording does not hold: the share of bounds within 150 ms
//    (target >= 98 %), the largest error (target <= 0.5 s), and what was left out;
//  a text 50 times longer than the recording: refused (target: within 2 s);
//  speed: a 60-minute MP3 and its running text, the command as a learner runs
//    it: wall time against the recording's length (target <= 0.05x) and the
//    command's peak memory (target <= 500 MB).
// The recordings are made once (flite, sox, lame) and kept in bench-cache.
// Usage: bench_makemodule [--skip-hour | --only-real]
//   --only-real: the recording as learners have them alone (its bounds off by
//   more than 150 ms listed one by one)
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

// The recording of item 1: intro + body (three of its sentences not in the
// text) + closing; the text: the body without those three, with two sentences
// the recording does not hold. Cached like the others. truth[k]: the bounds of
// text sentence k, or (-1, -1) when the recording does not hold it.
bool makeRealistic(const std::vector<std::string>& all, const std::vector<std::string>& other, const fx::SpeechOptions& o,
                   Made& m, std::vector<std::pair<double, double>>& speechLeftOut) {
    const fs::path dir = fs::path(LX_BENCH_CACHE);
    fs::create_directories(dir);
    m.mp3 = (dir / "real-100.mp3").string();
    m.text = (dir / "real-100.txt").string();
    const std::string truthFile = (dir / "real-100.truth").string();
    const std::vector<std::string> intro(other.begin(), other.begin() + 3), closing(other.begin() + 3, other.begin() + 5);
    const std::vector<std::string> extra(other.begin() + 5, other.begin() + 7);
    const std::vector<std::string> body(all.begin(), all.begin() + 100);
    const size_t skipped[] = {30, 31, 70};  // body sentences the text lacks
    const size_t extraAt[] = {50, 85};      // body sentences the text's extras come before
    if (!fs::exists(m.mp3) || !fs::exists(truthFile)) {
        std::vector<std::string> spoken(intro);
        spoken.insert(spoken.end(), body.begin(), body.end());
        spoken.insert(spoken.end(), closing.begin(), closing.end());
        std::fprintf(stderr, "making real-100: %zu sentences...\n", spoken.size());
        std::string error;
        auto sp = fx::speakSentences(spoken, o, &error);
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
        std::ofstream t(m.text);
        std::ofstream f(truthFile);
        // Left-out speech first: the introduction, the skipped sentences, the closing.
        const auto span = [&](size_t from, size_t to) { f << sp->truth[from].first << " " << sp->truth[to - 1].second << "\n"; };
        span(0, intro.size());
        for (size_t k : skipped) span(intro.size() + k, intro.size() + k + 1);
        span(intro.size() + body.size(), spoken.size());
        f << "text\n";
        for (size_t k = 0; k < body.size(); ++k) {
            for (size_t e = 0; e < 2; ++e)
                if (extraAt[e] == k) {
                    t << extra[e] << " ";
                    f << "-1 -1\n";
                }
            if (std::find(std::begin(skipped), std::end(skipped), k) != std::end(skipped)) continue;
            t << body[k] << (k % 5 == 4 ? "\n\n" : " ");
            f << sp->truth[intro.size() + k].first << " " << sp->truth[intro.size() + k].second << "\n";
        }
    }
    std::ifstream f(truthFile);
    std::string line;
    bool text = false;
    m.truth.clear();
    speechLeftOut.clear();
    const double delay = fx::kMp3Delay / 22050.0;
    while (std::getline(f, line)) {
        if (line == "text") {
            text = true;
            continue;
        }
        double a = 0, b = 0;
        std::istringstream(line) >> a >> b;
        if (a >= 0) a += delay, b += delay;
        (text ? m.truth : speechLeftOut).emplace_back(a, b);
    }
    m.seconds = speechLeftOut.empty() ? 0 : speechLeftOut.back().second + 1;
    return !m.truth.empty();
}

// The table's sentences against the truth, where the recording holds them;
// the text's sentences it does not hold must come out marked "-".
void realAccuracy(const std::string& table, const std::vector<std::pair<double, double>>& truth, bool listOff) {
    std::vector<double> err;
    std::string off;
    size_t k = 0, rightlyOut = 0, wronglyOut = 0, missed = 0;
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        int n, h1, m1, h2, m2;
        double s1, s2, score;
        char mark[4] = "";
        if (std::sscanf(line.c_str(), "%d %d:%d:%lf - %d:%d:%lf %lf %1s", &n, &h1, &m1, &s1, &h2, &m2, &s2, &score, mark) < 8)
            continue;
        if (k >= truth.size()) break;
        const bool out = std::string(mark) == "-";
        if (truth[k].first < 0) {
            (out ? rightlyOut : missed)++;
        } else if (out) {
            ++wronglyOut;
        } else {
            const double start = h1 * 3600 + m1 * 60 + s1, end = h2 * 3600 + m2 * 60 + s2;
            err.push_back(std::abs(start - truth[k].first));
            err.push_back(std::abs(end - truth[k].second));
            if (std::max(err.end()[-2], err.end()[-1]) > 0.150) {
                char b[160];
                std::snprintf(b, sizeof b, "    sentence %zu: %.2f-%.2f, truth %.2f-%.2f\n", k + 1, start, end, truth[k].first,
                              truth[k].second);
                off += b;
            }
        }
        ++k;
    }
    std::printf("  text sentences in the table: %zu of %zu\n", k, truth.size());
    std::printf("  sentences the recording lacks, left out: %zu of 2; found in it wrongly: %zu; left out wrongly: %zu\n",
                rightlyOut, missed, wronglyOut);
    if (err.empty()) return;
    if (listOff && !off.empty()) std::printf("  off by more than 150 ms:\n%s", off.c_str());
    std::sort(err.begin(), err.end());
    const auto within = std::count_if(err.begin(), err.end(), [](double e) { return e <= 0.150; });
    std::printf("  starts and ends within 150 ms: %.1f %% of %zu (target >= 98 %%)\n",
                100.0 * static_cast<double>(within) / static_cast<double>(err.size()), err.size());
    std::printf("  median error %.0f ms, largest %.0f ms (target <= 500 ms)\n", err[err.size() / 2] * 1000,
                err.back() * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string option = argc > 1 ? argv[1] : "";
    const bool onlyReal = option == "--only-real", skipHour = option == "--skip-hour" || onlyReal;
    const std::vector<std::string> all = corpus();
    std::printf("corpus: %zu sentences from /usr/share/common-licenses\n", all.size());
    // The maker writes over no file: each run begins with an empty folder.
    const std::string out = (fs::path(LX_BENCH_CACHE) / "out").string();
    fs::remove_all(out);
    fs::create_directories(out);

    fx::SpeechOptions acc;
    acc.voice = "slt";
    acc.tempo = 0.95;
    acc.pitchCents = 150;
    acc.noise = 0.01;
    acc.seed = 3;
    double sec = 0, mb = 0;
    std::string table;
    if (!onlyReal) {
        Made a;
        if (!make("align-120", all, 120, 0, acc, a)) return 1;
        const bool ok = runTool({LX_TOOL, "--audio", a.mp3, a.text, out + "/acc", "--running"}, sec, mb, table);
        std::printf("\naccuracy: %zu sentences, %.1f min, flite slt (aligner: espeak-ng), tempo 0.95, +150 cents, noise\n",
                    a.truth.size(), a.seconds / 60);
        if (!ok) std::printf("  the command failed or refused the text: see %s/tool.log\n", LX_BENCH_CACHE);
        accuracy(table, a.truth, 0);
        std::printf("  %.1f s for %.1f min of sound\n", sec, a.seconds / 60);
    }

    // Speech outside the text, and text outside the speech.
    {
        // Sentences the body does not hold: from the end of the corpus.
        const std::vector<std::string> other(all.end() - 7, all.end());
        Made rm;
        std::vector<std::pair<double, double>> speechOut;
        if (!makeRealistic(all, other, acc, rm, speechOut)) return 1;
        const bool ok3 = runTool({LX_TOOL, "--audio", rm.mp3, rm.text, out + "/real", "--running"}, sec, mb, table);
        std::printf("\nreal recording: %.1f min, an introduction (%.1f s) and a closing (%.1f s) the text lacks, three "
                    "sentences it skips, two it has that the recording lacks\n",
                    rm.seconds / 60, speechOut.front().second - speechOut.front().first,
                    speechOut.back().second - speechOut.back().first);
        if (!ok3) std::printf("  the command failed or refused the text: see %s/tool.log\n", LX_BENCH_CACHE);
        realAccuracy(table, rm.truth, onlyReal);
        std::printf("  speech left out (truth, s):");
        for (auto [x, y] : speechOut) std::printf(" %.2f-%.2f", x, y);
        std::printf("\n  the command's:\n");
        std::istringstream lines(table);
        for (std::string l; std::getline(lines, l);)
            if (l.rfind("left out", 0) == 0) std::printf("    %s\n", l.c_str());

        if (onlyReal) return 0;
        // The text 50 times over for the same recording.
        const std::string longText = (fs::path(LX_BENCH_CACHE) / "real-100-x50.txt").string();
        {
            const std::string once = readAll(rm.text);
            std::ofstream t(longText);
            for (int k = 0; k < 50; ++k) t << once << "\n\n";
        }
        const bool refused = !runTool({LX_TOOL, "--audio", rm.mp3, longText, out + "/long", "--running"}, sec, mb, table);
        std::printf("\na text 50 times the recording's (%.1f MB): %s in %.2f s (target: refused within 2 s), peak %.0f MB\n",
                    static_cast<double>(fs::file_size(longText)) / 1e6, refused ? "refused" : "NOT refused", sec, mb);
    }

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
