// lx-makemodule: makes a Lexorin module from a plain text spoken by a speech
// synthesizer, from a recording and its transcript, or from a recording and
// its subtitles.
//
// `lx-makemodule --help` (kHelp below) and its manual page (man/) list the
// three forms and every option. The recording forms are the module maker's
// work (src/maker/makemodule.h); the plain-text form is done here: each
// sentence spoken by flite, one after the other with a pause between, into
// OUT/BASE.mp3, and the pictures as JPEG into OUT/BASE.ims.
//
// Needs the Debian packages flite, sox, lame and, for pictures, imagemagick.
// The result depends only on the input and those programs, so running it
// again gives the same files.
//
// Positions: the .pos file counts 1/11025 s in the MP3's decoded timeline.
// The MP3 is written without the LAME info frame (lame -t), so the decoder
// yields lame's encoder delay (576 samples) and its own (529 samples) before
// the first input sample; the positions include both.
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "db/bytes.h"
#include "db/imsfile.h"
#include "db/posfile.h"
#include "maker/makemodule.h"
#include "maker/outfiles.h"

namespace fs = std::filesystem;

namespace {

// At 22050 Hz the 1105 samples are about 50 ms; in .pos units of 1/11025 s they add 552.5 before
// rounding.
constexpr int kDecoderDelay = 576 + 529;  // samples before input sample 0 in the decoded MP3
// The largest JPEG kept for one picture; jpeg() lowers the quality until a picture fits.
constexpr size_t kMaxPictureBytes = 131072;

// Settings of the plain-text form, with defaults matching kHelp. rate is the sample rate of the
// WAV and MP3 and also sets the sample-to-position scale; pause and lead are seconds of zero
// samples.
struct Options {
    std::string source, out;
    std::string translations;
    std::string voice = "slt";
    int rate = 22050;
    int bitrate = 48;
    double pause = 3.0;
    double lead = 1.0;
};

// One sentence of SOURCE; its picture paths are already joined to SOURCE's folder.
struct Sentence {
    std::string text, translation;
    std::vector<std::string> pictures;  // files
};

// A failure of the plain-text form: main() says it and ends with status 1,
// after the temporary folder and files are gone (their owners unwind).
struct Failure {
    std::string message;
    // 1 unless die is given another status, e.g. kExitWouldOverwrite when a module file already
    // exists.
    int status = 1;
};

// Throws rather than exits, so TempFolder and the staged output on the stack are destroyed before
// main prints the message and returns the status.
[[noreturn]] void die(const std::string& msg, int status = 1) { throw Failure{msg, status}; }

// The folder for the speech and the pictures while they are made; removed on
// every way out.
class TempFolder {
public:
    // mkdtemp replaces the XXXXXX in place and creates the folder, which is why the template must
    // be a writable string.
    TempFolder() {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);  // $TMPDIR, else /tmp
        if (ec) base = "/tmp";
        std::string tmpl = (base / "lx-makemodule-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) die("cannot make a temporary folder in " + base.string());
        m_path = tmpl;
    }
    // The error_code overload of remove_all does not throw, so this destructor can run while a
    // Failure unwinds without ending the program.
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Copies are forbidden: two objects would remove the same folder, and the first destruction
    // would take it from under the second.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Printed on wrong usage before exit 2, and followed by kHelp for -h.
constexpr const char* kUsage =
    "usage: lx-makemodule [--translations FILE] [--voice NAME] [--rate 22050|44100]\n"
    "                     [--bitrate KBPS] [--pause S] [--lead S] SOURCE OUT/BASE\n"
    "       lx-makemodule --audio REC TEXT OUT/BASE [--lines|--running]\n"
    "                     [--min-score S] [--force] [--bitrate KBPS] [--quiet]\n"
    "       lx-makemodule --subs SUBS REC OUT/BASE [--trans SUBS2] [--shift S]\n"
    "                     [--bitrate KBPS] [--quiet]\n";

constexpr const char* kHelp =
    "\n"
    "Makes a Lexorin module: OUT/BASE.txt (the sentences), .mp3, .pos and, with\n"
    "translations, .txr. Past 500 sentences it makes OUT/BASE-01, OUT/BASE-02, ...\n"
    "\n"
    "From a recording (MP3, WAV, OGG or FLAC) and its text (UTF-8 or Windows-1251):\n"
    "  --audio REC TEXT OUT/BASE  find each sentence of TEXT in the recording REC\n"
    "  --lines              TEXT has one sentence per line (a tab, its translation)\n"
    "  --running            TEXT is running text, cut at . ! ? and the ellipsis\n"
    "                       (without either, the layout is guessed)\n"
    "  --min-score S        a sentence matched below S (0..1, default 0.2) is poor\n"
    "  --force              write the module even when TEXT does not match REC\n"
    "  Speech of REC that matches no part of TEXT (an introduction, a closing) is\n"
    "  left out of every sentence, and a sentence REC does not hold ('-') is left\n"
    "  out of the module; both are listed. A TEXT of more than 6 words for each\n"
    "  second of REC is refused at once.\n"
    "\n"
    "From a recording and its subtitles (SRT or WebVTT):\n"
    "  --subs SUBS REC OUT/BASE  each subtitle is a sentence, played from its times\n"
    "  --trans SUBS2        subtitles in another language become the translations\n"
    "  --shift S            move every subtitle by S seconds (negative: earlier)\n"
    "\n"
    "With --audio or --subs:\n"
    "  --bitrate KBPS       MP3 bit rate when REC is not an MP3 (8..320, default 64)\n"
    "  --quiet              print no progress and no table of sentences\n"
    "\n"
    "From a plain text SOURCE spoken by flite: one sentence per line, maybe a tab and\n"
    "its translation, and a second tab and up to five picture files (commas between):\n"
    "  --translations FILE  translations, line j for sentence j (instead of the tabs)\n"
    "  --voice NAME         flite voice (default slt; flite -lv lists them)\n"
    "  --rate HZ            sample rate of the MP3: 22050 (default) or 44100\n"
    "  --bitrate KBPS       MP3 bit rate (8..320, default 48)\n"
    "  --pause S            silence between two sentences (default 3.0)\n"
    "  --lead S             silence before the first sentence (default 1.0)\n"
    "\n"
    "  -h, --help           print this and end\n"
    "\n"
    "It writes over no file: when a file of OUT/BASE (or of OUT/BASE-01, ...) is\n"
    "there already it writes nothing. Every file is written under a temporary\n"
    "name and moved in at the end, so a run that fails or stops leaves none.\n"
    "\n"
    "Exit status: 0 done, 1 failed (message on stderr), 2 wrong usage,\n"
    "3 the text does not match the recording (nothing written),\n"
    "4 a file it would write is there already (nothing written).\n"
    "More in the manual page lx-makemodule(1).\n";

// Exits at once with status 2, without unwinding. It is called only while arguments are read,
// before any temporary folder or staged file exists.
void usage() {
    std::cerr << kUsage;
    std::exit(2);
}

// Runs a program with its arguments (no shell in between).
void run(const std::vector<std::string>& argv) {
    // The child runs execvp, which searches PATH for argv[0]. The arguments are passed as they
    // are, so spaces in a file name need no quoting. If exec fails, the child reports it and
    // leaves through _exit(127), which skips the stdio buffers and atexit handlers copied from the
    // parent.
    const pid_t pid = fork();
    if (pid < 0) die("cannot start " + argv[0]);
    if (pid == 0) {
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        std::perror(argv[0].c_str());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Any end other than exit status 0, including death by a signal, becomes a Failure that names
    // the whole command.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string cmd;
        for (const std::string& s : argv) cmd += s + " ";
        die("failed: " + cmd);
    }
}

// Reads the whole file in binary mode, so no bytes are translated; a file that cannot be opened is
// a Failure.
std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) die("cannot read " + path);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Turns makemodule::writeWhole's error text into a Failure.
void writeAll(const std::string& path, const std::string& bytes) {
    std::string error;
    if (!makemodule::writeWhole(path, bytes, &error)) die(error);
}

// Keeps empty fields: "a\t\tb" gives {"a", "", "b"} and "" gives {""}, so there is always at least
// one element, which readSource relies on for f[0].
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> v;
    size_t start = 0;
    for (;;) {
        const size_t end = s.find(sep, start);
        v.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return v;
        start = end + 1;
    }
}

