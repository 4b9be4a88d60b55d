#pragma once
// The debug log "lx_log.txt" in the program folder: written only with -debug.
#include <atomic>

// Set by the -debug switch at start. The log is one file for the whole
// process, written by whichever thread has a line for it: a process-wide
// switch, atomic because the sound workers read it too.
extern std::atomic<bool> bDebug;

// Appends text verbatim when bDebug is set (callers end their lines themselves).
void addToLog(int level, const char* text);
// Appends text whatever bDebug says; for callers that test bDebug themselves.
void addToLogAlways(const char* text);
