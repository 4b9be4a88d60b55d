// The module archive unpacker: whatever the archive holds, only plain files
// appear, directly in the destination folder, each holding one entry's whole
// content and within the limits; nothing is written beside it and no
// temporary file is left.
#include <sys/stat.h>

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "db/modulezip.h"
#include "fuzzsupport.h"

namespace fs = std::filesystem;

namespace {

// Small limits, so that the fuzzer reaches them with small inputs.
ZipLimits limits() {
    ZipLimits l;
    l.maxEntryBytes = 64 * 1024;
    l.maxTotalBytes = 160 * 1024;
    l.maxEntries = 20;
    return l;
}

// The entries as the zip library reads them, by name: the only names a file in
// the destination may have (anything else is a temporary file left behind),
// and for each the contents that read without an error (a file must hold one
// of them whole). Each entry is read from a stream of its own: a read error
// stays with the stream and would spoil the entries after it. Reading stops
// at the unpacker's limits.
std::map<std::string, std::set<std::string>> readEntries(const std::string& zipPath, const ZipLimits& l) {
    wxLogNull quiet;
    std::map<std::string, std::set<std::string>> entries;
    char buf[4096];
    for (int index = 0; index < l.maxEntries; ++index) {
        wxFFileInputStream file(zipPath);
        wxZipInputStream zip(file);
        std::unique_ptr<wxZipEntry> entry;
        for (int k = 0; k <= index; ++k)
            if (entry.reset(zip.GetNextEntry()), !entry) return entries;
        std::set<std::string>& contents = entries[std::string(entry->GetInternalName().utf8_str())];
        std::string bytes;
        for (;;) {
            zip.Read(buf, sizeof buf);
            if (zip.LastRead() == 0) break;
            bytes.append(buf, zip.LastRead());
            if (bytes.size() > l.maxEntryBytes) break;
        }
        if (zip.GetLastError() != wxSTREAM_READ_ERROR && bytes.size() <= l.maxEntryBytes) contents.insert(bytes);
    }
    return entries;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The archive and the destination in a folder of their own: anything else
    // that appears in it was written outside the destination.
    static const std::string root = lxfuzz::scratchDir() + "/zip";
    static const std::string zipPath = root + "/in.zip", dest = root + "/Data";
    static const bool made = fs::create_directories(dest);
    (void)made;

    lxfuzz::writeFile(zipPath, lxfuzz::asView(data, size));
    const ZipLimits l = limits();
    const ZipReport r = extractModuleZip(zipPath, dest, l);

    for (const auto& e : fs::directory_iterator(root))
        LXFUZZ_CHECK(e.path() == zipPath || e.path() == dest, "written outside the destination: " + e.path().string());
    const auto entries = readEntries(zipPath, l);
    uint64_t total = 0;
    int files = 0;
    for (const auto& e : fs::directory_iterator(dest)) {
        const std::string name = e.path().filename().string();
        LXFUZZ_CHECK(e.is_regular_file() && !e.is_symlink(), "not a plain file: " + name);
        const auto entry = entries.find(name);
        LXFUZZ_CHECK(entry != entries.end(), "no entry of that name: " + name);
        const std::string content = readFile(e.path());
        LXFUZZ_CHECK(entry->second.count(content), "not an entry's whole content: " + name + " [" + content + "], " +
                                                       std::to_string(entry->second.size()) + " entries read whole");
        struct stat st;
        LXFUZZ_CHECK(::lstat(e.path().c_str(), &st) == 0 && (st.st_mode & 07777) == 0644, name);
        LXFUZZ_CHECK(static_cast<uint64_t>(st.st_size) <= l.maxEntryBytes, name);
        total += static_cast<uint64_t>(st.st_size);
        ++files;
    }
    LXFUZZ_CHECK(total <= l.maxTotalBytes, std::to_string(total));
    // Two entries of one name leave one file.
    LXFUZZ_CHECK(files <= r.written, std::to_string(files) + " files, " + std::to_string(r.written) + " written");
    LXFUZZ_CHECK(r.written + r.refused + r.failed <= l.maxEntries + 1, "");
    LXFUZZ_CHECK(r.opened || (r.written == 0 && files == 0), "");

    lxfuzz::emptyFolder(dest);
    return 0;
}
