/*
 * Appends to lx_log.txt in the current working directory, opening and closing it on each call;
 * only addToLogAlways ignores bDebug.
 */
#include "text/log.h"

#include <cstdarg>
#include <cstdio>

std::atomic<bool> bDebug{false};

void addToLogAlways(const char* text) {
    if (!text) return;
    if (FILE* f = std::fopen("lx_log.txt", "a")) {  // every file error is ignored
        std::fputs(text, f);
        std::fclose(f);
    }
}

void addToLog(int /*level*/, const char* text) {
    if (bDebug) addToLogAlways(text);
}

void addToLogF(int level, const char* fmt, ...) {
    if (!bDebug) return;
    char line[256];
    va_list args;
    va_start(args, fmt);
    // Longer output is cut to 255 bytes plus the terminator.
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    addToLog(level, line);
}
