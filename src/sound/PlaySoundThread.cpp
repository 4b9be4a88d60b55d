#include "sound/PlaySoundThread.h"

#include <algorithm>
#include <chrono>
#include <ctime>

PlaySoundThread::PlaySoundThread(AudioOut& out)
    : m_out(out),
      m_thPlaySound({[this](Command& c) { Entry(c); }, [this] { return repeat(); }, [this] { m_out.releaseThread(); }}) {}

PlaySoundThread::~PlaySoundThread() { end(); }

void PlaySoundThread::setSentence(int id, SoundImage image) {
    m_thPlaySound.post({Command::Sentence, id, std::move(image)});
}
void PlaySoundThread::play() { m_thPlaySound.post({Command::Play}); }
void PlaySoundThread::playRecording(SoundImage image) {
    m_thPlaySound.post({Command::Recording, -1, std::move(image)});
}
void PlaySoundThread::setLoop(bool on, int delaySeconds) {
    m_thPlaySound.post({Command::Loop, -1, nullptr, on, delaySeconds});
}

void PlaySoundThread::end() { m_thPlaySound.end(); }

size_t PlaySoundThread::pending() { return m_thPlaySound.pending(); }

void PlaySoundThread::start(const SoundImage& image) {
    m_len = SoundDuration(image) + 0.5f;
    m_started = static_cast<long long>(std::time(nullptr));
    if (image) m_out.play(image->data(), image->size());
}

void PlaySoundThread::Entry(Command& c) {
    switch (c.kind) {
        case Command::Sentence:
            // A play asked for while the sound was being made starts now.
            if (c.id != m_id) m_playWhenReady = false;
            m_id = c.id;
            m_current = std::move(c.image);
            if (m_current && m_playWhenReady) {
                m_playWhenReady = false;
                start(m_current);
            }
            break;
        case Command::Play:
            if (m_current) start(m_current);
            else m_playWhenReady = true;
            break;
        case Command::Recording:
            if (c.image) m_out.play(c.image->data(), c.image->size());
            break;
        case Command::Loop:
            m_loop = c.on;
            m_delay = c.delay;
            break;
    }
}

std::optional<SoundWorker<PlaySoundThread::Command>::Clock::time_point> PlaySoundThread::repeat() {
    if (!m_current || !m_loop || m_delay <= 0) return std::nullopt;
    // The sentence starts again once the wall clock in whole seconds is past
    // its last start by trunc(length) + the interval.
    auto lastSecond = [this] { return m_started + static_cast<long long>(m_len) + m_delay; };
    if (static_cast<long long>(std::time(nullptr)) > lastSecond()) start(m_current);
    const auto dueAt = std::chrono::system_clock::time_point(std::chrono::seconds(lastSecond() + 1));
    // time() may read a coarse clock that turns a few milliseconds after the
    // precise one: waking a little late saves waking twice.
    const auto left = std::max<std::chrono::system_clock::duration>(
        dueAt - std::chrono::system_clock::now() + std::chrono::milliseconds(20), std::chrono::milliseconds(5));
    return SoundWorker<Command>::Clock::now() +
           std::chrono::duration_cast<SoundWorker<Command>::Clock::duration>(left);
}
