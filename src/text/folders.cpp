/*
 * Finds where the program's own files and the learner's files lie. programFolder reads the
 * executable's link, and shippedFileIn prefers paths inside that folder. chooseWorkingFolder picks
 * the program folder when it is writable and unmarked, else the data folder, which it makes
 * together with Data and Saved. homeFolder feeds both userDataFolder and dialogStartFolder, and
 * only absolute paths from the environment are taken.
 */
#include "text/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string programFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // On any error the result is empty, which shippedFileIn takes to mean "no program folder" and
    // answers with the relative path.
    return ec ? std::string() : exe.parent_path().string();
}

std::string shippedFile(const std::string& relativePath) { return shippedFileIn(programFolder(), relativePath); }

std::string shippedFileIn(const std::string& program, const std::string& relativePath) {
    std::error_code ec;
    if (program.empty()) return relativePath;
    const fs::path own = fs::path(program) / relativePath;
    // The program's pictures mark a folder of its own files.
    if (fs::exists(own, ec) || fs::is_directory(fs::path(program) / "Bmps", ec)) return own.string();
    return relativePath;
}

bool isShippedDataFile(const std::string& name) {
    static const char* const kShipped[] = {"about.htm",    "help.htm",     "about.ru.htm", "help.ru.htm",
                                           "everyday.txt", "everyday.mp3", "everyday.pos", "everyday.txr",
                                           "everyday.ims"};
    std::string lower = name;
    // Lower-cases byte by byte through unsigned char, so only ASCII letters change: "Help.HTM"
    // matches "help.htm".
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::find(std::begin(kShipped), std::end(kShipped), lower) != std::end(kShipped);
}

std::string homeFolder() {
    // An empty or relative HOME is skipped in favour of the password database.
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return {};
}

bool usableFolder(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string dialogStartFolder(const std::string& lastFolder) {
    if (usableFolder(lastFolder)) return lastFolder;
    const std::string home = homeFolder();
    return usableFolder(home) ? home : std::string();
}

std::string userDataFolder() {
    // The XDG rule: a relative XDG_DATA_HOME is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "Lexorin").string();
    const std::string home = homeFolder();
    if (home.empty()) return {};
    return (fs::path(home) / ".local/share/Lexorin").string();
}

WorkingFolder chooseWorkingFolder(const std::string& programDir) {
    WorkingFolder out;
    std::error_code ec;
    // access checks the real permission, so a read-only mount counts as unwritable. The marker
    // sends an installed program to the data folder even when its own folder can be written.
    if (!programDir.empty() && access(programDir.c_str(), W_OK) == 0 &&
        !fs::exists(fs::path(programDir) / kInstalledMarker, ec)) {
        out.path = programDir;
        return out;
    }
    out.installed = true;
    out.path = userDataFolder();
    if (out.path.empty()) {
        out.error = "neither XDG_DATA_HOME nor a home folder is known";
        return out;
    }
    for (const char* sub : {"Data", "Saved"}) {
        // This also makes the Lexorin folder itself, and a folder that already exists is no error.
        // The first failure stops the loop and is reported with its path.
        fs::create_directories(fs::path(out.path) / sub, ec);
        if (ec) {
            out.error = (fs::path(out.path) / sub).string() + ": " + ec.message();
            return out;
        }
    }
    return out;
}
