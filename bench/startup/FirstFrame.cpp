// Start-up probe: starts a command (the engine on a project), then polls the X
// display every millisecond for a top-level window with the given title and
// for a given colour at a client pixel of it. Prints the milliseconds from the
// start of the command to the window's appearance and to that pixel, then
// kills the command (and its children, through its process group).
//
//   vantorel_first_frame <title> <x> <y> <r> <g> <b> <timeout ms> -- command...
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

Window FindByTitle(Display* display, Window parent, const std::string& title, int depth)
{
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
        if (!found && depth > 0)
            found = FindByTitle(display, children[i], title, depth - 1);
    }
    if (children)
        XFree(children);
    return found;
}

int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0; // the window may go away between the query and the read
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 10 || std::strcmp(argv[8], "--") != 0) {
        std::fprintf(stderr, "usage: %s <title> <x> <y> <r> <g> <b> <timeout ms> -- command...\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const unsigned long want = (static_cast<unsigned long>(std::atoi(argv[4])) << 16) |
                               (static_cast<unsigned long>(std::atoi(argv[5])) << 8) |
                               static_cast<unsigned long>(std::atoi(argv[6]));
    const auto timeout = std::chrono::milliseconds(std::atoi(argv[7]));

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[9], nullptr, &attributes, argv + 9, environ) != 0) {
        std::perror("posix_spawnp");
        return 2;
    }
    const auto elapsedMs = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };

    Window window = 0;
    double windowMs = -1, frameMs = -1;
    while (std::chrono::steady_clock::now() - start < timeout) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            child = 0;
            break;
        }
        if (!window) {
            window = FindByTitle(display, DefaultRootWindow(display), title, 2);
            if (window)
                windowMs = elapsedMs();
        }
        if (window) {
            XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
            if (image) {
                const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
                XDestroyImage(image);
                if (pixel == want) {
                    frameMs = elapsedMs();
                    break;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("window_ms %.1f\nfirst_frame_ms %.1f\n", windowMs, frameMs);
    if (child) {
        kill(-child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    XCloseDisplay(display);
    return frameMs < 0 ? 1 : 0;
}
