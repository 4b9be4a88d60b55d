#pragma once
// The debug log "lx_log.txt" in the program folder: written only with -debug.

extern bool bDebug;  // set by the -debug switch

// Appends text verbatim when bDebug is set (callers end their lines themselves).
void addToLog(int level, const char* text);
// Appends text whatever bDebug says; for callers that test bDebug themselves.
void addToLogAlways(const char* text);
