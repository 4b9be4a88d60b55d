#pragma once
// The transcript spoken by the speech synthesizer (libespeak-ng), so that the
// recording can be matched against speech whose sentence bounds are known.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace makemodule {

class Speaker {
public:
    // espeak-ng keeps one state per process: a Speaker holds it while it lives.
    Speaker();
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;
    bool open(std::string* error);
    int rate() const { return rate_; }
    // The sentence's speech without the silence around it, appended to out
    // (mono, -1..1, at rate()). False when nothing could be said.
    bool speak(const std::string& utf8, std::vector<float>& out);
    // The same, and where each word the synthesizer read begins: its first
    // character (counted in characters from 0) and its first sample in out.
    struct Word {
        size_t character = 0;
        size_t sample = 0;
    };
    bool speak(const std::string& utf8, std::vector<float>& out, std::vector<Word>& words);

private:
    std::unique_lock<std::mutex> lock_;
    int rate_ = 0;
};

}  // namespace makemodule
