// The settings file: whatever LexorinWx.ini holds, the settings read from it
// are within their ranges, every ignored line is a line of the file, and the
// file written back reads as what was written.
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/settings.h"
#include "fuzzsupport.h"

namespace {
// Holds wx started for every run of the fuzzer; it is created once, in LLVMFuzzerInitialize.
std::unique_ptr<wxInitializer> g_wx;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The console application object is set before the initializer is made, so wx starts with it
    // as the program's application.
    wxApp::SetInstance(new wxAppConsole);
    g_wx = std::make_unique<wxInitializer>();
    if (!g_wx->IsOk()) lxfuzz::finding("wx cannot start");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once; each input overwrites this same file before it is read.
    static const std::string path = lxfuzz::scratchDir() + "/LexorinWx.ini";
    lxfuzz::writeFile(path, lxfuzz::asView(data, size));
    Settings s;
    WindowPlacement wp;
    SettingsFile cfg(path, "");
    readSettings(cfg, s, wp);
    // One more than the newline count, so a file ending in a newline also admits its empty last
    // line. For example "a\nb\n" gives 3.
    const size_t lineCount = static_cast<size_t>(std::count(data, data + size, '\n')) + 1;
    for (const SettingsFileFault& f : cfg.faults()) {
        for (const SettingsFileFault::Line& l : f.lines)
            LXFUZZ_CHECK(l.number >= 1 && static_cast<size_t>(l.number) <= lineCount, std::to_string(l.number));
    }
    // Any fault read from the file must produce a notice that is not empty.
    LXFUZZ_CHECK(cfg.faults().empty() || !settingsFaultNotice(cfg.faults()).empty(), "faults without a notice");
    // Written back and read again, the values stay what they were.
    s.sLXClientID = L"ABC \"\\ \t=x ";
    writeSettings(cfg, s, wp);
    cfg.Write("LXClientID", wxString(s.sLXClientID));
    LXFUZZ_CHECK(cfg.Flush(), "the file cannot be written back");
    Settings again;
    WindowPlacement wpAgain;
    wxString id;
    {
        SettingsFile reread(path, "");
        readSettings(reread, again, wpAgain);
        reread.Read("LXClientID", &id);
    }
    // Only these values and the client ID are compared between the first read and the read after
    // writing back.
    LXFUZZ_CHECK(again.iPlayDelay == s.iPlayDelay && again.iMaxTimesPzzl == s.iMaxTimesPzzl &&
                     again.iRecordingMod == s.iRecordingMod && wpAgain.ImgHeight == wp.ImgHeight &&
                     id.ToStdWstring() == s.sLXClientID,
                 "the file written back reads differently");
    using namespace setting_limits;
    // Shown with any failed range check below, so a finding carries every value checked.
    const std::string what = "delay " + std::to_string(s.iPlayDelay) + " add " + std::to_string(s.fAddSoundTime) +
                             " puzzle " + std::to_string(s.iMaxTimesPzzl) + " words " + std::to_string(s.iMaxWordInput) +
                             " voice " + std::to_string(s.iMaxVoiceRcrd) + " mode " + std::to_string(s.iRecordingMod);
    // The play delay is either -1 or between 1 and kPlayDelayMax; 0 is out of range.
    LXFUZZ_CHECK(s.iPlayDelay == -1 || (s.iPlayDelay >= 1 && s.iPlayDelay <= kPlayDelayMax), what);
    LXFUZZ_CHECK(std::isfinite(s.fAddSoundTime), what);
    LXFUZZ_CHECK(s.iMaxTimesPzzl >= kMaxTimesPzzlLow && s.iMaxTimesPzzl <= kMaxTimesPzzlHigh, what);
    LXFUZZ_CHECK(s.iMaxWordInput >= kMaxWordInputLow && s.iMaxWordInput <= kMaxWordInputHigh, what);
    LXFUZZ_CHECK(s.iMaxVoiceRcrd >= kMaxVoiceRcrdLow && s.iMaxVoiceRcrd <= kMaxVoiceRcrdHigh, what);
    LXFUZZ_CHECK(s.iRecordingMod >= 0 && s.iRecordingMod <= kRecordingModHigh, what);
    LXFUZZ_CHECK(s.iDictionary >= 0 && s.iDictionary <= kDictionaryHigh, what);
    // Each of the four switches must be exactly 0 or 1.
    for (int flag : {s.iDoInpWords, s.iShowNextSntc, s.iWorkWOldSntc, s.iAdjustSLevel})
        LXFUZZ_CHECK(flag == 0 || flag == 1, what);
    return 0;
}
