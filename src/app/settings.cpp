/*
 * Reads and writes the learner's settings in an INI-style file while keeping the file's own text.
 * Each file's lines are held as read, only keys of [Common] are parsed, and a changed key rewrites
 * just its own line. A SettingsFile holds the user file and the global one: Read looks in the user
 * file first, while Write and Flush touch only the user file. Flush replaces the file through a
 * .new file and a rename. Faults met while reading are gathered for settingsFaultNotice, and
 * readSettings and writeSettings map the keys onto Settings and WindowPlacement.
 */
#include "app/settings.h"

#include <wx/filename.h>
#include <wx/platinfo.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/convauto.h>
#include <wx/intl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "text/chance.h"
#include "text/folders.h"

// The XDG layout puts the file in a Lexorin folder under the user config folder; AppendDir adds
// that folder between the folder and the file name.
wxString userSettingsPath() {
    wxStandardPaths& sp = wxStandardPaths::Get();
    sp.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxFileName fn(sp.GetUserConfigDir(), "LexorinWx.ini");
    fn.AppendDir("Lexorin");
    return fn.GetFullPath();
}

wxString globalSettingsPath() { return "/etc/Lexorin/LexorinWx.ini"; }

namespace {

namespace fs = std::filesystem;

constexpr const char* kGroup = "Common";

// Only spaces and tabs are trimmed. parse has already removed a trailing carriage return.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A value as the file writes it: in quotes when it has spaces at an end, and
// backslash escapes for line ends, tabs, quotes and backslashes.
std::string unescapeValue(std::string_view v) {
    // Quotes are stripped only when both ends have one. A backslash as the last character stays as
    // it is, and any other escaped character stands for itself: a\"b reads as a"b and a\\b as a\b.
    const bool quoted = v.size() >= 2 && v.front() == '"' && v.back() == '"';
    if (quoted) v = v.substr(1, v.size() - 2);
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        switch (v[++i]) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default: out += v[i]; break;
        }
    }
    return out;
}

std::string escapeValue(const std::string& v) {
    std::string out;
    for (char c : v) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default: out += c; break;
        }
    }
    // Quoting protects end spaces that trimmed() would strip when the file is read: " hi" is
    // written in quotes and read back with its space.
    if (!out.empty() && (out.front() == ' ' || out.back() == ' ')) out = '"' + out + '"';
    return out;
}

// A line as the learner is shown it: printable, not too long.
std::string shownLine(std::string_view line) {
    // Bytes that are not UTF-8 come back empty from FromUTF8 and are read as 8-bit data instead.
    wxString w = wxString::FromUTF8(line.data(), line.size());
    if (w.empty() && !line.empty()) w = wxString::From8BitData(line.data(), line.size());
    wxString out;
    // Control characters show as ? and the result has 60 characters at most: a longer line is cut
    // to 57 plus "...".
    for (wxUniChar c : w) out += (c < 0x20 || c == 0x7F) ? wxUniChar('?') : c;
    if (out.length() > 60) out = out.Left(57) + "...";
    return out.utf8_string();
}

}  // namespace

// One file's lines as read; the keys of [Common] point at the line that
// counts (the last of a key set twice, as it always was).
struct SettingsFile::Text {
    struct Key {
        long line = -1;    // index into lines; -1 for a key added since
        size_t added = 0;  // index into added when line is -1
        std::string value;
    };
    std::string path;
    bool refused = false;  // not read: a new file replaces it, the old one kept aside
    bool utf8Bom = false;
    bool crlf = false;
    std::vector<std::string> lines;
    // Only [Common]'s keys, each with its unescaped value.
    std::unordered_map<std::string, Key> keys;
    long commonEnd = -1;             // new keys go after this line (the last of [Common])
    std::vector<std::string> added;  // lines of keys the file did not have
    // Set by a change or by a converted encoding; Flush writes nothing while it is false.
    bool dirty = false;

    // Reads the file (missing: empty); what is wrong goes into fault.
    void load(const std::string& file, SettingsFileFault& fault);
    void parse(std::string_view text, SettingsFileFault& fault);
    const Key* find(const char* key) const {
        auto it = keys.find(key);
        return it == keys.end() ? nullptr : &it->second;
    }
    void set(const char* key, const std::string& value);
    std::string text() const;
};

