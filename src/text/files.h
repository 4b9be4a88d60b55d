#pragma once
// Opening files that come from outside for reading. A named pipe opened for
// reading waits for a writer, and a device such as /dev/zero never ends: only
// regular files (or links to them) are opened.
#include <cstdio>
#include <string>

// A descriptor of the regular file at path (close it), or -1: with *why
// "missing", "not a regular file" or the system's reason when given.
int openRegularFile(const std::string& path, std::string* why = nullptr);
// The same as a stdio stream (fclose it), or null.
std::FILE* fopenRegularFile(const std::string& path, std::string* why = nullptr);
// path names a named pipe, a device or a socket (links followed): reading it
// would wait or never end.
bool isPipeOrDevice(const std::string& path);
