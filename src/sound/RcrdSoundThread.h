#pragma once
// The recorder worker: opens the microphone for a recording the GUI thread
// prepared, and closes it once the back end says the recording is full.
#include <functional>

#include "sound/AudioOut.h"
#include "sound/worker.h"

class RcrdSoundThread {
public:
    explicit RcrdSoundThread(AudioOut& out);
    ~RcrdSoundThread();  // ends the worker (and any capture)
    RcrdSoundThread(const RcrdSoundThread&) = delete;
    RcrdSoundThread& operator=(const RcrdSoundThread&) = delete;

    // Runs start on the worker: it opens the capture of a recording the
    // owner prepared (and may find the recording given up meanwhile). An
    // order not yet taken up gives way to a newer one.
    void record(std::function<void()> start);
    void end();
    // Orders not yet done (tests wait for 0).
    size_t pending();

private:
    // A recording to start, or (none) a full capture to close.
    struct Order {
        std::function<void()> start;
    };
    void Entry(Order& order);

    AudioOut& m_out;
    SoundWorker<Order> m_thRcrdSound;
};
