// The module archive unpacker: whatever the archive holds, only plain files
// appear, directly in the destination folder, each whole and within the
// limits; nothing is written beside it and no temporary file is left.
#include <sys/stat.h>

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <filesystem>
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

// The entry names as the zip library reads them: the only names a file in the
// destination may have (anything else is a temporary file left behind).
std::set<std::string> entryNames(const std::string& zipPath) {
    wxLogNull quiet;
    std::set<std::string> names;
    wxFFileInputStream file(zipPath);
    wxZipInputStream zip(file);
    std::unique_ptr<wxZipEntry> entry;
    while (entry.reset(zip.GetNextEntry()), entry) names.insert(std::string(entry->GetInternalName().utf8_str()));
    return names;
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
    const std::set<std::string> names = entryNames(zipPath);
    uint64_t total = 0;
    int files = 0;
    for (const auto& e : fs::directory_iterator(dest)) {
        const std::string name = e.path().filename().string();
        LXFUZZ_CHECK(e.is_regular_file() && !e.is_symlink(), "not a plain file: " + name);
        LXFUZZ_CHECK(names.count(name), "no entry of that name: " + name);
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
