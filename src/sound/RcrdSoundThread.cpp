#include "sound/RcrdSoundThread.h"

#include <wx/utils.h>

#include "sound/AudioOut.h"
#include "sound/MyPlayer.h"
#include "sound/RecordSoundW.h"

wxMutex m_mtRcrdMutex;
int m_inRcrdActFl = 0;
RcrdSoundThread* m_thRcrdSound = nullptr;

RcrdSoundThread::RcrdSoundThread(wxMutex* mutex, int* flag, unsigned char* record)
    : wxThread(wxTHREAD_JOINABLE), m_mutex(mutex), m_flag(flag), m_record(record) {}

wxThread::ExitCode RcrdSoundThread::Entry() {
    for (;;) {
        bool start = false;
        {
            wxMutexLocker lock(*m_mutex);
            if (*m_flag == 10) break;
            if (*m_flag == 1) {
                *m_flag = 0;
                start = true;
            }
        }
        // The provisional header makes this the sentence's length plus 1.5 s.
        if (start) StartRecord(SoundDuration(m_record) + 0.5f);
        // A filled buffer ends the capture: close the device.
        if (!audioOut().isCapturing()) audioOut().stopCapture();
        wxMilliSleep(100);
    }
    audioOut().stopCapture();
    return nullptr;
}
