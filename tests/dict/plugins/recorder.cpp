// A stand-in dictionary plug-in that records what "_ShowTransl" is given; the
// tests read it through "recordedShow".
#include "recorder.h"

#include <cstring>

namespace {
RecordedShow seen;
}

extern "C" __attribute__((visibility("default"))) void _ShowTransl(void* handle, int x, int y, const char* word) {
    ++seen.calls;
    seen.handle = handle;
    seen.x = x;
    seen.y = y;
    seen.wordLength = strnlen(word, sizeof seen.word);
    std::memcpy(seen.word, word, seen.wordLength < sizeof seen.word ? seen.wordLength : sizeof seen.word - 1);
}
extern "C" __attribute__((visibility("default"))) void _HideTransl() {}
extern "C" __attribute__((visibility("default"))) void _ExitTransl() {}
extern "C" __attribute__((visibility("default"))) const RecordedShow* recordedShow() { return &seen; }
