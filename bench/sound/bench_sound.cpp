// Sentence sound from a one-hour module recording: MakeSound near its end
// against the mpg123 program and against libmpg123 decoding only the
// sentence's frames, and the peak memory while studying the module.
#include <fcntl.h>
#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db/dbdeals.h"
#include "common/silentaudio.h"
#include "common/soundreports.h"
#include "fixtures/mp3fixture.h"
#include "sound/MyPlayer.h"
#include "sound/sound.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long statusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// libmpg123 decoding the bytes of frames [s, e) read from the file, as a
// program would that knew where they are.
size_t decodeSpan(const std::string& path, long long from, long long to, std::vector<unsigned char>& in,
                  std::vector<unsigned char>& out) {
    int fd = ::open(path.c_str(), O_RDONLY);
    in.resize(static_cast<size_t>(to - from));
    ssize_t got = ::pread(fd, in.data(), in.size(), from);
    ::close(fd);
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_open_feed(h);
    mpg123_feed(h, in.data(), static_cast<size_t>(got));
    size_t total = 0;
    for (;;) {
        if (total + 8192 > out.size()) break;
        size_t done = 0;
        int r = mpg123_read(h, out.data() + total, 8192, &done);
        total += done;
        if (r == MPG123_NEW_FORMAT) continue;
        if (r != MPG123_OK) break;
    }
    mpg123_delete(h);
    return total;
}


}  // namespace

