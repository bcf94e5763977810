// ChildProcess on POSIX (Linux): two pipes, fork and exec.
//
// Every pipe end is close-on-exec, so the child holds only the two ends that
// become its standard streams; its standard error is the same pipe as its
// standard output. The engine's ends are non-blocking, and the waits use
// ppoll, so they wake the moment the child writes or ends. fork rather than
// posix_spawn, because only code run in the child before exec can ask the
// kernel to kill the child when the engine dies (PR_SET_PDEATHSIG), even by
// SIGKILL. That request follows the thread that called Start, so Start is
// called from the engine's main thread. It reaches the child only, not
// processes the child starts itself. The child's exit wakes a wait through a
// pidfd where the kernel has one (Linux 5.3); elsewhere it is noticed within
// 10 ms while waiting for output and 1 ms while waiting for the exit itself.
#include "platform/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

extern char** environ;

namespace Vantorel {

struct ChildProcess::Handles {
    int stdInWrite = -1;  // engine's end of the child's standard input
    int stdOutRead = -1;  // engine's end of the child's standard output and error
    int processFd = -1;   // readable once the child has ended; -1 without pidfd support
    pid_t processId = -1; // -1 once reaped
};

namespace {

constexpr int kOutputPipeBytes = 1 << 20;

// Without a pidfd nothing wakes a wait when the child ends, so waits are cut
// into slices of this length and the exit is looked for between them.
constexpr std::chrono::milliseconds kExitCheckSlice{10};

void CloseIfOpen(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

bool SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int CodeFromStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 0;
}

struct timespec ToTimespec(std::chrono::nanoseconds timeout)
{
    if (timeout.count() < 0)
        timeout = std::chrono::nanoseconds{0};
    struct timespec value {};
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000000000);
    value.tv_nsec = static_cast<long>(timeout.count() % 1000000000);
    return value;
}

int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the
// engine when the script host dies; ignored, the write fails with EPIPE instead.
void IgnoreBrokenPipes()
{
    static const bool ignored = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

// Where the child looks for the program, worked out before fork because the
// child may only make async-signal-safe calls: the name itself when it holds
// a slash, otherwise each PATH entry in order, as a shell does.
std::vector<std::string> ProgramCandidates(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return {program};
    const char* path = std::getenv("PATH");
    const std::string entries = path != nullptr ? path : "/bin:/usr/bin";
    std::vector<std::string> candidates;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = entries.find(':', start);
        const std::string_view entry = std::string_view(entries).substr(
            start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry is the working folder.
        std::string candidate(entry.empty() ? std::string_view(".") : entry);
        candidate.append(1, '/').append(program);
        candidates.push_back(std::move(candidate));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return candidates;
}

// The engine's environment with the entries of extra in place of the
// variables they name; worked out before fork, like the candidates.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> entries;
    const auto named = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    for (char** item = environ; item != nullptr && *item != nullptr; ++item) {
        const std::string_view entry(*item);
        const bool replaced = std::any_of(extra.begin(), extra.end(),
                                          [&](const std::string& added) { return named(added) == named(entry); });
        if (!replaced)
            entries.emplace_back(entry);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

int OpenDescriptorLimit()
{
    const long limit = sysconf(_SC_OPEN_MAX);
    return static_cast<int>(std::clamp<long>(limit, 256, 65536));
}

// Everything the child needs, prepared by the parent.
struct ChildSetup {
    int stdIn;
    int stdOut;
    int report;
    pid_t parent;
    const std::vector<std::string>& candidates;
    char* const* argv;
    char* const* envp;
    const char* workingFolder;
    int descriptorLimit;
};

// Descriptors that libraries opened without close-on-exec (a display
// connection, say) are none of the child's business. Async-signal-safe.
void MarkInheritedCloseOnExec(int descriptorLimit)
{
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    for (int fd = 3; fd < descriptorLimit; ++fd)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void ReportAndExit(int report, int code)
{
    ssize_t written;
    do {
        written = write(report, &code, sizeof code);
    } while (written < 0 && errno == EINTR);
    _exit(127);
}

// Runs in the forked child up to exec: async-signal-safe calls only.
[[noreturn]] void RunChild(const ChildSetup& setup)
{
    // A killed engine cannot end its child, so the kernel does it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        ReportAndExit(setup.report, errno);
    // The engine died before the request above took hold: nothing would end us.
    if (getppid() != setup.parent)
        _exit(127);
    // Its own process group: Ctrl+C in a terminal reaches only the engine,
    // which then shuts the child down in order instead of both dying at once.
    setpgid(0, 0);

    // Copies above 2 first, so no dup2 below overwrites a source it still needs.
    const int report = fcntl(setup.report, F_DUPFD_CLOEXEC, 3);
    if (report < 0)
        ReportAndExit(setup.report, errno);
    const int in = fcntl(setup.stdIn, F_DUPFD_CLOEXEC, 3);
    const int out = fcntl(setup.stdOut, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0)
        ReportAndExit(report, errno);
    // dup2 clears close-on-exec on the copies, so only fds 0, 1 and 2 survive.
    if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0)
        ReportAndExit(report, errno);
    MarkInheritedCloseOnExec(setup.descriptorLimit);
    if (chdir(setup.workingFolder) != 0)
        ReportAndExit(report, errno);

    // SIGPIPE back at its default (the engine ignores it, and an ignored
    // signal stays ignored across exec), the engine's handlers gone before
    // anything is unblocked, then an empty signal mask.
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction current {};
        if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_DFL)
            continue;
        if (number == SIGPIPE || current.sa_handler != SIG_IGN) {
            struct sigaction defaults {};
            defaults.sa_handler = SIG_DFL;
            sigaction(number, &defaults, nullptr);
        }
    }
    sigset_t empty;
    sigemptyset(&empty);
    sigprocmask(SIG_SETMASK, &empty, nullptr);

    int failure = ENOENT;
    bool denied = false;
    for (const std::string& candidate : setup.candidates) {
        execve(candidate.c_str(), setup.argv, setup.envp);
        failure = errno;
        if (failure == EACCES)
            denied = true;
        else if (failure != ENOENT && failure != ENOTDIR && failure != ELOOP && failure != ENAMETOOLONG)
            break;
    }
    ReportAndExit(report, denied && failure != ENOEXEC ? EACCES : failure);
}
} // namespace

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess()
{
    Close();
}

bool ChildProcess::IsOpen() const
{
    return handles != nullptr;
}

std::optional<int> ChildProcess::ExitCode() const
{
    return exitCode;
}

bool ChildProcess::Start(const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingFolder, StartError& error,
                         const std::vector<std::string>& extraEnvironment)
{
    Close();
    exitCode.reset();
    error = StartError::None;
    IgnoreBrokenPipes();

    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    auto fail = [&](StartError step) {
        for (int& fd : inPipe)
            CloseIfOpen(fd);
        for (int& fd : outPipe)
            CloseIfOpen(fd);
        error = step;
        return false;
    };

    if (arguments.empty())
        return fail(StartError::Launch);
    if (pipe2(inPipe, O_CLOEXEC) != 0)
        return fail(StartError::CreateStdIn);
    if (!SetNonBlocking(inPipe[1]))
        return fail(StartError::ConfigureStdIn);
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return fail(StartError::CreateStdOut);
    if (!SetNonBlocking(outPipe[0]))
        return fail(StartError::ConfigureStdOut);
    // A frame's drawing can be hundreds of kilobytes; with room for all of it
    // the child writes it in one go instead of waiting on the engine every
    // 64 KiB. The size is only a wish: the system limit may refuse it.
    fcntl(outPipe[0], F_SETPIPE_SZ, kOutputPipeBytes);

    const std::vector<std::string> candidates = ProgramCandidates(arguments[0]);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> environment = ChildEnvironment(extraEnvironment);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // The child tells an exec failure through this pipe; a successful exec
    // closes it (close-on-exec) and the parent reads end of file.
    int reportPipe[2] = {-1, -1};
    if (pipe2(reportPipe, O_CLOEXEC) != 0)
        return fail(StartError::Launch);

    const ChildSetup setup{inPipe[0],  outPipe[1],  reportPipe[1],         getpid(),
                           candidates, argv.data(), envp.data(), workingFolder.c_str(), OpenDescriptorLimit()};

    // Every signal stays blocked from fork to the child's own reset, so no
    // handler of the engine ever runs in the child.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    const pid_t pid = fork();
    if (pid == 0)
        RunChild(setup);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    // The child has its own copies now; the engine keeps only its two ends.
    CloseIfOpen(inPipe[0]);
    CloseIfOpen(outPipe[1]);
    CloseIfOpen(reportPipe[1]);
    if (pid < 0) {
        CloseIfOpen(reportPipe[0]);
        return fail(StartError::Launch);
    }

    int childErrno = 0;
    ssize_t got;
    do {
        got = read(reportPipe[0], &childErrno, sizeof childErrno);
    } while (got < 0 && errno == EINTR);
    CloseIfOpen(reportPipe[0]);
    if (got != 0) {
        // The program never ran: the child has ended (or is ending) on its own.
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return fail(StartError::Launch);
    }

    handles = std::make_unique<Handles>();
    handles->stdInWrite = inPipe[1];
    handles->stdOutRead = outPipe[0];
    handles->processId = pid;
    handles->processFd = OpenPidFd(pid);
    return true;
}

std::size_t ChildProcess::Write(std::string_view bytes)
{
    if (!handles || handles->stdInWrite < 0 || bytes.empty())
        return 0;
    std::size_t total = 0;
    while (total < bytes.size()) {
        const ssize_t written = write(handles->stdInWrite, bytes.data() + total, bytes.size() - total);
        if (written > 0) {
            total += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EPIPE)
            CloseIfOpen(handles->stdInWrite); // nobody reads any more; later writes are dropped
        break;
    }
    return total;
}

ChildProcess::ReadResult ChildProcess::Read(char* buffer, std::size_t size, std::size_t& count)
{
    count = 0;
    if (!handles || handles->stdOutRead < 0)
        return ReadResult::Closed;
    for (;;) {
        const ssize_t got = read(handles->stdOutRead, buffer, size);
        if (got > 0) {
            count = static_cast<std::size_t>(got);
            return ReadResult::Data;
        }
        if (got == 0)
            return ReadResult::Closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return ReadResult::Empty;
        return ReadResult::Closed;
    }
}

bool ChildProcess::Wait(std::chrono::nanoseconds timeout, bool wantWrite)
{
    if (!handles)
        return true;
    struct pollfd fds[3];
    nfds_t count = 0;
    if (handles->stdOutRead >= 0)
        fds[count++] = pollfd{handles->stdOutRead, POLLIN, 0};
    if (wantWrite && handles->stdInWrite >= 0)
        fds[count++] = pollfd{handles->stdInWrite, POLLOUT, 0};
    const bool watchExit = handles->processFd >= 0 && handles->processId >= 0;
    if (watchExit)
        fds[count++] = pollfd{handles->processFd, POLLIN, 0};
    else
        timeout = std::min<std::chrono::nanoseconds>(timeout, kExitCheckSlice);
    const struct timespec limit = ToTimespec(timeout);
    const int ready = ppoll(count > 0 ? fds : nullptr, count, &limit, nullptr);
    if (watchExit)
        return fds[count - 1].revents != 0;
    // Nothing arrived within the slice: a good moment to look at the exit.
    return ready == 0;
}

bool ChildProcess::PollExit()
{
    if (!handles)
        return exitCode.has_value();
    if (handles->processId < 0)
        return true;
    int status = 0;
    pid_t result;
    do {
        result = waitpid(handles->processId, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == handles->processId) {
        exitCode = CodeFromStatus(status);
        handles->processId = -1;
        return true;
    }
    if (result < 0) {
        // Already reaped by someone else (ECHILD): nothing is left to wait for.
        handles->processId = -1;
        exitCode = exitCode.value_or(0);
        return true;
    }
    return false;
}

bool ChildProcess::WaitForExit(std::chrono::nanoseconds timeout)
{
    if (!handles)
        return exitCode.has_value();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const int pidFd = handles->processId >= 0 ? handles->processFd : -1;
    char discard[4096];
    bool ended = PollExit();
    while (!ended) {
        const auto remaining = deadline - std::chrono::steady_clock::now();
        if (remaining <= std::chrono::nanoseconds{0})
            break;
        struct pollfd fds[2];
        nfds_t count = 0;
        if (pidFd >= 0)
            fds[count++] = pollfd{pidFd, POLLIN, 0};
        if (handles->stdOutRead >= 0)
            fds[count++] = pollfd{handles->stdOutRead, POLLIN, 0};
        // Without a pidfd nothing signals the exit itself, so look every millisecond.
        const auto step = pidFd >= 0
                              ? remaining
                              : std::min<std::chrono::nanoseconds>(remaining, std::chrono::milliseconds(1));
        const struct timespec limit = ToTimespec(step);
        ppoll(count > 0 ? fds : nullptr, count, &limit, nullptr);

        // Output is dropped here, but taken, so a child that writes while
        // it ends is not stuck on a full pipe.
        std::size_t got = 0;
        for (int i = 0; i < 64; ++i) {
            const ReadResult result = Read(discard, sizeof discard, got);
            if (result == ReadResult::Closed)
                CloseIfOpen(handles->stdOutRead);
            if (result != ReadResult::Data)
                break;
        }
        ended = PollExit();
    }
    return ended;
}

void ChildProcess::Close()
{
    if (!handles)
        return;
    if (handles->processId >= 0 && !PollExit()) {
        kill(handles->processId, SIGKILL);
        int status = 0;
        pid_t result;
        do {
            result = waitpid(handles->processId, &status, 0);
        } while (result < 0 && errno == EINTR);
        exitCode = result == handles->processId ? CodeFromStatus(status) : 128 + SIGKILL;
        handles->processId = -1;
    }
    CloseIfOpen(handles->stdInWrite);
    CloseIfOpen(handles->stdOutRead);
    CloseIfOpen(handles->processFd);
    handles.reset();
}

} // namespace Vantorel
