#pragma once
// Adding a module from a file the learner chose (the "Add module" button and
// the -additems switch): a B.txt in "Data/" is imported; a B.zip is unpacked
// into a fresh folder inside "Data/", and its files are moved into "Data/"
// only when B is not installed yet, every entry came out whole and no file of
// another module would be replaced; then B.txt is imported, and a failed
// import takes the files out again. A B.txt elsewhere goes the same way, its
// module's files beside it copied in instead of unpacked. Anything else is
// refused. A refused module leaves "Data/" as it was.
#include <cstdint>
#include <string>

// importModuleFile's result for a file that is neither .txt nor .zip (after
// the "what is this ?" message), and for an archive that is refused (no zip,
// damaged or over a limit, or it would replace a file that is not its
// module's) or module files that cannot be brought into "Data/"; otherwise it
// returns DbDeals::AddItems' result.
constexpr int kImportUnknownFile = -1;
constexpr int kImportZipRefused = -2;

class DbDeals;
// maxTimesPuzzle: the setting the schema upgrade before an import needs.
int importModuleFile(DbDeals& db, const std::string& path, int maxTimesPuzzle);

// What an archive may write: a hostile one must not fill the disk or the memory.
struct ZipLimits {
    uint64_t maxEntryBytes = 256ull << 20;  // one unpacked entry
    uint64_t maxTotalBytes = 512ull << 20;  // all entries of one archive together
    int maxEntries = 1000;                  // entries looked at; the rest are ignored
};

struct ZipReport {
    bool opened = false;  // the file was a readable zip archive
    int written = 0;      // files written
    int refused = 0;      // unsafe names, links, folders, over a limit
    int failed = 0;       // could not be created or read
    int broken = 0;       // of those failed: data that could not be read or written whole
    int overLimit = 0;    // of those refused: left out for a size or count limit
};

// Writes the archive's file entries into destDir (which must exist). An entry
// whose name is absolute or has a ".." part, a link, a folder, or one over a
// limit is never written; an entry that cannot be created is skipped. A file
// appears under its name only when it was written whole.
ZipReport extractModuleZip(const std::string& zipPath, const std::string& destDir, const ZipLimits& limits = {});
