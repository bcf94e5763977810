// ChildProcess on Win32 (kernel32): CreateProcessW with the child's standard
// input, output and error redirected into two pipes; the backend of
// platform/ChildProcessBackend.h.
//
// The pipes are named pipes made by the engine (one instance each, a unique
// name, local clients only) rather than CreatePipe's anonymous ones, because
// only a named pipe opened for overlapped I/O lets the engine's end neither
// block nor poll: a write that the pipe cannot take at once stays in flight
// (its bytes held here) instead of blocking the frame loop, and one read is
// always in flight, so Wait sleeps on the two I/O events and wakes the moment
// the child writes. The child's ends are ordinary synchronous handles, the
// only inheritable ones; its standard error shares the output pipe.
//
// The child runs in a job object of its own that kills every process in it
// when its one handle closes: the child is created suspended, put in the job,
// then resumed, so whatever it starts is in the job too. The handle is the
// engine's alone (not inheritable), so Close ends them all, and so does the
// system when the engine dies.
//
// Limits: at most kWriteChunk bytes are in flight at a time (the caller keeps
// the rest); other handles the engine made inheritable would leak into the
// child too (it makes none); the command line is limited to 32767 units. The
// child's own processes get no grace: nothing asks a windowless process to end.
// Where the job cannot be made or joined (a system without nested jobs, with
// the engine in a job that forbids it), the child runs without one.
#include "platform/ChildProcessBackend.h"

#include "platform/win32/CommandLine.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

namespace Vantorel::ChildProcessBackend {
namespace {

constexpr DWORD kPipeBufferBytes = 256 * 1024;
constexpr std::size_t kWriteChunk = 64 * 1024;
constexpr std::size_t kReadChunk = 64 * 1024;

// Terminating a child is asynchronous; this long is waited for it to be gone.
constexpr DWORD kTerminateWaitMs = 2000;

void CloseHandleIfOpen(HANDLE& handle)
{
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = nullptr;
}

// "<what>: <the system's text>", also sent to the debugger channel.
std::string Failure(const char* what, DWORD code)
{
    Win32::ReportFailure(what, code);
    return std::string(what) + ": " + Win32::ErrorText(code);
}

// Rounded up, so a wait for a fraction of a millisecond is not a busy spin.
DWORD ToWaitMilliseconds(std::chrono::nanoseconds timeout)
{
    if (timeout <= std::chrono::nanoseconds::zero())
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    return ms >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(ms);
}

std::wstring UniquePipeName()
{
    static std::atomic<unsigned> counter{0};
    return L"\\\\.\\pipe\\Vantorel-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter.fetch_add(1)) + L"-" + std::to_wstring(GetTickCount64());
}

// The engine's end (overlapped, not inheritable) and the child's end
// (synchronous, inheritable) of a new one-way pipe. engineWrites picks the
// direction.
bool CreateChildPipe(bool engineWrites, HANDLE& engineEnd, HANDLE& childEnd, std::string& reason)
{
    const std::wstring name = UniquePipeName();
    const DWORD direction = engineWrites ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
    engineEnd =
        CreateNamedPipeW(name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                         kPipeBufferBytes, kPipeBufferBytes, 0, nullptr);
    if (engineEnd == INVALID_HANDLE_VALUE) {
        engineEnd = nullptr;
        reason = Failure("CreateNamedPipeW", GetLastError());
        return false;
    }
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof(inheritable);
    inheritable.bInheritHandle = TRUE;
    // The attribute rights let the child query and set its handle's pipe state.
    const DWORD access =
        engineWrites ? GENERIC_READ | FILE_WRITE_ATTRIBUTES : GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    childEnd =
        CreateFileW(name.c_str(), access, 0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (childEnd == INVALID_HANDLE_VALUE) {
        childEnd = nullptr;
        reason = Failure("CreateFileW (pipe client)", GetLastError());
        CloseHandleIfOpen(engineEnd);
        return false;
    }
    return true;
}

// The engine's end must not pass to the child: the child would then hold both
// ends and never see its input end.
bool KeepFromChild(HANDLE engineEnd, std::string& reason)
{
    if (SetHandleInformation(engineEnd, HANDLE_FLAG_INHERIT, 0))
        return true;
    reason = Failure("SetHandleInformation", GetLastError());
    return false;
}

// A job that kills what is in it when its last handle closes; null when the
// system will not make one.
HANDLE CreateKillingJob()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) {
        Win32::ReportFailure("CreateJobObjectW", GetLastError());
        return nullptr;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        Win32::ReportFailure("SetInformationJobObject", GetLastError());
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// The engine's environment block with the entries of extra in place of the
// variables they name (names compare without case, as Windows does; the last
// of a name wins, and "NAME" alone leaves the variable out). Empty
// when there is nothing to add: the child then inherits the block as it is.
std::vector<wchar_t> ChildEnvironment(const std::vector<std::string>& extra)
{
    std::vector<wchar_t> block;
    if (extra.empty())
        return block;
    std::vector<std::wstring> added;
    for (const std::string& entry : extra)
        added.push_back(Win32::WidenUtf8(entry));
    const auto named = [](std::wstring_view entry) {
        // A leading '=' belongs to the name (the hidden "=C:" entries).
        return entry.substr(0, entry.find(L'=', 1));
    };
    const auto sameName = [&](std::wstring_view a, std::wstring_view b) {
        const std::wstring_view left = named(a);
        const std::wstring_view right = named(b);
        return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                    static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
    };
    wchar_t* current = GetEnvironmentStringsW();
    for (const wchar_t* item = current; item != nullptr && *item != L'\0'; item += std::wcslen(item) + 1) {
        const std::wstring_view entry(item);
        if (std::none_of(added.begin(), added.end(),
                         [&](const std::wstring& a) { return sameName(a, entry); }))
            block.insert(block.end(), item, item + entry.size() + 1);
    }
    if (current != nullptr)
        FreeEnvironmentStringsW(current);
    for (auto entry = added.begin(); entry != added.end(); ++entry) {
        // The last entry of a name wins; a name without '=' only removes it.
        const bool later = std::any_of(entry + 1, added.end(),
                                       [&](const std::wstring& other) { return sameName(other, *entry); });
        if (!later && entry->find(L'=', 1) != std::wstring::npos)
            block.insert(block.end(), entry->c_str(), entry->c_str() + entry->size() + 1);
    }
    block.push_back(L'\0');
    return block;
}

} // namespace

// Everything the backend holds for one child. Kept in one place that never
// moves while I/O is in flight (the OVERLAPPED records and buffers).
struct Process {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    HANDLE job = nullptr;        // null when the child runs without one
    HANDLE stdInWrite = nullptr; // engine's end of the child's standard input
    HANDLE stdOutRead = nullptr; // engine's end of the child's standard output and error

