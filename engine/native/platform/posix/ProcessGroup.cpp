// The process group of a POSIX child through /proc (platform/posix/ProcessGroup.h):
// its members read from /proc/<pid>/stat, and the ending of the group, asked
// then forced.
//
// Limits: without /proc the members cannot be told, so End waits out the
// whole grace before it kills. A process that left the group (setsid,
// setpgid) is not found, nor ended.
#include "platform/posix/ProcessGroup.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace Vantorel::ProcessGroup {
namespace {

// The state and process group of process pid from /proc; false when it is gone.
bool ReadProcessStat(pid_t pid, char& state, pid_t& processGroup)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
    const char* end = std::strrchr(text, ')');
    int parent = 0;
    int group = 0;
    if (end == nullptr || std::sscanf(end + 1, " %c %d %d", &state, &parent, &group) != 3)
        return false;
    processGroup = group;
    return true;
}

// Whether pid still runs in group: ended processes that their new parent
// has not reaped yet (zombies) cannot be reached by any signal and do not count.
bool RunsInGroup(pid_t pid, pid_t group)
{
    char state = 0;
    pid_t processGroup = 0;
    return ReadProcessStat(pid, state, processGroup) && processGroup == group && state != 'Z' && state != 'X';
}

} // namespace

// kill tells at once whether the group has any process at all; only then is
// /proc searched, because kill counts the group's zombies too.
std::optional<std::vector<pid_t>> Members(pid_t group)
{
    std::vector<pid_t> members;
    if (kill(-group, 0) != 0 && errno != EPERM)
        return members;
    DIR* processes = opendir("/proc");
    if (processes == nullptr)
        return std::nullopt;
    while (const dirent* entry = readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && pid > 0 && RunsInGroup(static_cast<pid_t>(pid), group))
            members.push_back(static_cast<pid_t>(pid));
    }
    closedir(processes);
    return members;
}

void End(pid_t group, std::chrono::milliseconds grace)
{
    if (kill(-group, 0) != 0 && errno != EPERM)
        return;
    kill(-group, SIGTERM);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + grace;
    // The live members are watched one by one; /proc is searched again only
    // when they have all gone (one of them may have started another).
    std::vector<pid_t> watched;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        watched.erase(std::remove_if(watched.begin(), watched.end(),
                                     [&](pid_t pid) { return !RunsInGroup(pid, group); }),
                      watched.end());
        if (watched.empty()) {
            std::optional<std::vector<pid_t>> members = Members(group);
            if (members && members->empty())
                return;
            if (members)
                watched = std::move(*members);
        }
        if (Clock::now() >= deadline) {
            kill(-group, SIGKILL);
            return;
        }
    }
}

} // namespace Vantorel::ProcessGroup
