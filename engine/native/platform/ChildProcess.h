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

// A child program whose standard input is fed by the engine and whose standard
// output and standard error come back through one pipe. The engine's ends
// never block: reads and writes take only what the pipes hold now, and the
// waits below are bounded by their timeout.
class ChildProcess {
  public:
    // Which step of Start failed, so the caller can say so.
    enum class StartError { None, CreateStdIn, ConfigureStdIn, CreateStdOut, ConfigureStdOut, Launch };

    // The outcome of one Read.
    enum class ReadResult { Data, Empty, Closed };

    ChildProcess();
    // Close(): the child is ended and reaped if it still runs.
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs arguments[0] with the rest as its arguments (no shell, no quoting;
    // the texts are UTF-8, passed as bytes on POSIX and widened on Windows)
    // in workingFolder, with the engine's environment plus extraEnvironment
    // ("NAME=value" entries, UTF-8; each replaces a variable of that name). A
    // program name without a folder is searched for on PATH. False with the
    // failed step in error, and nothing left open.
    bool Start(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
               StartError& error, const std::vector<std::string>& extraEnvironment = {});

    // True between a successful Start and Close.
    bool IsOpen() const;

    // Writes what the child's input pipe takes now, without waiting. Returns
    // the number of bytes taken (0 when the pipe is full or broken).
    std::size_t Write(std::string_view bytes);

    // Takes up to size bytes of waiting output. Data with count > 0; Empty
    // when nothing waits; Closed once every writer of the output has gone.
    ReadResult Read(char* buffer, std::size_t size, std::size_t& count);

    // Returns when output is waiting or has ended, when the input pipe has
    // room (only if wantWrite), when the child ends, or after timeout,
    // whichever comes first. True when the child may have ended: PollExit
    // tells for sure.
    bool Wait(std::chrono::nanoseconds timeout, bool wantWrite);

    // Waits up to timeout for the child to end, while discarding its output so
    // it cannot block on a full pipe. True once it has ended and been reaped.
    bool WaitForExit(std::chrono::nanoseconds timeout);

    // Reaps the child if it has ended, without waiting. True once reaped.
    bool PollExit();

    // The child's exit code once reaped: its exit status, or 128 plus the
    // number of the signal that ended it.
    std::optional<int> ExitCode() const;

    // Ends a child that still runs (and reaps it), then closes every pipe.
    // Harmless when nothing is open.
    void Close();

  private:
    // The OS handles, defined by each backend; null until Start succeeds.
    struct Handles;
    std::unique_ptr<Handles> handles;
    std::optional<int> exitCode;
};

} // namespace Vantorel
