#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Vantorel {

// Opens each of the standard streams (input, output, error) that the process
// was started without on the null device, so that no file the engine opens
// later (a display connection, a pipe) takes its place and receives the log.
// Call it first in main, before anything is opened. False with the reason in
// error when a missing stream could not be replaced; the others are still done.
bool OpenMissingStandardStreams(std::string& error);

// The command-line arguments after the program name, as paths holding exactly
// what was given: the bytes of argv on POSIX, the UTF-16 command line on
// Windows (argc and argv are not used there, as they hold only what the ANSI
// code page can say).
std::vector<std::filesystem::path> CommandLineArguments(int argc, char** argv);

// The value of the environment variable name (ASCII) as a path, or nothing
// when it is not set. An empty value is a set variable: an empty path. Read
// with the wide environment on Windows, so any name the system holds comes
// back whole.
std::optional<std::filesystem::path> EnvironmentPath(const char* name);

} // namespace Vantorel
