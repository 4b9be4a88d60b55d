#pragma once
// What the recording stand-in plug-in saw of its last "_ShowTransl" call.
#include <cstddef>

struct RecordedShow {
    int calls = 0;
    void* handle = nullptr;
    int x = 0, y = 0;
    char word[256] = {};
    size_t wordLength = 0;  // bytes up to the terminating zero
};

extern "C" {
typedef const RecordedShow* (*RecordedShowFn)();
}
