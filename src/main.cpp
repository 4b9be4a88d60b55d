// The program's entry: the import mode runs without a display; everything else
// is a wx application.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/startup.h"

wxIMPLEMENT_APP_NO_MAIN(MainApp);

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const CommandLine cl = parseCommandLine(args);
    if (cl.importFile) {
        // The module's path is the user's, relative to where they are.
        const std::string file = std::filesystem::absolute(*cl.importFile).string();
        const WorkingFolder folder = enterWorkingFolder(argv[0]);
        if (!folder.error.empty())
            std::fprintf(stderr, "Lexorin: cannot make its data folder: %s\n", folder.error.c_str());
        return runImportMode(file, cl);
    }
    return wxEntry(argc, argv);
}
