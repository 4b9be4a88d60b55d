// Modules made from a recording with its transcript or subtitles, checked
// against recordings whose sentence bounds are known, and imported for real.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <utility>

#include "db/import_support.h"
#include "fixtures/audio.h"
#include "fixtures/speech.h"
#include "maker/makemodule.h"
#include "maker/outfiles.h"

using namespace importtest;
namespace fs = std::filesystem;
namespace mm = makemodule;

namespace {

const std::vector<std::string> kSentences = {
    "The morning train was late again, so we waited on the cold platform.",
    "My sister bought a small red car last week.",
    "Could you tell me where the nearest post office is?",
    "He opened the window and looked at the quiet street below.",
    "We should leave early if we want to find a good seat.",
    "The children were playing football in the park after school.",
    "I have never seen such a beautiful sunset over the sea.",
    "Please remember to turn off the lights when you go out.",
    "Dr. Brown said the results would be ready on Friday.",
    "The old bridge was closed for repairs during the whole summer.",
    "She laughed when she heard the story about the lost dog.",
    "Why did nobody answer the phone yesterday evening?",
};

const std::vector<std::string> kOtherText = {
    "This license applies to any program or other work which contains a notice.",
    "You may copy and distribute verbatim copies of the source code as you receive it.",
    "The act of running the program is not restricted by anything in this text.",
    "Each time you redistribute the program, the recipient automatically receives a license.",
    "If you cannot satisfy these obligations at the same time, then you may not distribute it.",
    "It is not the purpose of this section to induce you to infringe any patents.",
    "The foundation may publish revised versions from time to time.",
    "Such new versions will be similar in spirit to the present version.",
    "Because the program is licensed free of charge, there is no warranty for it.",
    "The entire risk as to the quality and performance of the program is with you.",
    "Should the program prove defective, you assume the cost of all necessary servicing.",
    "We protect your rights with two steps, copyright and this license.",
};

std::string lines(const std::vector<std::string>& v, size_t from = 0, size_t to = SIZE_MAX) {
    std::string s;
    for (size_t k = from; k < std::min(to, v.size()); ++k) s += v[k] + "\n";
    return s;
}

// The recording the alignment tests share: another synthesizer than the
// aligner's, a male voice, faster and lower, with noise and uneven pauses.
const fx::Speech& recording() {
    static const fx::Speech speech = [] {
        fx::SpeechOptions o;
        o.voice = "rms";
        o.tempo = 1.1;
        o.pitchCents = -250;
        o.noise = 0.015;
        o.seed = 11;
        std::string error;
        auto s = fx::speakSentences(kSentences, o, &error);
        EXPECT_TRUE(s) << error;
        return s ? *s : fx::Speech{};
    }();
    return speech;
}

// Bounds found against the truth: the share within 150 ms, and the median error.
std::pair<double, double> accuracy(const mm::Result& r, const std::vector<std::pair<double, double>>& truth, double shift = 0) {
    std::vector<double> err;
    for (size_t k = 0; k < std::min(r.sentences.size(), truth.size()); ++k) {
        err.push_back(std::abs(r.sentences[k].startSec - truth[k].first - shift));
        err.push_back(std::abs(r.sentences[k].endSec - truth[k].second - shift));
    }
    if (err.empty()) return {0, 1e9};
    std::sort(err.begin(), err.end());
    const double within = static_cast<double>(std::count_if(err.begin(), err.end(), [](double e) { return e <= 0.15; }));
    return {within / static_cast<double>(err.size()), err[err.size() / 2]};
}

class MakeModule : public ImportTest {
protected:
    mm::Result align(const std::string& rec, const std::vector<std::string>& text, const std::string& base,
                     bool force = false) {
        writeFile(src.file(base + "-text.txt"), lines(text));
        mm::Request r;
        r.recording = rec;
        r.transcript = src.file(base + "-text.txt");
        r.outBase = data(base);
        r.force = force;
        return mm::makeModule(r);
    }
    std::vector<std::string> dataFiles() {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir.path() / "Data")) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    ScratchDir src{"lx-mm-src"};
};

