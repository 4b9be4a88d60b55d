#include "maker/makemodule.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/posfile.h"
#include "maker/align.h"
#include "maker/audio.h"
#include "maker/mfcc.h"
#include "maker/outfiles.h"
#include "maker/subtitles.h"
#include "maker/synth.h"
#include "text/translate.h"

namespace fs = std::filesystem;

namespace makemodule {

namespace {

constexpr size_t kMaxTextBytes = 32u << 20;  // transcripts and subtitle files
constexpr double kSynthLead = 0.5, kSynthPause = 0.3;
constexpr size_t kBlock = 65536;
// A sentence matching its stretch of the recording this much better than
// other stretches scores 1 (before the length check).
constexpr double kMatchSpan = 0.25;
// A sentence placed again on its own takes between 1/kPlaceSlack and
// kPlaceSlack times its spoken length at the recording's pace.
constexpr double kPlaceSlack = 1.5;

struct Timed {
    std::string text, translation;
    double start = 0, end = 0;  // seconds in the recording
    double score = 1;
};

// Progress in stages: each stage owns a slice of 0..1.
class Stages {
public:
    explicit Stages(const Request& r) : r_(r) {}
    void begin(const std::string& name, double from, double to) {
        name_ = name;
        from_ = from;
        to_ = to;
        report(0);
    }
    void report(double f) const {
        if (r_.progress) r_.progress(from_ + (to_ - from_) * std::clamp(f, 0.0, 1.0), name_);
    }
    bool cancelled() const { return r_.cancel && r_.cancel->load(); }

private:
    const Request& r_;
    std::string name_;
    double from_ = 0, to_ = 0;
};

bool readLimited(const std::string& path, std::string& out, std::string* error) {
    errno = 0;
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        *error = errno ? trf("%s: cannot open it (%s)", path, std::strerror(errno)) : trf("%s: cannot open it", path);
        return false;
    }
    f.seekg(0, std::ios::end);
    const auto size = static_cast<std::streamoff>(f.tellg());
    if (size < 0 || static_cast<uint64_t>(size) > kMaxTextBytes) {
        *error = trf("%s: too large for a text (more than 32 MiB)", path);
        return false;
    }
    f.seekg(0);
    out.resize(static_cast<size_t>(size));
    if (!f.read(out.data(), size)) {
        *error = trf("%s: cannot read it", path);
        return false;
    }
    return true;
}

size_t countWords(const std::vector<TranscriptLine>& lines) {
    size_t words = 0;
    for (const TranscriptLine& l : lines) {
        bool inWord = false;
        for (const unsigned char c : l.text) {
            const bool part = std::isalnum(c) || c >= 0x80 || c == '\'' || c == '-';
            words += part && !inWord;
            inWord = part;
        }
    }
    return words;
}

// The refusal of a text far longer than the recording, or empty.
std::string tooLongForTheRecording(size_t words, double seconds) {
    if (seconds < 0 || static_cast<double>(words) <= kMaxWordsPerSecond * std::max(seconds, 1.0)) return {};
    char b[256];
    std::snprintf(b, sizeof b,
                  "the text is far longer than the recording can hold: %zu words for %.0f s of sound (at most about "
                  "%.0f words). Is it the recording's text?",
                  words, seconds, kMaxWordsPerSecond * std::max(seconds, 1.0));
    return b;
}

bool hasWord(const std::string& s) {
    for (unsigned char c : s)
        if (std::isalnum(c) || c >= 0x80) return true;
    return false;
}

// The recording decoded once, block by block: into the MP3 the module gets
// (unless it is one already) and, when wanted, into alignment features.
struct Decoded {
    double seconds = 0;
    double offset = 0;  // seconds from the recording's start to the module MP3's decoded timeline
    std::string mp3;    // the module's MP3 as made (a temporary file) or the recording itself
    bool ownMp3 = false;
    std::vector<int64_t> frameOffsets;
    int samplesPerFrame = 0, mp3Rate = 0;
};

bool decodeRecording(const Request& r, const std::string& tmpMp3, FeatureExtractor* features, Decoded& d,
                     Stages& stages, Result& res) {
    AudioReader in;
    if (!in.open(r.recording, &res.error)) return false;
    Mp3Writer enc;
    std::unique_ptr<Resampler> toEnc, toFeatures;
    int encRate = in.rate();
    if (!in.isMp3()) {
        if (!isMp3Rate(encRate)) encRate = 44100;
        toEnc = std::make_unique<Resampler>(in.rate(), encRate);
        if (!enc.open(tmpMp3, encRate, r.bitrate, &res.error)) return false;
        d.ownMp3 = true;
        d.mp3 = tmpMp3;
        d.offset = enc.delaySamples() / static_cast<double>(encRate);
        d.mp3Rate = encRate;
    } else {
        d.mp3 = r.recording;
        d.mp3Rate = in.rate();
        d.offset = features ? 0.0 : mp3SourceOffset(r.recording);
    }
    if (features) toFeatures = std::make_unique<Resampler>(in.rate(), kFeatureRate);
    std::error_code ec;
    const double fileSize = std::max<double>(1.0, static_cast<double>(fs::file_size(r.recording, ec)));
    std::vector<float> block, encBlock, featBlock;
    for (;;) {
        block.clear();
        if (in.read(block, kBlock) == 0) break;
        if (toEnc) {
            encBlock.clear();
            toEnc->push(block.data(), block.size(), encBlock);
            if (!enc.write(encBlock.data(), encBlock.size())) {
                res.error = trf("%s: writing the MP3 file failed (disk full?)", d.mp3);
                return false;
            }
        }
        if (toFeatures) {
            featBlock.clear();
            toFeatures->push(block.data(), block.size(), featBlock);
            features->push(featBlock.data(), featBlock.size());
        }
        if (stages.cancelled()) return false;
        if (in.knownLength() > 0) stages.report(static_cast<double>(in.position()) / static_cast<double>(in.knownLength()));
        else if (!in.frameOffsets().empty()) stages.report(static_cast<double>(in.frameOffsets().back()) / fileSize);
    }
    if (toEnc) {
        encBlock.clear();
        toEnc->finish(encBlock);
        if (!enc.write(encBlock.data(), encBlock.size()) || !enc.close(&res.error)) return false;
    }
    if (toFeatures) {
        featBlock.clear();
        toFeatures->finish(featBlock);
        features->push(featBlock.data(), featBlock.size());
        features->finish();
    }
    d.seconds = static_cast<double>(in.position()) / in.rate();
    if (in.isMp3()) {
        d.frameOffsets = in.frameOffsets();
        d.samplesPerFrame = in.samplesPerFrame();
    }
    if (in.position() == 0) {
        res.error = trf("%s: no sound in it", r.recording);
        return false;
    }
    return true;
}

// Frame offsets of an MP3 file the module needs cut into parts.
bool indexMp3(const std::string& path, Decoded& d, std::string* error) {
    AudioReader in;
    if (!in.open(path, error)) return false;
    std::vector<float> sink;
    while (true) {
        sink.clear();
        if (in.read(sink, kBlock) == 0) break;
    }
    d.frameOffsets = in.frameOffsets();
    d.samplesPerFrame = in.samplesPerFrame();
    d.mp3Rate = in.rate();
    return !d.frameOffsets.empty();
}

std::string posFile(const std::vector<Timed>& s, size_t from, size_t to, double shift) {
    std::vector<PosRecord> records;
    for (size_t k = from; k < to; ++k) {
        const double b = std::max(0.0, (s[k].start + shift) * kPosUnitsPerSecond);
        const double e = std::max(b, (s[k].end + shift) * kPosUnitsPerSecond);
        PosRecord r;
        r.begin = static_cast<int32_t>(std::floor(b));
        r.end = static_cast<int32_t>(std::ceil(e));
        records.push_back(r);
    }
    return posFileBytes(records);
}

// Writes the module, or several of at most 500 sentences each (BASE-01, ...)
// with the MP3 cut between two sentences at a frame bound: every file under
// a temporary name first, all moved in at the end (out).
bool writeModules(const Request& r, std::vector<Timed>& s, Decoded& d, OutputFiles& out, Result& res,
                  const std::vector<size_t>& into = {}) {
    const size_t parts = (s.size() + kMaxSentencesPerModule - 1) / kMaxSentencesPerModule;
    if (parts > 99) {
        res.error = trs("more than 49,500 sentences: cut the recording into shorter ones");
        return false;
    }
    if (parts > 1 && d.frameOffsets.empty() && !indexMp3(d.mp3, d, &res.error)) return false;
    std::ifstream mp3In;
    if (parts > 1) {
        mp3In.open(d.mp3, std::ios::binary);
        if (!mp3In) {
            res.error = trf("%s: cannot read it", d.mp3);
            return false;
        }
    }
    std::error_code ec;
    const auto mp3Size = static_cast<int64_t>(fs::file_size(d.mp3, ec));
    const double frameSec = d.samplesPerFrame > 0 ? static_cast<double>(d.samplesPerFrame) / d.mp3Rate : 0;
    const size_t per = (s.size() + parts - 1) / parts;  // even parts
    int64_t frameFrom = 0;
    for (size_t p = 0; p < parts; ++p) {
        const size_t from = p * per, to = std::min(s.size(), from + per);
        char suffix[8] = "";
        if (parts > 1) std::snprintf(suffix, sizeof suffix, "-%02zu", p + 1);
        const std::string base = r.outBase + suffix;
        const std::string mp3 = base + ".mp3";
        double shift = d.offset;
        if (parts == 1) {
            // The MP3 made from the recording is staged as BASE.mp3 already;
            // an MP3 recording is copied, unless it lies there itself.
            if (!d.ownMp3 && !(fs::equivalent(mp3, d.mp3, ec) && !ec)) {
                fs::copy_file(d.mp3, out.stage(mp3), fs::copy_options::overwrite_existing, ec);
                if (ec) {
                    res.error = trf("%s: cannot write it (%s)", mp3, ec.message());
                    return false;
                }
            }
        } else {
            // Cut halfway through the pause after this part's last sentence.
            int64_t frameTo = static_cast<int64_t>(d.frameOffsets.size());
            if (to < s.size()) {
                const double cut = 0.5 * (s[to - 1].end + s[to].start) + d.offset;
                frameTo = std::clamp<int64_t>(static_cast<int64_t>(cut / frameSec), frameFrom + 1,
                                              static_cast<int64_t>(d.frameOffsets.size()));
            }
            const int64_t a = frameFrom == 0 ? 0 : d.frameOffsets[static_cast<size_t>(frameFrom)];
            const int64_t b = frameTo >= static_cast<int64_t>(d.frameOffsets.size()) ? mp3Size
                                                                                     : d.frameOffsets[static_cast<size_t>(frameTo)];
            std::string bytes(static_cast<size_t>(std::max<int64_t>(0, b - a)), '\0');
            mp3In.seekg(a);
            if (!mp3In.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
                res.error = trf("%s: cannot read it", d.mp3);
                return false;
            }
            if (!writeWhole(out.stage(mp3), bytes, &res.error)) return false;
            shift = d.offset - static_cast<double>(frameFrom) * frameSec;
            frameFrom = frameTo;
        }
        std::string txt, txr;
        bool anyTranslation = false;
        for (size_t k = from; k < to; ++k) {
            txt += s[k].text + "\n";
            txr += s[k].translation + "\n";
            anyTranslation |= !s[k].translation.empty();
        }
        if (!writeWhole(out.stage(base + ".pos"), posFile(s, from, to, shift), &res.error) ||
            !writeWhole(out.stage(base + ".txt"), txt, &res.error) ||
            (anyTranslation && !writeWhole(out.stage(base + ".txr"), txr, &res.error)))
            return false;
        res.modules.push_back(base + ".txt");
        for (size_t k = from; k < to; ++k) res.sentences[into.empty() ? k : into[k]].module = base + ".txt";
    }
    // The whole MP3 made from the recording went into the parts.
    if (d.ownMp3 && parts > 1) out.drop(r.outBase + ".mp3");
    bool taken = false;
    if (!out.commit(&res.error, &taken)) {
        res.modules.clear();
        if (taken) res.status = Result::Status::WouldOverwrite;
        return false;
    }
    if (parts > 1)
        res.notes.push_back(trf("a module holds at most 500 sentences: made %s modules, %s-01 to -%s", std::to_string(parts),
                                fs::path(r.outBase).filename().string(),
                                (parts < 10 ? "0" : "") + std::to_string(parts)));
    return true;
}

void fillResult(Result& res, const std::vector<Timed>& s, double minScore) {
    res.sentences.clear();
    for (const Timed& t : s) {
        SentenceResult x;
        x.text = t.text;
        x.translation = t.translation;
        x.startSec = t.start;
        x.endSec = t.end;
        x.score = t.score;
        x.poor = t.score < minScore;
        res.poorCount += x.poor;
        res.sentences.push_back(std::move(x));
    }
}

// Fills res.leftOut: the stretches of speech the path paired with no sentence
// (between: per frame of the recording) and the sentences not found, in the
// recording's order. The share of the recording's speech left out.
double findLeftOut(Result& res, const std::vector<float>& level, const std::vector<uint8_t>& between) {
    res.leftOut.clear();
    if (level.empty() || between.size() != level.size()) return 0;
    // Speech: frames well above the recording's floor (as the bounds see pauses).
    std::vector<float> sorted(level);
    std::sort(sorted.begin(), sorted.end());
    const float floor = sorted[sorted.size() / 20], loud = sorted[sorted.size() * 9 / 10];
    const float pause = floor + std::max(6.0f, 0.3f * (loud - floor));
    const auto frames = [](double sec) { return static_cast<size_t>(sec / kFrameSec); };
    size_t speech = 0, left = 0;
    std::vector<LeftOut> stretches;
    size_t runStart = 0, runSpeech = 0, lastSpeech = 0;
    bool inRun = false;
    const auto close = [&] {
        if (inRun && runSpeech >= frames(kMinLeftOutSpeech)) {
            LeftOut o;
            o.startSec = frameTime(static_cast<double>(runStart)) - kFrameSec / 2;
            o.endSec = frameTime(static_cast<double>(lastSpeech)) + kFrameSec / 2;
            stretches.push_back(o);
            left += runSpeech;
        }
        inRun = false;
        runSpeech = 0;
    };
    for (size_t j = 0; j < level.size(); ++j) {
        const bool voiced = level[j] > pause;
        speech += voiced;
        if (!voiced) {
            // A pause of its own length ends the stretch, as does a sentence.
            if (inRun && (!between[j] || j - lastSpeech > frames(kMinLeftOutSpeech))) close();
            continue;
        }
        if (!between[j]) {
            close();
            continue;
        }
        if (!inRun) inRun = true, runStart = j;
        ++runSpeech;
        lastSpeech = j;
    }
    close();
    // The sentences not found go where their neighbours put them.
    size_t next = 0;
    for (const SentenceResult& x : res.sentences) {
        if (x.found) continue;
        while (next < stretches.size() && stretches[next].startSec < x.startSec) res.leftOut.push_back(stretches[next++]);
        LeftOut o;
        o.kind = LeftOut::Kind::Text;
        o.startSec = x.startSec;
        o.endSec = x.endSec;
        o.text = x.text;
        res.leftOut.push_back(o);
    }
    while (next < stretches.size()) res.leftOut.push_back(stretches[next++]);
    return speech ? static_cast<double>(left) / static_cast<double>(speech) : 0;
}

Result fromSubtitles(const Request& r, OutputFiles& out) {
    Result res;
    Stages st(r);
    st.begin(trs("Reading the subtitles"), 0.0, 0.05);
    std::string bytes;
    if (!readLimited(r.subtitles, bytes, &res.error)) return res;
    const Subtitles subs = parseSubtitles(bytes);
    if (subs.dropped) res.notes.push_back(trf("%s cues with unreadable times were left out", std::to_string(subs.dropped)));
    if (subs.tiny) res.notes.push_back(trf("%s cues of 5 ms or less were left out", std::to_string(subs.tiny)));
    std::vector<TimedSentence> sentences = cueSentences(subs.cues);
    if (sentences.empty()) {
        res.error = trf("%s: no subtitles found in it (SRT or WebVTT expected)", r.subtitles);
        return res;
    }
    std::vector<std::string> translations(sentences.size());
    if (!r.translationSubtitles.empty()) {
        std::string other;
        if (!readLimited(r.translationSubtitles, other, &res.error)) return res;
        const Subtitles t = parseSubtitles(other);
        if (t.cues.empty()) {
            res.error = trf("%s: no subtitles found in it (SRT or WebVTT expected)", r.translationSubtitles);
            return res;
        }
        translations = matchTranslations(sentences, t.cues);
    }
    st.begin(trs("Reading the recording"), 0.05, 0.95);
    Decoded d;
    if (!decodeRecording(r, out.stage(r.outBase + ".mp3"), nullptr, d, st, res)) {
        if (st.cancelled()) res.status = Result::Status::Cancelled;
        return res;
    }
    res.recordingSeconds = d.seconds;
    std::vector<Timed> s;
    size_t outside = 0;
    for (size_t k = 0; k < sentences.size(); ++k) {
        Timed t;
        t.text = sentences[k].text;
        t.translation = translations[k];
        t.start = std::max(0.0, sentences[k].startMs / 1000.0 + r.shiftSeconds);
        t.end = std::min(d.seconds, sentences[k].endMs / 1000.0 + r.shiftSeconds);
        if (t.end - t.start < 0.05 || !hasWord(t.text)) {
            ++outside;
            continue;
        }
        s.push_back(std::move(t));
    }
    if (outside) res.notes.push_back(
            trf("%s sentences lie outside the recording (or say nothing) and were left out", std::to_string(outside)));
    if (s.empty()) {
        res.error = trf("no subtitle lies within the recording (%s s long)", std::to_string(static_cast<int>(d.seconds)));
        return res;
    }
    fillResult(res, s, r.minScore);
    st.begin(trs("Writing the module"), 0.95, 1.0);
    if (!writeModules(r, s, d, out, res)) return res;
    st.report(1);
    res.status = Result::Status::Done;
    return res;
}

Result fromTranscript(const Request& r, OutputFiles& out) {
    Result res;
    Stages st(r);
    // The files written so far go with out.
    auto fail = [&](Decoded*) {
        if (st.cancelled()) res.status = Result::Status::Cancelled;
        return res;
    };
    st.begin(trs("Reading the text"), 0.0, 0.01);
    std::string bytes;
    if (!readLimited(r.transcript, bytes, &res.error)) return res;
    std::vector<TranscriptLine> lines = readTranscript(decodeText(bytes), r.layout, &res.layout);
    std::erase_if(lines, [](const TranscriptLine& l) { return !hasWord(l.text); });
    if (lines.empty()) {
        res.error = trf("%s: no sentences in it", r.transcript);
        return res;
    }
    // A text far longer than the recording is refused before anything long is
    // done: at once when the recording's header tells its length (an MP3's
    // guess may be half the truth, hence the double allowance), else once it is read.
    const size_t words = countWords(lines);
    {
        AudioReader probe;
        if (!probe.open(r.recording, &res.error)) return res;
        const double guess = probe.estimatedSeconds();
        if (guess > 0 && !tooLongForTheRecording(words, 2 * guess).empty()) {
            res.error = tooLongForTheRecording(words, guess);
            res.status = Result::Status::Refused;
            return res;
        }
    }

    st.begin(trs("Reading the recording"), 0.01, 0.45);
    FeatureExtractor rec;
    Decoded d;
    if (!decodeRecording(r, out.stage(r.outBase + ".mp3"), &rec, d, st, res)) return fail(&d);
    res.recordingSeconds = d.seconds;
    if (const std::string tooLong = tooLongForTheRecording(words, d.seconds); !tooLong.empty()) {
        res.error = tooLong;
        res.status = Result::Status::Refused;
        return fail(&d);
    }

    st.begin(trs("Speaking the text"), 0.45, 0.6);
    Speaker speaker;
    if (!speaker.open(&res.error)) return fail(&d);
    FeatureExtractor syn;
    Resampler toFeatures(speaker.rate(), kFeatureRate);
    std::vector<float> speech, resampled;
    std::vector<std::pair<double, double>> synthBounds;  // seconds in the spoken text
    int64_t spoken = 0;
    // Pauses of pure zeros would look like nothing a microphone records: a
    // faint noise makes them ordinary quiet.
    uint32_t noise = 1;
    constexpr float kDither = 0.005f;
    auto feed = [&](std::vector<float> x) {
        for (float& v : x) {
            noise = noise * 1664525u + 1013904223u;
            v += kDither * (static_cast<float>(noise >> 8) / 16777216.0f - 0.5f);
        }
        resampled.clear();
        toFeatures.push(x.data(), x.size(), resampled);
        syn.push(resampled.data(), resampled.size());
        spoken += static_cast<int64_t>(x.size());
    };
    const std::vector<float> lead(static_cast<size_t>(kSynthLead * speaker.rate()), 0.0f),
        pause(static_cast<size_t>(kSynthPause * speaker.rate()), 0.0f);
    feed(lead);
    for (size_t k = 0; k < lines.size(); ++k) {
        speech.clear();
        if (!speaker.speak(lines[k].text, speech)) speech.assign(static_cast<size_t>(speaker.rate() / 10), 0.0f);
        const double a = static_cast<double>(spoken) / speaker.rate();
        feed(speech);
        synthBounds.emplace_back(a, static_cast<double>(spoken) / speaker.rate());
        feed(k + 1 < lines.size() ? pause : lead);
        if (st.cancelled()) return fail(&d);
        st.report(static_cast<double>(k + 1) / static_cast<double>(lines.size()));
    }
    resampled.clear();
    toFeatures.finish(resampled);
    syn.push(resampled.data(), resampled.size());
    syn.finish();

    st.begin(trs("Aligning the text with the recording"), 0.6, 0.95);
    int dim = 0;
    const std::vector<float> a = normaliseFeatures(syn.mfcc, syn.frames(), kCeps, &dim);
    const std::vector<float> b = normaliseFeatures(rec.mfcc, rec.frames(), kCeps, &dim);
    const WarpPath path =
        warp(a, syn.frames(), b, rec.frames(), dim, 40, r.cancel, [&](double f) { st.report(f * 0.95); });
    if (path.cancelled || path.first.empty()) {
        if (!path.cancelled) res.error = trs("the recording or the text is too short to align");
        return fail(&d);
    }
    const auto toFrame = [](double sec) { return (sec * kFeatureRate - kWindow / 2.0) / kHop; };
    const auto clampRow = [&](double f) {
        return static_cast<size_t>(std::clamp<double>(std::round(f), 0, static_cast<double>(syn.frames() - 1)));
    };
    const size_t n = lines.size(), nb = rec.frames();
    std::vector<Timed> s(n);
    std::vector<std::pair<size_t, size_t>> rows(n), placed(n);
    std::vector<double> spokenFrames(n), typicalOf(n);
    for (size_t k = 0; k < n; ++k) {
        const size_t fa = clampRow(toFrame(synthBounds[k].first)), fb = std::max(fa, clampRow(toFrame(synthBounds[k].second)));
        rows[k] = {fa, fb};
        placed[k] = {static_cast<size_t>(path.first[fa]), static_cast<size_t>(std::max(path.first[fa], path.last[fb]))};
        spokenFrames[k] = static_cast<double>(fb - fa + 1);
        typicalOf[k] = static_cast<double>(placed[k].second - placed[k].first + 1) / spokenFrames[k];
        s[k].text = lines[k].text;
        s[k].translation = lines[k].translation;
    }
    // The path pairs every frame of the recording with the text: speech the
    // text lacks (an introduction, a closing, a passage the text skips) is
    // spread over the sentences beside it, which grow longer than their words
    // take to say, and a sentence the recording lacks is squeezed into a sliver
    // or shares a neighbour's stretch. The path is only trusted where each
    // sentence's stretch has about its spoken length at the recording's pace
    // (the median); elsewhere the sentences are looked for again.
    std::nth_element(typicalOf.begin(), typicalOf.begin() + static_cast<std::ptrdiff_t>(n / 2), typicalOf.end());
    const double pace = std::max(0.05, typicalOf[n / 2]);  // frames of the recording per spoken frame
    const auto share = [&](size_t k) {
        return static_cast<double>(placed[k].second - placed[k].first + 1) / (spokenFrames[k] * pace);
    };
    std::vector<uint8_t> squeezed(n);
    for (size_t k = 0; k < n; ++k) squeezed[k] = share(k) < kNotFoundRatio;
    // Or two sentences share the stretch of one: the one that matches it
    // worse (against other stretches of the recording, so that sentences can
    // be compared) is not in the recording.
    for (size_t k = 0; k + 1 < n; ++k) {
        const size_t lo = placed[k].first, hi = placed[k + 1].second + 1;
        if (squeezed[k] || squeezed[k + 1] || share(k) * kPlaceSlack > 1 || share(k + 1) * kPlaceSlack > 1 ||
            static_cast<double>(hi - lo) * kPlaceSlack > (spokenFrames[k] + spokenFrames[k + 1]) * pace)
            continue;
        double match[2];
        for (size_t q = 0; q < 2; ++q) {
            const double expected = spokenFrames[k + q] * pace;
            const Placement p = placeWithin(a, rows[k + q].first, rows[k + q].second + 1, b, lo, hi, dim,
                                            static_cast<size_t>(expected / kPlaceSlack),
                                            static_cast<size_t>(expected * kPlaceSlack));
            match[q] = p.found ? matchScore(a, rows[k + q].first, rows[k + q].second + 1, b, nb, p.start, p.end + 1, dim,
                                            static_cast<uint32_t>(k + q + 1))
                               : 2;
        }
        squeezed[match[0] <= match[1] ? k + 1 : k] = 1;
        ++k;
    }
    // Sentences placed again together within [lo, hi): alone, or as one
    // stretch split by the path within it (the introduction spread over the
    // first few sentences, the two sentences around one the recording lacks):
    // a stretch of several sentences matches far more clearly than one.
    const auto placeAgain = [&](const std::vector<size_t>& group, size_t lo, size_t hi) {
        const auto D = static_cast<size_t>(dim);
        std::vector<float> ga;
        std::vector<std::pair<size_t, size_t>> at;  // each sentence's rows in ga
        for (size_t q = 0; q < group.size(); ++q) {
            const size_t k = group[q];
            // With the pause after it, but the last.
            const size_t end = q + 1 < group.size() ? rows[k + 1].first : rows[k].second + 1;
            const size_t first = ga.size() / D;
            ga.insert(ga.end(), a.begin() + static_cast<std::ptrdiff_t>(rows[k].first * D), a.begin() + static_cast<std::ptrdiff_t>(end * D));
            at.emplace_back(first, first + rows[k].second - rows[k].first);
        }
        const size_t na = ga.size() / D;
        const double expected = static_cast<double>(na) * pace;
        const Placement p = placeWithin(ga, 0, na, b, lo, std::max(lo, hi), dim, static_cast<size_t>(expected / kPlaceSlack),
                                        static_cast<size_t>(expected * kPlaceSlack));
        if (!p.found) return false;
        // Split by the path within it, the synthesizer's pauses around it
        // paired with the recording's: the bounds fall where speech begins and ends.
        const size_t pad = std::min<size_t>(rows[group[0]].first, static_cast<size_t>(kSynthPause / kFrameSec));
        const size_t padAfter = std::min(a.size() / D - rows[group.back()].second - 1, static_cast<size_t>(kSynthPause / kFrameSec));
        std::vector<float> pa(a.begin() + static_cast<std::ptrdiff_t>((rows[group[0]].first - pad) * D),
                              a.begin() + static_cast<std::ptrdiff_t>(rows[group[0]].first * D));
        pa.insert(pa.end(), ga.begin(), ga.end());
        pa.insert(pa.end(), a.begin() + static_cast<std::ptrdiff_t>((rows[group.back()].second + 1) * D),
                  a.begin() + static_cast<std::ptrdiff_t>((rows[group.back()].second + 1 + padAfter) * D));
        const size_t b0 = std::max(lo, p.start > pad ? p.start - pad : 0), b1 = std::min(std::max(lo, hi), p.end + 1 + padAfter);
        const std::vector<float> gb(b.begin() + static_cast<std::ptrdiff_t>(b0 * D), b.begin() + static_cast<std::ptrdiff_t>(b1 * D));
        const WarpPath w = warp(pa, pa.size() / D, gb, b1 - b0, dim);
        if (w.first.empty()) return false;
        for (size_t q = 0; q < group.size(); ++q)
            placed[group[q]] = {b0 + static_cast<size_t>(w.first[pad + at[q].first]),
                                b0 + static_cast<size_t>(std::max(w.first[pad + at[q].first], w.last[pad + at[q].second]))};
        return true;
    };
    size_t from = 0;  // the first frame after the sentences placed so far
    std::vector<size_t> fromBefore(n, 0);
    for (size_t k = 0; k < n; ++k) {
        if (st.cancelled()) return fail(&d);
        fromBefore[k] = from;
        if (squeezed[k]) continue;
        const double expected = spokenFrames[k] * pace;
        // A sentence whose stretch the one before took whole is not there.
        if (placed[k].second < from + static_cast<size_t>(expected * kNotFoundRatio)) {
            squeezed[k] = 1;
            continue;
        }
        size_t last = k, lo = std::max(from, placed[k].first), hi = placed[k].second + 1;
        std::vector<size_t> group = {k};
        bool again = placed[k].first < from;
        if (share(k) > kTookInRatio) {
            while (last + 1 < n && !squeezed[last + 1] && share(last + 1) > kTookInRatio) group.push_back(++last);
            // Its own speech may reach past the stretch when the path gave its end to the next one.
            lo = from;
            hi = std::min(nb, placed[last].second + 1 + static_cast<size_t>(expected / 2));
            again = true;
        }
        if (k > 0 && squeezed[k - 1]) lo = from, again = true;
        if (last + 1 < n && squeezed[last + 1]) {
            // With the sentence after the ones the recording lacks.
            size_t next = last + 1;
            while (next < n && squeezed[next]) ++next;
            if (next < n) {
                group.push_back(last = next);
                hi = placed[next].second + 1;
            } else {
                hi = nb;
            }
            again = true;
        }
        const size_t oldStart = placed[k].first;
        if (again && placeAgain(group, lo, hi) && k > 0 && !squeezed[k - 1] &&
            placed[k].first > oldStart + static_cast<size_t>(expected / 2)) {
            // Moved on past what the path gave it: the sentence before may lie
            // in that speech too (the first of a text after a long introduction).
            placeAgain({k - 1}, fromBefore[k - 1], placed[k].first);
        }
        from = std::max(from, placed[last].second + 1);
        k = last;
    }
    for (size_t k = 0; k < n; ++k) {
        s[k].start = frameTime(refineBound(rec.level, static_cast<double>(placed[k].first), true));
        s[k].end = frameTime(refineBound(rec.level, static_cast<double>(placed[k].second), false));
    }
    // Bounds in order, every sentence at least a frame long. A sentence the
    // recording lacks takes no part: the sliver the path gave it often
    // reaches into the next sentence's speech and would push its start back.
    // It stands, without length, where the sentence before it ends.
    double lastEnd = -1;
    for (size_t k = 0; k < n; ++k) {
        if (squeezed[k]) continue;
        s[k].start = std::clamp(std::max(s[k].start, lastEnd), 0.0, d.seconds);
        s[k].end = std::clamp(std::max(s[k].end, s[k].start + kFrameSec), 0.0, d.seconds);
        lastEnd = s[k].end;
    }
    for (size_t k = 0; k < n; ++k) {
        if (!squeezed[k]) continue;
        size_t next = k;
        while (next < n && squeezed[next]) ++next;
        s[k].start = s[k].end = k > 0 ? s[k - 1].end : next < n ? s[next].start : 0.0;
    }
    // How well each sentence matched: its spoken text against its stretch of
    // the recording, compared with other stretches; and whether the stretch is
    // about as long as the others are compared with the spoken text (among
    // the sentences the recording holds).
    std::vector<double> ratio(s.size()), sorted;
    for (size_t k = 0; k < s.size(); ++k) {
        ratio[k] = (s[k].end - s[k].start) / std::max(kFrameSec, synthBounds[k].second - synthBounds[k].first);
        if (!squeezed[k]) sorted.push_back(ratio[k]);
    }
    if (sorted.empty()) sorted = ratio;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double typical = std::max(0.05, sorted[sorted.size() / 2]);
    for (size_t k = 0; k < s.size(); ++k) {
        if (st.cancelled()) return fail(&d);
        const auto j0 = static_cast<size_t>(std::max(0.0, std::round(toFrame(s[k].start))));
        const auto j1 = std::min(rec.frames(), static_cast<size_t>(std::round(toFrame(s[k].end))) + 1);
        const double match = matchScore(a, rows[k].first, rows[k].second + 1, b, rec.frames(), j0, std::max(j1, j0 + 1), dim,
                                        static_cast<uint32_t>(k + 1));
        const double off = std::abs(std::log(std::max(1e-3, ratio[k] / typical)));
        const double lengthFactor = std::clamp(1.0 - (off - std::log(1.8)) / (std::log(3.5) - std::log(1.8)), 0.0, 1.0);
        s[k].score = std::clamp((1.0 - match) / kMatchSpan, 0.0, 1.0) * lengthFactor;
        st.report(0.95 + 0.05 * static_cast<double>(k + 1) / static_cast<double>(s.size()));
    }
    st.report(1);
    // A sentence squeezed into a sliver of the recording is not in it.
    for (size_t k = 0; k < s.size(); ++k)
        if (squeezed[k]) s[k].score = 0;
    fillResult(res, s, r.minScore);
    // What no sentence found took in lies between sentences.
    std::vector<uint8_t> between(nb, 1);
    for (size_t k = 0; k < s.size(); ++k) {
        if (!squeezed[k]) {
            const auto j0 = static_cast<size_t>(std::max(0.0, std::round(toFrame(s[k].start))));
            const auto j1 = std::min(nb, static_cast<size_t>(std::max(0.0, std::round(toFrame(s[k].end)))) + 1);
            std::fill(between.begin() + static_cast<std::ptrdiff_t>(std::min(j0, j1)), between.begin() + static_cast<std::ptrdiff_t>(j1), 0);
            continue;
        }
        res.sentences[k].found = false;
        res.sentences[k].poor = true;
    }
    const double leftOutSpeech = findLeftOut(res, rec.level, between);
    // The sentences found are judged by their scores; those not found, and
    // the speech the text lacks, each by their own share: one sentence the
    // recording lacks is no reason to doubt the others.
    size_t found = 0, poorFound = 0;
    double poorTime = 0, allTime = 0;
    std::vector<double> scores;
    for (const SentenceResult& x : res.sentences) {
        if (!x.found) continue;
        ++found;
        poorFound += x.poor;
        allTime += x.endSec - x.startSec;
        if (x.poor) poorTime += x.endSec - x.startSec;
        scores.push_back(x.score);
    }
    res.poorCount = poorFound;
    const size_t notFound = s.size() - found;
    const double poorShare = found ? static_cast<double>(poorFound) / static_cast<double>(found) : 1;
    const double poorTimeShare = allTime > 0 ? poorTime / allTime : 1;
    const double notFoundShare = static_cast<double>(notFound) / static_cast<double>(s.size());
    std::nth_element(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(scores.size() / 2), scores.end());
    const double median = scores.empty() ? 0 : scores[scores.size() / 2];
    const bool textMissing = leftOutSpeech > kMaxLeftOutShare;
    if ((poorShare > r.maxPoorShare || poorTimeShare > r.maxPoorShare || notFoundShare > r.maxPoorShare ||
         median < kMinMedianScore || textMissing) &&
        !r.force) {
        char percent[2][16], score[16];
        if (textMissing) {
            std::snprintf(percent[0], sizeof percent[0], "%.0f", leftOutSpeech * 100);
            res.error = trf("the text does not match the recording: %s %% of its speech is not in the text. Is it the "
                            "right text, and all of it?",
                            percent[0]);
        } else if (notFoundShare > r.maxPoorShare) {
            res.error = trf("the text does not match the recording: %s of the text's %s sentences are not in it. Is it "
                            "the right text, and all of it?",
                            std::to_string(notFound), std::to_string(s.size()));
        } else {
            std::snprintf(percent[0], sizeof percent[0], "%.0f", poorShare * 100);
            std::snprintf(percent[1], sizeof percent[1], "%.0f", poorTimeShare * 100);
            std::snprintf(score, sizeof score, "%.2f", median);
            res.error = trf("the text does not match the recording: %s of %s sentences (%s %% of them, %s %% of the "
                            "time) were not found in it, the median score is %s. Is it the right text, and all of it?",
                            std::to_string(poorFound), std::to_string(found), percent[0], percent[1], score);
        }
        res.status = Result::Status::Refused;
        return res;
    }
    st.begin(trs("Writing the module"), 0.95, 1.0);
    std::vector<Timed> kept;
    std::vector<size_t> into;
    for (size_t k = 0; k < s.size(); ++k)
        if (res.sentences[k].found) kept.push_back(s[k]), into.push_back(k);
    if (kept.empty()) {
        res.error = trs("no sentence of the text was found in the recording");
        return fail(&d);
    }
    if (!writeModules(r, kept, d, out, res, into)) return fail(&d);
    st.report(1);
    res.status = Result::Status::Done;
    return res;
}

}  // namespace

