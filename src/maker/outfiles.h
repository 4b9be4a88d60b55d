#pragma once
// Where the module maker writes: the files of OUT/BASE (and of BASE-01,
// BASE-02, ... for a long recording), never over a file that is there, and
// all of them or none.
#include <string>
#include <vector>

namespace makemodule {

// The extensions of a module's files, every one the maker may write.
inline constexpr const char* kModuleExtensions[] = {".mp3", ".pos", ".txt", ".txr", ".ims"};

// Why OUT/BASE names no module: its name is empty (OUT/ ends in a slash) or
// begins with a dot (the import unpacks archives into such folders in Data
// and removes them later). Empty when it names one.
std::string badModuleName(const std::string& outBase);

// The files of BASE and of BASE-01 .. BASE-99 that are there already (also a
// dangling link), except `keep` (a file that is the recording itself).
std::vector<std::string> existingModuleFiles(const std::string& outBase, const std::string& keep = {});

// What the learner is told when OUT/BASE would write over files.
std::string wouldOverwrite(const std::vector<std::string>& existing);

// The module's files, each written first under a hidden temporary name beside
// its place ("<folder>/.lx-make-<pid>-<name>") and all moved in by commit(),
// which replaces nothing: when one of them is there by then, none is moved.
// Whatever was not moved in is removed when the object goes, on every path.
class OutputFiles {
public:
    OutputFiles() = default;
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // The temporary name to write `place` under (the same one when asked again).
    std::string stage(const std::string& place);
    // Gives up a staged file: removes its temporary file, moves nothing.
    void drop(const std::string& place);
    // Moves every staged file that was written to its place; false (with the
    // reason, nothing moved) when a place is taken (*placeTaken set) or a
    // move fails.
    bool commit(std::string* error, bool* placeTaken = nullptr);
    // Removes the temporary files now.
    void discard();

private:
    struct File {
        std::string temp, place;
    };
    std::vector<File> m_files;
};

// Writes bytes to path; false with the system's reason ("path: cannot write
// it (No space left on device)"), naming no reason when there is none.
bool writeWhole(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace makemodule