// Strips spaces, tabs, CR and LF at both ends; an all-blank string gives "".
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// A final newline adds no empty last line ("a\nb\n" gives two lines), a CR before each LF is
// dropped, and the three bytes compared below are removed from the front of the first line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v = split(text, '\n');
    if (!v.empty() && v.back().empty()) v.pop_back();
    for (std::string& l : v)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!v.empty() && v[0].compare(0, 3, "\xEF\xBB\xBF") == 0) v[0].erase(0, 3);
    return v;
}

// The samples of a mono 16-bit WAV file at the expected rate.
std::vector<int16_t> readMonoWav(const std::string& path, int rate) {
    // Walks the RIFF chunks after the 12-byte header; each chunk is an 8-byte id and length, then
    // a body padded to even length. fmt must say PCM (1), one channel, exactly rate Hz and 16
    // bits, and must come before data. The data length is clamped to the bytes present and halved
    // into samples.
    const std::string b = readAll(path);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) die(path + ": not a WAV file");
    bool fmtOk = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint32_t len = le::read32(b.data() + at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            fmtOk = le::read16(b.data() + body) == 1 && le::read16(b.data() + body + 2) == 1 &&
                    static_cast<int>(le::read32(b.data() + body + 4)) == rate && le::read16(b.data() + body + 14) == 16;
        } else if (id == "data") {
            if (!fmtOk) die(path + ": not mono 16-bit PCM at " + std::to_string(rate) + " Hz");
            const size_t n = std::min<size_t>(len, b.size() - body) / 2;
            std::vector<int16_t> v(n);
            for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(le::read16(b.data() + body + 2 * i));
            return v;
        }
        // An odd length is followed by one pad byte: a 17-byte chunk at offset 12 moves on to 12 +
        // 8 + 17 + 1 = 38.
        at = body + len + (len & 1);
    }
    die(path + ": no sound data");
}

