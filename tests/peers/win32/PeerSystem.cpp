// The protocol peer's system layer on Win32 (kernel32): the standard handles,
// UTF-16 arguments, environment and folder given back as UTF-8, and its own
// processes started with CreateProcessW.
//
// Limits: no signals, no list of inherited handles, and the input pipe keeps
// the size the engine gave it.
// <windows.h> as the engine's Win32 backend includes it.
#include "platform/win32/Win32.h"

#include "tests/peers/PeerSystem.h"

#include <algorithm>
#include <vector>

namespace PeerSystem {

const bool kBenchRecordsFrames = true;

namespace {

HANDLE recordFile = INVALID_HANDLE_VALUE;

std::string Utf8(const wchar_t* text, std::size_t length)
{
    if (length == 0)
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::wstring Wide(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

bool WriteAll(HANDLE handle, std::string_view text)
{
    DWORD written = 0;
    return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}

} // namespace

std::optional<std::string> Env(const char* name)
{
    const std::wstring wideName = Wide(name);
    SetLastError(ERROR_SUCCESS);
    const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
    std::vector<wchar_t> value(needed);
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
    return Utf8(value.data(), std::min<DWORD>(length, needed));
}

bool TrySend(std::string_view text)
{
    return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), text);
}

// One WriteFile per call, so lines from two threads never mix.
void Send(std::string_view text)
{
    if (!TrySend(text))
        ExitProcess(0); // the engine has gone
}

void SendError(std::string_view text)
{
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), text);
}

std::size_t ReadInput(char* buffer, std::size_t size)
{
    DWORD got = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, static_cast<DWORD>(size), &got, nullptr))
        return 0;
    return got;
}

long ReadInputFor(char* buffer, std::size_t size, int timeoutMs)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeoutMs, 0));
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr))
            return 0; // broken and empty: the engine has gone
        if (available > 0) {
            DWORD got = 0;
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, available));
            if (!ReadFile(input, buffer, want, &got, nullptr))
                return 0;
            return static_cast<long>(got);
        }
        if (GetTickCount64() >= deadline)
            return -1;
        Sleep(1);
    }
}

void ShrinkInputPipe() {}

void IgnoreEverySignal() {}

void OpenRecord(const std::string& path)
{
    recordFile = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void AppendRecord(std::string_view line)
{
    if (recordFile == INVALID_HANDLE_VALUE)
        return;
    std::string whole(line);
    whole.push_back('\n');
    WriteAll(recordFile, whole);
}

std::string CurrentFolder()
{
    wchar_t folder[4096];
    const DWORD length = GetCurrentDirectoryW(4096, folder);
    return Utf8(folder, std::min<DWORD>(length, 4096));
}

long ProcessId()
{
    return static_cast<long>(GetCurrentProcessId());
}

// The peer itself again, as "Sleeper", holding the same standard handles (so
// it keeps the engine's pipes open as a game's own process would).
long StartSleeper(int milliseconds, bool)
{
    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4)
        return -1;
    std::wstring command =
        L"\"" + std::wstring(self, length) + L"\" " + std::to_wstring(milliseconds) + L" Sleeper";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<long>(process.dwProcessId);
}

void ExitNow(int code)
{
    ExitProcess(static_cast<UINT>(code));
}

} // namespace PeerSystem

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(PeerSystem::Utf8(argv[i], wcslen(argv[i])));
    return PeerSystem::RunPeer(arguments, std::nullopt);
}
