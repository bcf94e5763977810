#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace Vantorel {

// A regular file opened for reading at any offset, safely for files a game
// names: the open never waits (a FIFO without a writer, a device), and a
// folder, FIFO, device or socket is refused before any byte is read. Reads at
// an offset share no file position, so two threads may read one file.
class ReadOnlyFile {
  public:
    enum class OpenError { None, NotFound, NotAFile, CannotRead };

    ReadOnlyFile() = default;
    ~ReadOnlyFile();

    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False with the kind of failure in error (the caller words the line: it
    // knows the name it was given), the file closed.
    bool Open(const std::filesystem::path& path, OpenError& error);

    // The file's size when it was opened.
    std::uint64_t Size() const { return size; }

    // Exactly count bytes from offset; false for a short read or an error.
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const;

    void Close();

  private:
    std::intptr_t handle = -1;
    std::uint64_t size = 0;
};

} // namespace Vantorel
