/*
 * Opens outside files for reading only when they are regular files, so a pipe or a device never
 * blocks or yields endless data. The file is opened without blocking, its type is checked on the
 * open descriptor, and blocking reads are then restored.
 */
#include "text/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int openRegularFile(const std::string& path, std::string* why) {
    // O_NONBLOCK: opening a pipe without a writer returns at once instead of waiting.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (why) *why = errno == ENOENT ? "missing" : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    // fstat on the descriptor tests the very file that was opened, even if the name is changed in
    // between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why) *why = "not a regular file";
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Blocking reads come back for the regular file; a failed F_GETFL leaves the flags as they
    // are.
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* fopenRegularFile(const std::string& path, std::string* why) {
    const int fd = openRegularFile(path, why);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        if (why) *why = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

bool isPipeOrDevice(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 &&
           (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode));
}
