// The process's own environment on Win32: the standard handles, the UTF-16
// command line (GetCommandLineW, CommandLineToArgvW) and the wide environment
// (GetEnvironmentVariableW), so names outside the ANSI code page arrive whole.
// Limits: a standard handle is tested for being known to the system, not for
// being usable (Wine hands a process started with a closed descriptor 1 a
// handle on which writes fail; they fail harmlessly).
#include "platform/ProcessEnvironment.h"

#include "platform/win32/Win32.h"

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace Vantorel {
namespace {

// No handle, or one the system does not know (closed before the engine
// started). A known handle is kept even when it cannot be written.
bool IsMissing(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return true;
    SetLastError(ERROR_SUCCESS);
    return GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() == ERROR_INVALID_HANDLE;
}

} // namespace

bool OpenMissingStandardStreams(std::string& error)
{
    struct Stream {
        DWORD id;
        FILE* file;
        bool input;
    };
    const Stream streams[] = {
        {STD_INPUT_HANDLE, stdin, true},
        {STD_OUTPUT_HANDLE, stdout, false},
        {STD_ERROR_HANDLE, stderr, false},
    };
    bool ok = true;
    for (const Stream& stream : streams) {
        if (!IsMissing(GetStdHandle(stream.id)))
            continue;
        // The C runtime took its streams from the handles before main. One
        // that holds a descriptor holds a stale handle value, which a later
        // handle (a pipe to the script host) could take over: reopen it on
        // the null device first (msvcrt sets the standard handle of a
        // descriptor 0 to 2 it opens). One started without a handle has no
        // descriptor (-2) and fails every write, which drops the text.
        if (_fileno(stream.file) >= 0)
            (void)std::freopen("NUL", stream.input ? "rb" : "wb", stream.file);
        if (!IsMissing(GetStdHandle(stream.id)))
            continue;
        const HANDLE nul =
            CreateFileW(L"NUL", stream.input ? GENERIC_READ : GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (nul == INVALID_HANDLE_VALUE) {
            error = "NUL: " + Win32::ErrorText(GetLastError());
            ok = false;
            continue;
        }
        SetStdHandle(stream.id, nul);
    }
    return ok;
}

std::vector<std::filesystem::path> CommandLineArguments(int argc, char** argv)
{
    std::vector<std::filesystem::path> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        // Cannot happen short of memory exhaustion; the ANSI arguments are
        // still better than none.
        for (int i = 1; i < argc; ++i)
            arguments.emplace_back(argv[i]);
        return arguments;
    }
    for (int i = 1; i < count; ++i)
        arguments.emplace_back(std::wstring(wide[i]));
    LocalFree(wide);
    return arguments;
}

std::optional<std::filesystem::path> EnvironmentPath(const char* name)
{
    std::wstring wideName;
    for (const char* c = name; *c != '\0'; ++c)
        wideName.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));

    std::wstring value(256, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return std::nullopt;
            return std::filesystem::path(); // set, and empty
        }
        // A result that does not fit gives the size it needs, terminator included.
        if (length < value.size()) {
            value.resize(length);
            return std::filesystem::path(value);
        }
        value.resize(length);
    }
}

} // namespace Vantorel
