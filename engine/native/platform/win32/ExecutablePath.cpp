// Executable path on Win32: GetModuleFileNameW of the running program, with a
// buffer that starts at MAX_PATH and doubles while the result fills it, so
// long (\\?\-style or long-path-aware) locations are returned whole. Limits:
// gives up, with an empty path, past 65536 units (paths stop at 32767).
#include "platform/ExecutablePath.h"

#include "platform/win32/Win32.h"

#include <string>

namespace Vantorel {

std::filesystem::path GetExecutablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    while (buffer.size() <= 65536) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0)
            return {};
        // A result that fills the buffer was cut short (and is not terminated).
        if (length < size) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

} // namespace Vantorel
