#pragma once
// Messages and progress for the learner that start below the window layer.
// The application installs the real handlers at start (a message box or the
// progress window when there is a display, stderr in import mode); tests
// install recorders. Worker threads never call these.
#include <functional>
#include <string>

// Notice: told without waiting for the learner (a window that stays until
// closed, while the program goes on); the others wait for an answer.
enum class MsgKind { Info, Warning, Error, Notice };

using MessageHandler = std::function<void(const std::string& text, const std::string& caption, MsgKind kind)>;
using ProgressHandler = std::function<void(const std::string& label, int done, int total)>;

// Returns the previous handler so a caller can restore it.
MessageHandler setMessageHandler(MessageHandler h);
ProgressHandler setProgressHandler(ProgressHandler h);

void showMessage(const std::string& text, const std::string& caption, MsgKind kind = MsgKind::Info);
// Throttling is the handler's business; callers may report every item of a loop.
void showProgress(const std::string& label, int done, int total);
void hideProgress();
void setHideProgressHandler(std::function<void()> h);
