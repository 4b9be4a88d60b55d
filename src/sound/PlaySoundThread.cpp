#include "sound/PlaySoundThread.h"

#include <chrono>
#include <ctime>

PlaySoundThread::PlaySoundThread(AudioOut& out) : m_out(out) {
    m_thPlaySound = std::thread([this] { Entry(); });
}

PlaySoundThread::~PlaySoundThread() { end(); }

void PlaySoundThread::push(Command c) {
    {
        std::lock_guard<std::mutex> lock(m_mtPlSnMutex);
        m_commands.push_back(std::move(c));
    }
    m_wake.notify_one();
}

void PlaySoundThread::setSentence(int id, SoundImage image) { push({Command::Sentence, id, std::move(image)}); }
void PlaySoundThread::play() { push({Command::Play}); }
void PlaySoundThread::playRecording(SoundImage image) { push({Command::Recording, -1, std::move(image)}); }
void PlaySoundThread::setLoop(bool on, int delaySeconds) {
    push({Command::Loop, -1, nullptr, on, delaySeconds});
}

void PlaySoundThread::end() {
    {
        std::lock_guard<std::mutex> lock(m_mtPlSnMutex);
        m_end = true;
    }
    m_wake.notify_one();
    if (m_thPlaySound.joinable()) m_thPlaySound.join();
}

size_t PlaySoundThread::pending() {
    std::lock_guard<std::mutex> lock(m_mtPlSnMutex);
    return m_commands.size() + (m_working ? 1 : 0);
}

void PlaySoundThread::start(const SoundImage& image) {
    m_len = SoundDuration(image) + 0.5f;
    m_started = static_cast<long long>(std::time(nullptr));
    if (image) m_out.play(image->data(), image->size());
}

void PlaySoundThread::Entry() {
    using namespace std::chrono_literals;
    for (;;) {
        std::deque<Command> commands;
        {
            std::unique_lock<std::mutex> lock(m_mtPlSnMutex);
            // Ten looks a second: the loop's next start is due on a whole second.
            m_wake.wait_for(lock, 100ms, [this] { return m_end || !m_commands.empty(); });
            if (m_end) break;
            commands.swap(m_commands);
            m_working = !commands.empty();
        }
        for (Command& c : commands) {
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
        const long long now = static_cast<long long>(std::time(nullptr));
        if (m_current && m_loop && m_delay > 0 && now > m_started + static_cast<long long>(m_len) + m_delay)
            start(m_current);
        if (!commands.empty()) {
            std::lock_guard<std::mutex> lock(m_mtPlSnMutex);
            m_working = false;
        }
    }
    m_out.releaseThread();
}