TEST_F(MakeModule, FindsEverySentenceOfAnotherVoiceAndTheModuleImports) {
    const fx::Speech& sp = recording();
    ASSERT_FALSE(sp.truth.empty());
    ASSERT_TRUE(fx::writeWav(src.file("rec.wav"), sp.pcm));
    const mm::Result r = align(src.file("rec.wav"), kSentences, "talk");
    ASSERT_EQ(r.status, mm::Result::Status::Done) << r.error;
    ASSERT_EQ(r.sentences.size(), kSentences.size());
    EXPECT_EQ(r.layout, mm::TextLayout::Lines);
    const auto [within, median] = accuracy(r, sp.truth);
    EXPECT_GE(within, 0.95);
    EXPECT_LT(median, 0.06);
    // A sentence's score is a rough guide; most must be clearly found.
    EXPECT_LE(r.poorCount, 2u);
    EXPECT_EQ(r.modules, std::vector<std::string>{data("talk.txt")});

    // The recording was a WAV: the module's MP3 is encoded without an info
    // frame, so its decoded timeline is the recording delayed by lame and the
    // decoder; the positions count in that timeline.
    auto mp3 = fx::decodeMp3(data("talk.mp3"));
    ASSERT_TRUE(mp3);
    EXPECT_EQ(mp3->rate, 22050);
    EXPECT_NEAR(mp3->seconds(), sp.pcm.seconds() + double(fx::kMp3Delay) / 22050, 0.1);
    ASSERT_EQ(readFile(data("talk.pos")).size(), kPosFileSize);
    const PosFile pos(readFile(data("talk.pos")));
    ASSERT_EQ(pos.count(), static_cast<int>(kSentences.size()));
    for (size_t k = 0; k < kSentences.size(); ++k) {
        SCOPED_TRACE(k);
        const PosRecord p = pos.record(static_cast<int>(k));
        EXPECT_EQ(p.flag, 1);
        EXPECT_NEAR(p.begin, (r.sentences[k].startSec + fx::kMp3Delay / 22050.0) * 11025, 1.0);
        EXPECT_NEAR(p.end, (r.sentences[k].endSec + fx::kMp3Delay / 22050.0) * 11025, 1.0);
    }
    EXPECT_EQ(readFile(data("talk.txt")), lines(kSentences));
    EXPECT_FALSE(fs::exists(data("talk.txr")));

    ASSERT_EQ(db.AddItems("talk.txt", 7), kAddOk);
    auto rows = items();
    ASSERT_EQ(rows.size(), kSentences.size());
    EXPECT_EQ(rows[8]["stract"], "Dr. Brown said the results would be ready on Friday.");
    EXPECT_EQ(rows[3]["isndbg"], std::to_string(pos.record(3).begin));
    EXPECT_EQ(rows[3]["isndfn"], std::to_string(pos.record(3).end));
}

TEST_F(MakeModule, KeepsAnMp3AsItIsAndCountsInItsTimeline) {
    const fx::Speech& sp = recording();
    ASSERT_FALSE(sp.truth.empty());
    // lame's own defaults: an info frame, and an ID3v2 tag in front.
    fx::Mp3Options o;
    o.lameTag = true;
    o.id3v2 = true;
    std::string error;
    ASSERT_TRUE(fx::makeMp3(src.file("rec.mp3"), sp.pcm, o, &error)) << error;
    // Running text this time, translations nowhere.
    std::string text;
    for (const std::string& s : kSentences) text += s + (text.size() % 3 ? " " : "\n");
    writeFile(src.file("text.txt"), text);
    mm::Request req;
    req.recording = src.file("rec.mp3");
    req.transcript = src.file("text.txt");
    req.outBase = data("story");
    req.layout = mm::TextLayout::Running;
    const mm::Result r = mm::makeModule(req);
    ASSERT_EQ(r.status, mm::Result::Status::Done) << r.error;
    ASSERT_EQ(r.sentences.size(), kSentences.size());
    EXPECT_EQ(readFile(data("story.mp3")), readFile(src.file("rec.mp3")));
    // Decoded as the program decodes it, the info frame is a frame of silence.
    const double shift = (1152.0 + fx::kMp3Delay) / 22050;
    const auto [within, median] = accuracy(r, sp.truth, shift);
    EXPECT_GE(within, 0.95);
    EXPECT_LT(median, 0.06);
    ASSERT_EQ(db.AddItems("story.txt", 7), kAddOk);
    EXPECT_EQ(items().size(), kSentences.size());
}