void SettingsFile::Text::load(const std::string& file, SettingsFileFault& fault) {
    path = file;
    fault.path = file;
    // Not blocking on a pipe, and the size taken from what was opened.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is no fault: the Text stays empty and the next Flush creates it. Any
        // other open error refuses the file.
        if (errno != ENOENT) {
            refused = true;
            fault.refused = std::string("it cannot be read (") + std::strerror(errno) + ")";
        }
        return;
    }
    struct stat st {};
    std::string bytes;
    // A file that is not plain is refused. The running count below also stops a read past the
    // limit if the file grew after fstat.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        fault.refused = "it is not a plain file";
    } else if (static_cast<std::uintmax_t>(st.st_size) > kMaxSettingsFileSize) {
        fault.refused = "it is larger than " + std::to_string(kMaxSettingsFileSize >> 20) +
                        " MB, and a settings file holds a few short lines";
    } else {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // An interrupted read is simply tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                fault.refused = std::string("it cannot be read (") + std::strerror(errno) + ")";
                break;
            }
            if (n == 0) break;
            bytes.append(buf, static_cast<size_t>(n));
            if (bytes.size() > kMaxSettingsFileSize) {
                fault.refused = "it is larger than " + std::to_string(kMaxSettingsFileSize >> 20) + " MB";
                break;
            }
        }
    }
    ::close(fd);
    if (!fault.refused.empty()) {
        refused = true;
        return;
    }
    // A file saved as UTF-16 or UTF-32 (a BOM says so) is read as its text
    // and written back as UTF-8.
    const auto startsWith = [&bytes](std::string_view bom) { return bytes.compare(0, bom.size(), bom) == 0; };
    using namespace std::string_view_literals;
    // A byte-order mark for UTF-16 or UTF-32 sends the bytes through wxConvAuto. dirty makes the
    // next Flush write them as UTF-8, and an empty result means they could not be decoded.
    if (startsWith("\xFF\xFE"sv) || startsWith("\xFE\xFF"sv) || startsWith("\0\0\xFE\xFF"sv)) {
        const wxString w(bytes.data(), wxConvAuto(), bytes.size());
        bytes = w.utf8_string();
        if (bytes.empty()) {
            refused = true;
            fault.refused = "its text cannot be decoded";
            return;
        }
        dirty = true;
    }
    parse(bytes, fault);
}

void SettingsFile::Text::parse(std::string_view text, SettingsFileFault& fault) {
    // A UTF-8 mark is dropped for parsing and remembered, so text() writes it back.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        utf8Bom = true;
        text.remove_prefix(3);
    }
    std::unordered_map<std::string, long> groupLine;  // first line of each group
    std::string group;                               // "" before the first group
    auto ignore = [&fault](long i, std::string_view line, std::string why) {
        fault.lines.push_back({static_cast<int>(i + 1), shownLine(line), std::move(why)});
    };
    size_t at = 0;
    while (at < text.size()) {
        // Lines are split on newlines, and a last line without one still counts. A text ending in
        // a newline adds no empty line, so "a\n" gives one line and is written back the same.
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(at, end - at);
        at = end + 1;
        // A carriage return before the newline is dropped and marks the file as CRLF, so the
        // writes keep that ending.
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            crlf = true;
        }
        const long i = static_cast<long>(lines.size());
        // Every line is kept, blank or not, so an index is the file's line number minus one.
        lines.emplace_back(raw);
        const std::string_view s = trimmed(raw);
        if (s.empty()) continue;
        // A line starting with [ opens a group only when it has a ]. "[Common] ; note" opens
        // Common quietly, while "[Common] x" opens it and is reported.
        const size_t close = s.front() == '[' ? s.find(']') : std::string_view::npos;
        if (close != std::string_view::npos) {
            group = std::string(s.substr(1, close - 1));
            const std::string_view rest = trimmed(s.substr(close + 1));
            if (!rest.empty() && rest.front() != ';' && rest.front() != '#')
                ignore(i, raw, "text after \"]\"");
            auto [first, isNew] = groupLine.emplace(group, i);
            if (!isNew)
                ignore(i, raw, "[" + group + "] again (first on line " + std::to_string(first->second + 1) +
                                   "); its keys are read as part of the first");
            // commonEnd follows the last line belonging to [Common]: its header or any non-blank
            // line after it, comments included. For "[Common]", "A=1", "", "[X]", new keys go
            // after "A=1".
            if (group == kGroup) commonEnd = i;
            continue;
        }
        // Keys the file lacks go after the last line of [Common].
        if (group == kGroup) commonEnd = i;
        if (s.front() == ';' || s.front() == '#') continue;
        if (s.front() == '[') {
            ignore(i, raw, "a group name without \"]\"");
            continue;
        }
        const size_t eq = s.find('=');
        if (eq == std::string_view::npos) {
            ignore(i, raw, "no \"=\"");
            continue;
        }
        const std::string_view key = trimmed(s.substr(0, eq));
        if (key.empty()) {
            ignore(i, raw, "no name before \"=\"");
            continue;
        }
        // Keys of other groups are checked for form but not stored.
        if (group != kGroup) continue;
        Key& k = keys[std::string(key)];
        // A key set twice: the earlier line is reported, and the later value wins, its line being
        // the one set() rewrites.
        if (k.line >= 0)
            ignore(k.line, lines[static_cast<size_t>(k.line)],
                   std::string(key) + " is set again on line " + std::to_string(i + 1));
        k.line = i;
        k.value = unescapeValue(trimmed(s.substr(eq + 1)));
    }
    // A key set twice is said at its first line, in file order.
    std::stable_sort(fault.lines.begin(), fault.lines.end(),
                     [](const SettingsFileFault::Line& a, const SettingsFileFault::Line& b) { return a.number < b.number; });
}

