/*
 * Speaks text through espeak-ng in synchronous mode and returns the samples and the word
 * positions. A Speaker locks a process-wide mutex for its whole life; open() initialises the
 * library once per process and installs collect as the callback, with an English voice and a
 * speaking rate. speak() points the callback's two global buffers at its own locals for one
 * espeak_Synth call, clears them once synthesis is done, then trims the silence and appends the
 * samples scaled to -1..1. The globals are only written while the lock is held, which is why open
 * and speak must be called through a living Speaker.
 */
#include "maker/synth.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "text/translate.h"

namespace makemodule {

namespace {
std::mutex g_espeak;
// Reset to 0 when no English voice is found, so the next open() initialises again.
int g_rate = 0;  // set once espeak-ng has started
std::vector<short>* g_sink = nullptr;
std::vector<Speaker::Word>* g_words = nullptr;

// Word events carry a 1-based character position; 0 is skipped and the rest become 0-based.
// Returning 0 lets synthesis go on.
int collect(short* wav, int n, espeak_EVENT* events) {
    if (g_sink && wav && n > 0) g_sink->insert(g_sink->end(), wav, wav + n);
    for (const espeak_EVENT* e = events; g_words && e && e->type != espeakEVENT_LIST_TERMINATED; ++e)
        if (e->type == espeakEVENT_WORD && e->text_position > 0 && e->sample >= 0)
            g_words->push_back({static_cast<size_t>(e->text_position - 1), static_cast<size_t>(e->sample)});
    return 0;
}
}  // namespace

// A second Speaker blocks until the first one is destroyed.
Speaker::Speaker() : lock_(g_espeak) {}
Speaker::~Speaker() = default;

bool Speaker::open(std::string* error) {
    if (g_rate <= 0) {
        // DONT_EXIT: a missing voice data folder must not end the program.
        const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (r <= 0) {
            if (error) *error = trs("the speech synthesizer espeak-ng cannot start (is the package espeak-ng-data installed?)");
            return false;
        }
        g_rate = r;
        espeak_SetSynthCallback(collect);
        if (espeak_SetVoiceByName("en-us") != EE_OK && espeak_SetVoiceByName("en") != EE_OK) {
            if (error) *error = trs("the speech synthesizer espeak-ng has no English voice");
            g_rate = 0;
            return false;
        }
        espeak_SetParameter(espeakRATE, 165, 0);
    }
    rate_ = g_rate;
    return true;
}

bool Speaker::speak(const std::string& utf8, std::vector<float>& out) {
    std::vector<Word> words;
    return speak(utf8, out, words);
}

bool Speaker::speak(const std::string& utf8, std::vector<float>& out, std::vector<Word>& words) {
    std::vector<short> wav;
    // words may already hold entries; a failure resizes back to this count, removing only this
    // call's entries.
    const size_t firstWord = words.size();
    g_sink = &wav;
    g_words = &words;
    // The length counts the terminating zero; POS_CHARACTER makes positions count characters, as
    // Word.character does.
    const espeak_ERROR e = espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    // Waits until all audio has passed through collect, so clearing the globals afterwards loses
    // nothing.
    espeak_Synchronize();
    g_sink = nullptr;
    g_words = nullptr;
    if (e != EE_OK || wav.empty()) {
        words.resize(firstWord);
        return false;
    }
    // espeak-ng pads with silence; the bounds must be those of the speech.
    size_t a = 0, b = wav.size();
    while (a < b && std::abs(wav[a]) < 200) ++a;
    while (b > a && std::abs(wav[b - 1]) < 200) --b;
    if (a >= b) {
        words.resize(firstWord);
        return false;
    }
    // Word starts are clamped into the speech and moved to their place in out: with a = 800, an
    // event at sample 1000 and 5000 samples already in out, the word starts at 5200.
    for (size_t k = firstWord; k < words.size(); ++k)
        words[k].sample = out.size() + (std::clamp(words[k].sample, a, b) - a);
    out.reserve(out.size() + (b - a));
    for (size_t i = a; i < b; ++i) out.push_back(static_cast<float>(wav[i]) / 32768.0f);
    return true;
}

}  // namespace makemodule
