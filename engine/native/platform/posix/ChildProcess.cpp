// ChildProcess on POSIX (Linux): two pipes, fork and exec, the backend of
// platform/ChildProcessBackend.h. What is worked out before fork (the program
// on PATH, argv, the environment) is in Spawn.cpp; the child's process group
// is looked at and ended in ProcessGroup.cpp. This file keeps the pipes, the
// child's steps up to exec and the reaping.
//
// Every pipe end is close-on-exec, so the child holds only the two ends that
// become its standard streams; its standard error is the same pipe as its
// standard output. The engine's ends are non-blocking, and the waits use
// ppoll, so they wake the moment the child writes or ends. fork rather than
// posix_spawn, because only code run in the child before exec can ask the
// kernel to kill the child when the engine dies (PR_SET_PDEATHSIG), even by
// SIGKILL. That request follows the thread that called Start, so Start is
// called from the engine's main thread. The child leads a process group of
// its own, which the processes it starts join; at the end the engine ends
// what is left of that group.
//
// Limits: the child's exit wakes a wait through a pidfd where the kernel has
// one (Linux 5.3); elsewhere it is noticed within 10 ms. A killed engine takes
// only the child with it, not the processes the child started, and a process
// that leaves the group (setsid, setpgid) is not ended with it.
#include "platform/ChildProcessBackend.h"
#include "platform/posix/ProcessGroup.h"
#include "platform/posix/Spawn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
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
#include <system_error>

extern char** environ;

namespace Vantorel::ChildProcessBackend {

struct Process {
    int stdInWrite = -1;  // engine's end of the child's standard input
    int stdOutRead = -1;  // engine's end of the child's standard output and error
    int processFd = -1;   // readable once the child has ended; -1 without pidfd support
    pid_t processId = -1; // also the id of its process group
    bool reaped = false;
    // Whether the group may still be signalled: not when someone else reaped
    // the child (the number may name another group by now), nor once the
    // group was found empty.
    bool groupOurs = true;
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

// The engine's working folder, which a relative PATH entry is taken from;
// empty when it has none (it was removed), so such entries are not searched.
std::string CurrentFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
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

// The steps of the child before exec, named in the reason of a failed start.
enum class ChildStep : int { DeathSignal, Descriptors, WorkingFolder, Exec };

const char* StepName(ChildStep step)
{
    switch (step) {
    case ChildStep::DeathSignal:
        return "prctl";
    case ChildStep::Descriptors:
        return "dup2";
    case ChildStep::WorkingFolder:
        return "chdir";
    case ChildStep::Exec:
        break;
    }
    return "execve";
}

struct ChildReport {
    ChildStep step;
    int error;
};

[[noreturn]] void ReportAndExit(int report, ChildStep step, int code)
{
    const ChildReport message{step, code};
    ssize_t written;
    do {
        written = write(report, &message, sizeof message);
    } while (written < 0 && errno == EINTR);
    _exit(127);
}

// Runs in the forked child up to exec: async-signal-safe calls only.
[[noreturn]] void RunChild(const ChildSetup& setup)
{
    // A killed engine cannot end its child, so the kernel does it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        ReportAndExit(setup.report, ChildStep::DeathSignal, errno);
    // The engine died before the request above took hold: nothing would end us.
    if (getppid() != setup.parent)
        _exit(127);
    // Its own process group: Ctrl+C in a terminal reaches only the engine,
    // which then shuts the child down in order instead of both dying at once,
    // and at the end the engine can find and end what the child started.
    setpgid(0, 0);

    // Copies above 2 first, so no dup2 below overwrites a source it still needs.
    const int report = fcntl(setup.report, F_DUPFD_CLOEXEC, 3);
    if (report < 0)
        ReportAndExit(setup.report, ChildStep::Descriptors, errno);
    const int in = fcntl(setup.stdIn, F_DUPFD_CLOEXEC, 3);
    const int out = fcntl(setup.stdOut, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0)
        ReportAndExit(report, ChildStep::Descriptors, errno);
    // dup2 clears close-on-exec on the copies, so only fds 0, 1 and 2 survive.
    if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0)
        ReportAndExit(report, ChildStep::Descriptors, errno);
    MarkInheritedCloseOnExec(setup.descriptorLimit);
    if (chdir(setup.workingFolder) != 0)
        ReportAndExit(report, ChildStep::WorkingFolder, errno);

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

