// Preloaded into the engine by the tests of a process that cannot start
// threads: once VANTOREL_THREAD_LIMIT_MS have passed since the engine
// started, pthread_create on its main thread fails with EAGAIN, after
// VANTOREL_THREAD_LIMIT_ALLOW more successes. Other processes that inherit the
// preload (the peer) and other threads are left alone.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

bool active = false;
Clock::time_point limitFrom;
int allowed = 0;

__attribute__((constructor)) void Start()
{
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return;
    exe[length] = '\0';
    const char* name = std::strrchr(exe, '/');
    active = std::strcmp(name != nullptr ? name + 1 : exe, "vantorel") == 0;
    const char* ms = std::getenv("VANTOREL_THREAD_LIMIT_MS");
    const char* allow = std::getenv("VANTOREL_THREAD_LIMIT_ALLOW");
    limitFrom = Clock::now() + std::chrono::milliseconds(ms != nullptr ? std::atoi(ms) : 0);
    allowed = allow != nullptr ? std::atoi(allow) : 0;
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (active && Clock::now() >= limitFrom && syscall(SYS_gettid) == getpid()) {
        if (allowed == 0)
            return EAGAIN;
        --allowed;
    }
    return real(thread, attributes, routine, argument);
}
