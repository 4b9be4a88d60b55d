#pragma once
// The learner's data from the command line, without a window: putting a copy
// of the study database back (-restore) and exporting a module for Anki
// (-exportanki). Both print what they did on the terminal.
#include <string>

#include "app/cmdline.h"

// Exit statuses of -restore.
enum RestoreStatus { kRestored = 0, kNotRestored = 1, kRestoreWhileRunning = 255 };
// Exit statuses of -exportanki.
enum ExportStatus { kExported = 0, kNoSuchModule = 1, kExportFailed = 2, kNoStudyDatabase = 3 };

// Puts the copy at `copy` in place of the study database; the file it
// replaces is kept in backups (as a damaged file when it fails its check).
// Refused while Lexorin runs.
int runRestoreMode(const std::string& copy, const CommandLine& cl);
// Writes the module called `module` to `file` (.apkg, or .tsv with its files
// beside it). Reads the study database only, so Lexorin may be running.
int runExportMode(const std::string& module, const std::string& file, const CommandLine& cl);