int main() {
    const long rssStart = statusKb("VmRSS:");
    double cold = 0;
    std::vector<double> warmRuns;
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
    const double fileMb = fs::file_size(mp3) / 1e6;

    // A study database whose module is that recording.
    const fs::path work = fs::temp_directory_path() / ("lx-bench-sound-" + std::to_string(getpid()));
    fs::create_directories(work / "Data");
    fs::current_path(work);
    fs::create_symlink(mp3, work / "Data" / "hour.mp3");
    DbDeals dbDeals;
    if (!dbDeals.openDB("bench.db")) return 1;
    dbDeals.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 10001, 'hour.mp3');");
    auto sentence = [&dbDeals](double from, double to) {
        dbDeals.exec("INSERT INTO items2 (isound, isndbg, isndfn, stract) VALUES (1, ?, ?, 'x');", nullptr,
                     {static_cast<long long>(from * 11025), static_cast<long long>(to * 11025)});
        return static_cast<int>(dbDeals.lastInsertRowId());
    };
    const SoundParams params{3.0f, 1};
    const int nearEnd = sentence(3585.0, 3589.0);  // 4 s + 2 × 3 s of margin

    // Cold: the first sentence of the module indexes the file. (The sentence's
    // place is read from the database by the GUI thread, then the loader
    // makes the sound: both are timed.)
    {
        TMyPlayer0802 reader;
        auto t0 = Clock::now();
        SoundImage made = MakeSound(dbDeals, reader, nearEnd, params);
        cold = ms(Clock::now() - t0);
        if (!made) {
            std::fprintf(stderr, "no sound made\n");
            return 1;
        }
        for (int i = 0; i < 15; ++i) {
            t0 = Clock::now();
            made = MakeSound(dbDeals, reader, nearEnd, params);
            warmRuns.push_back(ms(Clock::now() - t0));
        }
    }
    const double warm = median(warmRuns);
    auto t0 = Clock::now();

    // The frames MakeSound decoded, for the references.
    TMyPlayer0802 MP0802;
    MP0802.sFileName = "Data/hour.mp3";
    MP0802.Open();
    const std::vector<int> ofs = MP0802.piFrameOfs;
    MP0802.SetPos(0, static_cast<int>((3585.0 - 3.0) * 11025));
    MP0802.SetPos(1, static_cast<int>((3589.0 + 3.0) * 11025));
    const int s = MP0802.iStartFrame, e = MP0802.iEndFrame;
    MP0802.Close();

    // mpg123 counts audio frames; our frame 0 is lame's info frame.
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd, "mpg123 -q -k %d -n %d -w %s %s", s - 1, e - s, (work / "ref.wav").c_str(),
                  mp3.c_str());
    std::vector<double> cliRuns;
    for (int i = 0; i < 3; ++i) {
        t0 = Clock::now();
        if (std::system(cmd) != 0) std::fprintf(stderr, "mpg123 failed\n");
        cliRuns.push_back(ms(Clock::now() - t0));
    }
    const double cli = median(cliRuns);

    std::vector<unsigned char> in, out(kSoundBufSize);
    std::vector<double> libRuns;
    size_t libBytes = 0;
    for (int i = 0; i < 15; ++i) {
        t0 = Clock::now();
        libBytes = decodeSpan(mp3, ofs[s], ofs[e], in, out);
        libRuns.push_back(ms(Clock::now() - t0));
    }
    const double lib = median(libRuns);
    in.clear();
    in.shrink_to_fit();
    out.clear();
    out.shrink_to_fit();

    MP0802.Close();
    // Studying the module as the window does: the sound desk with its workers,
    // Next after Next over sentences all over the recording.
    {
        std::vector<int> ids;
        for (int i = 0; i < 41; ++i) {
            const double at = 20.0 + i * 88.0;
            ids.push_back(sentence(at, at + 2.0 + i % 5));
        }
        SoundDesk desk(std::make_unique<SilentAudio>());
        SoundReports reports;
        desk.StartSoundWorkers(reports.report());
        auto settle = [&] { reports.settle(desk); };
        desk.PrepareSentenceSounds(dbDeals, params, ids[0], ids[1]);
        settle();
        for (size_t i = 1; i + 1 < ids.size(); ++i) {
            desk.SwapSoundBuffersOnNext(dbDeals, params, ids[i], ids[i + 1]);
            desk.PlayCurrent();
            settle();
        }
        desk.StopSoundWorkers();
    }
    const long peakKb = statusKb("VmHWM:");
    // The reference stays what it was when the program held its sounds in
    // static buffers: three of 8 MiB, the 4 MiB recording and the input block.
    const double staticMb = (3.0 * kSoundBufSize + kSoundRSize + kMp3InputSize) / 1e6;
    const double refMb = staticMb + fileMb;

    std::printf("\nSentence sound near the end of a %.1f MB, %d-frame recording (frames %d..%d, %.1f s, %zu bytes of PCM)\n",
                fileMb, static_cast<int>(ofs.size()), s, e - 1, (e - s) * 1152 / 44100.0, libBytes);
    std::printf("  MakeSound, first sentence of the module (indexes the file): %8.2f ms\n", cold);
    std::printf("  MakeSound, further sentences (median of %zu):             %8.2f ms\n", warmRuns.size(), warm);
    std::printf("  reference: mpg123 -q -k %d -n %d -w (median of %zu):     %8.2f ms\n", s - 1, e - s, cliRuns.size(), cli);
    std::printf("  reference: libmpg123 decoding only those frames (median): %8.2f ms\n", lib);
    std::printf("  MakeSound / mpg123 program:    %.3f x  (target <= 0.05 x; first sentence %.3f x)\n", warm / cli,
                cold / cli);
    std::printf("  MakeSound / libmpg123 on span: %.2f x   (target <= 2 x)\n", warm / lib);
    std::printf("\nPeak memory while studying the module (%d sentences)\n", 41);
    std::printf("  peak resident (VmHWM):        %8.1f MB (resident at start %.1f MB)\n", peakKb * 1.024e-3,
                rssStart * 1.024e-3);
    std::printf("  reference: the former static buffers %.1f MB + file %.1f MB = %.1f MB\n", staticMb, fileMb, refMb);
    std::printf("  ratio: %.2f x  (target <= 1.3 x)\n", peakKb * 1.024e-3 / refMb);

    dbDeals.closeDB();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(work);
    return 0;
}
