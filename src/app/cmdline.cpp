/*
 * Turns the arguments after the program's path into a CommandLine. Each argument is checked
 * against the switches in turn, a switch that needs values takes the ones after it, and a later
 * repeat overrides an earlier one.
 */
#include "app/cmdline.h"

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasNext = i + 1 < args.size();
        if (a == "-debug") cl.debug = true;
        else if (a == "-bychr") cl.byChr = true;
        else if (a == "-bname" && hasNext) cl.dbName = args[i + 1];
        else if (a == "-additems" && hasNext) cl.importFile = args[i + 1];
        else if (a == "-restore" && hasNext) cl.restoreFile = args[i + 1];
        else if (a == "-exportanki" && i + 2 < args.size()) cl.ankiExport = CommandLine::AnkiExport{args[i + 1], args[i + 2]};
    }
    return cl;
}
