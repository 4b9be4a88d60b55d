#include "sound/LoadSoundThread.h"

LoadSoundThread::LoadSoundThread(Report report)
    : m_report(std::move(report)), m_thLoadSound({[this](LoadOrder& o) { Entry(o); }, {}, {}}) {}

LoadSoundThread::~LoadSoundThread() { end(); }

void LoadSoundThread::order(LoadOrder order) { m_thLoadSound.post(std::move(order)); }

void LoadSoundThread::cancel() { m_thLoadSound.drop(); }

void LoadSoundThread::end() { m_thLoadSound.end(); }

size_t LoadSoundThread::busy() { return m_thLoadSound.pending(); }

void LoadSoundThread::Entry(LoadOrder& order) {
    SoundReady ready{order.ticket, order.slot, order.id, nullptr};
    if (!order.missing) ready.image = MakeSound(m_reader, order.source, order.params);
    if (m_report) m_report(std::move(ready));
}
