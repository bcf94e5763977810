// Whole-file reads on Win32: CreateFileW for reading with sharing, then
// GetFileType on the handle, so only a disk file is read (a named pipe,
// console or other device is refused without a read that could block).
// Limits: a file that grows past the limit while read is refused as too large.
#include "platform/FileRead.h"

#include "platform/win32/Win32.h"

#include <algorithm>

namespace Vantorel {

FileReadError ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes,
                            std::vector<std::uint8_t>& data)
{
    data.clear();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FileReadError::NotAFile;
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH ||
                       error == ERROR_FILENAME_EXCED_RANGE
                   ? FileReadError::NotFound
                   : FileReadError::Unreadable;
    }
    FileReadError result = FileReadError::None;
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK) {
        result = FileReadError::NotAFile;
    } else if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
        result = FileReadError::Unreadable;
    } else if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
        result = FileReadError::TooLarge;
    } else {
        data.resize(static_cast<std::size_t>(size.QuadPart) + 1);
        std::size_t done = 0;
        for (;;) {
            if (done == data.size()) {
                if (data.size() > maxBytes)
                    break;
                data.resize(std::min(maxBytes + 1, data.size() * 2));
            }
            const auto wanted = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
            DWORD count = 0;
            if (!ReadFile(file, data.data() + done, wanted, &count, nullptr)) {
                result = FileReadError::Unreadable;
                break;
            }
            if (count == 0)
                break;
            done += count;
        }
        data.resize(done);
        if (result == FileReadError::None && done > maxBytes)
            result = FileReadError::TooLarge;
    }
    CloseHandle(file);
    if (result != FileReadError::None)
        data.clear();
    return result;
}

} // namespace Vantorel
