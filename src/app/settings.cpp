#include "app/settings.h"

#include <wx/filename.h>
#include <wx/platinfo.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <cstdlib>

#include "text/settings.h"

wxString userSettingsPath() {
    wxStandardPaths& sp = wxStandardPaths::Get();
    sp.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxFileName fn(sp.GetUserConfigDir(), "LexorinWx.ini");
    fn.AppendDir("Lexorin");
    return fn.GetFullPath();
}

wxString globalSettingsPath() { return "/etc/Lexorin/LexorinWx.ini"; }

std::unique_ptr<wxFileConfig> openSettings() {
    // wxFileConfig writes back when released; its folder must be there by then.
    wxFileName::Mkdir(wxFileName(userSettingsPath()).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    auto cfg = std::make_unique<wxFileConfig>("Lexorin", wxEmptyString, userSettingsPath(), globalSettingsPath(),
                                              wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    cfg->SetPath("/Common");
    return cfg;
}

bool flushSettings(wxFileConfig& cfg, wxString* error) {
    wxFileName fn(userSettingsPath());
    if (!fn.DirExists() && !fn.Mkdir(wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        if (error) *error = "cannot create the folder " + fn.GetPath();
        return false;
    }
    if (!cfg.Flush()) {
        if (error) *error = "cannot write " + fn.GetFullPath();
        return false;
    }
    return true;
}

void readSettings(wxConfigBase& cfg, WindowPlacement& wp) {
    // A missing or unreadable key leaves the value as it is.
    cfg.Read("Left", &wp.Left);
    cfg.Read("Top", &wp.Top);
    cfg.Read("CmnLeft", &wp.CmnLeft);
    cfg.Read("CmnTop", &wp.CmnTop);
    cfg.Read("CmnWidth", &wp.CmnWidth);
    cfg.Read("CmnHeight", &wp.CmnHeight);
    cfg.Read("ImgLeft", &wp.ImgLeft);
    cfg.Read("ImgTop", &wp.ImgTop);
    cfg.Read("ImgWidth", &wp.ImgWidth);
    cfg.Read("ImgHeight", &wp.ImgHeight);
    cfg.Read("PlayDelay", &iPlayDelay);
    int addTime = static_cast<int>(static_cast<double>(fAddSoundTime) * 1000);
    if (cfg.Read("AddSTime", &addTime)) fAddSoundTime = static_cast<float>(addTime) / 1000.0f;
    cfg.Read("InputAfterGA", &iMaxTimesPzzl);
    cfg.Read("MaxWordInput", &iMaxWordInput);
    cfg.Read("MaxVoiceRcrd", &iMaxVoiceRcrd);
    cfg.Read("DoInpWords", &iDoInpWords);
    cfg.Read("ShowNextSntc", &iShowNextSntc);
    cfg.Read("Dictionary", &iDictionary);
    cfg.Read("WorkWOldSntc", &iWorkWOldSntc);
    cfg.Read("RecordingMod", &iRecordingMod);
    cfg.Read("AdjustSLevel", &iAdjustSLevel);
    wxString id;
    if (cfg.Read("LXClientID", &id)) sLXClientID = id.ToStdWstring();
}

void writeSettings(wxConfigBase& cfg, const WindowPlacement& wp) {
    cfg.Write("Left", wp.Left);
    cfg.Write("Top", wp.Top);
    cfg.Write("CmnLeft", wp.CmnLeft);
    cfg.Write("CmnTop", wp.CmnTop);
    cfg.Write("CmnWidth", wp.CmnWidth);
    cfg.Write("CmnHeight", wp.CmnHeight);
    cfg.Write("ImgLeft", wp.ImgLeft);
    cfg.Write("ImgTop", wp.ImgTop);
    cfg.Write("ImgWidth", wp.ImgWidth);
    cfg.Write("ImgHeight", wp.ImgHeight);
    cfg.Write("PlayDelay", iPlayDelay);
    // Truncated in double precision: 2.55 typed on the page is written as 2549.
    cfg.Write("AddSTime", static_cast<int>(static_cast<double>(fAddSoundTime) * 1000));
    cfg.Write("InputAfterGA", iMaxTimesPzzl);
    cfg.Write("MaxWordInput", iMaxWordInput);
    cfg.Write("MaxVoiceRcrd", iMaxVoiceRcrd);
    cfg.Write("DoInpWords", iDoInpWords);
    cfg.Write("ShowNextSntc", iShowNextSntc);
    cfg.Write("Dictionary", iDictionary);
    cfg.Write("WorkWOldSntc", iWorkWOldSntc);
    cfg.Write("RecordingMod", iRecordingMod);
    cfg.Write("AdjustSLevel", iAdjustSLevel);
}

bool clientIdNeedsRenewal(const std::wstring& id) { return id.size() != 22; }

std::wstring makeClientId(const std::tm& now, wchar_t osFamily, int osMajor, int osMinor, int random) {
    wchar_t buf[64];
    const wchar_t family[2] = {osFamily, 0};
    std::swprintf(buf, 64, L"%03X%1X%02X%02X%02X%02X%ls%02i%03i%04X", now.tm_year + 1900, now.tm_mon, now.tm_mday,
                  now.tm_hour, now.tm_min, now.tm_sec, family, osMajor, osMinor, random % 65535);
    return buf;
}

void renewClientId(wxConfigBase& cfg) {
    const time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::srand(static_cast<unsigned>(t));
    const int r = std::rand();
    const wxPlatformInfo& pi = wxPlatformInfo::Get();
    const wxString familyName = pi.GetOperatingSystemFamilyName();
    const wchar_t family = familyName.empty() ? L'?' : static_cast<wchar_t>(familyName[0].GetValue());
    sLXClientID = makeClientId(tm, family, pi.GetOSMajorVersion(), pi.GetOSMinorVersion(), r);
    cfg.Write("LXClientID", wxString(sLXClientID));
}

void checkPlacement(WindowPlacement& wp, int sw, int sh) {
    auto keep = [](int& v, bool ok, int replacement) {
        if (!ok) v = replacement;
    };
    keep(wp.Left, wp.Left > 0 && wp.Left < sw, 0);
    keep(wp.Top, wp.Top > 0 && wp.Top < sh - 200, 0);
    keep(wp.CmnLeft, wp.CmnLeft > 0 && wp.CmnLeft < sw, 0);
    keep(wp.CmnTop, wp.CmnTop > 0 && wp.CmnTop < sh - 50, 0);
    keep(wp.CmnWidth, wp.CmnWidth > 0 && wp.CmnWidth < sw, 400);
    keep(wp.CmnHeight, wp.CmnHeight > 0 && wp.CmnHeight < sh - 50, 100);
    keep(wp.ImgLeft, wp.ImgLeft > 0 && wp.ImgLeft < sw, 0);
    keep(wp.ImgTop, wp.ImgTop > 0 && wp.ImgTop < sh - 50, 0);
    keep(wp.ImgWidth, wp.ImgWidth > 0 && wp.ImgWidth < sw, 300);
    keep(wp.ImgHeight, wp.ImgHeight > 0 && wp.ImgHeight < sh - 50, 600);
}
