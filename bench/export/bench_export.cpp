// Export of a 500-sentence module with a 60-minute recording (128 kbit/s
// stereo, 55 MB) to an Anki package and to a table with its sound files,
// against the target of 10 s on two cores.
//
//   bench_export
// Needs lame and sox (tools/install-deps.sh).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "db/dbdeals.h"
#include "export/ankiexport.h"
#include "text/message.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
// Converts the steady-clock interval from t to now into fractional milliseconds, so
// sub-millisecond reads are not rounded away.
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Sixty copies of one minute of speech-like sound (MP3 frames join as they are).
bool makeHour(const fs::path& folder, const std::string& mp3) {
    const std::string minute = (folder / "minute.mp3").string(), wav = (folder / "minute.wav").string();
    // Sox synthesizes 60 s of 44.1 kHz stereo with a 180 to 420 Hz sine sweep and tremolo into a
    // WAV file, and lame encodes it at 128 kbit/s; with && the encoder runs only if sox succeeded.
    const std::string cmd = "sox -q -n -r 44100 -c 2 '" + wav + "' synth 60 sine 180-420 tremolo 4 60 2>/dev/null && " +
                            "lame --quiet -t -b 128 '" + wav + "' '" + minute + "'";
    // A nonzero status from either tool means there is no minute to copy.
    if (std::system(cmd.c_str()) != 0) return false;
    std::ifstream in(minute, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::ofstream out(mp3, std::ios::binary);
    // At 128 kbit/s a minute is about 960,000 bytes, so sixty copies give about 57.6 MB, the 55 MB
    // (MiB) of the recording.
    for (int i = 0; i < 60; ++i) out << ss.str();
    // False if any of the sixty writes, or opening the output, failed.
    return static_cast<bool>(out);
}

}  // namespace

int main() {
    setMessageHandler([](const std::string& text, const std::string& caption, MsgKind) {
        std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
    });
    // The process id in the name keeps concurrent runs from sharing a folder.
    const fs::path work = fs::temp_directory_path() / ("lx-bench-export-" + std::to_string(getpid()));
    fs::create_directories(work / "Data");
    // The relative paths used below ("Data/Hour.mp3", "LX_01.db") resolve against this folder.
    fs::current_path(work);
    if (!makeHour(work, "Data/Hour.mp3")) {
        std::fprintf(stderr, "bench_export: cannot make the recording (are sox and lame installed?)\n");
        return 1;
    }
    DbDeals db;
    if (!db.openDB("LX_01.db")) return 1;
    {
        // All 501 inserts go into one immediate transaction, so the setup costs one commit rather
        // than one per row.
        DbDeals::Transaction tx(db, DbDeals::Transaction::Immediate);
        db.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 10001, 'Hour.mp3');");
        // The sounds row's id becomes isound for every sentence, tying them to the recording.
        const long long module = db.lastInsertRowId();
        for (int i = 0; i < 500; ++i) {
            // Positions count 11025 units per second: sentence i starts at i*7.2 s and lasts 6.5
            // s, so for i = 1 from = 79380 and to = 151042, and the last (i = 499) ends at 3599.3
            // s, inside the hour.
            const long long from = static_cast<long long>(i * 7.2 * 11025), to = static_cast<long long>((i * 7.2 + 6.5) * 11025);
            db.exec("INSERT INTO items2 (isound, isndbg, isndfn, iaansw, rgansw, stract, strtrn, strbef, straft, ipicnm, iplace) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, 'The sentence before.', 'The sentence after.', 0, 0);",
                    nullptr,
                    {module, from, to, (long long)(i % 3), i % 3 == 2 ? 100.0 : 30.0,
                     "Sentence " + std::to_string(i) + " of the hour, said at a natural speed.", "Перевод " + std::to_string(i)});
        }
        tx.commit();
    }
    // Divides by 1048576, so the size prints in MiB.
    const double mb = fs::file_size("Data/Hour.mp3") / 1048576.0;

    ModuleExport m;
    std::string error;
    // This clock covers only the read; both exports report their own duration in the seconds
    // field.
    const auto t = Clock::now();
    if (!readModuleExportByName(db, "Hour", &m, &error)) {
        std::fprintf(stderr, "bench_export: %s\n", error.c_str());
        return 1;
    }
    const double readDbMs = msSince(t);
    const ExportResult apkg = exportModule(m, (work / "hour.apkg").string());
    // The table export writes its sound files next to the table, so it gets its own folder.
    fs::create_directories(work / "table");
    const ExportResult tsv = exportModule(m, (work / "table" / "hour.tsv").string());
    // Both messages are printed together because either export, or both, may have failed.
    if (!apkg.ok || !tsv.ok) {
        std::fprintf(stderr, "bench_export: %s%s\n", apkg.message.c_str(), tsv.message.c_str());
        return 1;
    }
    std::printf("module: 500 sentences, recording %.1f MB (60 min, 128 kbit/s stereo)\n", mb);
    std::printf("reading the sentences:  %7.1f ms\n", readDbMs);
    std::printf("Anki package:           %7.1f ms, %d notes, %d sounds, %.1f MB  (target <= 10000 ms)\n", apkg.seconds * 1000,
                apkg.notes, apkg.sounds, fs::file_size(work / "hour.apkg") / 1048576.0);
    std::printf("table with its files:   %7.1f ms, %d sounds  (target <= 10000 ms)\n", tsv.seconds * 1000, tsv.sounds);
    // The process leaves the folder before removing it, since it is still the current directory.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(work);
    return 0;
}
