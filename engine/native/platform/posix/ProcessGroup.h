#pragma once

// The process group a POSIX child leads, seen through /proc: who is still in
// it, and the ending of what is left. Only the POSIX backend
// (platform/posix/ChildProcess.cpp) includes this header.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <vector>

namespace Vantorel::ProcessGroup {

// The processes that still run in group (ended ones nobody has reaped yet,
// zombies, do not count: no signal reaches them). Nullopt when they cannot be
// told (no /proc).
std::optional<std::vector<pid_t>> Members(pid_t group);

// Asks every process in group to end (SIGTERM), waits up to grace for them all
// to go, then kills the rest (SIGKILL). Returns at once when the group is
// empty, so a number no process holds any more is never signalled.
void End(pid_t group, std::chrono::milliseconds grace);

} // namespace Vantorel::ProcessGroup
