// Where the learner's files go: the program's folder, or the data folder of
// an installed program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "common/testutil.h"
#include "text/folders.h"

namespace fs = std::filesystem;

namespace {

// Sets (or, with nullopt, removes) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

struct FolderCase {
    const char* name;
    bool marker;                       // kInstalledMarker beside the program
    std::optional<std::string> xdg;    // XDG_DATA_HOME, relative to the scratch folder unless it starts with '/' or '.'
    bool installed;
    std::string expected;              // relative to the scratch folder; "" = the program folder
    bool error = false;
};

}  // namespace

TEST(WorkingFolder, ProgramFolderOrDataFolder) {
    const FolderCase cases[] = {
        {"a writable program folder keeps the learner's files", false, "xdg", false, ""},
        {"the install's marker sends them to XDG_DATA_HOME", true, "xdg", true, "xdg/Lexorin"},
        {"without XDG_DATA_HOME, ~/.local/share", true, std::nullopt, true, "home/.local/share/Lexorin"},
        {"a relative XDG_DATA_HOME is ignored", true, "./rel", true, "home/.local/share/Lexorin"},
        {"a data folder that cannot be made is reported", true, "blocker", true, "blocker/Lexorin", true},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const fs::path program = scratch.path() / "program";
        fs::create_directories(program);
        fs::create_directories(scratch.path() / "home");
        writeFile(scratch.file("blocker"), "a file where a folder should be");
        if (c.marker) writeFile((program / kInstalledMarker).string(), "installed\n");
        std::optional<std::string> xdg = c.xdg;
        if (xdg && (*xdg)[0] != '/' && (*xdg)[0] != '.') xdg = scratch.file(*xdg);
        ScopedEnv home("HOME", scratch.file("home"));
        ScopedEnv data("XDG_DATA_HOME", xdg);

        const WorkingFolder wf = chooseWorkingFolder(program.string());
        EXPECT_EQ(wf.installed, c.installed);
        EXPECT_EQ(wf.path, c.expected.empty() ? program.string() : scratch.file(c.expected));
        EXPECT_EQ(!wf.error.empty(), c.error) << wf.error;
        if (c.installed && !c.error) {
            // Ready for the modules and the exported texts.
            EXPECT_TRUE(fs::is_directory(fs::path(wf.path) / "Data"));
            EXPECT_TRUE(fs::is_directory(fs::path(wf.path) / "Saved"));
        }
        if (!c.installed) {
            // Nothing is made in the program's own folder.
            EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 0);
        }
    }
}

// The program's own files come from its folder, never from the learner's
// Data beside it (where a module could bring a Help.htm or About.htm); only a
// test's executable, whose folder holds none of them, takes the working
// folder's (the build folder it runs in).
TEST(WorkingFolder, ShippedFilesComeFromTheProgramFolder) {
    ScratchDir program("lx-prog"), work("lx-work");
    ChangeDir here(work.path());
    fs::create_directories("Data");
    writeFile("Data/Help.htm", "a module's page");
    writeFile("Data/About.htm", "a module's page");
    // A folder without the program's pictures is no program folder.
    EXPECT_EQ(shippedFileIn(program.path().string(), "Data/Help.htm"), "Data/Help.htm");
    EXPECT_EQ(shippedFile("Bmps/splash.png"), "Bmps/splash.png");
    fs::create_directories(program.path() / "Bmps");
    fs::create_directories(program.path() / "Data");
    writeFile(program.file("Data/Help.htm"), "the program's page");
    for (const char* f : {"Data/Help.htm", "Data/About.htm"})
        EXPECT_EQ(shippedFileIn(program.path().string(), f), (program.path() / f).string()) << f;
}
