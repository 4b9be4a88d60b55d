#include "app/signals.h"

#include <dlfcn.h>
#include <signal.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <algorithm>
#include <vector>

namespace {

// A signal handler can do no more than set a flag of this type: the one
// mutable global the program keeps for it.
volatile sig_atomic_t g_signalled = 0;

void onSignal(int) { g_signalled = 1; }

// Keeps the list of modal dialogs being shown, so a signal can end them.
class ModalTracker : public wxModalDialogHook {
public:
    std::vector<wxDialog*> open;
    bool refuse = false;  // after a signal no new dialog waits for the learner

protected:
    int Enter(wxDialog* dialog) override {
        if (refuse) return wxID_CANCEL;
        open.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override { open.erase(std::remove(open.begin(), open.end(), dialog), open.end()); }
};

void endModal(wxDialog* d) {
    // GTK's native message box runs its own loop; it ends on a dialog response.
    if (dynamic_cast<wxMessageDialog*>(d) && d->GetHandle()) {
        using Response = void (*)(void*, int);
        static auto response = reinterpret_cast<Response>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
        if (response) response(d->GetHandle(), -4 /* the response of a dialog closed by its window */);
        return;
    }
    d->EndModal(wxID_CANCEL);
}

}  // namespace

class SignalWatcher : public wxTimer {
public:
    explicit SignalWatcher(std::function<void()> onQuit) : m_onQuit(std::move(onQuit)) {
        m_tracker.Register();
        Start(100);
    }
    ~SignalWatcher() override { m_tracker.Unregister(); }
    void Notify() override {
        if (!g_signalled) return;
        g_signalled = 0;
        quit = true;
        m_tracker.refuse = true;
        if (!m_tracker.open.empty()) {
            for (wxDialog* d : std::vector<wxDialog*>(m_tracker.open)) endModal(d);
            g_signalled = 1;  // look again once the dialogs have returned
            return;
        }
        if (m_onQuit) wxTheApp->CallAfter(m_onQuit);
    }

    bool quit = false;

private:
    std::function<void()> m_onQuit;
    ModalTracker m_tracker;
};

void destroySignalWatcher(SignalWatcher* watcher) { delete watcher; }

QuitSignals installQuitSignals(std::function<void()> onQuit) {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    return QuitSignals(new SignalWatcher(std::move(onQuit)));
}

bool quitRequested(const QuitSignals& signals) { return signals && signals->quit; }
