#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace Vantorel {

// Whether any file-system entry (file, folder, ...) exists at the path. Throws
// std::filesystem::filesystem_error when the query fails for another reason
// than absence.
bool FileExists(const std::filesystem::path& path);

// The most ReadTextFile reads: 64 MiB.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{64} << 20;

// The whole file, bytes exactly as stored. Throws std::runtime_error
// "Could not open file: <path>" when it cannot be opened or read, with
// " (not a regular file)" added for a FIFO, device or socket (refused without
// opening it, so it never blocks) and " (larger than 64 MiB)" for a file of
// more than kMaxTextFileBytes, of which at most one byte more is read.
std::string ReadTextFile(const std::filesystem::path& path);

// relative if it is absolute, else root / relative; weakly canonical either way.
std::filesystem::path ResolveProjectPath(const std::filesystem::path& root,
                                         const std::filesystem::path& relative);

// The path as UTF-8 text, the form every message shows.
std::string PathToString(const std::filesystem::path& path);

// The folder holding the running executable, or the current folder when the
// executable's path cannot be found.
std::filesystem::path GetExecutableDirectory();

} // namespace Vantorel
