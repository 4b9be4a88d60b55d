#pragma once
// The debug log "lx_log.txt" in the program folder: written only with -debug.
#include <atomic>

// Set by the -debug switch at start. The log is one file for the whole
// process, written by whichever thread has a line for it: a process-wide
// switch, atomic because the sound workers read it too.
extern std::atomic<bool> bDebug;

// Appends text verbatim when bDebug is set (callers end their lines themselves).
void addToLog(int level, const char* text);
// Appends a printf-formatted line of up to 255 bytes when bDebug is set.
void addToLogF(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Appends text whatever bDebug says; for callers that test bDebug themselves.
void addToLogAlways(const char* text);
