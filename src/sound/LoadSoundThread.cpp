#include "sound/LoadSoundThread.h"

#include <wx/utils.h>

#include "sound/MyPlayer.h"

wxMutex m_mtLdSnMutex;
int m_inLdSnActFl = 0;
LoadSoundThread* m_thLoadSound = nullptr;

LoadSoundThread::LoadSoundThread(wxMutex* mutex, int* flag, std::function<int()> nextItem,
                                 std::function<void()> idleWork)
    : wxThread(wxTHREAD_JOINABLE),
      m_mutex(mutex),
      m_flag(flag),
      m_nextItem(std::move(nextItem)),
      m_idleWork(std::move(idleWork)) {}

wxThread::ExitCode LoadSoundThread::Entry() {
    for (;;) {
        {
            wxMutexLocker lock(*m_mutex);
            if (*m_flag == 10) break;
            if (*m_flag == 1) {
                *m_flag = 0;
                MakeSound(SoundP0, m_nextItem ? m_nextItem() : -1);
            }
        }
        {
            wxMutexLocker lock(*m_mutex);
            if (*m_flag == 2) {
                *m_flag = 0;
                MakeSound(SoundP1, m_nextItem ? m_nextItem() : -1);
            }
        }
        if (m_idleWork) m_idleWork();
        wxMilliSleep(500);
    }
    return nullptr;
}
