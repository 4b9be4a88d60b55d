#pragma once
// Where Lexorin's files lie.
//
// The program's own files (the pictures in Bmps, the About and Help pages, the
// sample module, the dictionary plug-in) lie in the program folder. The
// learner's files (the study database, the modules in Data, the exported texts
// in Saved, the debug log) lie in the working directory, which the start-up
// chooses once (chooseWorkingFolder): the program folder itself when the
// learner may write there (a build folder, an unpacked copy), else the data
// folder $XDG_DATA_HOME/Lexorin (an installed program). In the first case both
// kinds of files share one folder, as they always did.
#include <string>

// Folder of the running executable; empty when it cannot be found.
std::string programFolder();

// A file that comes with the program, by its path relative to the program
// folder ("Bmps/splash.png"): always the one in the program folder, so that a
// file in the learner's Data (a module's page named Help.htm) never stands in
// for it. Only where the running program has no folder of its own files (a
// test's executable beside the build folder it runs in) is the relative path
// taken.
std::string shippedFile(const std::string& relativePath);
// The same for a program whose folder is programDir.
std::string shippedFileIn(const std::string& programDir, const std::string& relativePath);

// A file of the program's own in its Data folder, by name, in any case: the
// About and Help pages and the sample module's files. No module may bring
// one or take its place.
bool isShippedDataFile(const std::string& name);

// Name of the file that `cmake --install` puts beside the installed program:
// there the learner's files go to the data folder even when the program's
// folder could be written (root running a packaged program).
inline constexpr const char* kInstalledMarker = "lexorin-installed";

// The learner's home folder: $HOME when it is absolute, else the one the
// password database names; empty when neither is known.
std::string homeFolder();

// A folder remembered in the settings may be used as a file dialog's start
// when it is an absolute path that names an existing folder (it may have been
// removed since, or the file edited by hand).
bool usableFolder(const std::string& path);
// Where a file dialog opens: the folder last used when it is still usable,
// else the home folder (the learner's files are there, never in the program's
// folder); empty when neither is (the toolkit then chooses).
std::string dialogStartFolder(const std::string& lastFolder);

// The learner's data folder of an installed program: $XDG_DATA_HOME/Lexorin,
// else ~/.local/share/Lexorin. Empty when neither the variable nor a home
// folder is known.
std::string userDataFolder();

struct WorkingFolder {
    std::string path;            // the folder chosen (absolute)
    bool installed = false;      // the data folder, not the program folder
    std::string error;           // set when the data folder could not be made
};

// Decides where the learner's files go for a program in programDir: its own
// folder when it can be written (access(2), so a read-only mount counts) and
// holds no kInstalledMarker; else the data folder, made with its Data and
// Saved folders when missing. Changes nothing else.
WorkingFolder chooseWorkingFolder(const std::string& programDir);
