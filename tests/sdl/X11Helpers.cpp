// Kept apart from the tests: Xlib's headers define None, Bool and Window.
#include "tests/sdl/X11Helpers.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

std::string X11WindowId(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL checks the version stored here before it fills the struct, so it must be set first or
    // the query fails.
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    return std::to_string(info.info.x11.window);
}

namespace {

// Sets the keysyms of one key (NoSymbol: none) and waits for the server.
void SetKey(Display* display, int keycode, KeySym keysym)
{
    KeySym symbols[1] = {keysym};
    XChangeKeyboardMapping(display, keycode, 1, symbols, 1);
    XSync(display, False);
}

} // namespace

ExtraKey::ExtraKey(const char* keysymName)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    const KeySym keysym = XStringToKeysym(keysymName);
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    int perKey = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perKey);
    // Goes from the highest keycode down and stops at the first empty key. An unknown keysym name
    // or a failed map query skips the loop, which leaves keycode at -1.
    for (int key = last; key >= first && keycode < 0 && keysym != NoSymbol && map != nullptr; --key) {
        bool empty = true;
        // Keysyms lie in rows of perKey entries, one row per keycode: with first 8 and perKey 7,
        // key 10 owns entries 14 to 20.
        for (int i = 0; i < perKey; ++i)
            empty = empty && map[(key - first) * perKey + i] == NoSymbol;
        if (empty)
            keycode = key;
    }
    if (map != nullptr)
        XFree(map);
    if (keycode >= 0)
        SetKey(display, keycode, keysym);
    XCloseDisplay(display);
}

ExtraKey::~ExtraKey()
{
    if (keycode < 0)
        return;
    // The mapping lives in the server, so a fresh connection can undo what the constructor's
    // closed one did.
    if (Display* display = XOpenDisplay(nullptr)) {
        SetKey(display, keycode, NoSymbol);
        XCloseDisplay(display);
    }
}
