// Whole-file reads through ReadOnlyFile, so images and sounds open files the
// same safe way on every backend.
#include "platform/FileRead.h"

#include "platform/ReadOnlyFile.h"

namespace Vantorel {

namespace {

FileReadError ReadInto(const std::filesystem::path& path, std::size_t maxBytes,
                       std::vector<std::uint8_t>& data)
{
    ReadOnlyFile file;
    ReadOnlyFile::OpenError error = ReadOnlyFile::OpenError::None;
    if (!file.Open(path, error)) {
        switch (error) {
        case ReadOnlyFile::OpenError::NotFound:
            return FileReadError::NotFound;
        case ReadOnlyFile::OpenError::NotAFile:
            return FileReadError::NotAFile;
        default:
            return FileReadError::Unreadable;
        }
    }
    if (file.Size() > maxBytes)
        return FileReadError::TooLarge;
    data.resize(static_cast<std::size_t>(file.Size()));
    // A file cut short while it is read gives a short read: unreadable.
    if (!file.ReadAt(0, data.data(), data.size()))
        return FileReadError::Unreadable;
    return FileReadError::None;
}

} // namespace

bool ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& data,
                   FileReadError& error)
{
    data.clear();
    error = ReadInto(path, maxBytes, data);
    if (error != FileReadError::None)
        data.clear();
    return error == FileReadError::None;
}

} // namespace Vantorel
