// The settings file: whatever LexorinWx.ini holds, the settings read from it
// are within their ranges and the window placements are numbers.
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/settings.h"
#include "fuzzsupport.h"

namespace {
std::unique_ptr<wxInitializer> g_wx;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wxApp::SetInstance(new wxAppConsole);
    g_wx = std::make_unique<wxInitializer>();
    if (!g_wx->IsOk()) lxfuzz::finding("wx cannot start");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = lxfuzz::scratchDir() + "/LexorinWx.ini";
    lxfuzz::writeFile(path, lxfuzz::asView(data, size));
    wxLogNull quiet;
    Settings s;
    WindowPlacement wp;
    {
        wxFileConfig cfg("Lexorin", wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        cfg.SetPath("/Common");
        readSettings(cfg, s, wp);
        // Nothing is written back: the file is the reader's input.
        cfg.DisableAutoSave();
    }
    using namespace setting_limits;
    const std::string what = "delay " + std::to_string(s.iPlayDelay) + " add " + std::to_string(s.fAddSoundTime) +
                             " puzzle " + std::to_string(s.iMaxTimesPzzl) + " words " + std::to_string(s.iMaxWordInput) +
                             " voice " + std::to_string(s.iMaxVoiceRcrd) + " mode " + std::to_string(s.iRecordingMod);
    LXFUZZ_CHECK(s.iPlayDelay == -1 || (s.iPlayDelay >= 1 && s.iPlayDelay <= kPlayDelayMax), what);
    LXFUZZ_CHECK(std::isfinite(s.fAddSoundTime), what);
    LXFUZZ_CHECK(s.iMaxTimesPzzl >= kMaxTimesPzzlLow && s.iMaxTimesPzzl <= kMaxTimesPzzlHigh, what);
    LXFUZZ_CHECK(s.iMaxWordInput >= kMaxWordInputLow && s.iMaxWordInput <= kMaxWordInputHigh, what);
    LXFUZZ_CHECK(s.iMaxVoiceRcrd >= kMaxVoiceRcrdLow && s.iMaxVoiceRcrd <= kMaxVoiceRcrdHigh, what);
    LXFUZZ_CHECK(s.iRecordingMod >= 0 && s.iRecordingMod <= kRecordingModHigh, what);
    LXFUZZ_CHECK(s.iDictionary >= 0 && s.iDictionary <= kDictionaryHigh, what);
    for (int flag : {s.iDoInpWords, s.iShowNextSntc, s.iWorkWOldSntc, s.iAdjustSLevel})
        LXFUZZ_CHECK(flag == 0 || flag == 1, what);
    return 0;
}
