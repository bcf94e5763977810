// The protocol peer's system layer on POSIX (Linux): raw descriptor reads and
// writes, fork for its own processes, signals.
//
// Limits: the input pipe is shrunk with the Linux-only F_SETPIPE_SZ.
#include "tests/peers/PeerSystem.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <unistd.h>

namespace PeerSystem {

// Standard input and output are raw descriptors here, with no buffering in between, so text is
// handed to the system when the call is made. main lists the open descriptors first and then hands
// control to RunPeer, which reaches the system through these functions. The only state they share
// is the record descriptor: OpenRecord sets it and AppendRecord writes to it.
const bool kBenchRecordsFrames = false;

namespace {

// Stays -1 until OpenRecord succeeds; a failed open also leaves -1, and AppendRecord then drops
// its lines.
int recordFile = -1;

} // namespace

std::optional<std::string> Env(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

bool TrySend(std::string_view text)
{
    return write(STDOUT_FILENO, text.data(), text.size()) >= 0;
}

void Send(std::string_view text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (written <= 0)
            std::_Exit(0); // the engine has gone
        // After 4 of 10 bytes, the next write starts at offset 4 and asks for 6.
        done += static_cast<std::size_t>(written);
    }
}

void SendError(std::string_view text)
{
    const ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
}

std::size_t ReadInput(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR && errno != EAGAIN)
            return 0;
        // A non-blocking input reports EAGAIN when empty; waiting in poll without a timeout keeps
        // this loop from spinning.
        if (errno == EAGAIN) {
            struct pollfd input {
                STDIN_FILENO, POLLIN, 0
            };
            poll(&input, 1, -1);
        }
    }
}

long ReadInputFor(char* buffer, std::size_t size, int timeoutMs)
{
    struct pollfd input {
        STDIN_FILENO, POLLIN, 0
    };
    if (poll(&input, 1, timeoutMs) <= 0)
        return -1;
    const ssize_t got = read(STDIN_FILENO, buffer, size);
    // Input can be gone again between poll and read, which counts as nothing came; other errors
    // count as the end.
    if (got < 0)
        return errno == EAGAIN || errno == EINTR ? -1 : 0;
    return static_cast<long>(got);
}

void ShrinkInputPipe()
{
    fcntl(STDIN_FILENO, F_SETPIPE_SZ, 4096);
}

void IgnoreEverySignal()
{
    for (int number = 1; number < NSIG; ++number)
        std::signal(number, SIG_IGN);
}

void OpenRecord(const std::string& path)
{
    recordFile = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

void AppendRecord(std::string_view line)
{
    if (recordFile < 0)
        return;
    // Line and newline are joined first so that one write carries both.
    std::string whole(line);
    whole.push_back('\n');
    const ssize_t ignored = write(recordFile, whole.data(), whole.size());
    (void)ignored;
}

std::string CurrentFolder()
{
    return std::filesystem::current_path().string();
}

long ProcessId()
{
    return static_cast<long>(getpid());
}

long StartSleeper(int milliseconds, bool ignoreTerm)
{
    const pid_t pid = fork();
    // The parent leaves here with the child's id, or with fork's -1; only the child goes on.
    if (pid != 0)
        return static_cast<long>(pid);
    if (ignoreTerm)
        std::signal(SIGTERM, SIG_IGN);
    // 1500 ms becomes 1 s and 500000000 ns, as the nanosecond field must stay below one second.
    struct timespec left {
        milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L
    };
    // An interrupted nanosleep stores the remaining time in left, so the retry does not start
    // over.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    // _Exit keeps the child from running exit handlers or flushing stdio buffers copied from the
    // parent.
    std::_Exit(0);
}

void ExitNow(int code)
{
    std::_Exit(code);
}

} // namespace PeerSystem

namespace {

// Descriptors above 2 that were open when the peer started.
std::string InheritedDescriptors()
{
    std::string list;
    for (int fd = 3; fd < 1024; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            list += (list.empty() ? "" : ",") + std::to_string(fd);
    }
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    // Taken before RunPeer, so descriptors the peer opens itself are not listed.
    const std::string inherited = InheritedDescriptors();
    return PeerSystem::RunPeer(std::vector<std::string>(argv, argv + argc), inherited);
}
