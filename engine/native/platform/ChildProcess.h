#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantorel {

// What one backend (posix/ or win32/ ChildProcess.cpp) holds for a started
// child; see platform/ChildProcessBackend.h.
namespace ChildProcessBackend {
struct Process;
struct Release {
    void operator()(Process* process) const;
};
} // namespace ChildProcessBackend

// A child program whose standard input is fed by the engine and whose standard
// output and standard error come back through one pipe. The engine's ends
// never block: reads and writes take only what the pipes hold now, and the
// waits below are bounded by their timeout. The processes the child starts
// itself belong to it: Close ends them too (Linux: the child's process group;
// Windows: a job object).
//
// With no child (before Start, after a failed Start, after Close) every call
// answers at once: Write takes nothing, Read says Closed, Wait says true,
// PollExit and WaitForExit say whether an exit code is known, Close does nothing.
class ChildProcess {
  public:
    // Which step of Start failed, so the caller can say so.
    enum class StartError { None, CreateStdIn, ConfigureStdIn, CreateStdOut, ConfigureStdOut, Launch };

    // The outcome of one Read.
    enum class ReadResult { Data, Empty, Closed };

    // How long Close gives the child's own processes to end after asking them.
    static constexpr std::chrono::milliseconds kDefaultGroupGrace{100};

    ChildProcess();
    // Close(): the child and its processes are ended if they still run.
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs arguments[0] with the rest as its arguments (no shell, no quoting;
    // the texts are UTF-8, passed as bytes on POSIX and widened on Windows)
    // in workingFolder, with the engine's environment plus extraEnvironment
    // ("NAME=value" entries, UTF-8; each replaces a variable of that name, the
    // last of a name given twice wins; a "NAME" without '=' leaves the
    // variable out). A program name without a folder is searched for on the
    // engine's PATH; an empty or relative entry there means the engine's
    // working folder, never workingFolder. False with the kind of failure
    // (the failed step) in error, the system's words in StartFailureReason,
    // and nothing left open. A child still open from before is closed first.
    bool Start(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
               StartError& error, const std::vector<std::string>& extraEnvironment = {});

    // Why the last Start failed, in the system's words ("execve: No such file
    // or directory"); empty after a successful Start.
    const std::string& StartFailureReason() const { return startFailure; }

    // True between a successful Start and Close.
    bool IsOpen() const { return process != nullptr; }

    // Writes what the child's input pipe takes now, without waiting. Returns
    // the number of bytes taken (0 when the pipe is full or broken).
    std::size_t Write(std::string_view bytes);

    // Takes up to size bytes of waiting output. Data with count > 0; Empty
    // when nothing waits; Closed once every writer of the output has gone
    // (and from then on).
    ReadResult Read(char* buffer, std::size_t size, std::size_t& count);

    // Returns when output is waiting or has ended (until Read has said
    // Closed), when the input pipe has room (only if wantWrite), when the
    // child ends, or after timeout, whichever comes first. True when the child
    // may have ended: PollExit tells for sure.
    bool Wait(std::chrono::nanoseconds timeout, bool wantWrite);

    // Waits up to timeout for the child to end, while discarding its output so
    // it cannot block on a full pipe. True once it has ended and been reaped.
    bool WaitForExit(std::chrono::nanoseconds timeout);

    // Reaps the child if it has ended, without waiting. True once reaped.
    bool PollExit();

    // The child's exit code once reaped: its exit status, or 128 plus the
    // number of the signal that ended it. Kept after Close, until the next Start.
    std::optional<int> ExitCode() const { return exitCode; }

    // Ends a child that still runs (and reaps it), then the processes it
    // started that are still there: asked to end (SIGTERM on Linux), given up
    // to groupGrace, then killed. Closes every pipe. Harmless when nothing is
    // open.
    void Close(std::chrono::milliseconds groupGrace = kDefaultGroupGrace);

  private:
    std::unique_ptr<ChildProcessBackend::Process, ChildProcessBackend::Release> process;
    std::optional<int> exitCode;
    std::string startFailure;
};

} // namespace Vantorel
