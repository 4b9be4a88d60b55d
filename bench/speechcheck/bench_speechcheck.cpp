// Comparing a spoken attempt with the sentence's own sound, on sentences
// spoken by the flite synthesizer: the sentence's own sound is one voice, the
// learner another (a different voice, tempo, pitch, noise, a pause before),
// saying (a) the same sentence, (b) a different sentence of about the same
// length, (c) the sentence with one word left out, (d) with one word replaced.
//   score: (a) above (b) for all pairs, area under the curve (target >= 0.95);
//   words: the changed word marked in (c) and (d) (target >= 80 %), words
//     marked in (a) (target <= 10 %);
//   word times in the sentence's own sound against flite's own (no target:
//     the share within 100 ms is printed);
//   time: comparing a 5-second attempt on one core (target <= 150 ms), and
//     preparing the sentence (the synthesizer's rendering and its alignment).
// The recordings are made once and kept in bench-cache/speech.
// Usage: bench_speechcheck [--items N] [--learners N] [--verbose]
#include <time.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fixtures/audio.h"
#include "fixtures/speech.h"
#include "maker/sentences.h"
#include "maker/speechcompare.h"

namespace fs = std::filesystem;
namespace mm = makemodule;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Keeps only the text of each word from mm::splitWords; used both to count words and to rebuild
// the changed sentences.
std::vector<std::string> wordsOf(const std::string& s) {
    std::vector<std::string> out;
    for (const mm::TextWord& w : mm::splitWords(s)) out.push_back(w.text);
    return out;
}

// Plain sentences of 6 to 14 words from the licence texts every Debian
// system has: letters and a few punctuation marks, no digits or brackets, so
// that flite says the words as written.
std::vector<std::string> corpus() {
    std::vector<std::string> out;
    // Files are read in this fixed order and sentences are kept in order of first appearance, so
    // sentence k is the same on every run and the cache names stay valid.
    for (const char* name : {"GPL-3", "GPL-2", "GPL-1", "LGPL-3", "LGPL-2.1", "Apache-2.0", "MPL-2.0", "MPL-1.1", "GFDL-1.3", "Artistic", "CC0-1.0"}) {
        const std::string text = mm::decodeText(readAll(std::string("/usr/share/common-licenses/") + name));
        for (const std::string& s : mm::splitSentences(text)) {
            // A sentence must start with a capital letter and end with '.' or '?'.
            bool plain = std::isupper(static_cast<unsigned char>(s[0])) && (s.back() == '.' || s.back() == '?');
            // Any character outside letters and the listed marks rejects the sentence, so a single
            // digit or bracket drops it.
            for (char c : s)
                plain = plain && (std::isalpha(static_cast<unsigned char>(c)) || std::strchr(" ,;:'.?-", c) != nullptr);
            const size_t n = wordsOf(s).size();
            // The linear search drops a sentence already taken from an earlier licence text.
            if (plain && n >= 6 && n <= 14 && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
        }
    }
    return out;
}

// CPU time of the calling thread only, so time spent waiting or on other threads is left out; this
// is why the report says "one core's time".
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Scales signed 16-bit samples to [-1, 1): -32768 becomes -1.0 and 16384 becomes 0.5.
std::vector<float> floats(const fx::Pcm& p) {
    std::vector<float> f(p.samples.size());
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<float>(p.samples[i]) / 32768.0f;
    return f;
}

// One rendered sentence: its samples and, when known, the flite word bounds in seconds.
struct Clip {
    fx::Pcm pcm;
    std::vector<std::pair<double, double>> truth;  // word bounds when flite's words could be told apart
};

// A sentence spoken as options say, cached under name.
bool speak(const std::string& name, const std::string& text, const fx::SpeechOptions& o, Clip& clip) {
    // LX_BENCH_CACHE is a build-time macro; every recording lives flat in its speech subfolder,
    // named by case, learner and kind.
    const fs::path dir = fs::path(LX_BENCH_CACHE) / "speech";
    fs::create_directories(dir);
    const std::string wav = (dir / (name + ".wav")).string(), truth = (dir / (name + ".truth")).string(),
                      said = (dir / (name + ".txt")).string();
    // The cache is keyed by name and text: the recording is rendered again when the .wav is
    // missing or the stored .txt differs from the text asked for.
    if (!fs::exists(wav) || readAll(said) != text) {
        std::string error;
        fx::SpokenWords sw;
        // speakWords gives both the samples and the word bounds that serve as truth.
        if (auto w = fx::speakWords(text, o, &error)) {
            sw = std::move(*w);
        } else {
            // The fallback renders the sentence as one block with pauses switched off and no word
            // bounds, so its .truth file is written empty and later truth comparisons skip this
            // clip.
            fx::SpeechOptions plain = o;
            plain.minPause = plain.maxPause = 0;
            auto s = fx::speakSentences({text}, plain, &error);
            if (!s) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return false;
            }
            sw.pcm = std::move(s->pcm);
        }
        // One "start end" pair per line; the .txt is written last, so an interrupted run leaves a
        // mismatch and is rendered again.
        std::ofstream t(truth);
        for (auto [a, b] : sw.truth) t << a << " " << b << "\n";
        fx::writeWav(wav, sw.pcm);
        std::ofstream(said) << text;
    }
    // Even a fresh rendering is read back from the .wav, so a cached run and a fresh run compare
    // the same samples.
    auto p = fx::parseWav(readAll(wav));
    if (!p) return false;
    clip.pcm = std::move(*p);
    // Cleared so that a reused Clip never keeps bounds from an earlier sentence.
    clip.truth.clear();
    std::ifstream t(truth);
    double a, b;
    while (t >> a >> b) clip.truth.emplace_back(a, b);
    return true;
}

