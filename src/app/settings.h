#pragma once
// The settings file "LexorinWx.ini": the learner's settings (text/settings.h),
// the window placements and the installation's client identifier.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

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

// A settings file holds a few dozen short lines; anything larger is not one
// (and would cost the start-up seconds to read).
inline constexpr std::uintmax_t kMaxSettingsFileSize = 1 << 20;

// What was wrong with one settings file: lines that could not be read, or
// the whole file left unread.
struct SettingsFileFault {
    struct Line {
        int number;        // from 1
        std::string text;  // the line as it stands (UTF-8 where it was)
        std::string why;
    };
    std::string path;
    std::string refused;      // why the file was not read at all; empty when it was
    std::vector<Line> lines;  // lines ignored, in file order
};

// The user's settings file over the all-users one, read without the
// toolkit's configuration classes (whose parse errors are modal boxes and
// assertions). Keys live in the group [Common]. Only the keys the program
// writes are changed when the file is written back; every other line
// (comments, other groups, lines that could not be read) stays as it was.
class SettingsFile {
public:
    SettingsFile(const std::string& userPath, const std::string& globalPath);
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // The user's value, else the all-users one; false when neither file has
    // the key, or (for a number) its text is not a whole number in range.
    bool Read(const char* key, long* value) const;
    bool Read(const char* key, wxString* value) const;
    void Write(const char* key, long value);
    void Write(const char* key, const wxString& value);
    // Writes the user's file when something changed: a new file beside it
    // first, then renamed over it, so that a failed write leaves the old one.
    // A file that was refused whole is kept beside it as "<name>.bad".
    bool Flush(wxString* error = nullptr);

    // The faults of both files, the user's first; empty when both were read whole.
    const std::vector<SettingsFileFault>& faults() const { return m_faults; }

private:
    struct Text;
    std::unique_ptr<Text> m_user, m_global;
    std::vector<SettingsFileFault> m_faults;
};

// Opens both files. Writes go to the user's file.
std::unique_ptr<SettingsFile> openSettings(const wxString& globalPath = globalSettingsPath());
// Flushes; creates the folder first. False (with the reason) when it fails.
bool flushSettings(SettingsFile& cfg, wxString* error = nullptr);

// Reads the keys present into settings (clamped to their ranges) and wp; a
// missing or unreadable key leaves the value as it was.
void readSettings(const SettingsFile& cfg, Settings& settings, WindowPlacement& wp);
void writeSettings(SettingsFile& cfg, const Settings& settings, const WindowPlacement& wp);

// What the learner is told about the faults of the settings files: which file,
// which lines were ignored (the first few) and what happens to them; empty
// when there is nothing to tell.
std::string settingsFaultNotice(const std::vector<SettingsFileFault>& faults);

// True when the stored identifier is missing or not 22 characters long.
bool clientIdNeedsRenewal(const std::wstring& id);
// The identifier from a local time, the OS family's first letter, the OS
// version and one random number.
std::wstring makeClientId(const std::tm& now, wchar_t osFamily, int osMajor, int osMinor, int random);
// Makes a new identifier for this machine now, stores it in sLXClientID and the file.
void renewClientId(SettingsFile& cfg, Settings& settings);

// Puts windows saved on a larger screen back on this one.
void checkPlacement(WindowPlacement& wp, int screenWidth, int screenHeight);