// Builds the 44-byte header of a mono 16-bit PCM WAV, then the samples little-endian. The RIFF
// size is 36 + data bytes, the byte rate rate·2 and the block align 2. One second at 22050 Hz
// gives 44100 data bytes and a RIFF size of 44136.
std::string wavImage(const std::vector<int16_t>& samples, int rate) {
    std::string s = "RIFF";
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    le::append32(s, 36 + bytes);
    s += "WAVEfmt ";
    le::append32(s, 16);
    le::append16(s, 1);
    le::append16(s, 1);
    le::append32(s, static_cast<uint32_t>(rate));
    le::append32(s, static_cast<uint32_t>(rate * 2));
    le::append16(s, 2);
    le::append16(s, 16);
    s += "data";
    le::append32(s, bytes);
    for (int16_t v : samples) le::append16(s, static_cast<uint16_t>(v));
    return s;
}

// value() takes the next argument, or calls usage() when none is left. atoi and atof give 0 for
// text that is no number, and the range checks after the loop then apply. Exactly two positional
// arguments, SOURCE and OUT/BASE, are accepted.
Options parseArgs(int argc, char** argv) {
    Options o;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (a == "--translations") o.translations = value();
        else if (a == "--voice") o.voice = value();
        else if (a == "--rate") o.rate = std::atoi(value().c_str());
        else if (a == "--bitrate") o.bitrate = std::atoi(value().c_str());
        else if (a == "--pause") o.pause = std::atof(value().c_str());
        else if (a == "--lead") o.lead = std::atof(value().c_str());
        else if (a == "-h" || a == "--help") usage();
        else if (!a.empty() && a[0] == '-') usage();
        else rest.push_back(a);
    }
    if (rest.size() != 2) usage();
    o.source = rest[0];
    o.out = rest[1];
    if (o.rate != 22050 && o.rate != 44100) die("--rate must be 22050 or 44100");
    if (o.bitrate < 8 || o.bitrate > 320) die("--bitrate out of range");
    if (o.pause < 0 || o.lead < 0) die("pauses cannot be negative");
    return o;
}

