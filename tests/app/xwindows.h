#pragma once
// What the X server shows of another process's windows (Xlib kept out of the
// tests' own headers: its macros clash with theirs).

#include <string>
#include <vector>

// True when process pid has a top-level window on the display that is mapped
// and at least minWidth x minHeight.
bool processShowsWindow(int pid, int minWidth, int minHeight);
// Titles of the top-level windows that are mapped, of any process.
std::vector<std::string> viewableWindowTitles();
