// Comparing spoken attempts with a sentence's own sound, on speech made by
// the flite synthesizer: the sentence in one voice, the attempts in others
// (faster or slower, higher or lower, a pause before, noise).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/childprocess.h"
#include "common/testutil.h"
#include "fixtures/speech.h"
#include "maker/pitch.h"
#include "maker/speechcompare.h"
#include "maker/speechdesk.h"

namespace mm = makemodule;

namespace {

std::vector<float> floats(const fx::Pcm& p) {
    std::vector<float> f(p.samples.size());
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<float>(p.samples[i]) / 32768.0f;
    return f;
}

// Spoken once per run and shared by the tests.
const fx::SpokenWords& spoken(const std::string& text, const fx::SpeechOptions& o) {
    static std::map<std::string, fx::SpokenWords> made;
    const std::string key = text + "|" + o.voice + "|" + std::to_string(o.tempo) + "|" + std::to_string(o.pitchCents) + "|" +
                            std::to_string(o.rate) + "|" + std::to_string(o.lead);
    auto it = made.find(key);
    if (it == made.end()) {
        std::string error;
        auto w = fx::speakWords(text, o, &error);
        EXPECT_TRUE(w) << error;
        it = made.emplace(key, w ? std::move(*w) : fx::SpokenWords{}).first;
    }
    return it->second;
}

fx::SpeechOptions sentenceVoice() {
    fx::SpeechOptions o;
    o.voice = "slt";
    o.rate = 22050;
    o.lead = 0.3;
    o.tail = 0.3;
    o.noise = 0.003;
    return o;
}

// A learner as the recording view records one: 11025 Hz, a pause before
// speaking and after.
fx::SpeechOptions learnerVoice(const std::string& voice, double tempo, int cents) {
    fx::SpeechOptions o;
    o.voice = voice;
    o.tempo = tempo;
    o.pitchCents = cents;
    o.rate = 11025;
    o.lead = 0.7;
    o.tail = 0.8;
    o.noise = 0.008;
    o.seed = 5;
    return o;
}

const mm::Reference& reference(const std::string& sentence) {
    static std::map<std::string, mm::Reference> made;
    auto it = made.find(sentence);
    if (it == made.end()) {
        const fx::SpokenWords& s = spoken(sentence, sentenceVoice());
        const std::vector<float> x = floats(s.pcm);
        it = made.emplace(sentence, mm::prepareReference(x.data(), x.size(), s.pcm.rate, sentence)).first;
    }
    return it->second;
}

mm::Comparison attempt(const std::string& sentence, const std::string& said, const fx::SpeechOptions& o) {
    const fx::SpokenWords& s = spoken(said, o);
    const std::vector<float> x = floats(s.pcm);
    return mm::compareSpeech(reference(sentence), x.data(), x.size(), s.pcm.rate);
}

size_t marked(const mm::Comparison& c) {
    return static_cast<size_t>(std::count_if(c.words.begin(), c.words.end(), [](const mm::WordResult& w) { return w.mark != mm::WordMark::Good; }));
}

}  // namespace

TEST(SplitWords, TakesTheWordsOutOfTheirPunctuation) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"The cat sat.", {"The", "cat", "sat"}},
        {"  \"Well,\" he said -- and left...", {"Well", "he", "said", "and", "left"}},
        {"It's a well-known U.S. rule, isn't it?", {"It's", "a", "well-known", "U.S", "rule", "isn't", "it"}},
        {"“Quoted”—and dashed…then (bracketed)!", {"Quoted", "and", "dashed", "then", "bracketed"}},
        {"In 1995, 3 cats ate 12.5 kg.", {"In", "1995", "3", "cats", "ate", "12.5", "kg"}},
        {"Café naïve — Привет, мир!", {"Café", "naïve", "Привет", "мир"}},
        {"... — !? ", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<mm::TextWord> w = mm::splitWords(c.text);
        std::vector<std::string> got;
        for (const mm::TextWord& x : w) {
            got.push_back(x.text);
            // The offsets point at the word in the sentence.
            EXPECT_EQ(c.text.substr(x.offset, x.length), x.text);
        }
        EXPECT_EQ(got, c.words);
    }
}