    ReportAndExit(report, ChildStep::Exec,
                  Spawn::ExecFirst(setup.candidates, setup.argv, setup.envp, execve));
}

std::string SystemReason(const char* call, int error)
{
    return std::string(call) + ": " + std::strerror(error);
}

} // namespace

Process* Start(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
               const std::vector<std::string>& extraEnvironment, ChildProcess::StartError& step,
               std::string& reason)
{
    IgnoreBrokenPipes();

    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    auto fail = [&](ChildProcess::StartError failed, std::string why) -> Process* {
        for (int& fd : inPipe)
            CloseIfOpen(fd);
        for (int& fd : outPipe)
            CloseIfOpen(fd);
        step = failed;
        reason = std::move(why);
        return nullptr;
    };

    if (pipe2(inPipe, O_CLOEXEC) != 0)
        return fail(ChildProcess::StartError::CreateStdIn, SystemReason("pipe2", errno));
    if (!SetNonBlocking(inPipe[1]))
        return fail(ChildProcess::StartError::ConfigureStdIn, SystemReason("fcntl", errno));
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return fail(ChildProcess::StartError::CreateStdOut, SystemReason("pipe2", errno));
    if (!SetNonBlocking(outPipe[0]))
        return fail(ChildProcess::StartError::ConfigureStdOut, SystemReason("fcntl", errno));
    // A frame's drawing can be hundreds of kilobytes; with room for all of it
    // the child writes it in one go instead of waiting on the engine every
    // 64 KiB. The size is only a wish: the system limit may refuse it.
    fcntl(outPipe[0], F_SETPIPE_SZ, kOutputPipeBytes);

    // Worked out before fork: the child may only make async-signal-safe calls.
    const std::vector<std::string> candidates =
        Spawn::ProgramCandidates(arguments[0], std::getenv("PATH"), CurrentFolder());
    const std::vector<char*> argv = Spawn::NullTerminated(arguments);
    const std::vector<std::string> environment = Spawn::ChildEnvironment(environ, extraEnvironment);
    const std::vector<char*> envp = Spawn::NullTerminated(environment);

    // The child tells a failure before or in exec through this pipe; a
    // successful exec closes it (close-on-exec) and the parent reads end of file.
    int reportPipe[2] = {-1, -1};
    if (pipe2(reportPipe, O_CLOEXEC) != 0)
        return fail(ChildProcess::StartError::Launch, SystemReason("pipe2", errno));

    const ChildSetup setup{inPipe[0],
                           outPipe[1],
                           reportPipe[1],
                           getpid(),
                           candidates,
                           argv.data(),
                           envp.data(),
                           workingFolder.c_str(),
                           OpenDescriptorLimit()};

    // Every signal stays blocked from fork to the child's own reset, so no
    // handler of the engine ever runs in the child.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    const pid_t pid = fork();
    const int forkError = errno;
    if (pid == 0)
        RunChild(setup);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    // The child has its own copies now; the engine keeps only its two ends.
    CloseIfOpen(inPipe[0]);
    CloseIfOpen(outPipe[1]);
    CloseIfOpen(reportPipe[1]);
    if (pid < 0) {
        CloseIfOpen(reportPipe[0]);
        return fail(ChildProcess::StartError::Launch, SystemReason("fork", forkError));
    }

    ChildReport report{ChildStep::Exec, 0};
    ssize_t got;
    do {
        got = read(reportPipe[0], &report, sizeof report);
    } while (got < 0 && errno == EINTR);
    CloseIfOpen(reportPipe[0]);
    if (got != 0) {
        // The program never ran: the child has ended (or is ending) on its own.
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const bool whole = got == static_cast<ssize_t>(sizeof report);
        return fail(ChildProcess::StartError::Launch, whole
                                                          ? SystemReason(StepName(report.step), report.error)
                                                          : "the child ended before exec");
    }

    auto* process = new Process;
    process->stdInWrite = inPipe[1];
    process->stdOutRead = outPipe[0];
    process->processId = pid;
    process->processFd = OpenPidFd(pid);
    return process;
}

