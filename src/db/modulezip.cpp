#include "db/modulezip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "db/dbdeals.h"
#include "text/log.h"
#include "text/message.h"

namespace {

bool endsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// A name that may be written under the destination folder: relative, without
// "." or ".." parts (either slash counts as a separator, as archives from
// Windows use the backslash), without empty parts.
bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
    size_t start = 0;
    for (;;) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

bool isLink(const wxZipEntry& e) {
    if (!e.IsMadeByUnix()) return false;
    const unsigned mode = (e.GetExternalAttributes() >> 16) & S_IFMT;
    return mode == S_IFLNK;
}

// The entry's folder must already exist and lie inside the destination (a
// folder link inside it could otherwise lead out).
bool parentInside(const std::string& destReal, const std::string& target) {
    const std::string parent = target.substr(0, target.rfind('/'));
    char buf[PATH_MAX];
    if (!realpath(parent.c_str(), buf)) return false;
    const std::string real(buf);
    return real == destReal || (real.size() > destReal.size() && real.compare(0, destReal.size(), destReal) == 0 &&
                                real[destReal.size()] == '/');
}

bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

ZipReport extractModuleZip(const std::string& zipPath, const std::string& destDir, const ZipLimits& limits) {
    ZipReport report;
    wxLogNull quiet;  // a broken archive is answered by the import that follows
    wxFFileInputStream file(wxString::FromUTF8(zipPath.c_str()));
    if (!file.IsOk()) return report;
    wxZipInputStream zip(file);
    if (!zip.IsOk()) return report;

    char destBuf[PATH_MAX];
    if (!realpath(destDir.c_str(), destBuf)) return report;
    const std::string destReal(destBuf);

    std::vector<char> buf(64 * 1024);
    uint64_t total = 0;
    int seen = 0;
    std::unique_ptr<wxZipEntry> entry;
    while (entry.reset(zip.GetNextEntry()), entry) {
        report.opened = true;
        if (++seen > limits.maxEntries) {
            ++report.refused;
            break;
        }
        const std::string name(entry->GetInternalName().utf8_str());
        if (entry->IsDir() || isLink(*entry) || !isSafeEntryName(name)) {
            ++report.refused;
            addToLog(0, ("zip: refused entry " + name + "\n").c_str());
            continue;
        }
        const std::string target = destReal + "/" + name;
        if (!parentInside(destReal, target)) {
            ++report.failed;
            continue;
        }
        // Written beside the target and renamed when whole: a refused or broken
        // entry leaves no half file and never writes through an existing link.
        std::string tmp = destReal + "/.lx-unzip-XXXXXX";
        const int fd = mkstemp(tmp.data());
        if (fd < 0) {
            ++report.failed;
            continue;
        }
        uint64_t size = 0;
        bool ok = true, overLimit = false;
        for (;;) {
            zip.Read(buf.data(), buf.size());
            const size_t n = zip.LastRead();
            if (n == 0) break;
            size += n;
            if (size > limits.maxEntryBytes || total + size > limits.maxTotalBytes) {
                overLimit = true;
                break;
            }
            if (!writeAll(fd, buf.data(), n)) {
                ok = false;
                break;
            }
        }
        if (zip.GetLastError() == wxSTREAM_READ_ERROR) ok = false;  // bad data or checksum
        ok = ::close(fd) == 0 && ok;
        if (ok && !overLimit) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
        if (!ok || overLimit) {
            ::unlink(tmp.c_str());
            if (overLimit) {
                ++report.refused;
                addToLog(0, ("zip: entry over the size limit " + name + "\n").c_str());
                if (total + size > limits.maxTotalBytes) break;
            } else {
                ++report.failed;
            }
            continue;
        }
        ::chmod(target.c_str(), 0644);
        total += size;
        ++report.written;
    }
    return report;
}

int importModuleFile(const std::string& path) {
    if (endsWith(path, ".zip")) {
        extractModuleZip(path, "Data");
        return dbDeals.AddItems(path.substr(0, path.size() - 4) + ".txt");
    }
    if (endsWith(path, ".txt")) return dbDeals.AddItems(path);
    showMessage(path + " - what is this ?", "Ooops....", MsgKind::Info);
    return kImportUnknownFile;
}
