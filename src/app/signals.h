#pragma once
// SIGTERM and SIGINT end the program as closing its main window does, also
// while a message box or another modal dialog is open.
#include <functional>
#include <memory>

class SignalWatcher;
void destroySignalWatcher(SignalWatcher* watcher);
struct SignalWatcherDeleter {
    void operator()(SignalWatcher* w) const { destroySignalWatcher(w); }
};
// The watcher on the GUI thread; the handlers stay installed while it lives.
using QuitSignals = std::unique_ptr<SignalWatcher, SignalWatcherDeleter>;

// Installs the handlers and the watcher. onQuit runs on the GUI thread,
// outside any modal dialog, once per signal burst.
QuitSignals installQuitSignals(std::function<void()> onQuit);
// A signal has asked the program to end.
bool quitRequested(const QuitSignals& signals);
