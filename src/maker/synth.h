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

private:
    std::unique_lock<std::mutex> lock_;
    int rate_ = 0;
};

}  // namespace makemodule
