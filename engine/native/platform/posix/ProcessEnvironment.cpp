// The process's own environment on POSIX: standard descriptors, argv and
// getenv. Narrow text is bytes here, so arguments and values are taken as
// they are. Limits: a descriptor is tested with fcntl, so one that is open on
// something useless (a closed pipe) counts as present.
#include "platform/ProcessEnvironment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Vantorel {

bool OpenMissingStandardStreams(std::string& error)
{
    bool ok = true;
    // In order, so that the lowest free descriptor open() hands out is the
    // one being replaced; dup2 covers the case where it is not.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened < 0) {
            error = std::string("/dev/null: ") + std::strerror(errno);
            ok = false;
            continue;
        }
        if (opened != fd) {
            const bool moved = dup2(opened, fd) == fd;
            if (!moved) {
                error = std::string("dup2: ") + std::strerror(errno);
                ok = false;
            }
            close(opened);
        }
    }
    return ok;
}

std::vector<std::filesystem::path> CommandLineArguments(int argc, char** argv)
{
    std::vector<std::filesystem::path> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

std::optional<std::filesystem::path> EnvironmentPath(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::filesystem::path(value);
}

} // namespace Vantorel