// A line is skipped when, trimmed, it is empty or starts with '#'. Otherwise the untrimmed line is
// split on tabs into text, translation and comma-separated pictures, and a line that begins with a
// tab has empty text and is skipped. With --translations, line j of that file replaces every tab
// translation, and sentences past its end get none.
std::vector<Sentence> readSource(const Options& o) {
    std::vector<Sentence> v;
    const fs::path folder = fs::path(o.source).parent_path();
    for (const std::string& raw : lines(readAll(o.source))) {
        const std::string l = trim(raw);
        if (l.empty() || l[0] == '#') continue;
        const std::vector<std::string> f = split(raw, '\t');
        Sentence s;
        s.text = trim(f[0]);
        if (s.text.empty()) continue;
        if (f.size() > 1) s.translation = trim(f[1]);
        if (f.size() > 2)
            for (const std::string& p : split(f[2], ','))
                if (!trim(p).empty()) s.pictures.push_back((folder / trim(p)).string());
        // The count is taken after blank names are dropped, so "a.png,,b.png" counts two.
        if (s.pictures.size() > 5) die("more than five pictures for: " + s.text);
        v.push_back(std::move(s));
    }
    if (!o.translations.empty()) {
        const std::vector<std::string> t = lines(readAll(o.translations));
        for (size_t i = 0; i < v.size(); ++i) v[i].translation = i < t.size() ? trim(t[i]) : "";
    }
    if (v.empty()) die("no sentences in " + o.source);
    // The cap is the .pos file's record limit, given in the message as 500.
    if (v.size() > kPosMaxRecords) die("a module holds at most 500 sentences");
    return v;
}

// The sentence spoken, trimmed of its silence at both ends, levelled, at the
// module's rate.
std::vector<int16_t> speak(const Options& o, const std::string& tmp, size_t i, const std::string& text) {
    // Each sentence gets its own files in tmp, named by its index i. sox makes 16-bit mono and
    // trims the leading silence; it then reverses to trim the end the same way, reverses back,
    // resamples to o.rate and normalises the peak to −3 dB. -R keeps sox's output the same between
    // runs.
    const std::string txt = tmp + "/s" + std::to_string(i) + ".txt";
    const std::string raw = tmp + "/s" + std::to_string(i) + ".wav";
    const std::string out = tmp + "/r" + std::to_string(i) + ".wav";
    writeAll(txt, text + "\n");
    run({"flite", "-voice", o.voice, "-f", txt, "-o", raw});
    run({"sox", "-R", "-V1", raw, "-b", "16", "-c", "1", out, "silence", "1", "0.01", "0.3%", "reverse", "silence", "1",
         "0.01", "0.3%", "reverse", "rate", "-v", std::to_string(o.rate), "norm", "-3"});
    std::vector<int16_t> s = readMonoWav(out, o.rate);
    // A sentence that is all silence after trimming is a Failure that names it.
    if (s.empty()) die("no speech for: " + text);
    return s;
}

// Converts picture k to tmp/pk.jpg: metadata stripped, shrunk to fit 400×300 only when larger,
// flattened on white. Qualities 85, 70, 55 and 40 are tried in turn, each overwriting the same
// file, and the first result within kMaxPictureBytes is returned.
std::string jpeg(const std::string& tmp, size_t k, const std::string& picture) {
    const std::string out = tmp + "/p" + std::to_string(k) + ".jpg";
    for (int quality : {85, 70, 55, 40}) {
        run({"convert", picture, "-strip", "-resize", "400x300>", "-background", "white", "-flatten", "-quality",
             std::to_string(quality), out});
        std::string b = readAll(out);
        if (b.size() <= kMaxPictureBytes) return b;
    }
    die(picture + ": larger than 128 KiB even as a small JPEG");
}

