#include "sound/PlaySoundThread.h"

#include <wx/utils.h>

#include <ctime>

#include "sound/AudioOut.h"
#include "sound/MyPlayer.h"
#include "sound/RecordSoundW.h"
#include "sound/sound.h"
#include "text/settings.h"

wxMutex m_mtPlSnMutex;
int m_inPlSnActFl = 0;
PlaySoundThread* m_thPlaySound = nullptr;

PlaySoundThread::PlaySoundThread(wxMutex* mutex, int* flag)
    : wxThread(wxTHREAD_JOINABLE), m_mutex(mutex), m_flag(flag) {}

wxThread::ExitCode PlaySoundThread::Entry() {
    long long started = 0;  // wall clock seconds of the last start
    float len = 1.0f;
    bool repeatDue = false;
    for (;;) {
        bool playSentence = false, playRecording = false;
        {
            wxMutexLocker lock(*m_mutex);
            if (*m_flag == 10) break;
        }
        {
            wxMutexLocker lock(*m_mutex);
            if (repeatDue || *m_flag == 1) {
                *m_flag = 0;
                playSentence = true;
            }
        }
        if (playSentence) {
            const unsigned char* piece = pcSoundPiece.load();
            len = SoundDuration(piece) + 0.5f;
            started = static_cast<long long>(std::time(nullptr));
            audioOut().play(piece, kSoundBufSize);
        }
        const long long now = static_cast<long long>(std::time(nullptr));
        repeatDue = iPlayDelay > 0 && bDoPlayingLoop.load() && now > started + static_cast<long long>(len) + iPlayDelay;
        {
            wxMutexLocker lock(*m_mutex);
            if (*m_flag == 3) {
                *m_flag = 0;
                playRecording = true;
            }
        }
        if (playRecording) audioOut().play(pcSoundRcrds, kSoundRSize);
        wxMilliSleep(100);
    }
    return nullptr;
}