TEST(WordTimes, FindsTheWordsOfASentenceInItsOwnSound) {
    // The synthesizer that aligns (espeak-ng) is not the one that spoke.
    for (const std::string sentence : {"The children were playing football in the park after school.",
                                       "Could you tell me where the nearest post office is?"}) {
        SCOPED_TRACE(sentence);
        const fx::SpokenWords& s = spoken(sentence, sentenceVoice());
        const mm::Reference& r = reference(sentence);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.words.times.size(), s.truth.size());
        size_t within = 0;
        for (size_t k = 0; k < s.truth.size(); ++k) {
            SCOPED_TRACE(r.words.words[k].text);
            within += std::abs(r.words.times[k].first - s.truth[k].first) <= 0.1;
            within += std::abs(r.words.times[k].second - s.truth[k].second) <= 0.1;
            EXPECT_NEAR(r.words.times[k].first, s.truth[k].first, 0.25);
            EXPECT_NEAR(r.words.times[k].second, s.truth[k].second, 0.25);
            EXPECT_LE(r.words.times[k].first, r.words.times[k].second);
            if (k > 0) {
                EXPECT_GE(r.words.times[k].first, r.words.times[k - 1].first);
            }
        }
        EXPECT_GE(static_cast<double>(within), 0.8 * 2.0 * static_cast<double>(s.truth.size()));
    }
}

// Edited or synthesized sound often holds pauses of digital silence (zeros):
// a second of it between two halves of the sentence must not pull the words
// out of place (they were put up to 1.8 s off, and an attempt scored 0). A
// bound that faces digital silence may still take in some of it (up to about
// 0.3 s, not heard), as at the sentence's ends.
TEST(WordTimes, APauseOfDigitalSilenceInsideTheSentenceLeavesTheWordsInPlace) {
    fx::SpeechOptions o = sentenceVoice();
    o.noise = 0;
    const fx::SpokenWords& first = spoken("Good morning!", o);
    const fx::SpokenWords& second = spoken("How are you?", o);
    ASSERT_EQ(first.pcm.rate, second.pcm.rate);
    fx::Pcm joined = first.pcm;
    joined.samples.resize(joined.samples.size() + static_cast<size_t>(joined.rate), 0);
    const double offset = joined.seconds();
    joined.samples.insert(joined.samples.end(), second.pcm.samples.begin(), second.pcm.samples.end());
    std::vector<std::pair<double, double>> truth = first.truth;
    for (const auto& [a, b] : second.truth) truth.emplace_back(a + offset, b + offset);

    const std::string sentence = "Good morning! How are you?";
    const std::vector<float> x = floats(joined);
    const mm::Reference r = mm::prepareReference(x.data(), x.size(), joined.rate, sentence);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.words.times.size(), truth.size());
    for (size_t k = 0; k < truth.size(); ++k) {
        SCOPED_TRACE(r.words.words[k].text);
        EXPECT_NEAR(r.words.times[k].first, truth[k].first, 0.35);
        EXPECT_NEAR(r.words.times[k].second, truth[k].second, 0.35);
    }
    // The sentence said by a learner, with a pause of its own length.
    const fx::SpokenWords& said = spoken(sentence, learnerVoice("rms", 1.0, 0));
    const std::vector<float> y = floats(said.pcm);
    const mm::Comparison c = mm::compareSpeech(r, y.data(), y.size(), said.pcm.rate);
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_GT(c.score, 20);
}