void SettingsFile::Text::set(const char* key, const std::string& value) {
    // A new key is written even when its value is empty, and its line joins added. A key with a
    // line in the file gets that line replaced, and a key added earlier gets its added line
    // replaced.
    auto [it, isNew] = keys.try_emplace(key);
    Key& k = it->second;
    // A value that stays keeps its line as the learner wrote it.
    if (!isNew && k.value == value) return;
    k.value = value;
    dirty = true;
    const std::string line = std::string(key) + "=" + escapeValue(value);
    if (k.line >= 0) {
        lines[static_cast<size_t>(k.line)] = line;
    } else if (isNew) {
        k.added = added.size();
        added.push_back(line);
    } else {
        added[k.added] = line;
    }
}

// The added lines are placed right after line commonEnd. A file with no [Common] gets a new
// [Common] group at its end, holding them.
std::string SettingsFile::Text::text() const {
    const char* eol = crlf ? "\r\n" : "\n";
    std::string out = utf8Bom ? "\xEF\xBB\xBF" : "";
    auto addLine = [&out, eol](const std::string& l) { (out += l) += eol; };
    for (size_t i = 0; i < lines.size(); ++i) {
        addLine(lines[i]);
        if (static_cast<long>(i) == commonEnd)
            for (const std::string& l : added) addLine(l);
    }
    if (commonEnd < 0 && !added.empty()) {
        addLine(std::string("[") + kGroup + "]");
        for (const std::string& l : added) addLine(l);
    }
    return out;
}

SettingsFile::SettingsFile(const std::string& userPath, const std::string& globalPath)
    : m_user(std::make_unique<Text>()), m_global(std::make_unique<Text>()) {
    // The user file first, then the global one. An empty path is skipped, and a file read without
    // fault adds nothing to m_faults.
    for (auto [text, path] : {std::pair{m_user.get(), &userPath}, std::pair{m_global.get(), &globalPath}}) {
        if (path->empty()) continue;
        SettingsFileFault fault;
        text->load(*path, fault);
        if (!fault.refused.empty() || !fault.lines.empty()) m_faults.push_back(std::move(fault));
    }
}

SettingsFile::~SettingsFile() = default;

bool SettingsFile::Read(const char* key, wxString* value) const {
    const Text::Key* k = m_user->find(key);
    // A key in the user file hides the global one even when its value there is empty.
    if (!k) k = m_global->find(key);
    if (!k) return false;
    *value = wxString::FromUTF8(k->value);
    // A value that is not valid UTF-8 comes back empty from FromUTF8 and is read as 8-bit data
    // instead.
    if (value->empty() && !k->value.empty()) *value = wxString::From8BitData(k->value.data(), k->value.size());
    return true;
}

