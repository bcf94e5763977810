#pragma once

// The contract between the portable ChildProcess (platform/ChildProcess.cpp)
// and its backend (platform/posix/ or platform/win32/ChildProcess.cpp). The
// front keeps the state, the guards and the exit code and answers every call
// made without a child, so a backend only ever sees a process that it started
// and has not yet released. Only these two kinds of file include this header.
#include "platform/ChildProcess.h"

namespace Vantorel::ChildProcessBackend {

// Starts arguments[0] (arguments is never empty) as ChildProcess::Start
// describes. Null on failure, with the failed step in step, the system's
// reason in reason, and nothing left open or running.
Process* Start(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
               const std::vector<std::string>& extraEnvironment, ChildProcess::StartError& step,
               std::string& reason);

// Takes what the input pipe takes now; 0 once the child no longer reads.
std::size_t Write(Process& process, std::string_view bytes);

// Takes waiting output without blocking. Closed releases the output end, so
// later Waits no longer wake for it.
ChildProcess::ReadResult Read(Process& process, char* buffer, std::size_t size, std::size_t& count);

// As ChildProcess::Wait.
bool Wait(Process& process, std::chrono::nanoseconds timeout, bool wantWrite);

// The exit code once the child has ended, reaping it; nullopt while it runs.
// Called no more after it gave a code.
std::optional<int> PollExit(Process& process);

// Ends the still running child and reaps it: its exit code.
int Kill(Process& process);

// Ends what is left of the processes the child started (it has been reaped):
// asks them to end, waits up to grace for them to go, then kills the rest.
void EndGroup(Process& process, std::chrono::milliseconds grace);

// Release::operator() frees what Start made; the front calls it after Kill or
// a PollExit that gave a code, and after EndGroup.

} // namespace Vantorel::ChildProcessBackend
