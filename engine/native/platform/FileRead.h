#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace Vantorel {

// Why ReadWholeFile gave no bytes.
enum class FileReadError {
    None,
    NotFound,   // nothing at the path (or a folder on the way is missing)
    NotAFile,   // a folder, FIFO, device or socket: refused without reading, never blocks
    TooLarge,   // a regular file of more than the limit
    Unreadable, // it exists but could not be opened or read (permissions, I/O)
};

// The whole regular file at the path, at most maxBytes of it, in data. The
// file is opened without waiting (a FIFO without a writer does not block the
// open) and its type checked on the opened handle before anything is read.
// False with the kind of failure in error and data empty.
bool ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& data,
                   FileReadError& error);

} // namespace Vantorel