TEST_F(MakeModule, RefusesATextThatIsNotTheRecordings) {
    const fx::Speech& sp = recording();
    ASSERT_FALSE(sp.truth.empty());
    ASSERT_TRUE(fx::writeWav(src.file("rec.wav"), sp.pcm));
    // The recording's first half only.
    fx::Pcm half = sp.pcm;
    half.samples.resize(static_cast<size_t>((sp.truth[5].second + 0.5) * sp.pcm.rate));
    ASSERT_TRUE(fx::writeWav(src.file("half.wav"), half));
    struct Case {
        const char* what;
        std::string rec;
        std::vector<std::string> text;
    };
    const Case cases[] = {
        {"another text", src.file("rec.wav"), kOtherText},
        {"half of the recording missing", src.file("half.wav"), kSentences},
        {"half of the text missing", src.file("rec.wav"), std::vector<std::string>(kSentences.begin(), kSentences.begin() + 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const mm::Result r = align(c.rec, c.text, "wrong");
        EXPECT_EQ(r.status, mm::Result::Status::Refused);
        EXPECT_NE(r.error.find("the text does not match the recording"), std::string::npos) << r.error;
        // Sentences not found, or speech that is not in the text.
        EXPECT_TRUE(r.poorCount > 0 || !r.leftOut.empty());
        EXPECT_EQ(r.sentences.size(), c.text.size());  // the table of scores is there to print
        EXPECT_TRUE(dataFiles().empty());               // nothing written, not even half a file
    }
    // Asked to, it writes the module all the same.
    EXPECT_EQ(align(src.file("rec.wav"), kOtherText, "forced", true).status, mm::Result::Status::Done);
    EXPECT_TRUE(fs::exists(data("forced.pos")));

    // The command says so in its exit status.
    writeFile(src.file("other.txt"), lines(kOtherText));
    std::string out;
    const std::string tool = std::string(LX_BINARY_DIR) + "/tools/lx-makemodule";
    EXPECT_FALSE(fx::run(fx::shellQuote(tool) + " --audio " + fx::shellQuote(src.file("rec.wav")) + " " +
                             fx::shellQuote(src.file("other.txt")) + " " + fx::shellQuote(data("cli")) + " 2>&1; test $? = 3",
                         &out) == false)
        << out;
    EXPECT_NE(out.find("does not match"), std::string::npos) << out;
    EXPECT_NE(out.find(" ?  "), std::string::npos) << out;  // the poorly matched sentences are marked
    EXPECT_FALSE(fs::exists(data("cli.txt")));
}

// Music before the speech: notes with their overtones and a little hiss.
fx::Pcm music(double seconds, int rate) {
    fx::Pcm p = fx::silence(seconds, rate);
    const double notes[] = {262, 330, 392, 523, 440, 349, 294, 392};
    uint32_t noise = 7;
    for (size_t i = 0; i < p.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate, x = std::fmod(t, 0.3), f = notes[static_cast<size_t>(t / 0.3) % 8];
        noise = noise * 1664525u + 1013904223u;
        const double v = std::sin(2 * M_PI * f * x) + 0.5 * std::sin(4 * M_PI * f * x) + 0.3 * std::sin(6 * M_PI * f * x) +
                         0.4 * (static_cast<double>(noise >> 8) / 8388608.0 - 1);
        p.samples[i] = static_cast<int16_t>(6000 * std::exp(-3 * x) * v);
    }
    return p;
}

// Recordings as learners have them: speech the text lacks (an introduction,
// a closing, sentences the text skips) is left out of every sentence and
// listed; a sentence of the text the recording lacks is listed and left out
// of the module. Two recordings: a spoken introduction and closing in one
// voice, music before the speech and a spoken closing in another.
TEST_F(MakeModule, SpeechOutsideTheTextIsLeftOutOfEverySentence) {
    struct Recording {
        fx::Speech speech;
        size_t first = 0;                      // kSentences[0] in speech.truth
        std::pair<double, double> before, after;  // the introduction (spoken or music) and the closing
    };
    const auto record = [&](bool withMusic, const fx::SpeechOptions& o, const std::string& file) {
        std::vector<std::string> spoken;
        if (!withMusic) spoken.push_back(kOtherText[0]);
        spoken.insert(spoken.end(), kSentences.begin(), kSentences.end());
        spoken.push_back(kOtherText[6]);
        std::string error;
        auto sp = fx::speakSentences(spoken, o, &error);
        EXPECT_TRUE(sp) << error;
        Recording r;
        if (!sp) return r;
        r.first = withMusic ? 0 : 1;
        if (withMusic) {
            r.speech.pcm = music(6, o.rate);
            const double shift = r.speech.pcm.seconds();
            fx::append(r.speech.pcm, sp->pcm);
            for (const auto& [from, to] : sp->truth) r.speech.truth.emplace_back(from + shift, to + shift);
        } else {
            r.speech = *sp;
        }
        r.before = withMusic ? std::pair{0.0, 6.0} : r.speech.truth.front();
        r.after = r.speech.truth.back();
        EXPECT_TRUE(fx::writeWav(src.file(file), r.speech.pcm));
        return r;
    };
    fx::SpeechOptions male;
    male.voice = "rms";
    male.tempo = 1.1;
    male.pitchCents = -250;
    male.noise = 0.015;
    male.seed = 11;
    fx::SpeechOptions female;
    female.voice = "slt";
    female.tempo = 0.95;
    female.pitchCents = 100;
    female.noise = 0.015;
    female.seed = 5;
    const Recording spoken = record(false, male, "spoken.wav"), withMusic = record(true, female, "music.wav");
    ASSERT_FALSE(spoken.speech.truth.empty());
    ASSERT_FALSE(withMusic.speech.truth.empty());

    // text: each entry a sentence of kSentences (its index), or -1 for one
    // the recording does not hold (kOtherText[3]). Where the pause is short
    // (sentences 3 and 4), the sliver of the recording the path gives that
    // one reaches into the next sentence's speech. The cases run in this
    // order: the synthesizer's carried state makes a case's result depend on
    // what was spoken before it.
    struct Case {
        const char* what;
        const Recording& rec;
        std::string file;
        std::vector<int> text;
        std::vector<int> skipped;  // kSentences the text skips, to be listed
    };
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const Case cases[] = {
        {"an introduction and a closing", spoken, "spoken.wav", all, {}},
        {"and a sentence the text skips", spoken, "spoken.wav", {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11}, {6}},
        {"and a sentence the recording lacks", spoken, "spoken.wav", {0, 1, 2, 3, 4, 5, -1, 6, 7, 8, 9, 10, 11}, {}},
        {"music first, three sentences skipped", withMusic, "music.wav", {0, 1, 2, 4, 5, 6, 9, 10, 11}, {3, 7, 8}},
        {"and one it lacks where the pause is short", spoken, "spoken.wav", {0, 1, 2, 3, -1, 4, 5, 6, 7, 8, 9, 10, 11}, {}},
    };
    size_t within = 0, bounds = 0;  // over every case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto said = [&](int k) { return c.rec.speech.truth[c.rec.first + static_cast<size_t>(k)]; };
        std::vector<std::string> text;
        for (int k : c.text) text.push_back(k < 0 ? kOtherText[3] : kSentences[static_cast<size_t>(k)]);
        const mm::Result r = align(src.file(c.file), text, "chapter");
        ASSERT_EQ(r.status, mm::Result::Status::Done) << r.error;
        ASSERT_EQ(r.sentences.size(), text.size());
        std::string kept;
        for (size_t k = 0; k < text.size(); ++k) {
            SCOPED_TRACE(text[k]);
            const mm::SentenceResult& s = r.sentences[k];
            EXPECT_EQ(s.found, c.text[k] >= 0);
            if (c.text[k] < 0) continue;
            kept += text[k] + "\n";
            // The sentences around one the recording lacks keep their own
            // bounds: what the path gave the missing one is no part of them.
            const bool besideMissing = (k > 0 && c.text[k - 1] < 0) || (k + 1 < text.size() && c.text[k + 1] < 0);
            for (const auto& [found, truth] : {std::pair{s.startSec, said(c.text[k]).first}, {s.endSec, said(c.text[k]).second}}) {
                EXPECT_LT(std::abs(found - truth), 0.5) << found << " s, truth " << truth << " s: no sentence takes in what the text lacks";
                if (besideMissing) {
                    EXPECT_LE(std::abs(found - truth), 0.15) << found << " s, truth " << truth << " s";
                }
                within += std::abs(found - truth) <= 0.15;
                ++bounds;
            }
        }
        // What was left out is listed where it lies: what comes before the
        // text and after it, and every sentence the text skips.
        std::vector<std::pair<double, double>> leftOut = {c.rec.before, c.rec.after};
        for (int k : c.skipped) leftOut.push_back(said(k));
        for (const auto& [from, to] : leftOut)
            EXPECT_TRUE(std::any_of(r.leftOut.begin(), r.leftOut.end(), [&](const mm::LeftOut& l) {
                return l.kind == mm::LeftOut::Kind::Speech && l.startSec < from + 0.5 && l.endSec > to - 0.5;
            })) << "nothing listed for " << from << " - " << to;
        const auto textLeftOut = std::count_if(r.leftOut.begin(), r.leftOut.end(),
                                               [](const mm::LeftOut& l) { return l.kind == mm::LeftOut::Kind::Text; });
        EXPECT_EQ(textLeftOut, std::count(c.text.begin(), c.text.end(), -1));
        EXPECT_EQ(mm::leftOutLines(r).size(), r.leftOut.size());
        // The module holds the sentences found, nothing else.
        EXPECT_EQ(readFile(data("chapter.txt")), kept);
        EXPECT_EQ(PosFile(readFile(data("chapter.pos"))).count(),
                  static_cast<int>(std::count_if(c.text.begin(), c.text.end(), [](int k) { return k >= 0; })));
        for (const std::string& f : dataFiles()) fs::remove(dir.path() / "Data" / f);
    }
    EXPECT_GE(static_cast<double>(within) / static_cast<double>(bounds), 0.95) << within << " of " << bounds;
}

// A sentence's soft last sound (the "s" of "works") lies well under its
// vowels and is no pause: the end keeps it (it was cut off by up to 0.3 s).
TEST_F(MakeModule, SoftFirstAndLastSoundsStayInTheSentence) {
    const std::vector<std::string> text = {
        "The license is a free license for software and other kinds of works.",
        "Therefore, we have designed this version to prohibit the practice for those products.",
        "Finally, any free program is threatened constantly by software patents.",
        "Whether that is true depends on what the program does.",
        "To protect your rights, we need to ask you to surrender the rights.",
        "He sells fresh bread and small cakes to his neighbours.",
    };
    fx::SpeechOptions o;
    o.voice = "slt";
    o.tempo = 0.95;
    o.pitchCents = 150;
    o.noise = 0.01;
    o.seed = 3;
    std::string error;
    const auto sp = fx::speakSentences(text, o, &error);
    ASSERT_TRUE(sp) << error;
    ASSERT_TRUE(fx::writeWav(src.file("soft.wav"), sp->pcm));
    const mm::Result r = align(src.file("soft.wav"), text, "soft");
    ASSERT_EQ(r.status, mm::Result::Status::Done) << r.error;
    ASSERT_EQ(r.sentences.size(), text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        SCOPED_TRACE(text[k]);
        EXPECT_NEAR(r.sentences[k].startSec, sp->truth[k].first, 0.1);
        EXPECT_NEAR(r.sentences[k].endSec, sp->truth[k].second, 0.1);
    }
}

// A text far longer than the recording (an audiobook given for one chapter's
// recording) is refused before the recording is even read, whatever the
// recording's format tells of its length; nothing is written.
TEST_F(MakeModule, RefusesATextFarLongerThanTheRecordingAtOnce) {
    const fx::Speech& sp = recording();
    ASSERT_FALSE(sp.truth.empty());
    ASSERT_TRUE(fx::writeWav(src.file("rec.wav"), sp.pcm));
    std::string error;
    ASSERT_TRUE(fx::makeMp3(src.file("rec.mp3"), sp.pcm, {}, &error)) << error;
    std::vector<std::string> book;
    for (int k = 0; k < 50; ++k) book.insert(book.end(), kSentences.begin(), kSentences.end());
    writeFile(src.file("book.txt"), lines(book));
    for (const char* rec : {"rec.wav", "rec.mp3"}) {
        SCOPED_TRACE(rec);
        std::vector<std::string> stages;
        mm::Request r;
        r.recording = src.file(rec);
        r.transcript = src.file("book.txt");
        r.outBase = data("book");
        r.force = true;  // no way around it: the work would not be bounded
        r.progress = [&](double, const std::string& stage) {
            if (stages.empty() || stages.back() != stage) stages.push_back(stage);
        };
        const mm::Result res = mm::makeModule(r);
        EXPECT_EQ(res.status, mm::Result::Status::Refused);
        EXPECT_NE(res.error.find("the text is far longer than the recording can hold"), std::string::npos) << res.error;
        EXPECT_EQ(stages, std::vector<std::string>{"Reading the text"});
        EXPECT_TRUE(dataFiles().empty());
    }
}

TEST_F(MakeModule, StopsWhenCancelledAndLeavesNothing) {
    const fx::Speech& sp = recording();
    ASSERT_TRUE(fx::writeWav(src.file("rec.wav"), sp.pcm));
    writeFile(src.file("t.txt"), lines(kSentences));
    std::atomic<bool> cancel{false};
    double last = -1;
    bool ordered = true;
    mm::Request r;
    r.recording = src.file("rec.wav");
    r.transcript = src.file("t.txt");
    r.outBase = data("c");
    r.cancel = &cancel;
    r.progress = [&](double f, const std::string& stage) {
        ordered &= f >= last && f <= 1.0 && !stage.empty();
        last = f;
        if (f > 0.5) cancel = true;
    };
    EXPECT_EQ(mm::makeModule(r).status, mm::Result::Status::Cancelled);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(dataFiles().empty());
}

TEST_F(MakeModule, ClearMessagesForBadInput) {
    writeFile(src.file("t.txt"), "Hello there.\n");
    writeFile(src.file("notsound.wav"), "this is no sound at all");
    writeFile(src.file("empty.txt"), "  \n*** ---\n");
    const fx::Speech& sp = recording();
    ASSERT_TRUE(fx::writeWav(src.file("rec.wav"), sp.pcm));
    struct Case {
        std::string rec, text, out, message;
    };
    const Case cases[] = {
        {src.file("missing.mp3"), src.file("t.txt"), data("x"), "cannot open it (No such file"},
        {src.file("notsound.wav"), src.file("t.txt"), data("x"), "cannot read it as a recording"},
        {src.file("rec.wav"), src.file("missing.txt"), data("x"), "cannot open it"},
        {src.file("rec.wav"), src.file("empty.txt"), data("x"), "no sentences"},
        {src.file("rec.wav"), src.file("t.txt"), src.file("nofolder/x"), "no such folder"},
        // No name, and a name like the import's unpack folders (removed later).
        {src.file("rec.wav"), src.file("t.txt"), data(""), "no module name"},
        {src.file("rec.wav"), src.file("t.txt"), data(".lx-unzip-a"), "may not begin with a dot"},
    };
    for (const Case& c : cases) {
        mm::Request r;
        r.recording = c.rec;
        r.transcript = c.text;
        r.outBase = c.out;
        const mm::Result res = mm::makeModule(r);
        EXPECT_EQ(res.status, mm::Result::Status::Failed) << c.message;
        EXPECT_NE(res.error.find(c.message), std::string::npos) << res.error;
    }
    EXPECT_TRUE(dataFiles().empty());
}

TEST_F(MakeModule, SubtitlesWithTranslationsMakeAModule) {
    const fx::Speech& sp = recording();
    ASSERT_TRUE(fx::writeWav(src.file("film.wav"), sp.pcm));
    writeFile(src.file("film.en.srt"),
              "\xEF\xBB\xBF"
              "1\r\n00:00:01,000 --> 00:00:03,500\r\n<i>The morning train was late,</i>\r\n\r\n"
              "2\r\n00:00:03,600 --> 00:00:06,000\r\nso we waited. My sister\r\n\r\n"
              "3\r\n00:00:06,000 --> 00:00:08,000\r\nbought a car.\r\n\r\n"
              "4\r\n00:00:09,000 --> 00:00:xx,000\r\nbroken\r\n\r\n"
              "5\r\n00:10:00,000 --> 00:10:02,000\r\nPast the end of the recording.\r\n");
    writeFile(src.file("film.ru.vtt"),
              "WEBVTT\n\n00:01.100 --> 00:05.000 line:0\nУтренний поезд опоздал, и мы ждали.\n\n"
              "00:05.200 --> 00:08.000\nМоя сестра купила машину.\n");
    mm::Request r;
    r.mode = mm::Request::Mode::Subtitles;
    r.subtitles = src.file("film.en.srt");
    r.translationSubtitles = src.file("film.ru.vtt");
    r.recording = src.file("film.wav");
    r.outBase = data("film");
    const mm::Result res = mm::makeModule(r);
    ASSERT_EQ(res.status, mm::Result::Status::Done) << res.error;
    ASSERT_EQ(res.sentences.size(), 2u);
    EXPECT_EQ(res.notes.size(), 2u);  // the broken cue, the cue past the end
    EXPECT_EQ(readFile(data("film.txt")), "The morning train was late, so we waited.\nMy sister bought a car.\n");
    EXPECT_EQ(readFile(data("film.txr")), "Утренний поезд опоздал, и мы ждали.\nМоя сестра купила машину.\n");
    ASSERT_EQ(db.AddItems("film.txt", 7), kAddOk);
    auto rows = items();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]["strtrn"], "Моя сестра купила машину.");
    // Cue times in the module MP3's timeline (lame and decoder delay added).
    EXPECT_NEAR(std::stod(rows[0]["isndbg"]), (1.0 + fx::kMp3Delay / 22050.0) * 11025, 1.0);
    EXPECT_NEAR(std::stod(rows[1]["isndfn"]), (8.0 + fx::kMp3Delay / 22050.0) * 11025, 1.0);
}

