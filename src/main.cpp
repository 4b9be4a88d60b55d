// The program's entry: the import, restore and export modes run without a
// display; everything else is a wx application.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/datamode.h"
#include "app/startup.h"

wxIMPLEMENT_APP_NO_MAIN(MainApp);

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const CommandLine cl = parseCommandLine(args);
    // A file named on the command line is the user's, relative to where they
    // are: its path is taken before the working folder changes.
    auto userFile = [](const std::string& file) { return std::filesystem::absolute(file).string(); };
    auto enterFolder = [&] {
        const WorkingFolder folder = enterWorkingFolder(argv[0]);
        if (!folder.error.empty())
            std::fprintf(stderr, "Lexorin: cannot make its data folder: %s\n", folder.error.c_str());
    };
    if (cl.importFile) {
        const std::string file = userFile(*cl.importFile);
        enterFolder();
        return runImportMode(file, cl);
    }
    if (cl.restoreFile) {
        const std::string file = userFile(*cl.restoreFile);
        enterFolder();
        return runRestoreMode(file, cl);
    }
    if (cl.ankiExport) {
        const std::string file = userFile(cl.ankiExport->file);
        enterFolder();
        return runExportMode(cl.ankiExport->module, file, cl);
    }
    return wxEntry(argc, argv);
}
