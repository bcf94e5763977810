#pragma once

#include "platform/ReadOnlyFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace Vantorel {

// The bytes of a sound file, read at any offset: held in memory, or read from
// the open file on demand (a long WAV plays from disk). Reads never change
// shared state, so the decoders of several voices may share one source.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Exactly count bytes from offset; false past the end or on an error.
    virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const = 0;
    // All the bytes when they are in memory, else null.
    virtual const unsigned char* Data() const { return nullptr; }
};

class MemoryBytes final : public ByteSource {
  public:
    explicit MemoryBytes(std::vector<unsigned char> data) : bytes(std::move(data)) {}
    std::uint64_t Size() const override { return bytes.size(); }
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override
    {
        if (offset > bytes.size() || count > bytes.size() - offset)
            return false;
        if (count > 0)
            std::memcpy(buffer, bytes.data() + offset, count);
        return true;
    }
    const unsigned char* Data() const override { return bytes.data(); }

  private:
    std::vector<unsigned char> bytes;
};

class FileBytes final : public ByteSource {
  public:
    // Takes over the open file.
    FileBytes() = default;
    ReadOnlyFile& File() { return file; }
    std::uint64_t Size() const override { return file.Size(); }
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override
    {
        if (offset > file.Size() || count > file.Size() - offset)
            return false;
        return count == 0 || file.ReadAt(offset, buffer, count);
    }

  private:
    ReadOnlyFile file;
};

} // namespace Vantorel