// The text cut to about n characters, whole UTF-8 characters only.
std::string excerpt(const std::string& s, size_t n) {
    size_t chars = 0, i = 0;
    while (i < s.size() && chars < n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        ++chars;
    }
    return i < s.size() ? s.substr(0, i) + "..." : s;
}

// --audio and --subs: the library does the work, this prints it.
int makeFromRecording(int argc, char** argv) {
    // Reads its own options into a makemodule::Request. The first positional argument is the
    // recording for --audio and the subtitles for --subs; when both flags are given, the later one
    // sets the mode.
    makemodule::Request r;
    std::vector<std::string> rest;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        // The whole argument must parse, with end at the terminator, and lie in [lo, hi]; NaN
        // fails the comparison too. Any failure exits at once with kExitUsage.
        auto number = [&](double lo, double hi) {
            const std::string v = value();
            char* end = nullptr;
            const double x = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(x >= lo && x <= hi)) {
                std::cerr << "lx-makemodule: " << a << " " << v << ": a number from " << lo << " to " << hi << " expected\n";
                std::exit(makemodule::kExitUsage);
            }
            return x;
        };
        if (a == "--audio") r.mode = makemodule::Request::Mode::Transcript;
        else if (a == "--subs") r.mode = makemodule::Request::Mode::Subtitles;
        else if (a == "--trans") r.translationSubtitles = value();
        else if (a == "--lines") r.layout = makemodule::TextLayout::Lines;
        else if (a == "--running") r.layout = makemodule::TextLayout::Running;
        else if (a == "--min-score") r.minScore = number(0, 1);
        else if (a == "--force") r.force = true;
        else if (a == "--bitrate") r.bitrate = static_cast<int>(number(8, 320));
        else if (a == "--shift") r.shiftSeconds = number(-86400, 86400);
        else if (a == "--quiet") quiet = true;
        else if (!a.empty() && a[0] == '-') usage();
        else rest.push_back(a);
    }
    if (rest.size() != 3) usage();
    if (r.mode == makemodule::Request::Mode::Transcript) {
        // --trans together with --audio is refused as wrong usage.
        if (!r.translationSubtitles.empty()) usage();  // --trans goes with --subs
        r.recording = rest[0];
        r.transcript = rest[1];
    } else {
        r.subtitles = rest[0];
        r.recording = rest[1];
    }
    r.outBase = rest[2];
    // Progress goes only to a terminal and not with --quiet, so stderr sent to a file gets no
    // carriage returns.
    const bool tty = isatty(STDERR_FILENO) && !quiet;
    int lastShown = -1;
    // Redraws only when the whole percentage changes, overwriting the line with \r. lastShown is
    // captured by reference, and the callback is used only during makeModule below.
    r.progress = [&](double f, const std::string& stage) {
        const int pct = static_cast<int>(f * 100);
        if (!tty || pct == lastShown) return;
        lastShown = pct;
        std::fprintf(stderr, "\r%3d%%  %-45s", pct, stage.c_str());
        std::fflush(stderr);
    };
    const makemodule::Result res = makemodule::makeModule(r);
    // Blanks the progress line before the table is printed.
    if (tty) std::fprintf(stderr, "\r%60s\r", "");
    const bool aligned = r.mode == makemodule::Request::Mode::Transcript;
    // The table is printed unless --quiet, but a refusal always prints it, since the scores show
    // where the text did not match.
    if (!quiet || res.status == makemodule::Result::Status::Refused) {
        for (size_t k = 0; k < res.sentences.size(); ++k) {
            const auto& s = res.sentences[k];
            std::printf("%4zu  %s - %s", k + 1, makemodule::clockTime(s.startSec).c_str(), makemodule::clockTime(s.endSec).c_str());
            // Transcript mode adds each score and a mark: " -" for a sentence not found in the
            // recording, " ?" for one matched poorly.
            if (aligned) std::printf("  %4.2f%s", s.score, !s.found ? " -" : s.poor ? " ?" : "  ");
            std::printf("  %s\n", excerpt(s.text, 60).c_str());
        }
    }
    for (const std::string& l : makemodule::leftOutLines(res)) std::printf("%s\n", l.c_str());
    for (const std::string& n : res.notes) std::printf("note: %s\n", n.c_str());
    // Maps the status to the exit codes kHelp lists; any status not named here counts as failed.
    switch (res.status) {
    case makemodule::Result::Status::Done:
        for (const std::string& m : res.modules) std::printf("%s\n", m.c_str());
        // Counts only found sentences, because those left out are not in the module.
        std::printf("%zu sentences from %s of sound",
                    static_cast<size_t>(std::count_if(res.sentences.begin(), res.sentences.end(),
                                                      [](const makemodule::SentenceResult& x) { return x.found; })),
                    makemodule::clockTime(res.recordingSeconds).c_str());
        if (aligned) std::printf(", %zu matched poorly", res.poorCount);
        std::printf("\n");
        return makemodule::kExitDone;
    case makemodule::Result::Status::Refused:
        std::cerr << "lx-makemodule: " << res.error << " (nothing written; --force writes it anyway)\n";
        return makemodule::kExitRefused;
    case makemodule::Result::Status::WouldOverwrite:
        std::cerr << "lx-makemodule: " << res.error << " (nothing written)\n";
        return makemodule::kExitWouldOverwrite;
    default:
        std::cerr << "lx-makemodule: " << (res.error.empty() ? "stopped" : res.error) << "\n";
        return makemodule::kExitFailed;
    }
}

