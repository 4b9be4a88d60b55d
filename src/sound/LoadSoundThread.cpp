#include "sound/LoadSoundThread.h"

#include "sound/slowdown.h"

LoadSoundThread::LoadSoundThread(Report report)
    : m_report(std::move(report)), m_thLoadSound({[this](LoadOrder& o) { Entry(o); }, {}, {}}) {
    // The learner's recordings: their indexes are kept in the cache folder, so that
    // the first sentence of the next session is as quick as the others. (Set
    // before any order is posted, so before the worker reads it.)
    m_reader.bKeepFrameIndex = true;
}

LoadSoundThread::~LoadSoundThread() { end(); }

void LoadSoundThread::order(LoadOrder order) { m_thLoadSound.post(std::move(order)); }

void LoadSoundThread::cancel() { m_thLoadSound.drop(); }

void LoadSoundThread::end() { m_thLoadSound.end(); }

size_t LoadSoundThread::busy() { return m_thLoadSound.pending(); }

void LoadSoundThread::Entry(LoadOrder& order) {
    SoundReady ready{order.ticket, order.slot, order.id, nullptr, nullptr};
    if (!order.missing) {
        ready.original = MakeSound(m_reader, order.source, order.params);
        ready.image = slowedImage(ready.original, order.params.iPlaySpeed);
    }
    if (m_report) m_report(std::move(ready));
}