bool SettingsFile::Read(const char* key, long* value) const {
    const Text::Key* k = m_user->find(key);
    if (!k) k = m_global->find(key);
    if (!k) return false;
    const std::string& s = k->value;
    // An empty user value returns false without looking at the global file.
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The whole value must be a base-10 number: "12" gives 12, while "12x" or an out-of-range
    // number returns false and leaves *value as it was.
    if (errno == ERANGE || end != s.c_str() + s.size()) return false;
    *value = v;
    return true;
}

// Writes go only to the user file; the global file never changes.
void SettingsFile::Write(const char* key, long value) { m_user->set(key, std::to_string(value)); }
void SettingsFile::Write(const char* key, const wxString& value) { m_user->set(key, value.utf8_string()); }

bool SettingsFile::Flush(wxString* error) {
    Text& t = *m_user;
    // Nothing set, nothing written, even for a refused file.
    if (!t.dirty) return true;
    auto fail = [error](const std::string& why) {
        if (error) *error = wxString::FromUTF8(why);
        return false;
    };
    std::error_code ec;
    // A settings file that is a link (a dotfiles folder) stays one.
    fs::path target = t.path;
    if (fs::is_symlink(target, ec)) {
        // When canonical fails, the link's own path is used as the target.
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    if (!fs::is_directory(target.parent_path(), ec) && !fs::create_directories(target.parent_path(), ec))
        return fail("cannot create the folder " + target.parent_path().string());
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    // A refused file (unreadable, too big, not plain) is moved aside to .bad so that it is kept,
    // and the new file takes no mode from it.
    if (t.refused && (existed || fs::is_symlink(target, ec))) {
        fs::rename(target, target.string() + ".bad", ec);
        if (ec) return fail("cannot keep " + target.string() + " as " + target.string() + ".bad: " + ec.message());
    }
    // The text goes to .new first and is fsynced there before the rename over the target.
    const std::string part = target.string() + ".new";
    const std::string bytes = t.text();
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail("cannot write " + part + " (" + std::strerror(errno) + ")");
    // An existing file's permission bits carry over; a new file gets 0666 less the umask.
    if (existed && !t.refused) ::fchmod(fd, old.st_mode & 07777);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes or an error other than EINTR ends the loop, and done then falls
        // short.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The write's errno is kept before fsync and close can change it.
    const int writeErrno = errno;
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    // On any failure the .new file is removed and the target stays as it was.
    if (!ok || ::rename(part.c_str(), target.c_str()) != 0) {
        const std::string why = std::strerror(ok ? errno : writeErrno);
        ::unlink(part.c_str());
        return fail("cannot write " + target.string() + " (" + why + ")");
    }
    t.dirty = false;
    // refused is cleared so that a later Flush does not move the new file aside.
    t.refused = false;
    return true;
}

std::unique_ptr<SettingsFile> openSettings(const wxString& globalPath) {
    return std::make_unique<SettingsFile>(userSettingsPath().utf8_string(), globalPath.utf8_string());
}

bool flushSettings(SettingsFile& cfg, wxString* error) { return cfg.Flush(error); }

// Gives one paragraph per faulty file, with blank lines between them. The user's own file and the
// global one get different advice because only the user file is ever written.
std::string settingsFaultNotice(const std::vector<SettingsFileFault>& faults) {
    constexpr size_t kShown = 8;
    const std::string user = userSettingsPath().utf8_string();
    wxString out;
    for (const SettingsFileFault& f : faults) {
        const bool own = f.path == user;
        if (!out.empty()) out += "\n\n";
        if (!f.refused.empty()) {
            out += wxString::Format(_("Lexorin did not read the settings file\n%s\nbecause %s."),
                                    wxString::FromUTF8(f.path), wxString::FromUTF8(f.refused));
            out += "\n\n";
            out += own ? wxString::Format(_("Your settings are the defaults for now. When Lexorin ends it keeps "
                                            "that file as %s.bad and writes a new one."),
                                          wxString::FromUTF8(f.path))
                       : _("Its settings are not used; the file is left as it is.");
            continue;
        }
        out += wxString::Format(_("Lexorin could not read every line of the settings file\n%s\nand ignored these:\n"),
                                wxString::FromUTF8(f.path));
        for (size_t i = 0; i < f.lines.size() && i < kShown; ++i)
            out += wxString::Format(_("\n    line %d: %s  (%s)"), f.lines[i].number,
                                    wxString::FromUTF8(f.lines[i].text), wxString::FromUTF8(f.lines[i].why));
        // At most eight ignored lines are listed: 11 of them show 8 and "... and 3 more lines."
        if (f.lines.size() > kShown)
            out += wxString::Format(_("\n    ... and %zu more lines."), f.lines.size() - kShown);
        out += "\n\n";
        out += _("The other settings were read. Lexorin leaves these lines as they are: correct or delete them "
                 "when you like.");
    }
    return out.utf8_string();
}

namespace {
// An integer key; a number beyond int is held at int's end (clamp() then
// brings it into its range), text that is no number leaves v alone.
bool readInt(const SettingsFile& cfg, const char* key, int& v) {
    long l = 0;
    if (!cfg.Read(key, &l)) return false;
    // Where long is wider than int, 5000000000 reads as 2147483647.
    v = static_cast<int>(std::clamp(l, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX)));
    return true;
}
}  // namespace

