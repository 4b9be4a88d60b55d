/*
 * Helpers shared by the fuzz targets. Inputs are split into parts at kPartSeparator and joined
 * back in the same form. Files are written into a per-process scratch folder, made on first use
 * and removed at normal exit. The program's message and progress handlers can be silenced, with an
 * optional trap for failed SQL statements. libFuzzer's artifact flags are rewritten to absolute
 * paths. Findings and unrecoverable write errors both end in abort(), which libFuzzer reports as a
 * crash.
 */
#include "fuzzsupport.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "text/message.h"

namespace lxfuzz {

// Returns at most maxParts views; the last one keeps the rest, further separators included. With
// maxParts 2, "a<sep>b<sep>c" gives "a" and "b<sep>c". With no separator, or maxParts 0 or 1, the
// whole input is one part. The views point into data, so data must outlive them.
std::vector<std::string_view> splitParts(std::string_view data, size_t maxParts) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < maxParts) {
        const size_t at = data.find(kPartSeparator);
        if (at == std::string_view::npos) break;
        parts.push_back(data.substr(0, at));
        data.remove_prefix(at + kPartSeparator.size());
    }
    parts.push_back(data);
    return parts;
}

// Reverses splitParts as long as no part contains the separator.
std::string joinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += kPartSeparator;
        out += parts[i];
    }
    return out;
}

namespace {

// A null or empty path is rejected; the folder must also be writable and searchable.
bool writableFolder(const char* path) {
    struct stat st;
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && ::access(path, W_OK | X_OK) == 0;
}

void removeScratch() {
    std::error_code ec;
    std::filesystem::remove_all(scratchDir(), ec);
}

}  // namespace

const std::string& scratchDir() {
    // Made only once, under thread-safe static initialisation: TMPDIR if it can be used, else
    // /dev/shm, else /tmp. mkdtemp fills in the XXXXXX.
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        if (!writableFolder(base)) base = writableFolder("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string templ = std::string(base) + "/lx-fuzz-XXXXXX";
        if (!::mkdtemp(templ.data())) {
            std::perror("lx-fuzz: cannot make a scratch folder");
            std::abort();
        }
        return templ;
    }();
    // atexit handlers do not run on abort(), so the folder outlives a finding.
    static const bool registered = (std::atexit(removeScratch), true);
    (void)registered;
    return dir;
}

void writeFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    // Loops over partial writes; a zero or failed write stops the loop and aborts with errno.
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "lx-fuzz: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::abort();
    }
}

void emptyFolder(const std::string& folder) {
    std::error_code ec;
    // Removes the folder's contents but keeps the folder; errors are ignored.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(e.path(), ec);
}

void silenceMessages(bool trapDbErrors) {
    setMessageHandler([trapDbErrors](const std::string& text, const std::string& caption, MsgKind) {
        if (trapDbErrors && caption == "sqlite exec error:") finding("a statement failed", text);
    });
    setProgressHandler(nullptr);
    setHideProgressHandler(nullptr);
}

void absoluteArtifactPaths(int* argc, char*** argv) {
    // Static storage keeps the strings behind the new argv alive after return.
    static std::vector<std::string> texts;
    static std::vector<char*> args;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return;
    bool prefixGiven = false;
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        for (const std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            if (a.compare(0, flag.size(), flag) != 0) continue;
            // Relative values get the working directory in front, so a later change of directory
            // does not move the artifacts.
            if (a.size() > flag.size() && a[flag.size()] != '/')
                a = std::string(flag) + cwd + "/" + a.substr(flag.size());
            prefixGiven |= flag == "-artifact_prefix=";
        }
        texts.push_back(std::move(a));
    }
    // Without a given prefix, crash artifacts go to the current directory.
    if (!prefixGiven) texts.push_back("-artifact_prefix=" + std::string(cwd) + "/");
    for (std::string& t : texts) args.push_back(t.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = args.data();
}

void finding(const char* what, const std::string& detail) {
    std::fprintf(stderr, "==lx-fuzz== %s\n%s\n", what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace lxfuzz
