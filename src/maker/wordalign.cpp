#include "maker/wordalign.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "maker/align.h"
#include "maker/mfcc.h"
#include "maker/synth.h"

namespace makemodule {

namespace {

// Decodes the UTF-8 character at s[i] (a stray byte counts as itself) and
// its length.
char32_t codePoint(const std::string& s, size_t i, size_t* len) {
    const auto c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + static_cast<size_t>(n) > s.size()) n = 1;
    char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            n = 1;
            v = c;
            break;
        }
        v = (v << 6) | (b & 0x3F);
    }
    *len = static_cast<size_t>(n);
    return v;
}

bool isSpace(char32_t c) { return c <= 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000; }
// Dashes and the ellipsis stand between words even without spaces.
bool isBreak(char32_t c) { return c == 0x2013 || c == 0x2014 || c == 0x2015 || c == 0x2026 || c == '/'; }
bool isWordChar(char32_t c) {
    if (c < 0x80) return std::isalnum(static_cast<int>(c)) != 0;
    // Latin-1 punctuation and signs, general punctuation, CJK punctuation.
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
    if (c >= 0x2000 && c <= 0x206F) return false;
    if (c >= 0x3000 && c <= 0x303F) return false;
    return true;
}

}  // namespace

std::vector<TextWord> splitWords(const std::string& sentence) {
    std::vector<TextWord> words;
    size_t i = 0;
    while (i < sentence.size()) {
        // A token: up to a space, a dash or "--".
        size_t len = 0;
        char32_t c = codePoint(sentence, i, &len);
        if (isSpace(c) || isBreak(c)) {
            i += len;
            continue;
        }
        const size_t start = i;
        size_t end = i;
        while (end < sentence.size()) {
            c = codePoint(sentence, end, &len);
            if (isSpace(c) || isBreak(c) || sentence.compare(end, 2, "--") == 0) break;
            end += len;
        }
        i = end;
        // Punctuation around the word is not said.
        size_t a = start, b = start;
        bool any = false;
        for (size_t p = start; p < end; p += len) {
            c = codePoint(sentence, p, &len);
            if (!isWordChar(c)) continue;
            if (!any) a = p;
            any = true;
            b = p + len;
        }
        if (any) words.push_back({sentence.substr(a, b - a), a, b - a});
        if (i == end && sentence.compare(end, 2, "--") == 0) i += 2;
    }
    return words;
}

namespace {

// Characters before byte `offset`.
size_t characterAt(const std::string& s, size_t offset) {
    size_t n = 0, len = 0;
    for (size_t i = 0; i < offset && i < s.size(); i += len, ++n) codePoint(s, i, &len);
    return n;
}

}  // namespace

WordTimes findWords(const SpeechSound& sound, Stretch speech, const std::string& sentence) {
    WordTimes wt;
    wt.words = splitWords(sentence);
    if (wt.words.empty()) {
        wt.error = "the sentence has no words";
        return wt;
    }
    if (speech.size() < 5) {
        wt.error = "the sentence's sound holds no speech";
        return wt;
    }
    Speaker speaker;
    if (!speaker.open(&wt.error)) return wt;
    std::vector<float> said;
    std::vector<Speaker::Word> events;
    if (!speaker.speak(sentence, said, events)) {
        wt.error = "the speech synthesizer cannot say the sentence";
        return wt;
    }
    const SpeechSound synth = analyseSpeech(said.data(), said.size(), speaker.rate(), false);
    const size_t ns = synth.frames;
    if (ns < 2) {
        wt.error = "the speech synthesizer cannot say the sentence";
        return wt;
    }
    // Each word's first frame in the synthesizer's speech: its first event;
    // words it read together with the one before share that one's.
    const size_t nw = wt.words.size();
    std::vector<double> startSec(nw, -1.0);
    for (size_t k = 0; k < nw; ++k) {
        const size_t c0 = characterAt(sentence, wt.words[k].offset),
                     c1 = characterAt(sentence, wt.words[k].offset + wt.words[k].length);
        for (const Speaker::Word& e : events)
            if (e.character >= c0 && e.character < c1) {
                startSec[k] = static_cast<double>(e.sample) / speaker.rate();
                break;
            }
    }
    const double saidSec = static_cast<double>(said.size()) / speaker.rate();
    // Words without an event of their own (it reads some together) share the
    // time from the last known start to the next one evenly.
    for (size_t k = 0; k < nw;) {
        if (startSec[k] >= 0) {
            ++k;
            continue;
        }
        size_t j = k;
        while (j < nw && startSec[j] < 0) ++j;
        const double from = k > 0 ? startSec[k - 1] : 0.0, to = j < nw ? startSec[j] : saidSec;
        const size_t lead = k > 0 ? 1 : 0, pieces = j - k + lead;
        for (size_t q = k; q < j; ++q) startSec[q] = from + (to - from) * static_cast<double>(q - k + lead) / static_cast<double>(pieces);
        k = j;
    }
    for (size_t k = 1; k < nw; ++k) startSec[k] = std::max(startSec[k], startSec[k - 1]);
    // Frames of the synthesizer's speech, and the quiet it leaves after a word.
    const auto frameOf = [&](double sec) {
        return std::clamp<long>(std::lround((sec * kFeatureRate - kWindow / 2.0) / kHop), 0, static_cast<long>(ns) - 1);
    };
    std::vector<float> sorted(synth.level);
    std::sort(sorted.begin(), sorted.end());
    const float quiet = sorted[sorted.size() * 9 / 10] - 30.0f;

    const std::vector<float> b = voiceFeatures(sound.mfcc, speech);
    const WarpPath path = matchVoice(b, speech.size(), synth, Stretch{0, ns}, true).path;
    if (path.first.empty()) {
        wt.error = "the sentence's sound cannot be aligned with its text";
        return wt;
    }
    for (size_t k = 0; k < nw; ++k) {
        long f0 = frameOf(startSec[k]);
        long f1 = k + 1 < nw ? frameOf(startSec[k + 1]) - 1 : static_cast<long>(ns) - 1;
        f1 = std::max(f0, f1);
        // A pause after the word (a comma) is not part of it.
        while (f1 > f0 && synth.level[static_cast<size_t>(f1)] < quiet) --f1;
        while (f0 < f1 && synth.level[static_cast<size_t>(f0)] < quiet) ++f0;
        const double s = frameTime(static_cast<double>(speech.first) + path.first[static_cast<size_t>(f0)]) - kFrameSec / 2;
        const double e = frameTime(static_cast<double>(speech.first) + path.last[static_cast<size_t>(f1)]) + kFrameSec / 2;
        wt.times.emplace_back(s, std::max(s, e));
    }
    wt.ok = true;
    return wt;
}

}  // namespace makemodule