// The plain-text form.
int makeFromText(int argc, char** argv) {
    // The name check and the search for existing files come before SOURCE is read or flite runs,
    // so a clash costs no synthesis time.
    const Options o = parseArgs(argc, argv);
    if (const std::string bad = makemodule::badModuleName(o.out); !bad.empty()) die(bad);
    // Another module's files, or SOURCE itself when OUT/BASE names it.
    if (const auto taken = makemodule::existingModuleFiles(o.out); !taken.empty())
        die(makemodule::wouldOverwrite(taken) + " (nothing written)", makemodule::kExitWouldOverwrite);
    const std::vector<Sentence> sentences = readSource(o);

    // Lives until the function returns or a Failure passes through, so the folder outlasts all
    // speech and picture work.
    const TempFolder tmpFolder;
    const std::string& tmp = tmpFolder.path();
    // The module's files are moved in together at the end: a failure half-way
    // (a picture that cannot be read) leaves none of them.
    makemodule::OutputFiles out;

    // The speech, and each sentence's first and last sample in it.
    std::vector<int16_t> all(static_cast<size_t>(std::lround(o.lead * o.rate)), 0);
    const std::vector<int16_t> pause(static_cast<size_t>(std::lround(o.pause * o.rate)), 0);
    std::vector<std::pair<size_t, size_t>> spans;
    for (size_t i = 0; i < sentences.size(); ++i) {
        const std::vector<int16_t> s = speak(o, tmp, i, sentences[i].text);
        // Each span is [first sample, one past the last) in all. With 22050 lead samples, a
        // 30000-sample first sentence spans (22050, 52050). A 3.0 s pause adds 66150 samples, so
        // the next sentence starts at 118200. The last sentence is followed by the pause too.
        spans.emplace_back(all.size(), all.size() + s.size());
        all.insert(all.end(), s.begin(), s.end());
        all.insert(all.end(), pause.begin(), pause.end());
    }
    writeAll(tmp + "/all.wav", wavImage(all, o.rate));
    // -t leaves out the info frame, so decoders output both delays counted in kDecoderDelay. --cbr
    // with -b fixes the bit rate, and -m m writes mono; the MP3 goes to a staged name from out.
    run({"lame", "--quiet", "-t", "--noreplaygain", "--cbr", "-b", std::to_string(o.bitrate), "-m", "m",
         tmp + "/all.wav", out.stage(o.out + ".mp3")});

    // Positions in 1/11025 s of the decoded timeline; the span is widened to
    // whole units so no sample of the sentence falls outside.
    std::vector<PosRecord> records;
    std::map<std::string, int> pictureIndex;
    std::vector<std::string> pictures;
    for (size_t j = 0; j < sentences.size(); ++j) {
        // At 22050 Hz the scale is 11025/22050 = 0.5. For the span (22050, 52050), begin =
        // floor((22050 + 1105)·0.5) = floor(11577.5) = 11577 and end = ceil(53155·0.5) = 26578.
        const double scale = static_cast<double>(kPosUnitsPerSecond) / o.rate;
        PosRecord r;
        r.begin = static_cast<int32_t>(std::floor((spans[j].first + kDecoderDelay) * scale));
        r.end = static_cast<int32_t>(std::ceil((spans[j].second + kDecoderDelay) * scale));
        const std::vector<std::string>& pics = sentences[j].pictures;
        // pictures[0] holds the count, and slots 1..n hold indices into the module's picture list.
        r.pictures[0] = static_cast<int16_t>(pics.size());
        for (size_t k = 0; k < pics.size(); ++k) {
            // A path seen before reuses its index and is not converted again. Paths are compared
            // as text, so one file named two ways is stored twice.
            auto [it, added] = pictureIndex.try_emplace(pics[k], static_cast<int>(pictures.size()));
            if (added) pictures.push_back(jpeg(tmp, pictures.size(), pics[k]));
            r.pictures[k + 1] = static_cast<int16_t>(it->second);
        }
        records.push_back(r);
    }
    const std::string pos = posFileBytes(records);
    writeAll(out.stage(o.out + ".pos"), pos);

    std::string text, translations;
    bool anyTranslation = false;
    for (const Sentence& s : sentences) {
        text += s.text + "\n";
        translations += s.translation + "\n";
        // The .txr file is written only when some sentence has a translation; it then has one line
        // per sentence, empty where a sentence has none.
        anyTranslation |= !s.translation.empty();
    }
    writeAll(out.stage(o.out + ".txt"), text);
    if (anyTranslation) writeAll(out.stage(o.out + ".txr"), translations);

    if (!pictures.empty()) {
        // The limit of the .ims file, given in the message as 500.
        if (pictures.size() > static_cast<size_t>(kImsPictureSlots)) die("a module holds at most 500 pictures");
        const std::string ims = imsFileBytes(pictures);
        writeAll(out.stage(o.out + ".ims"), ims);
    }

    std::string error;
    bool taken = false;
    // A taken file, one that appeared since the early check, gives the overwrite exit code; any
    // other commit error gives 1.
    if (!out.commit(&error, &taken)) die(error + " (nothing written)", taken ? makemodule::kExitWouldOverwrite : 1);
    // The seconds include the lead and every pause, the last one too.
    std::cout << o.out << ": " << sentences.size() << " sentences, " << pictures.size() << " pictures, "
              << static_cast<double>(all.size()) / o.rate << " s of speech\n";
    return 0;
}

}  // namespace

// -h or --help anywhere wins and exits 0 after printing usage and help. Otherwise --audio or
// --subs anywhere selects the recording form, and without either the plain-text form runs. A
// Failure ends with its own status, another standard exception with kExitFailed; usage() and
// number() exit directly and are not caught here.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::cout << kUsage << kHelp;
            return 0;
        }
    }
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--audio" || a == "--subs") return makeFromRecording(argc, argv);
        }
        return makeFromText(argc, argv);
    } catch (const Failure& f) {
        std::cerr << "lx-makemodule: " << f.message << "\n";
        return f.status;
    } catch (const std::exception& e) {
        std::cerr << "lx-makemodule: " << e.what() << "\n";
        return makemodule::kExitFailed;
    }
}
