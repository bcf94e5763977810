// Window on SDL2 (Linux: X11 or Wayland through SDL's video drivers).
//
// One resizable window with the project's client size and UTF-8 title. Key
// events become Win32 virtual-key codes in the key table (Keys.cpp); keys
// pressed while Alt is held are left out, as Win32 routes them as system keys.
// Losing the keyboard focus releases every key, since the key-up of a key held
// at that moment goes to another window. Limits: SDL is initialised and shut
// down with the window, so there is one Window per process.
#include "platform/Window.h"

#include "app/Log.h"
#include "platform/Keyboard.h"
#include "platform/sdl/Keys.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace Vantorel {
namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

SDL_Window* AsSdl(void* handle)
{
    return static_cast<SDL_Window*>(handle);
}

void HandleKey(const SDL_KeyboardEvent& key)
{
    const std::optional<std::uint32_t> virtualKey = Sdl::VirtualKeyFor(
        static_cast<std::int32_t>(key.keysym.sym), static_cast<std::int32_t>(key.keysym.scancode));
    if (!virtualKey)
        return;
    if (key.type == SDL_KEYDOWN) {
        if ((key.keysym.mod & KMOD_ALT) != 0)
            return;
        SetKeyDown(*virtualKey, true);
        return;
    }
    // Both Shifts share one code: it stays down while the other one is held.
    const std::int32_t twin = Sdl::TwinScancode(static_cast<std::int32_t>(key.keysym.scancode));
    if (twin >= 0) {
        int count = 0;
        const Uint8* held = SDL_GetKeyboardState(&count);
        if (twin < count && held[twin] != 0)
            return;
    }
    // A key-up always releases, even with Alt held: a key must never stick.
    SetKeyDown(*virtualKey, false);
}

} // namespace

Window::~Window()
{
    if (handle != nullptr) {
        SDL_DestroyWindow(AsSdl(handle));
        handle = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool Window::Create(std::int32_t newWidth, std::int32_t newHeight, const std::string& title)
{
    width = newWidth;
    height = newHeight;

    // Only the drivers whose display the environment names: without one SDL
    // would fall back to its offscreen driver and run the game where nobody
    // sees it, and trying Wayland with no compositor makes libwayland print
    // its own complaint. SDL_VIDEODRIVER in the environment still chooses
    // any driver (KMSDRM, say).
    if (!IsSet("SDL_VIDEODRIVER")) {
        std::string drivers;
        if (IsSet("WAYLAND_DISPLAY"))
            drivers = "wayland";
        if (IsSet("DISPLAY"))
            drivers += drivers.empty() ? "x11" : ",x11";
        if (drivers.empty()) {
            LogError("No display: set DISPLAY (X11) or WAYLAND_DISPLAY, or run under xvfb-run.");
            return false;
        }
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_DEFAULT);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LogError(std::string("Failed to create window: ") + SDL_GetError());
        return false;
    }
    // Under X11 SDL's default window framebuffer goes through a GL texture,
    // which on a software GL costs several milliseconds a frame; X11's own
    // shared-memory image is much faster there and no slower on a GPU. Other
    // drivers (Wayland, KMSDRM) may have no framebuffer but the texture one,
    // so they keep SDL's choice. Read when the window surface is first made.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string(driver) == "x11")
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* created = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                           width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (created == nullptr) {
        LogError(std::string("Failed to create window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    handle = created;
    clientWidth = width;
    clientHeight = height;
    return true;
}

void Window::SetTitle(const std::string& title)
{
    if (handle != nullptr)
        SDL_SetWindowTitle(AsSdl(handle), title.c_str());
}

bool Window::PumpMessages()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            closeRequested = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                closeRequested = true;
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                ReleaseAllKeys();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(event.key);
            break;
        default:
            break;
        }
    }
    if (handle != nullptr) {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(AsSdl(handle), &w, &h);
        clientWidth = w;
        clientHeight = h;
    }
    return !closeRequested;
}

} // namespace Vantorel
