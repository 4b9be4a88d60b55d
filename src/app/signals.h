#pragma once
// SIGTERM and SIGINT end the program as closing its main window does, also
// while a message box or another modal dialog is open.
#include <functional>

// Installs the handlers and a watcher on the GUI thread. onQuit runs on the
// GUI thread, outside any modal dialog, once per signal burst.
void installQuitSignals(std::function<void()> onQuit);
bool quitRequested();
void uninstallQuitSignals();
