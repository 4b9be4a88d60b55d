#include "text/message.h"

#include <cstdio>
#include <utility>

namespace {
// Process-wide on purpose: the rooms below the windows (the database's error
// box, the import's results) reach the learner through these without knowing
// any window; the application installs them once at start (tests install
// recorders). Only the GUI thread calls them.
MessageHandler g_message = [](const std::string& text, const std::string& caption, MsgKind) {
    std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
};
ProgressHandler g_progress;
std::function<void()> g_hide;
}  // namespace

MessageHandler setMessageHandler(MessageHandler h) { return std::exchange(g_message, std::move(h)); }
ProgressHandler setProgressHandler(ProgressHandler h) { return std::exchange(g_progress, std::move(h)); }
void setHideProgressHandler(std::function<void()> h) { g_hide = std::move(h); }

void showMessage(const std::string& text, const std::string& caption, MsgKind kind) {
    if (g_message) g_message(text, caption, kind);
}
void showProgress(const std::string& label, int done, int total) {
    if (g_progress) g_progress(label, done, total);
}
void hideProgress() {
    if (g_hide) g_hide();
}
