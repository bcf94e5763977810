// ChildProcess, the portable part: the state, the answers without a child,
// the exit code and the order of the steps at the end, once for every
// backend (platform/ChildProcessBackend.h).
#include "platform/ChildProcess.h"

#include "platform/ChildProcessBackend.h"

namespace Vantorel {
namespace {

// One WaitForExit step takes at most this much output before it looks at
// the exit again.
constexpr int kDiscardReadsPerStep = 64;
constexpr std::size_t kDiscardBytes = 4096;

} // namespace

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess()
{
    Close();
}

bool ChildProcess::Start(const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingFolder, StartError& error,
                         const std::vector<std::string>& extraEnvironment)
{
    Close();
    exitCode.reset();
    startFailure.clear();
    error = StartError::None;
    if (arguments.empty()) {
        error = StartError::Launch;
        startFailure = "no program to start";
        return false;
    }
    process.reset(
        ChildProcessBackend::Start(arguments, workingFolder, extraEnvironment, error, startFailure));
    if (process)
        return true;
    if (error == StartError::None)
        error = StartError::Launch;
    return false;
}

std::size_t ChildProcess::Write(std::string_view bytes)
{
    if (!process || bytes.empty())
        return 0;
    return ChildProcessBackend::Write(*process, bytes);
}

ChildProcess::ReadResult ChildProcess::Read(char* buffer, std::size_t size, std::size_t& count)
{
    count = 0;
    if (!process)
        return ReadResult::Closed;
    if (size == 0)
        return ReadResult::Empty;
    return ChildProcessBackend::Read(*process, buffer, size, count);
}

bool ChildProcess::Wait(std::chrono::nanoseconds timeout, bool wantWrite)
{
    // Nothing runs, so nothing is worth waiting for: PollExit tells the rest.
    if (!process || exitCode)
        return true;
    return ChildProcessBackend::Wait(*process, timeout, wantWrite);
}

bool ChildProcess::PollExit()
{
    if (exitCode)
        return true;
    if (!process)
        return false;
    exitCode = ChildProcessBackend::PollExit(*process);
    return exitCode.has_value();
}

bool ChildProcess::WaitForExit(std::chrono::nanoseconds timeout)
{
    if (!process)
        return exitCode.has_value();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    char discard[kDiscardBytes];
    while (!PollExit()) {
        const Clock::duration remaining = deadline - Clock::now();
        if (remaining <= Clock::duration::zero())
            return false;
        ChildProcessBackend::Wait(*process, remaining, false);
        // Output is dropped here, but taken, so a child that writes while it
        // ends is not stuck on a full pipe.
        std::size_t count = 0;
        for (int i = 0; i < kDiscardReadsPerStep; ++i) {
            if (ChildProcessBackend::Read(*process, discard, sizeof discard, count) != ReadResult::Data)
                break;
        }
    }
    return true;
}

void ChildProcess::Close(std::chrono::milliseconds groupGrace)
{
    if (!process)
        return;
    if (!PollExit())
        exitCode = ChildProcessBackend::Kill(*process);
    // The child first: it might otherwise start new processes while the rest
    // are being ended.
    ChildProcessBackend::EndGroup(*process, groupGrace);
    process.reset();
}

} // namespace Vantorel
