#include "text/log.h"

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
