// Window on SDL2 (Linux: X11 or Wayland through SDL's video drivers).
//
// One resizable window with the project's client size and UTF-8 title. Key
// events become Win32 virtual-key codes in the key table (Keys.cpp), SDL's
// repeated key-downs its auto-repeats; keys pressed while Alt is held are
// left out, as Win32 routes them as system keys.
// The mouse (left, right and middle buttons, the wheel) and the text typed
// (SDL's text input, in the user's layout) go to input/Mouse.h. Losing
// the keyboard focus releases every key and button, since the key-up of a key
// held at that moment goes to another window. The client size follows the
// window's resize events. Limits: SDL is initialised and shut down with the
// window, so there is one Window per process; no input-method composition
// (SDL_TEXTEDITING) is shown, only the text it commits.
#include "platform/Window.h"

#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "platform/sdl/Keys.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
        if (key.repeat != 0)
            RepeatKey(*virtualKey); // the OS's auto-repeat of a held key
        else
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

void HandleButton(const SDL_MouseButtonEvent& event)
{
    MouseButtonBit button = MouseButtonBit::Left;
    switch (event.button) {
    case SDL_BUTTON_LEFT:
        button = MouseButtonBit::Left;
        break;
    case SDL_BUTTON_RIGHT:
        button = MouseButtonBit::Right;
        break;
    case SDL_BUTTON_MIDDLE:
        button = MouseButtonBit::Middle;
        break;
    default:
        return; // the side buttons (back, forward) are not reported
    }
    SetMousePosition(static_cast<float>(event.x), static_cast<float>(event.y));
    SetMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN);
}

// SDL sets an X11 window's title by converting it to the process's locale
// first, and gives up without a word when that fails: under the C locale any
// title with a character beyond Latin-1 (an em dash, Cyrillic, CJK) never
// reaches the window manager. _NET_WM_NAME, the name window managers show,
// is UTF-8 whatever the locale, so it is set here directly. Xlib is reached
// through the copy SDL has loaded, as the engine does not link it.
void SetX11WindowName(SDL_Window* window, const std::string& title)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return;
    using InternAtom = Atom (*)(Display*, const char*, int);
    using ChangeProperty = int (*)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int);
    using Flush = int (*)(Display*);
    static void* const xlib = SDL_LoadObject("libX11.so.6");
    if (xlib == nullptr)
        return;
    static const auto internAtom = reinterpret_cast<InternAtom>(SDL_LoadFunction(xlib, "XInternAtom"));
    static const auto changeProperty =
        reinterpret_cast<ChangeProperty>(SDL_LoadFunction(xlib, "XChangeProperty"));
    static const auto flush = reinterpret_cast<Flush>(SDL_LoadFunction(xlib, "XFlush"));
    if (internAtom == nullptr || changeProperty == nullptr || flush == nullptr)
        return;
    Display* display = info.info.x11.display;
    const Atom name = internAtom(display, "_NET_WM_NAME", 0);
    const Atom utf8 = internAtom(display, "UTF8_STRING", 0);
    changeProperty(display, info.info.x11.window, name, utf8, 8, PropModeReplace,
                   reinterpret_cast<const unsigned char*>(title.c_str()),
                   static_cast<int>(std::strlen(title.c_str())));
    flush(display);
#else
    (void)window;
    (void)title;
#endif
}

// The part of a notch that high-resolution wheels have turned so far.
float wheelFraction = 0.0f;

void HandleWheel(const SDL_MouseWheelEvent& event)
{
#if SDL_VERSION_ATLEAST(2, 0, 18)
    float turned = event.preciseY;
#else
    auto turned = static_cast<float>(event.y);
#endif
    // "Natural" scrolling reports the content's direction; the notches count
    // the wheel's own, positive away from the user.
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED)
        turned = -turned;
    if (!std::isfinite(turned))
        return;
    // A turn the other way starts from a whole notch again.
    if ((turned > 0.0f && wheelFraction < 0.0f) || (turned < 0.0f && wheelFraction > 0.0f))
        wheelFraction = 0.0f;
    wheelFraction += turned;
    const float whole = std::trunc(wheelFraction);
    wheelFraction -= whole;
    if (whole != 0.0f)
        AddMouseWheel(static_cast<std::int32_t>(std::clamp(whole, -1.0e9f, 1.0e9f)));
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

bool Window::Create(std::int32_t newWidth, std::int32_t newHeight, const std::string& title,
                    std::string& error)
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
            error = "No display: set DISPLAY (X11) or WAYLAND_DISPLAY, or run under xvfb-run.";
            return false;
        }
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_DEFAULT);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("Failed to create window: ") + SDL_GetError();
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
    // SDL's X11 driver drops a click that comes within 10 ms of the window
    // getting the focus, which is the click that focused it whenever both
    // wait for the same pump. Windows hands that click to the game: so here.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_Window* created = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                           width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (created == nullptr) {
        error = std::string("Failed to create window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    handle = created;
    SetX11WindowName(created, title);
    clientWidth = width;
    clientHeight = height;
    // Typed text arrives as SDL_TEXTINPUT only while text input is on; some
    // SDL versions start it with the video subsystem, others do not.
    SDL_StartTextInput();
    wheelFraction = 0.0f;
    return true;
}

void Window::SetTitle(const std::string& title)
{
    if (handle == nullptr)
        return;
    SDL_SetWindowTitle(AsSdl(handle), title.c_str());
    SetX11WindowName(AsSdl(handle), title);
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
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                ReleaseAllKeys();
                ReleaseAllMouseButtons();
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                clientWidth = event.window.data1;
                clientHeight = event.window.data2;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(event.key);
            break;
        case SDL_MOUSEMOTION:
            SetMousePosition(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            HandleButton(event.button);
            break;
        case SDL_MOUSEWHEEL:
            HandleWheel(event.wheel);
            break;
        case SDL_TEXTINPUT:
            AddTypedText(event.text.text);
            break;
        default:
            break;
        }
    }
    return !closeRequested;
}

} // namespace Vantorel
