#include "app/settings.h"

#include <wx/filename.h>
#include <wx/platinfo.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>

#include "text/chance.h"
#include "text/folders.h"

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

namespace {
// An integer key; a number beyond int is held at int's end (clamp() then
// brings it into its range), text that is no number leaves v alone.
bool readInt(wxConfigBase& cfg, const char* key, int& v) {
    long l = 0;
    if (!cfg.Read(key, &l)) return false;
    v = static_cast<int>(std::clamp(l, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX)));
    return true;
}
}  // namespace

void readSettings(wxConfigBase& cfg, Settings& s, WindowPlacement& wp) {
    readInt(cfg, "Left", wp.Left);
    readInt(cfg, "Top", wp.Top);
    readInt(cfg, "CmnLeft", wp.CmnLeft);
    readInt(cfg, "CmnTop", wp.CmnTop);
    readInt(cfg, "CmnWidth", wp.CmnWidth);
    readInt(cfg, "CmnHeight", wp.CmnHeight);
    readInt(cfg, "ImgLeft", wp.ImgLeft);
    readInt(cfg, "ImgTop", wp.ImgTop);
    readInt(cfg, "ImgWidth", wp.ImgWidth);
    readInt(cfg, "ImgHeight", wp.ImgHeight);
    readInt(cfg, "PlayDelay", s.iPlayDelay);
    int addTime = 0;
    if (readInt(cfg, "AddSTime", addTime)) s.fAddSoundTime = static_cast<float>(addTime) / 1000.0f;
    readInt(cfg, "InputAfterGA", s.iMaxTimesPzzl);
    readInt(cfg, "MaxWordInput", s.iMaxWordInput);
    readInt(cfg, "MaxVoiceRcrd", s.iMaxVoiceRcrd);
    readInt(cfg, "DoInpWords", s.iDoInpWords);
    readInt(cfg, "ShowNextSntc", s.iShowNextSntc);
    readInt(cfg, "Dictionary", s.iDictionary);
    readInt(cfg, "WorkWOldSntc", s.iWorkWOldSntc);
    readInt(cfg, "RecordingMod", s.iRecordingMod);
    readInt(cfg, "AdjustSLevel", s.iAdjustSLevel);
    readInt(cfg, "PlaySpeed", s.iPlaySpeed);
    s.clamp();
    wxString text;
    if (cfg.Read("LXClientID", &text)) s.sLXClientID = text.ToStdWstring();
    if (cfg.Read("SiteHost", &text)) s.sSiteHost = text.Strip(wxString::both).ToStdWstring();
    if (cfg.Read("LastFolder", &text)) {
        const std::string folder(text.utf8_str());
        s.sLastFolder = usableFolder(folder) ? folder : std::string();
    }
}

void writeSettings(wxConfigBase& cfg, const Settings& s, const WindowPlacement& wp) {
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
    cfg.Write("PlayDelay", s.iPlayDelay);
    // Truncated in double precision: 2.55 typed on the page is written as 2549.
    cfg.Write("AddSTime", static_cast<int>(static_cast<double>(s.fAddSoundTime) * 1000));
    cfg.Write("InputAfterGA", s.iMaxTimesPzzl);
    cfg.Write("MaxWordInput", s.iMaxWordInput);
    cfg.Write("MaxVoiceRcrd", s.iMaxVoiceRcrd);
    cfg.Write("DoInpWords", s.iDoInpWords);
    cfg.Write("ShowNextSntc", s.iShowNextSntc);
    cfg.Write("Dictionary", s.iDictionary);
    cfg.Write("WorkWOldSntc", s.iWorkWOldSntc);
    cfg.Write("RecordingMod", s.iRecordingMod);
    cfg.Write("AdjustSLevel", s.iAdjustSLevel);
    cfg.Write("PlaySpeed", s.iPlaySpeed);
    if (!s.sLastFolder.empty()) cfg.Write("LastFolder", wxString::FromUTF8(s.sLastFolder));
}

bool clientIdNeedsRenewal(const std::wstring& id) { return id.size() != 22; }

std::wstring makeClientId(const std::tm& now, wchar_t osFamily, int osMajor, int osMinor, int random) {
    wchar_t buf[64];
    const wchar_t family[2] = {osFamily, 0};
    std::swprintf(buf, 64, L"%03X%1X%02X%02X%02X%02X%ls%02i%03i%04X", now.tm_year + 1900, now.tm_mon, now.tm_mday,
                  now.tm_hour, now.tm_min, now.tm_sec, family, osMajor, osMinor, random % 65535);
    return buf;
}

void renewClientId(wxConfigBase& cfg, Settings& settings) {
    const time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Seeded by the system, not the clock: two installs started in the same
    // second still get identifiers of their own.
    std::mt19937 chance(freshSeed());
    const int r = drawBelow(chance, 65535);
    const wxPlatformInfo& pi = wxPlatformInfo::Get();
    const wxString familyName = pi.GetOperatingSystemFamilyName();
    const wchar_t family = familyName.empty() ? L'?' : static_cast<wchar_t>(familyName[0].GetValue());
    settings.sLXClientID = makeClientId(tm, family, pi.GetOSMajorVersion(), pi.GetOSMinorVersion(), r);
    cfg.Write("LXClientID", wxString(settings.sLXClientID));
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