void readSettings(const SettingsFile& cfg, Settings& s, WindowPlacement& wp) {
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
    // Stored in milliseconds: 1500 reads as 1.5 seconds.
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
    // Spaces at both ends are stripped from the host.
    if (cfg.Read("SiteHost", &text)) s.sSiteHost = text.Strip(wxString::both).ToStdWstring();
    if (cfg.Read("LastFolder", &text)) {
        const std::string folder(text.utf8_str());
        // A folder that usableFolder rejects is read as empty.
        s.sLastFolder = usableFolder(folder) ? folder : std::string();
    }
}

// LXClientID and SiteHost are not written here; the client id is written by renewClientId.
void writeSettings(SettingsFile& cfg, const Settings& s, const WindowPlacement& wp) {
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
    // An empty last folder writes nothing, so a value already in the file stays.
    if (!s.sLastFolder.empty()) cfg.Write("LastFolder", wxString::FromUTF8(s.sLastFolder));
}

// 22 is what makeClientId gives when every field fits its width (3+1+2+2+2+2+1+2+3+4). Any other
// length, empty included, asks for a new identifier.
bool clientIdNeedsRenewal(const std::wstring& id) { return id.size() != 22; }

std::wstring makeClientId(const std::tm& now, wchar_t osFamily, int osMajor, int osMinor, int random) {
    wchar_t buf[64];
    const wchar_t family[2] = {osFamily, 0};
    // The date and time fields are hex, and the OS version is decimal. tm_mon runs 0 to 11, so it
    // fits one hex digit, and random % 65535 keeps the last field within four hex digits.
    std::swprintf(buf, 64, L"%03X%1X%02X%02X%02X%02X%ls%02i%03i%04X", now.tm_year + 1900, now.tm_mon, now.tm_mday,
                  now.tm_hour, now.tm_min, now.tm_sec, family, osMajor, osMinor, random % 65535);
    return buf;
}

void renewClientId(SettingsFile& cfg, Settings& settings) {
    const time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Seeded by the system, not the clock: two installs started in the same
    // second still get identifiers of their own.
    std::mt19937 chance(freshSeed());
    const int r = drawBelow(chance, 65535);
    const wxPlatformInfo& pi = wxPlatformInfo::Get();
    const wxString familyName = pi.GetOperatingSystemFamilyName();
    // The first letter of the OS family's name, or ? when it has none.
    const wchar_t family = familyName.empty() ? L'?' : static_cast<wchar_t>(familyName[0].GetValue());
    settings.sLXClientID = makeClientId(tm, family, pi.GetOSMajorVersion(), pi.GetOSMinorVersion(), r);
    // Only set in the user file; writing it to disk is left to a later Flush.
    cfg.Write("LXClientID", wxString(settings.sLXClientID));
}

// A position or size must be above 0 and inside the sw by sh screen, less a margin on heights and
// tops. Otherwise positions become 0 and sizes take defaults. On 1920x1080, Top 950 fails (950 ≥
// 880) and becomes 0, and CmnHeight 1040 fails (≥ 1030) and becomes 100.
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