Result makeModule(const Request& request) {
    Result res;
    if (request.outBase.empty() || request.recording.empty()) {
        res.error = trs("a recording and an output name are needed");
        return res;
    }
    if (std::string bad = badModuleName(request.outBase); !bad.empty()) {
        res.error = bad;
        return res;
    }
    std::error_code ec;
    const fs::path folder = fs::path(request.outBase).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        res.error = trf("%s: no such folder", folder.string());
        return res;
    }
    if (request.bitrate < 8 || request.bitrate > 320) {
        res.error = trs("the bit rate must lie between 8 and 320 kbit/s");
        return res;
    }
    // Another module's files, an earlier long module's parts, the text being
    // read: nothing is written over (an MP3 recording lying at BASE.mp3 is
    // taken as it is).
    if (const auto taken = existingModuleFiles(request.outBase, request.recording); !taken.empty()) {
        res.status = Result::Status::WouldOverwrite;
        res.error = wouldOverwrite(taken);
        return res;
    }
    // Out of memory on a huge input ends this module, not the program; the
    // files written so far go with out.
    try {
        OutputFiles out;
        return request.mode == Request::Mode::Subtitles ? fromSubtitles(request, out) : fromTranscript(request, out);
    } catch (const std::exception& e) {
        res = Result();
        res.error = trf("the module could not be made: %s", e.what());
    } catch (...) {
        res = Result();
        res.error = trs("the module could not be made");
    }
    return res;
}

std::string clockTime(double sec) {
    sec = std::max(0.0, sec);
    const int h = static_cast<int>(sec / 3600), m = static_cast<int>((sec - h * 3600) / 60);
    char b[32];
    std::snprintf(b, sizeof b, "%d:%02d:%05.2f", h, m, sec - h * 3600 - m * 60);
    return b;
}

std::vector<std::string> leftOutLines(const Result& result) {
    std::vector<std::string> lines;
    for (const LeftOut& o : result.leftOut) {
        if (o.kind == LeftOut::Kind::Speech) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.1f", o.endSec - o.startSec);
            lines.push_back(trf("left out %s - %s (%s s): speech that is not in the text", clockTime(o.startSec),
                                clockTime(o.endSec), seconds));
        } else {
            lines.push_back(trf("left out: \"%s\" is not in the recording", o.text));
        }
    }
    return lines;
}

}  // namespace makemodule
