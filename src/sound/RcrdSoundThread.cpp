#include "sound/RcrdSoundThread.h"

RcrdSoundThread::RcrdSoundThread(AudioOut& out)
    : m_out(out), m_thRcrdSound({[this](Order& o) { Entry(o); }, {}, [this] {
                                     m_out.stopCapture();
                                     m_out.releaseThread();
                                 }}) {
    m_out.setCaptureFullHook([this] { m_thRcrdSound.post({}); });
}

RcrdSoundThread::~RcrdSoundThread() { end(); }

void RcrdSoundThread::record(std::function<void()> start) { m_thRcrdSound.replace({std::move(start)}); }

void RcrdSoundThread::end() {
    // No news of a full capture may come to a worker that has gone.
    m_out.setCaptureFullHook(nullptr);
    m_thRcrdSound.end();
}

size_t RcrdSoundThread::pending() { return m_thRcrdSound.pending(); }

void RcrdSoundThread::Entry(Order& order) {
    if (order.start) order.start();
    else m_out.stopCaptureIfDone();  // one step: a capture started meanwhile is left alone
}