// Joins words with single spaces and adds a final period, so {"The", "code"} becomes "The code.";
// commas and a closing '?' are lost.
std::string join(const std::vector<std::string>& w) {
    std::string s;
    for (const std::string& x : w) s += (s.empty() ? "" : " ") + x;
    return s + ".";
}

// The four texts spoken for one case, and the indices of the word left out and the word replaced.
struct Item {
    std::string sentence, other, leftOut, replaced;
    size_t leftWord = 0, replacedWord = 0;  // index in the sentence's words
};

}  // namespace

int main(int argc, char** argv) {
    size_t items = 72, learners = 2;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        // The count is taken as given here; it is capped to the corpus below.
        if (!std::strcmp(argv[i], "--items") && i + 1 < argc) items = static_cast<size_t>(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--learners") && i + 1 < argc) learners = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
        else if (!std::strcmp(argv[i], "--verbose")) verbose = true;
    }
    const std::vector<std::string> all = corpus();
    std::printf("corpus: %zu plain sentences of 6-14 words from /usr/share/common-licenses\n", all.size());
    // Leaves at least one sentence besides sentence k to serve as (b).
    if (all.size() < items + 1) items = all.size() - 1;

    // The cases, the same every run.
    std::mt19937 rng(7);
    std::vector<Item> cases;
    for (size_t k = 0; k < items; ++k) {
        Item it;
        it.sentence = all[k];
        const std::vector<std::string> w = wordsOf(it.sentence);
        // A different sentence with about as many words.
        size_t best = (k + 1) % all.size();
        // Scans from 37 places past k, wrapping around, and takes the first sentence whose word
        // count is within one of this one. With 100 sentences and k = 0 it tries 37, 38, … 99, 0
        // (skipped), 1 … 36. If none fits, k + 1 is used.
        for (size_t q = 0; q < all.size(); ++q) {
            const size_t j = (k + 37 + q) % all.size();
            if (j == k) continue;
            const auto d = std::abs(static_cast<long>(wordsOf(all[j]).size()) - static_cast<long>(w.size()));
            if (d <= 1) {
                best = j;
                break;
            }
        }
        it.other = all[best];
        // The changed word has at least four letters.
        std::vector<size_t> longWords;
        for (size_t q = 0; q < w.size(); ++q)
            if (w[q].size() >= 4) longWords.push_back(q);
        // The two draws come from the single seeded rng in a fixed order, so adding or reordering
        // draws changes every later case. Both may pick the same word.
        it.leftWord = longWords[std::uniform_int_distribution<size_t>(0, longWords.size() - 1)(rng)];
        it.replacedWord = longWords[std::uniform_int_distribution<size_t>(0, longWords.size() - 1)(rng)];
        std::vector<std::string> left = w, replaced = w;
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(it.leftWord));
        // A word of another sentence, not the same one.
        const std::vector<std::string> ow = wordsOf(all[(k + 11) % all.size()]);
        std::string instead;
        for (const std::string& x : ow)
            if (x.size() >= 4 && x != w[it.replacedWord]) instead = x;
        // Used only when the donor sentence has no such word.
        if (instead.empty()) instead = "window";
        replaced[it.replacedWord] = instead;
        it.leftOut = join(left);
        it.replaced = join(replaced);
        cases.push_back(std::move(it));
    }

    const char* refVoices[] = {"slt", "rms", "awb"};
    const char* learnerVoices[] = {"rms", "awb", "kal16", "slt"};
    std::vector<double> scoreA, scoreB;
    size_t wordsA = 0, markedA = 0, changedC = 0, foundC = 0, changedD = 0, foundD = 0, othersCD = 0, otherMarkedCD = 0;
    std::vector<double> prepareMs, compareMs, compareWallMs, wordErr, attemptErr;
    std::uniform_real_distribution<double> u(0, 1);
    // LXS_ITEM limits the run to one case and turns on the per-word dumps below.
    const long only = std::getenv("LXS_ITEM") ? std::atol(std::getenv("LXS_ITEM")) : -1;
    for (size_t k = 0; k < cases.size(); ++k) {
        if (only >= 0 && static_cast<long>(k) != only) continue;
        const Item& it = cases[k];
        fx::SpeechOptions ro;
        // The reference voice cycles through the three voices by case. The seed k + 1 makes each
        // case's noise differ yet repeat across runs.
        ro.voice = refVoices[k % 3];
        ro.rate = 22050;
        ro.lead = 0.2;
        ro.tail = 0.2;
        ro.noise = 0.003;
        ro.seed = static_cast<unsigned>(k + 1);
        Clip ref;
        // A rendering failure stops the whole benchmark, not just this case.
        if (!speak(std::to_string(k) + "-ref", it.sentence, ro, ref)) return 1;
        const std::vector<float> rf = floats(ref.pcm);
        // Only prepareReference is timed; the rendering in speak is not.
        double t0 = cpuSeconds();
        const mm::Reference reference = mm::prepareReference(rf.data(), rf.size(), ref.pcm.rate, it.sentence);
        prepareMs.push_back((cpuSeconds() - t0) * 1000);
        // A failed preparation skips the learners, but its time is already in prepareMs, so the
        // "sentences" count printed at the end includes it.
        if (!reference.ok) {
            std::printf("  %zu: %s\n", k, reference.error.c_str());
            continue;
        }
        // Bounds are compared only when the word counts match. Each word adds two entries, its
        // start error and its end error.
        if (ref.truth.size() == reference.words.times.size())
            for (size_t q = 0; q < ref.truth.size(); ++q) {
                wordErr.push_back(std::abs(reference.words.times[q].first - ref.truth[q].first));
                wordErr.push_back(std::abs(reference.words.times[q].second - ref.truth[q].second));
            }
        if (only >= 0)
            for (size_t q = 0; q < reference.words.times.size(); ++q)
                std::printf("ref %-12s %.2f-%.2f  truth %.2f-%.2f\n", reference.words.words[q].text.c_str(), reference.words.times[q].first,
                            reference.words.times[q].second, q < ref.truth.size() ? ref.truth[q].first : -1,
                            q < ref.truth.size() ? ref.truth[q].second : -1);
        for (size_t l = 0; l < learners; ++l) {
            fx::SpeechOptions lo;
            // For k = 4 and l = 0 the index is (4 + 1 + 0) % 4 = 1, giving "awb", while the
            // reference is refVoices[1], "rms".
            lo.voice = learnerVoices[(k + k / 3 + 2 * l) % 4];
            if (lo.voice == ro.voice) lo.voice = l == 0 ? "kal16" : "rms";
            lo.rate = 11025;
            // Seeded from k and l alone, so each attempt's tempo, pitch and pauses repeat even
            // when LXS_ITEM runs a single case.
            std::mt19937 r(static_cast<unsigned>(1000 + k + 7919 * l));
            // In draw order: tempo 0.85–1.2, pitch −300 to +300 cents, 0.3–0.8 s of lead, 0.5–1.0
            // s of tail, noise 0.003–0.01.
            lo.tempo = 0.85 + 0.35 * u(r);
            lo.pitchCents = static_cast<int>(-300 + 600 * u(r));
            lo.lead = 0.3 + 0.5 * u(r);
            lo.tail = 0.5 + 0.5 * u(r);
            lo.noise = 0.003 + 0.007 * u(r);
            lo.seed = static_cast<unsigned>(2000 + k + 7919 * l);
            Clip a, b, c, d;
            // The first learner's files are named "k-a" and so on; later learners add "L1", "L2",
            // so their recordings are cached separately.
            const std::string id = std::to_string(k) + (l ? "L" + std::to_string(l) : "");
            if (!speak(id + "-a", it.sentence, lo, a) || !speak(id + "-b", it.other, lo, b) || !speak(id + "-c", it.leftOut, lo, c) ||
                !speak(id + "-d", it.replaced, lo, d))
                return 1;
            auto compare = [&](const Clip& x) {
                const std::vector<float> lf = floats(x.pcm);
                return mm::compareSpeech(reference, lf.data(), lf.size(), x.pcm.rate);
            };
            const mm::Comparison ca = compare(a), cb = compare(b), cc = compare(c), cd = compare(d);
            // A negative start means no time was given for the word, so it adds no error entries.
            if (a.truth.size() == ca.words.size())
                for (size_t q = 0; q < a.truth.size(); ++q)
                    if (ca.words[q].start >= 0) {
                        attemptErr.push_back(std::abs(ca.words[q].start - a.truth[q].first));
                        attemptErr.push_back(std::abs(ca.words[q].end - a.truth[q].second));
                    }
            scoreA.push_back(ca.score);
            scoreB.push_back(cb.score);
            // Any mark other than Good counts; in (a) every such mark is a false alarm.
            for (const mm::WordResult& w : ca.words) {
                ++wordsA;
                markedA += w.mark != mm::WordMark::Good;
            }
            // Comparison words follow the reference sentence's words. That is why leftWord, an
            // index into the full sentence, also finds the word missing from (c).
            for (const auto& [x, changed] : {std::pair{&cc, it.leftWord}, std::pair{&cd, it.replacedWord}})
                for (size_t q = 0; q < x->words.size(); ++q)
                    if (q != changed) {
                        ++othersCD;
                        otherMarkedCD += x->words[q].mark != mm::WordMark::Good;
                    }
            ++changedC;
            // A comparison that fails still counts as a changed word, but not as a found one.
            foundC += cc.ok && cc.words[it.leftWord].mark != mm::WordMark::Good;
            ++changedD;
            foundD += cd.ok && cd.words[it.replacedWord].mark != mm::WordMark::Good;
            // The time of a 5-second attempt: (a) padded or cut to 5 s.
            {
                fx::Pcm five = a.pcm;
                // Zero-pads or truncates to exactly five seconds: 55125 samples at 11025 Hz.
                five.samples.resize(static_cast<size_t>(5 * five.rate), 0);
                const std::vector<float> lf = floats(five);
                // Sample conversion is done before the clocks start, so only compareSpeech is
                // timed, in both CPU and wall time.
                const auto w0 = std::chrono::steady_clock::now();
                t0 = cpuSeconds();
                const mm::Comparison cf = mm::compareSpeech(reference, lf.data(), lf.size(), five.rate);
                compareMs.push_back((cpuSeconds() - t0) * 1000);
                compareWallMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
            }
            if (only >= 0)
                for (auto [name, x, clip] : {std::tuple{"a", &ca, &a}, std::tuple{"c", &cc, &c}, std::tuple{"d", &cd, &d}}) {
                    std::printf("%s:", name);
                    for (auto [s0, s1] : clip->truth) std::printf(" %.2f-%.2f", s0, s1);
                    std::printf("\n");
                    for (const mm::WordResult& w : x->words)
                        std::printf("   %-12s %.2f-%.2f cost %.2f %s\n", w.word.text.c_str(), w.start, w.end, w.cost, mm::markName(w.mark));
                }
            if (verbose) {
                auto marks = [](const mm::Comparison& x) {
                    std::string m;
                    for (const mm::WordResult& w : x.words) {
                        char buf[64];
                        // Good words show only the cost, Missed words get "M" and others get "D",
                        // for example " M1.37".
                        std::snprintf(buf, sizeof buf, " %s%.2f", w.mark == mm::WordMark::Good ? "" : w.mark == mm::WordMark::Missed ? "M" : "D",
                                      w.cost);
                        m += buf;
                    }
                    return m;
                };
                std::printf("%2zu %s→%s t%.2f p%+d  a %3d b %3d c %3d d %3d | %s\n", k, ro.voice.c_str(), lo.voice.c_str(), lo.tempo,
                            lo.pitchCents, ca.score, cb.score, cc.score, cd.score, it.sentence.c_str());
                std::printf("     a:%s\n     c:%s  (left out %zu)\n     d:%s  (replaced %zu)\n", marks(ca).c_str(), marks(cc).c_str(),
                            it.leftWord, marks(cd).c_str(), it.replacedWord);
            }
        }
    }
    // Area under the curve: the share of (a, b) pairs ordered right, ties half.
    double above = 0;
    // Compares every (a) score with every (b) score, not only those of the same case. With A =
    // {80, 60} and B = {70, 50}, three of the four pairs are ordered right, giving 0.75.
    for (double x : scoreA)
        for (double y : scoreB) above += x > y ? 1.0 : x == y ? 0.5 : 0.0;
    const double auc = scoreA.empty() ? 0 : above / static_cast<double>(scoreA.size() * scoreB.size());
    size_t pairs = 0;
    // The stricter check: (a) must beat (b) within the same attempt.
    for (size_t k = 0; k < scoreA.size(); ++k) pairs += scoreA[k] > scoreB[k];
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        // For an even count this takes the upper middle value with no averaging: {1, 2, 3, 4}
        // gives 3.
        return v[v.size() / 2];
    };
    auto maxOf = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    std::printf("\n%zu sentences, %zu attempts of each kind (sentence: flite slt/rms/awb at 22050 Hz; learner: another flite\n"
                "voice at 11025 Hz, tempo 0.85-1.2, pitch -300..+300 cents, 0.3-0.8 s before speaking, noise)\n",
                prepareMs.size(), scoreA.size());
    std::printf("score: area under the curve (a) over (b) %.4f (target >= 0.95); same pair ordered right %zu of %zu\n", auc,
                pairs, scoreA.size());
    std::printf("       median score (a) %.0f, (b) %.0f\n", median(scoreA), median(scoreB));
    // The max with 1 makes an empty count print 0 % instead of dividing by zero.
    std::printf("words: changed word marked in (c) %.1f %%, (d) %.1f %% (target >= 80 %%); words marked in (a) %.1f %% of %zu "
                "(target <= 10 %%)\n",
                100.0 * static_cast<double>(foundC) / static_cast<double>(std::max<size_t>(1, changedC)),
                100.0 * static_cast<double>(foundD) / static_cast<double>(std::max<size_t>(1, changedD)),
                100.0 * static_cast<double>(markedA) / static_cast<double>(std::max<size_t>(1, wordsA)), wordsA);
    std::printf("       the other words marked in (c) and (d): %.1f %% of %zu\n",
                100.0 * static_cast<double>(otherMarkedCD) / static_cast<double>(std::max<size_t>(1, othersCD)), othersCD);
    if (!wordErr.empty()) {
        // Errors are in seconds; 0.1 is the 100 ms limit, and the median is printed in ms.
        const auto within = std::count_if(wordErr.begin(), wordErr.end(), [](double e) { return e <= 0.1; });
        std::printf("word bounds in the sentence's own sound: %.1f %% within 100 ms of flite's, median error %.0f ms (%zu bounds)\n",
                    100.0 * static_cast<double>(within) / static_cast<double>(wordErr.size()), median(wordErr) * 1000,
                    wordErr.size());
    }
    if (!attemptErr.empty()) {
        const auto within = std::count_if(attemptErr.begin(), attemptErr.end(), [](double e) { return e <= 0.1; });
        std::printf("word bounds in the attempts (a): %.1f %% within 100 ms of flite's, median error %.0f ms (%zu bounds)\n",
                    100.0 * static_cast<double>(within) / static_cast<double>(attemptErr.size()), median(attemptErr) * 1000,
                    attemptErr.size());
    }
    std::printf("time: comparing a 5-second attempt: median %.1f ms, largest %.1f ms of one core's time (target <= 150 ms); "
                "wall median %.1f ms\n",
                median(compareMs), maxOf(compareMs), median(compareWallMs));
    std::printf("      preparing the sentence (synthesizer and alignment): median %.1f ms, largest %.1f ms\n", median(prepareMs),
                maxOf(prepareMs));
    return 0;
}
