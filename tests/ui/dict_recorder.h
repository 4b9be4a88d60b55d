#pragma once
// The recording stand-in of the dictionary plug-in (tests/dict/plugins): a
// window given a Dictionary on kRecorder hands its look-ups to it, and
// recorded() tells what it saw last.
#include <dlfcn.h>

#include <string>

#include "dict/DictW.h"
#include "dict/plugins/recorder.h"

inline const std::string kRecorder = std::string(LX_TEST_PLUGINS) + "/recorder";

// What the recording stand-in plug-in loaded from folder saw last (null
// before it was loaded).
inline const RecordedShow* recorded(const std::string& folder = kRecorder) {
    void* h = dlopen((folder + "/" + kDictPluginFile).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return nullptr;
    auto fn = reinterpret_cast<RecordedShowFn>(dlsym(h, "recordedShow"));
    dlclose(h);
    return fn ? fn() : nullptr;
}
