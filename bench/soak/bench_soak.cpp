// A long session on the large synthetic study database: 10,000 answers
// through the real scheduling code — puzzle, typing and recording in turn —
// each followed by the sound preparation the learning page orders (the sound
// desk's loader making the next sentence's sound from a module recording).
// The answers are given on a clock of their own, 200 a day, as a learner
// would give them over seven weeks: sentences fall due again, and the weekly
// answer counts hold a week's answers, not the whole run's.
// Prints the memory growth after the warm-up (target <= 1 MiB), the
// database's integrity and size, and the time per answer at the start and at
// the end (target: end <= 1.2x start).
//
//   bench_soak [answers]     (default 10000; at least 2000)
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bigdb.h"
#include "common/silentaudio.h"
#include "common/soundreports.h"
#include "fixtures/mp3fixture.h"
#include "schedule/schedule.h"
#include "sound/sound.h"
#include "text/message.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kAnswersPerDay = 200;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / v.size();
}

long statusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// malloc's figures over all its arenas (the loader thread has its own):
// bytes obtained from the system and bytes in use (the rest is free chunks).
struct MallocFigures {
    long system = 0, inUse = 0, mmapped = 0;
};
MallocFigures mallocKb() {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (!f) return {};
    malloc_info(0, f);
    std::fclose(f);
    // The totals follow the last </heap>.
    const std::string xml(text, size);
    std::free(text);
    const size_t tail = xml.rfind("</heap>");
    auto sizeOf = [&](const char* key) {
        size_t at = xml.find(key, tail == std::string::npos ? 0 : tail);
        if (at == std::string::npos) return 0L;
        at = xml.find("size=\"", at);
        return at == std::string::npos ? 0L : std::atol(xml.c_str() + at + 6);
    };
    MallocFigures m;
    m.system = sizeOf("<system type=\"current\"") / 1024;
    m.inUse = m.system - (sizeOf("<total type=\"fast\"") + sizeOf("<total type=\"rest\"")) / 1024;
    m.mmapped = sizeOf("<total type=\"mmap\"") / 1024;
    return m;
}


// The words of a sentence's text, as the typing boxes would hold them.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::string w;
    for (char c : text) {
        if (c == ' ' || c == '.' || c == ',' || c == '?' || c == '!') {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) words.push_back(w);
    return words;
}

}  // namespace

