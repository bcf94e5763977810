/*
 * Reads a disk file at absolute offsets through one Win32 handle. Open turns away missing paths,
 * directories and handles that are not disk files before storing the handle and size, and ReadAt
 * then works from that handle until Close or the destructor ends it. A handle of -1 means nothing
 * is open.
 */
#include "platform/ReadOnlyFile.h"

#include <windows.h>

namespace Vantorel {

ReadOnlyFile::~ReadOnlyFile()
{
    Close();
}

bool ReadOnlyFile::Open(const std::filesystem::path& path, OpenError& error)
{
    // Drops any file already open, so a failed Open leaves the object closed with size 0.
    Close();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME
                    ? OpenError::NotFound
                    : OpenError::CannotRead;
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = OpenError::NotAFile;
        return false;
    }
    // A pipe or device name is refused by its type below; opening one does
    // not wait.
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = OpenError::CannotRead;
        return false;
    }
    LARGE_INTEGER length{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length) || length.QuadPart < 0) {
        error = OpenError::NotAFile;
        CloseHandle(file);
        return false;
    }
    // Stored only once every check has passed; the failure paths above close the local handle
    // themselves.
    handle = reinterpret_cast<std::intptr_t>(file);
    size = static_cast<std::uint64_t>(length.QuadPart);
    error = OpenError::None;
    return true;
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const
{
    if (handle == -1)
        return false;
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // An offset in the OVERLAPPED of a synchronous handle reads there
        // without a shared file position.
        OVERLAPPED at{};
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const std::size_t left = count - done;
        // ReadFile takes a 32-bit count, so large reads go in pieces of at most 256 MiB: 600 MiB
        // is read as 256, 256 and 88.
        const DWORD wanted = left > 0x10000000u ? 0x10000000u : static_cast<DWORD>(left);
        DWORD got = 0;
        // Zero bytes means the end of the file: a range running past it fails, though the buffer
        // may be partly filled.
        if (!ReadFile(reinterpret_cast<HANDLE>(handle), bytes + done, wanted, &got, &at) || got == 0)
            return false;
        done += got;
    }
    return true;
}

void ReadOnlyFile::Close()
{
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
    handle = -1;
    size = 0;
}

} // namespace Vantorel
