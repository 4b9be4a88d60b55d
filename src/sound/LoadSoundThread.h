#pragma once
// The loader worker: prepares the next sentence's sound in the background.
#include <wx/thread.h>

#include <functional>

// Loader flag: 0 idle, 1 prepare the next sentence into SoundP0, 2 into
// SoundP1, 10 end. Read and written only under m_mtLdSnMutex, which every
// MakeSound caller also holds for the whole call.
extern wxMutex m_mtLdSnMutex;
extern int m_inLdSnActFl;
class LoadSoundThread;
extern LoadSoundThread* m_thLoadSound;

class LoadSoundThread : public wxThread {
public:
    // nextItem gives the id of the sentence to prepare (iNxtItem); idleWork
    // runs every round outside the mutex (the typed-word queue drain). Both
    // run on the worker thread; either may be empty.
    LoadSoundThread(wxMutex* mutex, int* flag, std::function<int()> nextItem, std::function<void()> idleWork);

protected:
    ExitCode Entry() override;

private:
    wxMutex* m_mutex;
    int* m_flag;
    std::function<int()> m_nextItem;
    std::function<void()> m_idleWork;
};
