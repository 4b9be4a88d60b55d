#pragma once
// The player worker: plays the current sentence (once or in a loop) and the recording.
#include <wx/thread.h>

// Player flag: 0 idle, 1 play the current sentence (pcSoundPiece), 3 play the
// recording (pcSoundRcrds), 10 end.
extern wxMutex m_mtPlSnMutex;
extern int m_inPlSnActFl;
class PlaySoundThread;
extern PlaySoundThread* m_thPlaySound;

class PlaySoundThread : public wxThread {
public:
    PlaySoundThread(wxMutex* mutex, int* flag);

protected:
    ExitCode Entry() override;

private:
    wxMutex* m_mutex;
    int* m_flag;
};
