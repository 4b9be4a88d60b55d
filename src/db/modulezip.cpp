#include "db/modulezip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "db/bytes.h"
#include "db/dbdeals.h"
#include "db/modules.h"
#include "text/files.h"
#include "text/folders.h"
#include "text/log.h"
#include "text/message.h"
#include "text/translate.h"

namespace fs = std::filesystem;

namespace {

// The extension compared without case: B.ZIP and B.TXT are modules too.
bool endsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    if (s.size() < t.size()) return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i]) return false;
    return true;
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

// What the archive's own directory says of an entry: wx hides links (it
// reports them as plain files) and tidies names, so the raw record is read too.
struct RawEntry {
    std::string name;
    bool plainFile = false;  // no file type given, or a regular file
};

// The central directory, by the offset of each entry's local header. False
// when the file has none that can be read.
bool readCentralDirectory(const std::string& path, std::map<uint64_t, RawEntry>& out) {
    std::FILE* f = fopenRegularFile(path);
    if (!f) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, std::fclose);
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f);
    if (size < 22) return false;
    const long tailLen = std::min<long>(size, 22 + 65535);
    std::vector<unsigned char> tail(static_cast<size_t>(tailLen));
    if (std::fseek(f, size - tailLen, SEEK_SET) != 0 || std::fread(tail.data(), 1, tail.size(), f) != tail.size())
        return false;
    long eocd = -1;
    for (long i = tailLen - 22; i >= 0; --i)
        if (le::read32(&tail[static_cast<size_t>(i)]) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd < 0) return false;
    const unsigned char* e = &tail[static_cast<size_t>(eocd)];
    const uint32_t count = le::read16(e + 10), cdSize = le::read32(e + 12), cdOffset = le::read32(e + 16);
    if (uint64_t(cdOffset) + cdSize > uint64_t(size)) return false;
    std::vector<unsigned char> cd(cdSize);
    if (std::fseek(f, static_cast<long>(cdOffset), SEEK_SET) != 0 || std::fread(cd.data(), 1, cd.size(), f) != cd.size())
        return false;
    size_t at = 0;
    for (uint32_t k = 0; k < count; ++k) {
        if (at + 46 > cd.size() || le::read32(&cd[at]) != 0x02014b50) return false;
        const unsigned char* h = &cd[at];
        const size_t nameLen = le::read16(h + 28), extraLen = le::read16(h + 30), commentLen = le::read16(h + 32);
        if (at + 46 + nameLen > cd.size()) return false;
        RawEntry r;
        r.name.assign(reinterpret_cast<const char*>(h + 46), nameLen);
        const unsigned type = (le::read32(h + 38) >> 16) & S_IFMT;
        r.plainFile = type == 0 || type == S_IFREG;
        out[le::read32(h + 42)] = std::move(r);
        at += 46 + nameLen + extraLen + commentLen;
    }
    return true;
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
    std::map<uint64_t, RawEntry> raw;
    if (!readCentralDirectory(zipPath, raw)) return report;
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
    // A read error sticks to the stream, and what it reads after one cannot
    // be trusted: a later entry may end early, or be read from the middle of
    // damaged data as an entry the archive does not hold.
    bool spoiled = false;
    std::unique_ptr<wxZipEntry> entry;
    while (entry.reset(zip.GetNextEntry()), entry) {
        report.opened = true;
        if (++seen > limits.maxEntries) {
            ++report.refused;
            ++report.overLimit;
            break;
        }
        const std::string name(entry->GetInternalName().utf8_str());
        const auto r = raw.find(static_cast<uint64_t>(entry->GetOffset()));
        if (entry->IsDir() || r == raw.end() || !r->second.plainFile || !isSafeEntryName(r->second.name) ||
            !isSafeEntryName(name)) {
            ++report.refused;
            addToLog(0, ("zip: refused entry " + name + "\n").c_str());
            continue;
        }
        if (spoiled) {
            ++report.failed;
            ++report.broken;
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
            ++report.broken;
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
        if (zip.GetLastError() == wxSTREAM_READ_ERROR) {  // bad data or checksum
            ok = false;
            spoiled = true;
        }
        // The entry must hold the size the archive gives it.
        if (!overLimit && entry->GetSize() != wxInvalidOffset && size != static_cast<uint64_t>(entry->GetSize()))
            ok = false;
        ok = ::close(fd) == 0 && ok;
        if (ok && !overLimit) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
        if (!ok || overLimit) {
            ::unlink(tmp.c_str());
            if (overLimit) {
                ++report.refused;
                ++report.overLimit;
                addToLog(0, ("zip: entry over the size limit " + name + "\n").c_str());
                if (total + size > limits.maxTotalBytes) break;
            } else {
                ++report.failed;
                ++report.broken;
            }
            continue;
        }
        ::chmod(target.c_str(), 0644);
        total += size;
        ++report.written;
    }
    return report;
}

