// The first sentence of a session: what the learner waits for after starting
// the program, with the recording's frame index kept in the cache folder, against the
// time libmpg123 takes to decode just that sentence's frames. Each start is a
// fresh process, so that nothing of an earlier one is in memory but the
// system's file cache (which a learner's second start has as well).
#include <fcntl.h>
#include <mpg123.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/dbdeals.h"
#include "fixtures/mp3fixture.h"
#include "sound/MyPlayer.h"
#include "sound/frameindexfile.h"
#include "sound/sound.h"

namespace fs = std::filesystem;

namespace {

constexpr double kFrom = 3585.0, kTo = 3589.0;  // a 4-second sentence near the end of the hour
const SoundParams kParams{3.0f, 1};

// The process's CPU time in ms. The machines the benchmarks run on are shared:
// wall-clock time there measures the other work as much as ours, while the
// CPU time a start spends is what a learner waits for on an idle machine
// (the recording's pages being in the system's cache, as after any start).
double cpuMs() {
    struct timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One start of the program, in this process: where the sentence lies (the
// GUI thread reads it from the database), then its sound (the loader's
// reader, new and empty as after a start). Prints the milliseconds.
int firstSentence(const char* dir, const char* sentence, bool keep) {
    fs::current_path(dir);
    DbDeals db;
    if (!db.openDB("bench.db")) return 1;
    const int id = std::atoi(sentence);
    const double t0 = cpuMs();
    const std::optional<SoundSource> source = findSoundSource(db, id);
    TMyPlayer0802 reader;
    reader.bKeepFrameIndex = keep;
    const SoundImage made = MakeSound(reader, source, kParams);
    const double took = cpuMs() - t0;
    db.closeDB();
    if (!made) return 1;
    std::printf("%.3f\n", took);
    return 0;
}

// Where a start's time goes: opening the recording (the kept index read, the
// decoder made), then the sound made with the index in memory.
int firstSentenceParts(const char* dir, const char* sentence) {
    fs::current_path(dir);
    DbDeals db;
    if (!db.openDB("bench.db")) return 1;
    const std::optional<SoundSource> source = findSoundSource(db, std::atoi(sentence));
    db.closeDB();
    if (!source) return 1;
    TMyPlayer0802 reader;
    reader.bKeepFrameIndex = true;
    reader.sFileName = source->path;
    double t0 = cpuMs();
    if (!reader.Open()) return 1;
    reader.Close();
    const double open = cpuMs() - t0;
    t0 = cpuMs();
    const SoundImage made = MakeSound(reader, source, kParams);
    const double make = cpuMs() - t0;
    if (!made) return 1;
    std::printf("%.3f %.3f\n", open, make);
    return 0;
}

// Runs this program with args; the numbers it prints (empty when it failed).
std::vector<double> runSelf(const std::string& args, int count) {
    const std::string cmd = fs::read_symlink("/proc/self/exe").string() + " " + args;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {};
    std::vector<double> got(static_cast<size_t>(count));
    for (double& v : got)
        if (std::fscanf(p, "%lf", &v) != 1) got.clear();
    return ::pclose(p) == 0 && got.size() == static_cast<size_t>(count) ? got : std::vector<double>{};
}

// One start of the program: its time in ms, or -1.
double startOnce(const fs::path& dir, int sentence, bool keep) {
    const std::vector<double> v = runSelf("--first-sentence " + dir.string() + " " + std::to_string(sentence) +
                                          (keep ? " keep" : " nokeep"), 1);
    return v.empty() ? -1 : v[0];
}

// libmpg123 decoding the bytes of frames [from, to) read from the file, as a
// program would that knew where they are. Its buffers are taken when the
// clock runs, not filled beforehand: in a fresh process the pages a decoder
// writes cost their first touch, for the reader's buffers as for these.
double decodeSpanMs(const std::string& path, long long from, long long to) {
    const double t0 = cpuMs();
    const size_t inSize = static_cast<size_t>(to - from), outSize = kSoundBufSize;
    std::unique_ptr<unsigned char[]> in(new unsigned char[inSize]), out(new unsigned char[outSize]);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t got = ::pread(fd, in.get(), inSize, from);
    ::close(fd);
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_open_feed(h);
    mpg123_feed(h, in.get(), static_cast<size_t>(std::max<ssize_t>(got, 0)));
    size_t total = 0;
    for (;;) {
        if (total + 8192 > outSize) break;
        size_t done = 0;
        const int r = mpg123_read(h, out.get() + total, 8192, &done);
        total += done;
        if (r == MPG123_NEW_FORMAT) continue;
        if (r != MPG123_OK) break;
    }
    mpg123_delete(h);
    return cpuMs() - t0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--first-sentence") == 0)
        return firstSentence(argv[2], argv[3], std::strcmp(argv[4], "keep") == 0);
    if (argc == 4 && std::strcmp(argv[1], "--first-sentence-parts") == 0) return firstSentenceParts(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "--decode-only") == 0) {
        // libmpg123 in a fresh process: its set-up is paid here too.
        mpg123_init();
        std::printf("%.3f\n", decodeSpanMs(argv[2], std::atoll(argv[3]), std::atoll(argv[4])));
        return 0;
    }

    const fs::path cache = LX_BENCH_CACHE;
    fs::create_directories(cache);
    const std::string mp3 = (cache / "hour-128k-44k-stereo.mp3").string();
    if (!fs::exists(mp3) || fs::file_size(mp3) < 50'000'000) {
        std::printf("Making the one-hour recording with lame (once; cached in %s)...\n", cache.c_str());
        mp3fx::Options o;
        o.seconds = 3600;
        o.sampleRate = 44100;
        o.channels = 2;
        o.bitrate = 128;
        std::string err;
        if (!mp3fx::makeMp3(mp3 + ".part", o, nullptr, &err)) {
            std::fprintf(stderr, "lame failed: %s\n", err.c_str());
            return 1;
        }
        fs::rename(mp3 + ".part", mp3);
    }

    // A study database with two modules on that recording (two names for it),
    // a sentence near the end of each.
    const fs::path work = fs::temp_directory_path() / ("lx-bench-firstsound-" + std::to_string(getpid()));
    fs::create_directories(work / "Data");
    fs::current_path(work);
    // The kept indexes go with the run (the starts inherit it).
    ::setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
    fs::create_symlink(mp3, work / "Data" / "hour.mp3");
    fs::create_symlink(mp3, work / "Data" / "other.mp3");
    DbDeals db;
    if (!db.openDB("bench.db")) return 1;
    db.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 10001, 'hour.mp3'), (1, 10002, 'other.mp3');");
    auto sentence = [&db](int module, double from, double to) {
        db.exec("INSERT INTO items2 (isound, isndbg, isndfn, stract) VALUES (?, ?, ?, 'x');", nullptr,
                {module, static_cast<long long>(from * 11025), static_cast<long long>(to * 11025)});
        return static_cast<int>(db.lastInsertRowId());
    };
    const int first = sentence(1, kFrom, kTo), other = sentence(2, kFrom - 60, kTo - 60);
    db.closeDB();

    const int runs = 7;
    std::vector<double> kept, unkept;
    const double ever = startOnce(work, first, true);  // makes the kept index
    for (int i = 0; i < runs; ++i) {
        kept.push_back(startOnce(work, first, true));
        unkept.push_back(startOnce(work, first, false));
    }
    if (ever < 0 || std::count(kept.begin(), kept.end(), -1.0) || std::count(unkept.begin(), unkept.end(), -1.0)) {
        std::fprintf(stderr, "a start made no sound\n");
        return 1;
    }

    // Within one run: sentences of one module, and of two modules in turn.
    if (!db.openDB("bench.db")) return 1;
    std::vector<double> same, alternate;
    {
        TMyPlayer0802 reader;
        reader.bKeepFrameIndex = true;
        for (int i = 0; i < 15; ++i) {
            const double t0 = cpuMs();
            MakeSound(db, reader, first, kParams);
            same.push_back(cpuMs() - t0);
        }
        for (int i = 0; i < 16; ++i) {
            const double t0 = cpuMs();
            MakeSound(db, reader, i % 2 ? first : other, kParams);
            alternate.push_back(cpuMs() - t0);
        }
    }
    db.closeDB();

    // The frames MakeSound decodes for the sentence.
    TMyPlayer0802 reader;
    reader.sFileName = "Data/hour.mp3";
    if (!reader.Open()) return 1;
    reader.SetPos(0, static_cast<int>((kFrom - kParams.fAddSoundTime) * 11025));
    reader.SetPos(1, static_cast<int>((kTo + kParams.fAddSoundTime) * 11025));
    const int s = reader.iStartFrame, e = reader.iEndFrame;
    const long long from = reader.piFrameOfs[s], to = reader.piFrameOfs[e];
    const int frames = reader.iFrameCount;
    reader.Close();
    std::vector<double> libCold, opens, makes;
    for (int i = 0; i < runs; ++i) {
        const std::vector<double> d = runSelf("--decode-only " + mp3 + " " + std::to_string(from) + " " + std::to_string(to), 1);
        const std::vector<double> parts = runSelf("--first-sentence-parts " + work.string() + " " + std::to_string(first), 2);
        if (d.empty() || parts.empty()) {
            std::fprintf(stderr, "a start failed\n");
            return 1;
        }
        libCold.push_back(d[0]);
        opens.push_back(parts[0]);
        makes.push_back(parts[1]);
    }
    mpg123_init();
    std::vector<double> libRuns;
    for (int i = 0; i < 15; ++i) libRuns.push_back(decodeSpanMs(mp3, from, to));
    const double lib = median(libRuns), cold = median(libCold);

    std::printf("\nFirst sentence of a session (CPU time of the process): frames %d..%d (%.1f s) near the end of a %.1f MB, %d-frame recording\n",
                s, e - 1, (e - s) * 1152 / 44100.0, fs::file_size(mp3) / 1e6, frames);
    std::printf("  a fresh program, the recording's index kept (median of %d):       %8.2f ms\n", runs, median(kept));
    std::printf("  a fresh program, no index kept: the whole recording indexed (median of %d): %8.2f ms\n", runs,
                median(unkept));
    std::printf("  the very first start (indexes the recording and keeps the index):     %8.2f ms\n", ever);
    std::printf("  in one run, next sentence of the same module (median of %zu):          %8.2f ms\n", same.size(),
                median(same));
    std::printf("  in one run, next sentence from the other module (median of %zu):       %8.2f ms\n",
                alternate.size(), median(alternate));
    std::printf("    of which opening the recording (kept index read, decoder made): %8.2f ms, the sound made: %8.2f ms\n",
                median(opens), median(makes));
    std::printf("  reference: libmpg123 decoding only those frames, a fresh process (median of %d): %8.2f ms\n", runs,
                cold);
    std::printf("  reference: libmpg123 decoding only those frames, warm (median of %zu):           %8.2f ms\n",
                libRuns.size(), lib);
    std::printf("  first sentence / libmpg123 on its frames from a cold start: %.2f x  (target <= 1.5 x; "
                "without the kept index %.2f x)\n",
                median(kept) / cold, median(unkept) / cold);
    std::printf("  first sentence / libmpg123 on its frames, warm:             %.2f x\n", median(kept) / lib);

    fs::current_path(fs::temp_directory_path());
    fs::remove_all(work);
    return 0;
}