int main(int argc, char** argv) {
    const int answers = std::max(2000, argc > 1 ? std::atoi(argv[1]) : 10000);
    int errors = 0;
    setMessageHandler([&errors](const std::string& text, const std::string& caption, MsgKind) {
        if (++errors <= 5) std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
    });

    // The module recording: one hour, shared by every module of the database.
    const fs::path cache = LX_BENCH_CACHE;
    fs::create_directories(cache);
    const std::string mp3 = (cache / "hour-128k-44k-stereo.mp3").string();
    if (!fs::exists(mp3) || fs::file_size(mp3) < 50'000'000) {
        std::printf("Making the one-hour recording with lame (once; cached in %s)...\n", cache.c_str());
        mp3fx::Options o;
        o.seconds = 3600;
        std::string err;
        if (!mp3fx::makeMp3(mp3 + ".part", o, nullptr, &err)) {
            std::fprintf(stderr, "lame failed: %s\n", err.c_str());
            return 1;
        }
        fs::rename(mp3 + ".part", mp3);
    }

    const fs::path work = fs::temp_directory_path() / ("lx-bench-soak-" + std::to_string(getpid()));
    fs::create_directories(work / "Data");
    fs::current_path(work);
    BigDbShape shape;
    BigDbInfo info;
    if (!makeBigDb("soak.db", shape, &info)) {
        std::fprintf(stderr, "cannot make the database: %s\n", info.error.c_str());
        return 1;
    }
    for (int m = 1; m <= info.modules; ++m) {
        char name[32];
        std::snprintf(name, sizeof name, "module%03d.mp3", m);
        fs::create_symlink(mp3, work / "Data" / name);
    }
    std::printf("synthetic database: %d modules, %d sentences, %d history rows, %d words; %d answers, %d a day\n",
                info.modules, info.sentences, info.historyRows, info.words, answers, kAnswersPerDay);
    const auto sizeStart = fs::file_size("soak.db");

    DbDeals db;
    if (!db.openDB("soak.db")) return 1;
    Settings settings;
    LearningSession s;
    ReadData(db, s);
    db.getAnswers(&s.vcAnswPn);
    s.fDayToAimPrev = CountDaysLeft(s);
    s.rng.seed(1);
    if (!chooseTopAndNext(db, settings, s)) {
        std::fprintf(stderr, "nothing to learn\n");
        return 1;
    }
    preloadQueue(db, s);

    SoundDesk desk(std::make_unique<SilentAudio>());
    SoundReports reports;
    desk.StartSoundWorkers(reports.report());
    auto settle = [&] { reports.settle(desk); };
    const SoundParams params{settings.fAddSoundTime, settings.iAdjustSLevel};
    desk.PrepareSentenceSounds(db, params, s.iTopItem, s.iNxtItem);
    settle();

    const int warmUp = 1000, window = 1000;
    time_t clock = std::time(nullptr);
    std::vector<double> record(answers), sound(answers);
    long rssWarm = 0;
    // The resident size every 100 answers: it swings by a megabyte or more
    // with the sound buffers in flight, so the growth compares the medians
    // of the first 1,000 answers after the warm-up and of the last 1,000.
    constexpr int kSampleEvery = 100;
    std::vector<double> rssSamples;
    int missingSounds = 0;
    for (int i = 0; i < answers; ++i) {
        if (i == warmUp) rssWarm = statusKb("VmRSS:");
        if (i >= warmUp && (i - warmUp) % kSampleEvery == 0) rssSamples.push_back(statusKb("VmRSS:"));
        const int kind = i % 3;  // puzzle, typing, recording
        SentenceFacts facts{6.0f, 3, ""};
        if (kind == 1) {
            // The words of the sentence typed right, as the typing boxes hand them over.
            if (loadTopItem(db, s) && s.vcTopItem)
                for (const std::string& w : wordsOf(s.vcTopItem->stract)) {
                    IncreaseWordInput(s, wxString::FromUTF8(w.c_str()));
                    facts.strind += "1 0 ";
                }
            facts.typingRating = 4.5f;
        }
        s.bRecording = kind == 2;
        s.bDone = true;
        const Exercise exercise = kind == 0 ? Exercise::Puzzle : kind == 1 ? Exercise::Input : Exercise::Recording;
        const auto t0 = Clock::now();
        clock += 86400 / kAnswersPerDay;
        const NextResult res = recordNextAnswer(db, settings, s, exercise, /*revealed=*/i % 7 == 6, facts, clock);
        const auto t1 = Clock::now();
        desk.SwapSoundBuffersOnNext(db, params, res.top, res.next);
        settle();
        const auto t2 = Clock::now();
        if (!desk.currentReady() || !desk.current()) ++missingSounds;
        record[i] = ms(t1 - t0);
        sound[i] = ms(t2 - t1);
        if ((i + 1) % 1000 == 0) {
            std::printf("  %5d answers: RSS %ld KiB (anonymous %ld, files %ld), malloc in use %ld KiB of %ld + %ld mapped, SQLite %lld KiB, "
                        "record median %.2f ms, sound median %.2f ms\n",
                        i + 1, statusKb("VmRSS:"), statusKb("RssAnon:"), statusKb("RssFile:"), mallocKb().inUse,
                        mallocKb().system, mallocKb().mmapped, (long long)sqlite3_memory_used() / 1024,
                        median(std::vector<double>(record.begin() + i - 999, record.begin() + i + 1)),
                        median(std::vector<double>(sound.begin() + i - 999, sound.begin() + i + 1)));
            std::fflush(stdout);
        }
    }
    const long rssEnd = statusKb("VmRSS:");
    desk.StopSoundWorkers();

    const std::string integrity = [&] {
        DbRows rows;
        db.exec("PRAGMA integrity_check;", &rows);
        return rows.empty() ? std::string("?") : rows.front().begin()->second;
    }();
    const int historyRows = db.getInt("SELECT count(*) FROM answcn;", "count(*)");
    db.closeDB();
    const auto sizeEnd = fs::file_size("soak.db");

    auto part = [](const std::vector<double>& v, int from, int n) {
        return std::vector<double>(v.begin() + from, v.begin() + from + n);
    };
    std::vector<double> total(answers);
    for (int i = 0; i < answers; ++i) total[i] = record[i] + sound[i];
    const double startMean = mean(part(total, warmUp, window)), endMean = mean(part(total, answers - window, window));
    const double startMedian = median(part(total, warmUp, window)), endMedian = median(part(total, answers - window, window));
    const double growthMiB = (rssEnd - rssWarm) / 1024.0;
    const int perWindow = window / kSampleEvery;
    const double rssFirst = median(part(rssSamples, 0, perWindow));
    const double rssLast = median(part(rssSamples, static_cast<int>(rssSamples.size()) - perWindow, perWindow));
    const double rssLow = *std::min_element(rssSamples.begin(), rssSamples.end());
    const double rssHigh = *std::max_element(rssSamples.begin(), rssSamples.end());

    std::printf("\nSoak: %d answers (puzzle, typing, recording in turn), each with the next sentence's sound made\n",
                answers);
    std::printf("memory (RSS): median %.0f KiB over answers %d-%d, %.0f KiB over the last %d: growth %.2f MiB "
                "(target <= 1 MiB)\n",
                rssFirst, warmUp + 1, warmUp + window, rssLast, window, (rssLast - rssFirst) / 1024.0);
    std::printf("              %ld KiB after the warm-up, %ld KiB at the end (%+.2f MiB); between %.0f and %.0f KiB "
                "after the warm-up\n",
                rssWarm, rssEnd, growthMiB, rssLow, rssHigh);
    std::printf("database: integrity_check %s; %.1f MB at the start, %.1f MB at the end; %d history rows\n",
                integrity.c_str(), sizeStart / 1e6, sizeEnd / 1e6, historyRows);
    std::printf("time per answer, answers %d-%d: mean %.2f ms, median %.2f ms (recording the answer %.2f ms, sound %.2f ms)\n",
                warmUp + 1, warmUp + window, startMean, startMedian, mean(part(record, warmUp, window)),
                mean(part(sound, warmUp, window)));
    std::printf("time per answer, the last %d:   mean %.2f ms, median %.2f ms (recording the answer %.2f ms, sound %.2f ms)\n",
                window, endMean, endMedian, mean(part(record, answers - window, window)),
                mean(part(sound, answers - window, window)));
    std::printf("ratio end / start: %.2fx by the mean, %.2fx by the median (target <= 1.2x)\n", endMean / startMean,
                endMedian / startMedian);
    if (missingSounds) std::printf("  %d answers left the page without its sound\n", missingSounds);
    if (errors) std::printf("  [%d SQL errors occurred]\n", errors);

    fs::current_path(fs::temp_directory_path());
    std::error_code ec;
    fs::remove_all(work, ec);
    return errors || integrity != "ok" ? 1 : 0;
}
