#pragma once
// The recorder worker: starts a recording of the learner's voice into SoundR.
#include <wx/thread.h>

// Recorder flag: 0 idle, 1 start a recording, 10 end.
extern wxMutex m_mtRcrdMutex;
extern int m_inRcrdActFl;
class RcrdSoundThread;
extern RcrdSoundThread* m_thRcrdSound;

class RcrdSoundThread : public wxThread {
public:
    RcrdSoundThread(wxMutex* mutex, int* flag, unsigned char* record);

protected:
    ExitCode Entry() override;

private:
    wxMutex* m_mutex;
    int* m_flag;
    unsigned char* m_record;
};