// A film longer than a module can hold: several modules, the MP3 cut at
// frames between two sentences, each part's positions in its own timeline.
TEST_F(MakeModule, LongSubtitlesBecomeSeveralModules) {
    constexpr int kCues = 520;
    const int rate = 16000;
    fx::Pcm pcm = fx::silence(0.0, rate);
    std::string srt;
    for (int k = 0; k < kCues; ++k) {
        // Cue k: a tone from k + 0.25 s to k + 0.75 s.
        fx::append(pcm, fx::silence(0.25, rate));
        fx::append(pcm, fx::tone(0.5, 300 + 10 * (k % 20), rate));
        fx::append(pcm, fx::silence(0.25, rate));
        char b[128];
        std::snprintf(b, sizeof b, "%d\n00:%02d:%02d,250 --> 00:%02d:%02d,750\nSentence number %d.\n\n", k + 1, k / 60, k % 60,
                      k / 60, k % 60, k + 1);
        srt += b;
    }
    std::string error;
    ASSERT_TRUE(fx::makeMp3(src.file("long.mp3"), pcm, {}, &error)) << error;
    writeFile(src.file("long.srt"), srt);
    mm::Request r;
    r.mode = mm::Request::Mode::Subtitles;
    r.subtitles = src.file("long.srt");
    r.recording = src.file("long.mp3");
    r.outBase = data("long");
    const mm::Result res = mm::makeModule(r);
    ASSERT_EQ(res.status, mm::Result::Status::Done) << res.error;
    ASSERT_EQ(res.modules, (std::vector<std::string>{data("long-01.txt"), data("long-02.txt")}));
    EXPECT_FALSE(fs::exists(data("long.mp3")));
    // The parts together are the recording, byte for byte.
    EXPECT_EQ(readFile(data("long-01.mp3")) + readFile(data("long-02.mp3")), readFile(src.file("long.mp3")));
    for (int part = 1; part <= 2; ++part) {
        SCOPED_TRACE(part);
        const std::string base = "long-0" + std::to_string(part);
        const PosFile pos(readFile(data(base + ".pos")));
        ASSERT_EQ(pos.count(), kCues / 2);
        auto dec = fx::decodeMp3(data(base + ".mp3"));
        ASSERT_TRUE(dec);
        for (int j : {0, 1, kCues / 2 - 1}) {
            // The tone is where the part's positions say, and not before.
            const long b = pos.record(j).begin * static_cast<long>(rate) / kPosUnitsPerSecond;
            const long e = pos.record(j).end * static_cast<long>(rate) / kPosUnitsPerSecond;
            auto level = [&](long from, long to) {
                double sum = 0;
                for (long i = std::max(0L, from); i < std::min<long>(to, static_cast<long>(dec->samples.size())); ++i)
                    sum += std::abs(dec->samples[static_cast<size_t>(i)]);
                return sum / static_cast<double>(std::max(1L, to - from));
            };
            EXPECT_GT(level(b + 160, e - 160), 5000) << j;
            EXPECT_LT(level(b - 1600, b - 320), 500) << j;
        }
        ASSERT_EQ(db.AddItems(base + ".txt", 7), kAddOk);
    }
    EXPECT_EQ(items().size(), static_cast<size_t>(kCues));
}

