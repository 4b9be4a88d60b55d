#pragma once
// What the fuzz targets share: an input cut into several files, a scratch
// folder on a RAM disk, silent learner messages, and a way to report a broken
// promise of a reader as a finding (abort, so libFuzzer keeps the input).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lxfuzz {

// Separates the files of one input (a .pos, a .txt, ...). Long enough not to
// occur by chance; the fuzzer learns it from the seeds and from comparisons.
inline constexpr std::string_view kPartSeparator = "\n--lx-fuzz-part--\n";

// The input as at most maxParts pieces between separators; the last piece
// keeps any further separators.
std::vector<std::string_view> splitParts(std::string_view data, size_t maxParts);
// The inverse, for the seed maker.
std::string joinParts(const std::vector<std::string>& parts);

inline std::string_view asView(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process, made on first use on a RAM disk when there is one
// ($TMPDIR, else /dev/shm, else /tmp) and removed when the process ends
// normally.
const std::string& scratchDir();
// Writes bytes to path, replacing the file; aborts when it cannot (no finding
// of the reader, the run itself is broken).
void writeFile(const std::string& path, std::string_view bytes);
// Removes everything inside folder (links themselves, never what they name).
void emptyFolder(const std::string& folder);

// Learner messages and progress go nowhere. With trapDbErrors, an SQLite
// error box ("sqlite exec error:") is a finding: the readers bind every value,
// so no file may make a statement fail.
void silenceMessages(bool trapDbErrors);

// Targets that change the working directory while a reader runs: makes
// libFuzzer's artifact paths absolute (adds -artifact_prefix=<cwd>/ when none
// is given), so a crashing input is kept where the run was started. Call from
// LLVMFuzzerInitialize, which sees the arguments before libFuzzer reads them.
void absoluteArtifactPaths(int* argc, char*** argv);

// A reader broke one of its promises: prints what and aborts.
[[noreturn]] void finding(const char* what, const std::string& detail = {});

}  // namespace lxfuzz

#define LXFUZZ_CHECK(cond, detail)                                 \
    do {                                                           \
        if (!(cond)) ::lxfuzz::finding("check failed: " #cond, (detail)); \
    } while (0)