    // The write in flight: its bytes stay here until the system has taken them.
    OVERLAPPED writeOverlapped{};
    HANDLE writeEvent = nullptr;
    std::string writeBuffer;
    bool writing = false;

    // The read in flight, and the bytes of the last completed read not yet
    // handed out (readOffset..readLength).
    OVERLAPPED readOverlapped{};
    HANDLE readEvent = nullptr;
    std::string readBuffer;
    std::size_t readOffset = 0;
    std::size_t readLength = 0;
    bool reading = false;
    bool outputEnded = false;

    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
};

namespace {

// Waits for a cancelled operation, so the system no longer writes into (or
// reads from) its buffer once the Process is freed.
void CancelAndCollect(HANDLE file, OVERLAPPED& overlapped, bool& inFlight)
{
    if (!inFlight || file == nullptr)
        return;
    CancelIoEx(file, &overlapped);
    DWORD ignored = 0;
    GetOverlappedResult(file, &overlapped, &ignored, TRUE);
    inFlight = false;
}

// The child no longer reads (it closed its input or ended): later writes are dropped.
void InputBroken(Process& h)
{
    CloseHandleIfOpen(h.stdInWrite);
}

// Collects the write in flight if it has finished. True when no write is in
// flight any more and the input is still open.
bool FinishWrite(Process& h)
{
    if (h.writing) {
        DWORD done = 0;
        if (!GetOverlappedResult(h.stdInWrite, &h.writeOverlapped, &done, FALSE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE)
                return false;
            h.writing = false;
            InputBroken(h);
            return false;
        }
        h.writing = false;
    }
    return h.stdInWrite != nullptr;
}

// Puts one read in flight unless one is, or held bytes wait, or the output ended.
void StartRead(Process& h)
{
    if (h.reading || h.outputEnded || h.readOffset < h.readLength || h.stdOutRead == nullptr)
        return;
    h.readOverlapped = OVERLAPPED{};
    h.readOverlapped.hEvent = h.readEvent;
    // A read that completes at once is still collected by GetOverlappedResult.
    if (ReadFile(h.stdOutRead, h.readBuffer.data(), static_cast<DWORD>(h.readBuffer.size()), nullptr,
                 &h.readOverlapped) ||
        GetLastError() == ERROR_IO_PENDING) {
        h.reading = true;
        return;
    }
    // ERROR_BROKEN_PIPE: every writer has gone and nothing is left.
    h.outputEnded = true;
}

// Collects the read in flight if it has finished. True when bytes are held.
bool FinishRead(Process& h)
{
    if (!h.reading)
        return h.readOffset < h.readLength;
    DWORD got = 0;
    if (!GetOverlappedResult(h.stdOutRead, &h.readOverlapped, &got, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE)
            return false;
        h.reading = false;
        h.outputEnded = true;
        return false;
    }
    h.reading = false;
    h.readOffset = 0;
    h.readLength = got;
    return got > 0;
}

int ExitCodeOf(HANDLE process)
{
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return static_cast<int>(code);
}

} // namespace

Process* Start(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
               const std::vector<std::string>& extraEnvironment, ChildProcess::StartError& step,
               std::string& reason)
{
    HANDLE childStdInRead = nullptr;
    HANDLE childStdOutWrite = nullptr;
    auto created = std::make_unique<Process>();
    auto fail = [&](ChildProcess::StartError failed) -> Process* {
        CloseHandleIfOpen(childStdInRead);
        CloseHandleIfOpen(childStdOutWrite);
        CloseHandleIfOpen(created->stdInWrite);
        CloseHandleIfOpen(created->stdOutRead);
        CloseHandleIfOpen(created->writeEvent);
        CloseHandleIfOpen(created->readEvent);
        CloseHandleIfOpen(created->job);
        step = failed;
        return nullptr;
    };

    if (!CreateChildPipe(true, created->stdInWrite, childStdInRead, reason))
        return fail(ChildProcess::StartError::CreateStdIn);
    created->writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (created->writeEvent == nullptr) {
        reason = Failure("CreateEventW", GetLastError());
        return fail(ChildProcess::StartError::ConfigureStdIn);
    }
    if (!KeepFromChild(created->stdInWrite, reason))
        return fail(ChildProcess::StartError::ConfigureStdIn);
    if (!CreateChildPipe(false, created->stdOutRead, childStdOutWrite, reason))
        return fail(ChildProcess::StartError::CreateStdOut);
    created->readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (created->readEvent == nullptr) {
        reason = Failure("CreateEventW", GetLastError());
        return fail(ChildProcess::StartError::ConfigureStdOut);
    }
    if (!KeepFromChild(created->stdOutRead, reason))
        return fail(ChildProcess::StartError::ConfigureStdOut);

    std::vector<std::wstring> wideArguments;
    wideArguments.reserve(arguments.size());
    for (const std::string& argument : arguments)
        wideArguments.push_back(Win32::WidenUtf8(argument));
    std::wstring command;
    if (!Win32::BuildCommandLine(wideArguments, command)) {
        reason = "the command line cannot be built (a quote in the program name, or over 32767 characters)";
        return fail(ChildProcess::StartError::Launch);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childStdInRead;
    startup.hStdOutput = childStdOutWrite;
    startup.hStdError = childStdOutWrite;
    PROCESS_INFORMATION process{};
    std::vector<wchar_t> mutableCommand(command.begin(), command.end());
    mutableCommand.push_back(L'\0');
    const std::wstring folder = workingFolder.wstring();
    std::vector<wchar_t> environment = ChildEnvironment(extraEnvironment);
    created->job = CreateKillingJob();

    // No application name: the first quoted element names the program, and a
    // bare name is searched for as the system does (with .exe, on PATH).
    // Suspended, so it starts nothing before it is in the job.
    const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
    const BOOL launched = CreateProcessW(nullptr, mutableCommand.data(), nullptr, nullptr, TRUE, flags,
                                         environment.empty() ? nullptr : environment.data(),
                                         folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    const DWORD launchError = GetLastError();
    // The child has its own copies now; the engine keeps only its two ends.
    CloseHandleIfOpen(childStdInRead);
    CloseHandleIfOpen(childStdOutWrite);
    if (!launched) {
        reason = Failure("CreateProcessW", launchError);
        return fail(ChildProcess::StartError::Launch);
    }
    created->process = process.hProcess;
    created->thread = process.hThread;
    if (created->job != nullptr && !AssignProcessToJobObject(created->job, created->process)) {
        Win32::ReportFailure("AssignProcessToJobObject", GetLastError());
        CloseHandleIfOpen(created->job);
    }
    if (ResumeThread(created->thread) == static_cast<DWORD>(-1)) {
        reason = Failure("ResumeThread", GetLastError());
        TerminateProcess(created->process, 1);
        WaitForSingleObject(created->process, kTerminateWaitMs);
        CloseHandleIfOpen(created->thread);
        CloseHandleIfOpen(created->process);
        return fail(ChildProcess::StartError::Launch);
    }

    created->writeBuffer.resize(kWriteChunk);
    created->readBuffer.resize(kReadChunk);
    StartRead(*created);
    return created.release();
}

std::size_t Write(Process& h, std::string_view bytes)
{
    if (!FinishWrite(h))
        return 0;
    std::size_t total = 0;
    while (total < bytes.size()) {
        const std::size_t count = std::min(kWriteChunk, bytes.size() - total);
        std::memcpy(h.writeBuffer.data(), bytes.data() + total, count);
        h.writeOverlapped = OVERLAPPED{};
        h.writeOverlapped.hEvent = h.writeEvent;
        if (!WriteFile(h.stdInWrite, h.writeBuffer.data(), static_cast<DWORD>(count), nullptr,
                       &h.writeOverlapped) &&
            GetLastError() != ERROR_IO_PENDING) {
            InputBroken(h); // ERROR_NO_DATA: the child closed its input
            break;
        }
        // Taken: the bytes are in the pipe, or held here until it has room.
        h.writing = true;
        total += count;
        if (!FinishWrite(h))
            break;
    }
    return total;
}

ChildProcess::ReadResult Read(Process& h, char* buffer, std::size_t size, std::size_t& count)
{
    if (h.stdOutRead == nullptr)
        return ChildProcess::ReadResult::Closed;
    if (!FinishRead(h)) {
        StartRead(h);
        if (!FinishRead(h)) {
            if (!h.outputEnded)
                return ChildProcess::ReadResult::Empty;
            // No read is in flight once the output has ended.
            CloseHandleIfOpen(h.stdOutRead);
            return ChildProcess::ReadResult::Closed;
        }
    }
    count = std::min(size, h.readLength - h.readOffset);
    std::memcpy(buffer, h.readBuffer.data() + h.readOffset, count);
    h.readOffset += count;
    // The next read goes in flight at once, so a Wait wakes when more comes.
    StartRead(h);
    return ChildProcess::ReadResult::Data;
}

bool Wait(Process& h, std::chrono::nanoseconds timeout, bool wantWrite)
{
    StartRead(h);
    // Held bytes are there to be read now; an ended output may mean an ended
    // child, and Read has yet to say so.
    if (h.readOffset < h.readLength)
        return false;
    if (h.outputEnded && h.stdOutRead != nullptr)
        return true;
    // The process handle is waited on too: a process the child started may
    // keep the output pipe open after the child itself has ended.
    HANDLE events[3];
    DWORD count = 0;
    events[count++] = h.process;
    if (h.reading)
        events[count++] = h.readEvent;
    if (wantWrite && h.stdInWrite != nullptr) {
        if (!h.writing)
            return false; // the input has room now
        events[count++] = h.writeEvent;
    }
    return WaitForMultipleObjects(count, events, FALSE, ToWaitMilliseconds(timeout)) == WAIT_OBJECT_0;
}

std::optional<int> PollExit(Process& h)
{
    // The process object is signalled once it has ended; GetExitCodeProcess
    // alone cannot tell a running child from one that exited with 259.
    if (WaitForSingleObject(h.process, 0) != WAIT_OBJECT_0)
        return std::nullopt;
    return ExitCodeOf(h.process);
}

int Kill(Process& h)
{
    TerminateProcess(h.process, 0);
    WaitForSingleObject(h.process, kTerminateWaitMs);
    return ExitCodeOf(h.process);
}

void EndGroup(Process& h, std::chrono::milliseconds)
{
    if (h.job == nullptr)
        return;
    // Every process still in the job, at once; closing the handle alone would
    // do it as well (kill on close), as the system does for an engine that dies.
    TerminateJobObject(h.job, 0);
    CloseHandleIfOpen(h.job);
}

void Release::operator()(Process* h) const
{
    if (h == nullptr)
        return;
    if (WaitForSingleObject(h->process, 0) != WAIT_OBJECT_0) {
        TerminateProcess(h->process, 0);
        WaitForSingleObject(h->process, kTerminateWaitMs);
    }
    CancelAndCollect(h->stdInWrite, h->writeOverlapped, h->writing);
    CancelAndCollect(h->stdOutRead, h->readOverlapped, h->reading);
    CloseHandleIfOpen(h->stdInWrite);
    CloseHandleIfOpen(h->stdOutRead);
    CloseHandleIfOpen(h->thread);
    CloseHandleIfOpen(h->process);
    CloseHandleIfOpen(h->writeEvent);
    CloseHandleIfOpen(h->readEvent);
    CloseHandleIfOpen(h->job); // kills whatever is still in it
    delete h;
}

} // namespace Vantorel::ChildProcessBackend