// Every file of a folder, hidden ones too, with its bytes.
std::map<std::string, std::string> folderFiles(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out[e.path().filename().string()] = readFile(e.path().string());
    return out;
}

// Where the maker writes, with a short recording and its subtitles (a module
// of three sentences in a moment): never over a file, and all its files or
// none of them.
class MakerOutput : public MakeModule {
protected:
    void SetUp() override {
        MakeModule::SetUp();
        fx::Pcm pcm = fx::silence(0.0, 16000);
        std::string srt;
        for (int k = 0; k < 3; ++k) {
            fx::append(pcm, fx::silence(0.25, 16000));
            fx::append(pcm, fx::tone(0.5, 300 + 50 * k, 16000));
            fx::append(pcm, fx::silence(0.25, 16000));
            srt += std::to_string(k + 1) + "\n00:00:0" + std::to_string(k) + ",250 --> 00:00:0" + std::to_string(k) +
                   ",750\nSentence number " + std::to_string(k + 1) + ".\n\n";
        }
        std::string error;
        ASSERT_TRUE(fx::makeMp3(src.file("rec.mp3"), pcm, {}, &error)) << error;
        writeFile(src.file("rec.srt"), srt);
    }
    mm::Request request(const std::string& base) const {
        mm::Request r;
        r.mode = mm::Request::Mode::Subtitles;
        r.subtitles = src.file("rec.srt");
        r.recording = src.file("rec.mp3");
        r.outBase = data(base);
        return r;
    }
    void clearData() {
        fs::remove_all(dir.path() / "Data");
        fs::create_directory(dir.path() / "Data");
    }
};

