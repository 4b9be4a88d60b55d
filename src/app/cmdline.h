#pragma once
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    bool debug = false;                     // -debug
    bool byChr = false;                     // -bychr
    std::optional<std::string> dbName;      // -bname <file>
    std::optional<std::string> importFile;  // -additems <file>
    std::optional<std::string> restoreFile; // -restore <copy>
    struct AnkiExport {
        std::string module, file;
        bool operator==(const AnkiExport&) const = default;
    };
    std::optional<AnkiExport> ankiExport;   // -exportanki <module> <file.apkg or .tsv>
};

// args are the arguments after the program's own path. Every argument is
// compared with the switches, even one that follows a switch.
CommandLine parseCommandLine(const std::vector<std::string>& args);
