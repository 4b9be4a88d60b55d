#include "sound/sound.h"

#include "text/settings.h"

std::atomic<bool> bDoPlayingLoop{false};
float fTLen = 1.0f;
int iStrtL = 0;
int iStrtR = 0;

namespace {
void setFlag(wxMutex& mutex, int& flag, int value) {
    wxMutexLocker lock(mutex);
    flag = value;
}
int getFlag(wxMutex& mutex, int& flag) {
    wxMutexLocker lock(mutex);
    return flag;
}
template <class T>
void finish(T*& thread, wxMutex& mutex, int& flag) {
    if (!thread) return;
    setFlag(mutex, flag, 10);
    thread->Wait();
    delete thread;
    thread = nullptr;
}
}  // namespace

void SetLoaderFlag(int value) { setFlag(m_mtLdSnMutex, m_inLdSnActFl, value); }
void SetPlayerFlag(int value) { setFlag(m_mtPlSnMutex, m_inPlSnActFl, value); }
void SetRecorderFlag(int value) { setFlag(m_mtRcrdMutex, m_inRcrdActFl, value); }
int GetLoaderFlag() { return getFlag(m_mtLdSnMutex, m_inLdSnActFl); }
int GetPlayerFlag() { return getFlag(m_mtPlSnMutex, m_inPlSnActFl); }
int GetRecorderFlag() { return getFlag(m_mtRcrdMutex, m_inRcrdActFl); }

void StartSoundWorkers(std::function<int()> nextItem, std::function<void()> idleWork) {
    if (!m_thLoadSound) {
        SetLoaderFlag(0);
        m_thLoadSound = new LoadSoundThread(&m_mtLdSnMutex, &m_inLdSnActFl, std::move(nextItem), std::move(idleWork));
        if (m_thLoadSound->Run() != wxTHREAD_NO_ERROR) {
            delete m_thLoadSound;
            m_thLoadSound = nullptr;
        }
    }
    if (!m_thPlaySound) {
        SetPlayerFlag(0);
        m_thPlaySound = new PlaySoundThread(&m_mtPlSnMutex, &m_inPlSnActFl);
        if (m_thPlaySound->Run() != wxTHREAD_NO_ERROR) {
            delete m_thPlaySound;
            m_thPlaySound = nullptr;
        }
    }
    if (!m_thRcrdSound) {
        SetRecorderFlag(0);
        m_thRcrdSound = new RcrdSoundThread(&m_mtRcrdMutex, &m_inRcrdActFl, SoundR);
        if (m_thRcrdSound->Run() != wxTHREAD_NO_ERROR) {
            delete m_thRcrdSound;
            m_thRcrdSound = nullptr;
        }
    }
}

void StopSoundWorkers() {
    finish(m_thLoadSound, m_mtLdSnMutex, m_inLdSnActFl);
    finish(m_thPlaySound, m_mtPlSnMutex, m_inPlSnActFl);
    finish(m_thRcrdSound, m_mtRcrdMutex, m_inRcrdActFl);
    audioOut().shutdown();
}

int MakeSoundLocked(unsigned char* target, int id) {
    wxMutexLocker lock(m_mtLdSnMutex);
    return MakeSound(target, id);
}

void PrepareSentenceSounds(int topItem, int nextItem) {
    {
        wxMutexLocker lock(m_mtLdSnMutex);
        pcSoundPiece = SoundP0;
        MakeSound(SoundP0, topItem);
        MakeSound(SoundP1, nextItem);
        // Both buffers are fresh: an order still waiting would overwrite one.
        if (m_inLdSnActFl == 1 || m_inLdSnActFl == 2) m_inLdSnActFl = 0;
    }
    InitializeRecordMemory();
}

size_t SoundImageCapacity(const unsigned char* image) {
    if (image == SoundP0 || image == SoundP1 || image == SoundBody) return kSoundBufSize;
    if (image == SoundR) return kSoundRSize;
    return kWavHeaderSize;
}

void StopSound() {
    audioOut().stop();
}

void SwapSoundBuffersOnNext(int topItem) {
    StopSound();
    {
        wxMutexLocker lock(m_mtLdSnMutex);
        unsigned char* current = pcSoundPiece.load() == SoundP0 ? SoundP1 : SoundP0;
        // The loader has not yet prepared the buffer that becomes current
        // (the learner moved on twice within one of its rounds): do it now,
        // or the sentence would sound like an earlier one.
        const int pending = m_inLdSnActFl;
        if ((pending == 1 && current == SoundP0) || (pending == 2 && current == SoundP1)) MakeSound(current, topItem);
        pcSoundPiece = current;
        m_inLdSnActFl = current == SoundP1 ? 1 : 2;
    }
    if (iPlayDelay > 0 && bDoPlayingLoop.load()) SetPlayerFlag(1);
    InitializeRecordMemory();
}