// Another module's files, an earlier long module's parts, the subtitles
// being read: the maker refuses, says which file, and writes nothing (it
// replaced them and deleted the other module's .txr). A recording lying
// where the module's MP3 goes is taken as it is.
TEST_F(MakerOutput, NeverWritesOverAFileAndThenWritesNothing) {
    const struct {
        const char* what;
        std::vector<std::string> there;  // files in Data before
        bool subtitlesInData;            // the subtitles are Data/film.txt
        bool recordingInData;            // the recording is Data/film.mp3
        mm::Result::Status status;
    } cases[] = {
        {"another module's files", {"film.mp3", "film.pos", "film.txt", "film.txr"}, false, false,
         mm::Result::Status::WouldOverwrite},
        {"an earlier long module's parts", {"film-01.mp3", "film-01.txt", "film-02.pos"}, false, false,
         mm::Result::Status::WouldOverwrite},
        {"the subtitles named like the module's text", {}, true, false, mm::Result::Status::WouldOverwrite},
        {"the recording where the module's MP3 goes", {}, false, true, mm::Result::Status::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearData();
        for (const std::string& f : c.there) writeFile(data(f), "the learner's " + f);
        mm::Request r = request("film");
        if (c.subtitlesInData) {
            fs::copy_file(r.subtitles, data("film.txt"));
            r.subtitles = data("film.txt");
        }
        if (c.recordingInData) {
            fs::copy_file(r.recording, data("film.mp3"));
            r.recording = data("film.mp3");
        }
        const auto before = folderFiles(dir.path() / "Data");
        const mm::Result res = mm::makeModule(r);
        EXPECT_EQ(res.status, c.status) << res.error;
        const auto after = folderFiles(dir.path() / "Data");
        if (c.status == mm::Result::Status::Done) {
            EXPECT_EQ(after.at("film.mp3"), before.at("film.mp3"));
            EXPECT_EQ(after.size(), 3u) << "film.mp3, film.pos, film.txt";
            continue;
        }
        EXPECT_EQ(after, before);
        EXPECT_NE(res.error.find(data(c.subtitlesInData ? "film.txt" : c.there.front())), std::string::npos) << res.error;
        EXPECT_NE(res.error.find("writes over no file"), std::string::npos) << res.error;
    }
}

// A place taken while the maker works (another program, a second maker):
// nothing is moved in, the files moved before it go back out, and no
// temporary file stays in Data.
TEST_F(MakerOutput, APlaceTakenMeanwhileStopsTheWholeModule) {
    mm::Request r = request("film");
    bool once = false;
    r.progress = [&](double, const std::string&) {
        if (!std::exchange(once, true)) writeFile(data("film.txt"), "written meanwhile");
    };
    const mm::Result res = mm::makeModule(r);
    EXPECT_EQ(res.status, mm::Result::Status::WouldOverwrite) << res.error;
    EXPECT_TRUE(res.modules.empty());
    EXPECT_EQ(folderFiles(dir.path() / "Data"), (std::map<std::string, std::string>{{"film.txt", "written meanwhile"}}));
}

// The command: the same refusals with exit status 4; the plain-text form
// checks before it speaks a word, and one that fails half-way (a picture
// that is not there) leaves no module file and no temporary folder.
TEST_F(MakerOutput, TheCommandRefusesAndLeavesNothingBehind) {
    const std::string tool = std::string(LX_BINARY_DIR) + "/tools/lx-makemodule";
    ScratchDir tmp("lx-mm-tmp");
    const std::string env = "TMPDIR=" + fx::shellQuote(tmp.path().string()) + " ";
    writeFile(data("my.txt"), "My own sentence.\n");
    writeFile(data("film.pos"), "another module's");
    writeFile(src.file("pics.txt"), "A sentence with a picture.\t\tnot-there.jpg\n");
    const struct {
        const char* what;
        std::string args;
        int status;
        const char* said;
    } cases[] = {
        {"the plain text names itself", fx::shellQuote(data("my.txt")) + " " + fx::shellQuote(data("my")), 4,
         "my.txt is there already"},
        {"subtitles over another module", "--subs " + fx::shellQuote(src.file("rec.srt")) + " " +
                                              fx::shellQuote(src.file("rec.mp3")) + " " + fx::shellQuote(data("film")),
         4, "film.pos is there already"},
        {"a name that begins with a dot", fx::shellQuote(src.file("pics.txt")) + " " + fx::shellQuote(data(".hidden")),
         1, "may not begin with a dot"},
        {"a picture that is not there", fx::shellQuote(src.file("pics.txt")) + " " + fx::shellQuote(data("pics")), 1,
         "not-there.jpg"},
    };
    const auto before = folderFiles(dir.path() / "Data");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        fx::run(env + fx::shellQuote(tool) + " " + c.args + " 2>&1; echo \"status $?\"", &out);
        EXPECT_NE(out.find("status " + std::to_string(c.status)), std::string::npos) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_EQ(folderFiles(dir.path() / "Data"), before);
        EXPECT_TRUE(fs::is_empty(tmp.path())) << "a temporary folder stayed";
    }
}

// Write failures say the system's reason, and none when there is none
// (they said "cannot write it (Success)").
TEST(MakerFiles, WriteFailuresSayTheirReason) {
    ScratchDir d("lx-mm-write");
    writeFile(d.file("a-file"), "x");
    std::string error;
    EXPECT_FALSE(mm::writeWhole(d.file("a-file/inside.pos"), "bytes", &error));
    EXPECT_NE(error.find("inside.pos: cannot write it (Not a directory)"), std::string::npos) << error;
    EXPECT_EQ(error.find("Success"), std::string::npos);
}

}  // namespace