TEST(SpeechComparison, TellsTheSameSentenceFromAChangedOrAnotherOne) {
    struct Case {
        std::string sentence, other, leftOut, replaced;
        size_t leftWord, replacedWord;
        fx::SpeechOptions learner;
    };
    const std::vector<Case> cases = {
        {"The children were playing football in the park after school.",
         "Please remember to turn off the lights when you go out.",
         "The children were playing in the park after school.",
         "The children were playing football in the garden after school.", 4, 7, learnerVoice("rms", 1.1, -200)},
        {"Could you tell me where the nearest post office is?",
         "We should leave early if we want to find a good seat.",
         "Could you tell me where the post office is?",
         "Could you tell me where the nearest railway office is?", 6, 7, learnerVoice("awb", 0.9, 150)},
        {"My sister bought a small red car last week.",
         "The old bridge was closed for repairs.",
         "My sister bought a red car last week.",
         "My sister bought a small blue car last week.", 4, 5, learnerVoice("kal16", 1.0, 250)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        const size_t words = mm::splitWords(c.sentence).size();
        const mm::Comparison same = attempt(c.sentence, c.sentence, c.learner);
        const mm::Comparison other = attempt(c.sentence, c.other, c.learner);
        const mm::Comparison left = attempt(c.sentence, c.leftOut, c.learner);
        const mm::Comparison replaced = attempt(c.sentence, c.replaced, c.learner);
        for (const mm::Comparison* x : {&same, &other, &left, &replaced}) {
            ASSERT_TRUE(x->ok) << x->error;
            // One entry per word of the sentence, whatever was said.
            ASSERT_EQ(x->words.size(), words);
        }
        // A voice unlike the sentence's loses points and gets a word marked
        // now and then (the benchmark measures how often); another sentence
        // scores far lower and most of its words are marked.
        EXPECT_GE(same.score, other.score + 30);
        EXPECT_LE(other.score, 30);
        EXPECT_LE(marked(same), words / 4);
        EXPECT_GE(marked(other), words / 2);
        EXPECT_NE(left.words[c.leftWord].mark, mm::WordMark::Good) << c.leftOut;
        EXPECT_NE(replaced.words[c.replacedWord].mark, mm::WordMark::Good) << c.replaced;
        EXPECT_GT(same.score, left.score);
        EXPECT_GT(same.score, replaced.score);
        // A word not found has no stretch; the others lie in order within the attempt.
        for (const mm::Comparison* x : {&same, &left, &replaced})
            for (size_t k = 0; k < words; ++k) {
                const mm::WordResult& w = x->words[k];
                if (w.mark == mm::WordMark::Missed) {
                    EXPECT_LT(w.start, 0);
                    continue;
                }
                EXPECT_GE(w.start, 0.0);
                EXPECT_LT(w.start, w.end);
            }
    }
}

TEST(SpeechComparison, FindsTheWordsInTheAttemptWhereTheyWereSaid) {
    const std::string sentence = "The children were playing football in the park after school.";
    const fx::SpeechOptions o = learnerVoice("rms", 0.9, -150);
    const fx::SpokenWords& s = spoken(sentence, o);
    const mm::Comparison c = attempt(sentence, sentence, o);
    ASSERT_TRUE(c.ok) << c.error;
    ASSERT_EQ(c.words.size(), s.truth.size());
    for (size_t k = 0; k < s.truth.size(); ++k) {
        SCOPED_TRACE(c.words[k].word.text);
        EXPECT_NEAR(c.words[k].start, s.truth[k].first, 0.15);
        EXPECT_NEAR(c.words[k].end, s.truth[k].second, 0.15);
    }
}

TEST(SpeechComparison, RefusesSilenceAndSentencesWithoutWords) {
    const std::string sentence = "My sister bought a small red car last week.";
    std::vector<float> quiet(11025 * 3, 0.0f);
    std::vector<float> hiss(quiet.size());
    uint32_t r = 1;
    for (float& v : hiss) v = 0.01f * (static_cast<float>((r = r * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f);
    for (const std::vector<float>* x : {&quiet, &hiss}) {
        const mm::Comparison c = mm::compareSpeech(reference(sentence), x->data(), x->size(), 11025);
        EXPECT_FALSE(c.ok);
        EXPECT_EQ(c.error, "nothing was said in the recording");
    }
    const mm::Reference silent = mm::prepareReference(quiet.data(), quiet.size(), 11025, sentence);
    EXPECT_FALSE(silent.ok);
    EXPECT_FALSE(silent.error.empty());
    const fx::SpokenWords& s = spoken(sentence, sentenceVoice());
    const std::vector<float> x = floats(s.pcm);
    const mm::Reference noWords = mm::prepareReference(x.data(), x.size(), s.pcm.rate, " -- ... ");
    EXPECT_FALSE(noWords.ok);
    const mm::Comparison c = mm::compareSpeech(noWords, x.data(), x.size(), s.pcm.rate);
    EXPECT_FALSE(c.ok);
}

TEST(SpeechComparison, LaysTheAttemptsMelodyOnTheSentencesTimeLine) {
    // The same voice four semitones higher and slower: where both have voice,
    // the attempt's curve is the sentence's times 2^(4/12).
    const std::string sentence = "Could you tell me where the nearest post office is?";
    fx::SpeechOptions o = sentenceVoice();
    o.pitchCents = 400;
    o.tempo = 0.85;
    o.rate = 11025;
    o.lead = 1.0;
    const mm::Comparison c = attempt(sentence, sentence, o);
    ASSERT_TRUE(c.ok) << c.error;
    ASSERT_EQ(c.referencePitch.size(), c.learnerPitch.size());
    std::vector<double> ratio;
    for (size_t i = 0; i < c.referencePitch.size(); ++i)
        if (c.referencePitch[i] > 0 && c.learnerPitch[i] > 0) ratio.push_back(c.learnerPitch[i] / c.referencePitch[i]);
    ASSERT_GT(ratio.size(), c.referencePitch.size() / 3);
    std::sort(ratio.begin(), ratio.end());
    EXPECT_NEAR(ratio[ratio.size() / 2], std::pow(2.0, 4.0 / 12), 0.04);
    // Most points agree, not only the median.
    const auto near = std::count_if(ratio.begin(), ratio.end(), [](double q) { return std::abs(q / std::pow(2.0, 4.0 / 12) - 1) < 0.08; });
    EXPECT_GT(static_cast<double>(near), 0.7 * static_cast<double>(ratio.size()));
    // The curves start where the sentence's speech does.
    const mm::Reference& r = reference(sentence);
    EXPECT_NEAR(c.curveStart, r.words.times.front().first, 0.15);
}

TEST(PitchCurve, FollowsAVoiceFromLowToHigh) {
    // Pulses through a resonance, as a voice is: F0 steps through the range,
    // at the rates recordings and modules have.
    for (int rate : {11025, 22050, 44100}) {
        for (double f0 : {75.0, 110.0, 180.0, 260.0, 420.0}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, F0 " + std::to_string(f0));
            std::vector<float> x(static_cast<size_t>(rate));  // 1 s
            double phase = 0;
            for (size_t i = 0; i < x.size(); ++i) {
                phase += f0 / rate;
                const double t = phase - std::floor(phase);
                x[i] = static_cast<float>(0.3 * std::exp(-t * 8) * std::sin(2 * M_PI * 700 * t / f0));
            }
            const std::vector<float> p = mm::pitchCurve(x.data(), x.size(), rate);
            ASSERT_NEAR(static_cast<double>(p.size()), 100, 2);
            size_t right = 0;
            for (size_t j = 5; j + 5 < p.size(); ++j) right += std::abs(p[j] / f0 - 1) < 0.02;
            EXPECT_GE(right, p.size() - 12);
        }
    }
    // Silence and noise have no pitch.
    std::vector<float> quiet(11025, 0.0f), noise(11025);
    uint32_t r = 7;
    for (float& v : noise) v = 0.3f * (static_cast<float>((r = r * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f);
    for (const std::vector<float>* x : {&quiet, &noise}) {
        const std::vector<float> p = mm::pitchCurve(x->data(), x->size(), 11025);
        EXPECT_LE(std::count_if(p.begin(), p.end(), [](float f) { return f > 0; }), 5);
    }
}

// The worker the recording view uses: a report for each command served, the
// sentence analysed once for several attempts, a command still waiting
// replaced by a newer one, and no report once the desk is gone.
TEST(SpeechDesk, ServesTheNewestAttemptAndReportsNothingAfterItsEnd) {
    const std::string sentence = "My sister bought a small red car last week.";
    const fx::SpokenWords& ref = spoken(sentence, sentenceVoice());
    const fx::SpokenWords& said = spoken(sentence, learnerVoice("rms", 1.1, -200));
    auto command = [&](int id) {
        mm::SpeechCommand c;
        c.sentenceId = id;
        c.sentence = sentence;
        c.reference = floats(ref.pcm);
        c.referenceRate = ref.pcm.rate;
        c.attempt = floats(said.pcm);
        c.attemptRate = said.pcm.rate;
        return c;
    };
    std::mutex m;
    std::vector<mm::SpeechReport> reports;
    auto wait = [&](size_t n) {
        for (int i = 0; i < 6000; ++i) {
            {
                std::lock_guard<std::mutex> lock(m);
                if (reports.size() >= n) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    {
        mm::SpeechDesk desk([&](mm::SpeechReport r) {
            std::lock_guard<std::mutex> lock(m);
            reports.push_back(std::move(r));
        });
        const unsigned long first = desk.send(command(3));
        ASSERT_TRUE(wait(1));
        // Three more while the worker is idle or busy: the last always comes.
        desk.send(command(3));
        desk.send(command(4));
        const unsigned long last = desk.send(command(3));
        ASSERT_TRUE(wait(2));
        for (int i = 0; i < 6000 && desk.busy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(desk.busy(), 0u);
        std::lock_guard<std::mutex> lock(m);
        EXPECT_EQ(reports.front().ticket, first);
        EXPECT_EQ(reports.back().ticket, last);
        EXPECT_LE(reports.size(), 4u);
        for (const mm::SpeechReport& r : reports) {
            ASSERT_TRUE(r.comparison.ok) << r.comparison.error;
            EXPECT_EQ(r.comparison.words.size(), mm::splitWords(sentence).size());
        }
        // The same attempt at the same sentence scores the same, analysed once or again.
        EXPECT_EQ(reports.front().comparison.score, reports.back().comparison.score);
        desk.send(command(5));  // still under way or waiting when the desk ends
    }
    // The desk's end waited for the attempt under way, if it was taken up:
    // at most its one report, the last; the reports are read without the lock.
    const auto fives = std::count_if(reports.begin(), reports.end(), [](const mm::SpeechReport& r) { return r.sentenceId == 5; });
    EXPECT_LE(fives, 1);
    if (fives) {
        EXPECT_EQ(reports.back().sentenceId, 5);
    }
}

namespace {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

ToolRun speechcheck(const std::vector<std::string>& args, const ScratchDir& dir) {
    std::vector<std::string> all{std::string(LX_BINARY_DIR) + "/tools/lx-speechcheck"};
    all.insert(all.end(), args.begin(), args.end());
    ToolRun r;
    {
        ChildProcess p(all, ChildProcess::Options({}, RLIM_INFINITY, dir.file("out"), dir.file("err")));
        r.status = p.wait();
    }
    std::ifstream o(dir.file("out")), e(dir.file("err"));
    r.out.assign(std::istreambuf_iterator<char>(o), {});
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    return r;
}

}  // namespace

TEST(SpeechCheckCommand, PrintsTheComparisonAsJson) {
    ScratchDir dir("lx-speechcheck");
    const std::string sentence = "The children were playing football in the park after school.";
    const std::string leftOut = "The children were playing in the park after school.";
    // The sentence's sound as a module has it (MP3), the attempt as a WAV file.
    std::string error;
    ASSERT_TRUE(fx::makeMp3(dir.file("ref.mp3"), spoken(sentence, sentenceVoice()).pcm, {}, &error)) << error;
    ASSERT_TRUE(fx::writeWav(dir.file("try.wav"), spoken(leftOut, learnerVoice("rms", 1.1, -200)).pcm));
    const ToolRun r = speechcheck({dir.file("ref.mp3"), dir.file("try.wav"), sentence}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    ASSERT_TRUE(j["score"].is_number_integer());
    EXPECT_GE(j["score"].get<int>(), 0);
    EXPECT_LE(j["score"].get<int>(), 100);
    const std::vector<mm::TextWord> words = mm::splitWords(sentence);
    ASSERT_EQ(j["words"].size(), words.size());
    ASSERT_EQ(j["reference_words"].size(), words.size());
    double lastStart = -1;
    for (size_t k = 0; k < words.size(); ++k) {
        SCOPED_TRACE(words[k].text);
        const nlohmann::json& w = j["words"][k];
        EXPECT_EQ(w["word"], words[k].text);
        ASSERT_TRUE(w["cost"].is_number());
        const std::string mark = w["mark"];
        EXPECT_TRUE(mark == "good" || mark == "missed" || mark == "different") << mark;
        // A word not found has no stretch; found ones lie in the attempt.
        if (mark == "missed") {
            EXPECT_TRUE(w["start"].is_null());
            EXPECT_TRUE(w["end"].is_null());
        } else {
            ASSERT_TRUE(w["start"].is_number());
            EXPECT_LT(w["start"].get<double>(), w["end"].get<double>());
        }
        const nlohmann::json& rw = j["reference_words"][k];
        EXPECT_EQ(rw["word"], words[k].text);
        EXPECT_EQ(rw.size(), 3u);  // word, start, end
        ASSERT_TRUE(rw["start"].is_number());
        EXPECT_GE(rw["start"].get<double>(), lastStart);
        EXPECT_LE(rw["start"].get<double>(), rw["end"].get<double>());
        lastStart = rw["start"].get<double>();
    }
    EXPECT_EQ(j["words"][4]["mark"], "missed");  // "football"
}

TEST(SpeechCheckCommand, SaysWhatIsWrongWithItsInput) {
    ScratchDir dir("lx-speechcheck");
    const std::string sentence = "My sister bought a small red car last week.";
    ASSERT_TRUE(fx::writeWav(dir.file("ref.wav"), spoken(sentence, sentenceVoice()).pcm));
    ASSERT_TRUE(fx::writeWav(dir.file("quiet.wav"), fx::silence(3, 11025)));
    std::ofstream(dir.file("text.wav")) << "not a sound at all";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // in the error output
    };
    const std::vector<Case> cases = {
        {{dir.file("ref.wav"), dir.file("quiet.wav")}, 2, "usage: lx-speechcheck"},
        {{dir.file("ref.wav"), dir.file("none.wav"), sentence}, 1, "none.wav"},
        {{dir.file("text.wav"), dir.file("ref.wav"), sentence}, 1, "text.wav"},
        {{dir.file("ref.wav"), dir.file("quiet.wav"), sentence}, 1, "nothing was said in the recording"},
        {{dir.file("ref.wav"), dir.file("ref.wav"), "?! --"}, 2, "no words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ToolRun r = speechcheck(c.args, dir);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    const ToolRun help = speechcheck({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: lx-speechcheck REFERENCE LEARNER TEXT"), std::string::npos);
}
