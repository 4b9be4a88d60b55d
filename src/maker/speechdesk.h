#pragma once
// The speech desk: compares the learner's recordings with their sentences on
// a worker of its own, so that the recording view never waits for it. The GUI
// thread sends a command (the sentence, its sound, the recording); the worker
// hands the report to the report function (on the worker: the owner passes it
// to the GUI thread). Only the newest command counts: one still waiting when
// another comes is dropped, as the learner has moved on.
//
// The sentence's analysis (its words found with the synthesizer) is kept for
// the next attempt at the same sentence. The destructor waits for a
// comparison under way; no report comes after it.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "maker/speechcompare.h"
#include "sound/worker.h"

namespace makemodule {

struct SpeechCommand {
    int sentenceId = -1;
    std::string sentence;  // as written, UTF-8
    // Mono samples (-1..1): the sentence's own sound and the learner's attempt.
    std::vector<float> reference, attempt;
    int referenceRate = 0, attemptRate = 0;
};

struct SpeechReport {
    unsigned long ticket = 0;  // the command's, as send() gave it
    int sentenceId = -1;
    Comparison comparison;
};

class SpeechDesk {
public:
    using Report = std::function<void(SpeechReport)>;
    explicit SpeechDesk(Report report);
    SpeechDesk(const SpeechDesk&) = delete;
    SpeechDesk& operator=(const SpeechDesk&) = delete;

    // Drops a command still waiting; its ticket comes back with its report.
    unsigned long send(SpeechCommand command);
    // Commands waiting or being served (tests wait for 0).
    size_t busy() { return m_worker.pending(); }

private:
    struct Order {
        unsigned long ticket = 0;
        SpeechCommand command;
    };
    void serve(Order& order);

    Report m_report;
    std::atomic<unsigned long> m_lastTicket{0};
    // The worker's own: the last sentence analysed.
    int m_referenceId = -1;
    std::string m_referenceText;
    Reference m_reference;
    SoundWorker<Order> m_worker;  // last: it ends before the members it uses go
};

}  // namespace makemodule