std::size_t Write(Process& process, std::string_view bytes)
{
    std::size_t total = 0;
    while (process.stdInWrite >= 0 && total < bytes.size()) {
        const ssize_t written = write(process.stdInWrite, bytes.data() + total, bytes.size() - total);
        if (written > 0) {
            total += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EPIPE)
            CloseIfOpen(process.stdInWrite); // nobody reads any more; later writes are dropped
        break;
    }
    return total;
}

ChildProcess::ReadResult Read(Process& process, char* buffer, std::size_t size, std::size_t& count)
{
    while (process.stdOutRead >= 0) {
        const ssize_t got = read(process.stdOutRead, buffer, size);
        if (got > 0) {
            count = static_cast<std::size_t>(got);
            return ChildProcess::ReadResult::Data;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return ChildProcess::ReadResult::Empty;
        // End of file (or a broken descriptor): nothing more can come.
        CloseIfOpen(process.stdOutRead);
    }
    return ChildProcess::ReadResult::Closed;
}

bool Wait(Process& process, std::chrono::nanoseconds timeout, bool wantWrite)
{
    struct pollfd fds[3];
    nfds_t count = 0;
    if (process.stdOutRead >= 0)
        fds[count++] = pollfd{process.stdOutRead, POLLIN, 0};
    if (wantWrite && process.stdInWrite >= 0)
        fds[count++] = pollfd{process.stdInWrite, POLLOUT, 0};
    const bool watchExit = process.processFd >= 0;
    if (watchExit)
        fds[count++] = pollfd{process.processFd, POLLIN, 0};
    else
        timeout = std::min<std::chrono::nanoseconds>(timeout, kExitCheckSlice);
    const struct timespec limit = ToTimespec(timeout);
    const int ready = ppoll(count > 0 ? fds : nullptr, count, &limit, nullptr);
    if (watchExit)
        return fds[count - 1].revents != 0;
    // Nothing arrived within the slice: a good moment to look at the exit.
    return ready == 0;
}

std::optional<int> PollExit(Process& process)
{
    int status = 0;
    pid_t result;
    do {
        result = waitpid(process.processId, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return std::nullopt;
    process.reaped = true;
    if (result == process.processId) {
        // Nobody left in the group now means nobody ever again: its number is
        // free from here on and must not be signalled later.
        const std::optional<std::vector<pid_t>> members = ProcessGroup::Members(process.processId);
        if (members && members->empty())
            process.groupOurs = false;
        return CodeFromStatus(status);
    }
    // Already reaped by someone else (ECHILD): nothing is left to wait for.
    process.groupOurs = false;
    return 0;
}

int Kill(Process& process)
{
    kill(process.processId, SIGKILL);
    int status = 0;
    pid_t result;
    do {
        result = waitpid(process.processId, &status, 0);
    } while (result < 0 && errno == EINTR);
    process.reaped = true;
    if (result != process.processId) {
        process.groupOurs = false;
        return 128 + SIGKILL;
    }
    return CodeFromStatus(status);
}

// Signals the group only while it is known to have a process. Its number is
// the reaped child's pid, which the kernel does not hand out again while any
// process is in the group, so a group found here is the child's unless every
// member ended and the number came round again (pids are given out in a cycle
// over pid_max) between the check and the signal. At shutdown the child was
// reaped moments before; a child that ended by itself earlier and left the
// group empty was noted then (groupOurs), so its number is never signalled.
// Only a child that ended early leaving processes behind, all of which ended
// later, leaves the small chance that its number names another group by now.
void EndGroup(Process& process, std::chrono::milliseconds grace)
{
    if (!process.reaped || !process.groupOurs)
        return;
    process.groupOurs = false;
    ProcessGroup::End(process.processId, grace);
}

void Release::operator()(Process* process) const
{
    if (process == nullptr)
        return;
    // The front reaps first (Kill or PollExit); this only keeps the promise
    // that nothing outlives a Process released some other way.
    if (!process->reaped) {
        kill(process->processId, SIGKILL);
        while (waitpid(process->processId, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    CloseIfOpen(process->stdInWrite);
    CloseIfOpen(process->stdOutRead);
    CloseIfOpen(process->processFd);
    delete process;
}

} // namespace Vantorel::ChildProcessBackend
