#pragma once
// The settings file "LexorinWx.ini": the learner's settings (text/settings.h),
// the window placements and the installation's client identifier.
#include <ctime>
#include <memory>
#include <string>

#include <wx/fileconf.h>

#include "text/settings.h"

struct WindowPlacement {
    int Left = 0, Top = 0;
    int CmnLeft = 0, CmnTop = 500, CmnWidth = 400, CmnHeight = 100;
    int ImgLeft = 0, ImgTop = 0, ImgWidth = 300, ImgHeight = 600;
};

// $XDG_CONFIG_HOME/Lexorin/LexorinWx.ini (or ~/.config/...), and the
// all-users file /etc/Lexorin/LexorinWx.ini that supplies missing keys.
wxString userSettingsPath();
wxString globalSettingsPath();
// Opens both files (group "Common" selected). Writes go to the user's file.
std::unique_ptr<wxFileConfig> openSettings();
// Flushes; creates the folder first. False (with the reason) when it fails.
bool flushSettings(wxFileConfig& cfg, wxString* error = nullptr);

// Reads the keys present into settings (clamped to their ranges) and wp; a
// missing or unreadable key leaves the value as it was.
void readSettings(wxConfigBase& cfg, Settings& settings, WindowPlacement& wp);
void writeSettings(wxConfigBase& cfg, const Settings& settings, const WindowPlacement& wp);

// True when the stored identifier is missing or not 22 characters long.
bool clientIdNeedsRenewal(const std::wstring& id);
// The identifier from a local time, the OS family's first letter, the OS
// version and one random number.
std::wstring makeClientId(const std::tm& now, wchar_t osFamily, int osMajor, int osMinor, int random);
// Makes a new identifier for this machine now, stores it in sLXClientID and the file.
void renewClientId(wxConfigBase& cfg, Settings& settings);

// Puts windows saved on a larger screen back on this one.
void checkPlacement(WindowPlacement& wp, int screenWidth, int screenHeight);
