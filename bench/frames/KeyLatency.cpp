// Key-to-screen latency of a running window: presses a key through XTest and
// times how long until a pixel of the window turns white, then releases it and
// waits for the pixel to change back. The peer's PEER_KEY_SQUARE mode draws
// that white square while a key is held.
//
//   vantorel_key_latency <window id> <presses>
//
// Prints "key_to_screen_ms median <m> p90 <p> min <a> max <b> presses <n>".
// Between presses it waits a pseudo-random 0..16 ms, so the presses fall on
// every phase of the frame.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The pixel at (4, 4): the square covers 0..47, the scene never draws pure white.
bool IsWhite(Display* display, Window window)
{
    XImage* image = XGetImage(display, window, 4, 4, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return (pixel & 0xFFFFFFu) == 0xFFFFFFu;
}

// Polls until the pixel is (or is not) white; false after two seconds.
bool WaitFor(Display* display, Window window, bool white)
{
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < deadline) {
        if (IsWhite(display, window) == white)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return false;
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vantorel_key_latency <window id> <presses>\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const int presses = std::max(1, std::atoi(argv[2]));
    const KeyCode key = XKeysymToKeycode(display, XK_space);
    // The key goes to the focused window.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    std::vector<double> latencies;
    unsigned seed = 12345;
    for (int i = 0; i < presses; ++i) {
        if (!WaitFor(display, window, false))
            break;
        seed = seed * 1103515245u + 12345u;
        std::this_thread::sleep_for(std::chrono::microseconds((seed >> 8) % 16000));
        XTestFakeKeyEvent(display, key, True, 0);
        XFlush(display);
        const auto pressed = Clock::now();
        if (!WaitFor(display, window, true))
            break;
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
        XTestFakeKeyEvent(display, key, False, 0);
        XFlush(display);
    }
    XTestFakeKeyEvent(display, key, False, 0);
    XCloseDisplay(display);
    if (latencies.empty()) {
        std::fprintf(stderr, "the square never showed\n");
        return 1;
    }
    std::printf("key_to_screen_ms median %.3f p90 %.3f min %.3f max %.3f presses %zu\n",
                Percentile(latencies, 0.5), Percentile(latencies, 0.9),
                *std::min_element(latencies.begin(), latencies.end()),
                *std::max_element(latencies.begin(), latencies.end()), latencies.size());
    return 0;
}