namespace {

constexpr const char* kModuleFolder = "Data";
constexpr const char* kUnpackPrefix = ".lx-unzip-";
constexpr const char* kCaption = "Ooops....";

// Folders and files an unpacking left behind when the program was killed.
void removeLeftovers(const fs::path& data) {
    std::error_code ec;
    for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kUnpackPrefix, 0) == 0) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

// A fresh folder inside data; empty path when it cannot be made.
fs::path freshFolder(const fs::path& data) {
    std::string tmpl = (data / (std::string(kUnpackPrefix) + "XXXXXX")).string();
    return mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The module a file belongs to: its name without the last extension.
std::string stemOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Files moved into Data and those they replaced, so that all of it can be undone.
class Placement {
public:
    Placement(fs::path data, fs::path unpacked, fs::path backup)
        : m_data(std::move(data)), m_unpacked(std::move(unpacked)), m_backup(std::move(backup)) {}
    bool place(const std::string& name) {
        std::error_code ec;
        const fs::path target = m_data / name;
        if (present(target)) {
            fs::rename(target, m_backup / name, ec);
            if (ec) return false;
            m_replaced.push_back(name);
        }
        fs::rename(m_unpacked / name, target, ec);
        if (ec) return false;
        m_placed.push_back(name);
        return true;
    }
    void undo() {
        std::error_code ec;
        for (const std::string& name : m_placed) fs::rename(m_data / name, m_unpacked / name, ec);
        for (const std::string& name : m_replaced) fs::rename(m_backup / name, m_data / name, ec);
        m_placed.clear();
        m_replaced.clear();
    }

private:
    fs::path m_data, m_unpacked, m_backup;
    std::vector<std::string> m_placed, m_replaced;
};

// Brings a module's files into `into`, a fresh folder inside Data; kAddOk, or
// the result to give up with (the learner has been told why).
using FetchModule = std::function<int(const fs::path& into)>;

// Adds the module `base` whose files `fetch` brings (from an archive, from
// another folder): they go into Data only when base is not installed and no
// file of another module would be replaced; a failed import takes them out
// again and puts back what they replaced.
int addModuleFiles(DbDeals& db, const std::string& chosen, const std::string& base, const FetchModule& fetch,
                   int maxTimesPuzzle) {
    if (isModuleInstalled(db, base)) {
        showMessage(trs("This item had already been added!"), trs(kCaption), MsgKind::Info);
        return kAddDuplicate;
    }
    const fs::path data(kModuleFolder);
    removeLeftovers(data);
    const fs::path unpacked = freshFolder(data), backup = freshFolder(data);
    struct Cleanup {
        fs::path a, b;
        ~Cleanup() {
            std::error_code ec;
            if (!a.empty()) fs::remove_all(a, ec);
            if (!b.empty()) fs::remove_all(b, ec);
        }
    } cleanup{unpacked, backup};
    if (unpacked.empty() || backup.empty()) {
        showMessage(trf("The module %s cannot be added: the folder \"%s\" cannot be written.", chosen, kModuleFolder),
                    trs(kCaption), MsgKind::Info);
        return kImportZipRefused;
    }
    if (const int fetched = fetch(unpacked); fetched != kAddOk) return fetched;

    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(unpacked, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    // The program's own pages and sample module are no module's: read from
    // the program folder, they may still not be replaced where they lie.
    for (const std::string& name : names) {
        if (isShippedDataFile(name)) {
            showMessage(trf("The archive %s holds %s, a file that comes with Lexorin.\nNothing was added.", chosen, name),
                        trs(kCaption), MsgKind::Info);
            return kImportZipRefused;
        }
    }
    for (const std::string& name : names) {
        if (stemOf(name) != base && present(data / name)) {
            showMessage(trf("The archive %s holds %s, which would replace a file in \"%s\" that is not the module %s's.\n"
                            "Nothing was added.",
                            chosen, name, kModuleFolder, base),
                        trs(kCaption), MsgKind::Info);
            return kImportZipRefused;
        }
    }

    Placement placement(data, unpacked, backup);
    for (const std::string& name : names) {
        if (!placement.place(name)) {
            placement.undo();
            showMessage(trf("The files of %s could not be moved into \"%s\".\nNothing was added.", chosen, kModuleFolder),
                        trs(kCaption), MsgKind::Info);
            return kImportZipRefused;
        }
    }
    const int result = db.AddItems(base + ".txt", maxTimesPuzzle);
    if (result != kAddOk) placement.undo();
    return result;
}

std::string fileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int importModuleZip(DbDeals& db, const std::string& path, int maxTimesPuzzle) {
    const std::string zipName = fileName(path);
    return addModuleFiles(db, zipName, stemOf(zipName), [&](const fs::path& into) {
        const ZipReport report = extractModuleZip(path, into.string());
        if (!report.opened) {
            showMessage(trf("%s is not a zip archive that can be read.\nNothing was added.", path), trs(kCaption), MsgKind::Info);
            return kImportZipRefused;
        }
        if (report.broken > 0 || report.overLimit > 0) {
            showMessage(report.broken > 0 ? trf("The archive %s could not be unpacked whole (a damaged entry).\n"
                                                "Nothing was added.",
                                                zipName)
                                          : trf("The archive %s could not be unpacked whole (an entry over the size "
                                                "or count limit).\nNothing was added.",
                                                zipName),
                        kCaption, MsgKind::Info);
            return kImportZipRefused;
        }
        return static_cast<int>(kAddOk);
    }, maxTimesPuzzle);
}

// A B.txt chosen in the module folder itself, or by its bare name.
bool inModuleFolder(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    return folder.empty() || fs::equivalent(folder, kModuleFolder, ec);
}

// A B.txt chosen elsewhere (a download folder): B.mp3, B.pos and, when they
// are there, B.txr and B.ims beside it are copied into Data with it; the
// learner's own files stay where they are.
int importModuleText(DbDeals& db, const std::string& path, int maxTimesPuzzle) {
    const std::string name = fileName(path), base = stemOf(name);
    const fs::path from = fs::path(path).parent_path();
    // B.MP3 beside B.TXT as well as B.mp3 beside B.txt, as in Data itself.
    const auto beside = [&from, &base](const char* ext) {
        std::error_code ec;
        const fs::path lower = from / (base + ext);
        if (fs::is_regular_file(lower, ec)) return lower;
        std::string upper = ext;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const fs::path other = from / (base + upper);
        return fs::is_regular_file(other, ec) ? other : lower;
    };
    return addModuleFiles(db, name, base, [&](const fs::path& into) {
        std::error_code ec;
        const fs::path mp3 = beside(".mp3"), pos = beside(".pos");
        if (!fs::is_regular_file(mp3, ec) || !fs::is_regular_file(pos, ec)) {
            showMessage(trf("There is no needed files: \n%s\nor\n%s", mp3.string(), pos.string()), trs(kCaption),
                        MsgKind::Info);
            return static_cast<int>(kAddMissingFiles);
        }
        for (const fs::path& file : {from / name, mp3, pos, beside(".txr"), beside(".ims")}) {
            if (!fs::is_regular_file(file, ec)) continue;
            if (!fs::copy_file(file, into / file.filename(), ec)) {
                showMessage(trf("%s cannot be copied into \"%s\": %s.\nNothing was added.", file.string(), kModuleFolder,
                                ec.message()),
                            trs(kCaption), MsgKind::Info);
                return static_cast<int>(kImportZipRefused);
            }
        }
        return static_cast<int>(kAddOk);
    }, maxTimesPuzzle);
}

}  // namespace

int importModuleFile(DbDeals& db, const std::string& path, int maxTimesPuzzle) {
    // A module is named by its file: nothing, or a name with a leading dot
    // (the unpack folders' names, which are removed as leftovers), is none.
    const std::string file = fs::path(path).filename().string();
    const size_t dot = file.rfind('.');
    const std::string name = dot == std::string::npos ? file : file.substr(0, dot);
    if ((endsWith(path, ".zip") || endsWith(path, ".txt")) && (name.empty() || name[0] == '.')) {
        showMessage(trf("%s: a module's name may not be empty or begin with a dot.\nNothing was added.", path), trs(kCaption),
                    MsgKind::Info);
        return kImportUnknownFile;
    }
    if (endsWith(path, ".zip") && isShippedDataFile(name + ".txt")) {
        showMessage(trf("The module %s would take the place of the sample module that comes with Lexorin.\n"
                        "Nothing was added.",
                        name),
                    trs(kCaption), MsgKind::Info);
        return kImportZipRefused;
    }
    if (endsWith(path, ".zip")) return importModuleZip(db, path, maxTimesPuzzle);
    if (endsWith(path, ".txt"))
        return inModuleFolder(path) ? db.AddItems(path, maxTimesPuzzle) : importModuleText(db, path, maxTimesPuzzle);
    showMessage(trf("%s - what is this ?", path), trs(kCaption), MsgKind::Info);
    return kImportUnknownFile;
}
