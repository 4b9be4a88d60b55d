/*
 * Checks the module's name and the files already at it, and writes the module's files so that they
 * all arrive or none does. A caller stages each place to get a temporary path beside it, writes
 * there (writeWhole removes a partly written file), then calls commit(). commit() moves every
 * written temporary file into place without replacing anything and, if one move fails, renames the
 * ones already moved back. Whatever is still staged is removed by discard(), which the destructor
 * calls. existingModuleFiles and wouldOverwrite build the learner's message for a name already
 * taken.
 */
#include "maker/outfiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "text/translate.h"

namespace fs = std::filesystem;

namespace makemodule {

namespace {

bool present(const std::string& path) {
    struct stat st {};
    // lstat rather than stat, so a dangling symbolic link counts as present.
    return ::lstat(path.c_str(), &st) == 0;
}

// "(reason)" from errno, or nothing when the call left none.
std::string reason(int e) { return e ? std::string(" (") + std::strerror(e) + ")" : std::string(); }

bool samePlace(const std::string& a, const std::string& b) {
    std::error_code ec;
    // An empty keep never matches, and an error (such as a missing file) counts as not the same.
    return !b.empty() && fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

std::string badModuleName(const std::string& outBase) {
    const std::string name = fs::path(outBase).filename().string();
    if (name.empty()) return outBase + ": no module name (it ends in a slash)";
    if (name[0] == '.') return outBase + ": a module name may not begin with a dot";
    return {};
}

std::vector<std::string> existingModuleFiles(const std::string& outBase, const std::string& keep) {
    std::vector<std::string> out;
    // Part 0 is BASE itself, parts 1..99 add "-01".."-99": 100 names, each with every module
    // extension.
    for (int part = 0; part <= 99; ++part) {
        char suffix[8] = "";
        if (part > 0) std::snprintf(suffix, sizeof suffix, "-%02d", part);
        for (const char* ext : kModuleExtensions) {
            const std::string f = outBase + suffix + ext;
            if (present(f) && !samePlace(f, keep)) out.push_back(f);
        }
    }
    return out;
}

std::string wouldOverwrite(const std::vector<std::string>& existing) {
    std::string list;
    // At most four names are listed: six files give "a, b, c, d, ...".
    for (size_t i = 0; i < existing.size() && i < 4; ++i) list += (i ? ", " : "") + existing[i];
    if (existing.size() > 4) list += ", ...";
    return existing.size() == 1 ? trf("%s is there already, and the module maker writes over no file: choose another "
                                      "name, or move that file away",
                                      list)
                                : trf("%s are there already, and the module maker writes over no file: choose another "
                                      "name, or move those files away",
                                      list);
}

OutputFiles::~OutputFiles() { discard(); }

std::string OutputFiles::stage(const std::string& place) {
    // Asking again for a place returns its existing temporary name, so one place never has two
    // entries.
    for (const File& f : m_files)
        if (f.place == place) return f.temp;
    const fs::path p(place);
    // The temporary file lies in the place's own folder, so the later rename stays within one file
    // system; the pid keeps two makers apart.
    const std::string temp =
        (p.parent_path() / (".lx-make-" + std::to_string(::getpid()) + "-" + p.filename().string())).string();
    m_files.push_back({temp, place});
    return temp;
}

bool OutputFiles::commit(std::string* error, bool* placeTaken) {
    std::vector<const File*> moved;
    // Moved files go back to their temporary names and m_files is kept, so discard() still removes
    // them.
    auto undo = [&moved] {
        // Back to their temporary names: discard() removes them.
        for (const File* f : moved) ::rename(f->place.c_str(), f->temp.c_str());
    };
    for (const File& f : m_files) {
        // A staged file that was never written is neither moved nor an error.
        if (!present(f.temp)) continue;  // staged, never written
        // Never replaces: a place taken since the start stops the whole module.
        if (::renameat2(AT_FDCWD, f.temp.c_str(), AT_FDCWD, f.place.c_str(), RENAME_NOREPLACE) != 0) {
            int e = errno;
            // Without RENAME_NOREPLACE, the place is checked for presence and then a plain rename
            // is done.
            if (e == EINVAL || e == ENOSYS) {  // a file system without it
                if (present(f.place)) e = EEXIST;
                else e = ::rename(f.temp.c_str(), f.place.c_str()) == 0 ? 0 : errno;
            }
            if (e != 0) {
                undo();
                if (placeTaken) *placeTaken = e == EEXIST;
                if (error)
                    *error = e == EEXIST ? wouldOverwrite({f.place}) : trf("%s: cannot write it%s", f.place, reason(e));
                return false;
            }
        }
        moved.push_back(&f);
    }
    // Every file is in place: nothing is left for discard() to remove.
    m_files.clear();
    return true;
}

// Removes the first match only; stage() never adds a place twice.
void OutputFiles::drop(const std::string& place) {
    for (auto it = m_files.begin(); it != m_files.end(); ++it)
        if (it->place == place) {
            ::unlink(it->temp.c_str());
            m_files.erase(it);
            return;
        }
}

void OutputFiles::discard() {
    for (const File& f : m_files) ::unlink(f.temp.c_str());
    m_files.clear();
}

// O_TRUNC empties a file already at path, so it is meant for staged temporary names. EINTR is
// retried, a write of 0 bytes counts as ENOSPC, a failing close counts too, and any failure
// unlinks the partial file.
bool writeWhole(const std::string& path, const std::string& bytes, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = trf("%s: cannot write it%s", path, reason(errno));
        return false;
    }
    size_t done = 0;
    int e = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            e = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && e == 0) e = errno;
    if (done != bytes.size() || e != 0) {
        ::unlink(path.c_str());
        if (error) *error = trf("%s: cannot write it%s", path, reason(e));
        return false;
    }
    return true;
}

}  // namespace makemodule
