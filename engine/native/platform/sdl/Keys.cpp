// SDL key events to Win32 virtual-key codes, the codes the FRAME line carries.
//
// Letters and digits follow the layout (an AZERTY "A" key gives 65), as Win32
// does; everything else is mapped by scancode, the key's physical place, so
// punctuation codes are those of a US layout. Left and right Shift both give
// 16, both Controls 17. Alt and F10 are left out: Win32 routes them as system
// keys, which never reach the game. Limits: no distinction of numeric keypad
// keys with Num Lock off (always VK_NUMPAD*), no IME or dead-key handling.
#include "platform/sdl/Keys.h"

#include <SDL.h>

namespace Vantorel::Sdl {
namespace {

struct KeyRow {
    SDL_Scancode scancode;
    std::uint8_t virtualKey;
};

// Keys by position. Letters and digits are here too, for layouts in which the
// key does not mean a Latin letter or a digit (Cyrillic, the AZERTY digit row).
static const KeyRow kKeyRows[] = {
    {SDL_SCANCODE_A, 0x41},            // 'A'
    {SDL_SCANCODE_B, 0x42},            // 'B'
    {SDL_SCANCODE_C, 0x43},            // 'C'
    {SDL_SCANCODE_D, 0x44},            // 'D'
    {SDL_SCANCODE_E, 0x45},            // 'E'
    {SDL_SCANCODE_F, 0x46},            // 'F'
    {SDL_SCANCODE_G, 0x47},            // 'G'
    {SDL_SCANCODE_H, 0x48},            // 'H'
    {SDL_SCANCODE_I, 0x49},            // 'I'
    {SDL_SCANCODE_J, 0x4A},            // 'J'
    {SDL_SCANCODE_K, 0x4B},            // 'K'
    {SDL_SCANCODE_L, 0x4C},            // 'L'
    {SDL_SCANCODE_M, 0x4D},            // 'M'
    {SDL_SCANCODE_N, 0x4E},            // 'N'
    {SDL_SCANCODE_O, 0x4F},            // 'O'
    {SDL_SCANCODE_P, 0x50},            // 'P'
    {SDL_SCANCODE_Q, 0x51},            // 'Q'
    {SDL_SCANCODE_R, 0x52},            // 'R'
    {SDL_SCANCODE_S, 0x53},            // 'S'
    {SDL_SCANCODE_T, 0x54},            // 'T'
    {SDL_SCANCODE_U, 0x55},            // 'U'
    {SDL_SCANCODE_V, 0x56},            // 'V'
    {SDL_SCANCODE_W, 0x57},            // 'W'
    {SDL_SCANCODE_X, 0x58},            // 'X'
    {SDL_SCANCODE_Y, 0x59},            // 'Y'
    {SDL_SCANCODE_Z, 0x5A},            // 'Z'
    {SDL_SCANCODE_1, 0x31},            // '1'
    {SDL_SCANCODE_2, 0x32},            // '2'
    {SDL_SCANCODE_3, 0x33},            // '3'
    {SDL_SCANCODE_4, 0x34},            // '4'
    {SDL_SCANCODE_5, 0x35},            // '5'
    {SDL_SCANCODE_6, 0x36},            // '6'
    {SDL_SCANCODE_7, 0x37},            // '7'
    {SDL_SCANCODE_8, 0x38},            // '8'
    {SDL_SCANCODE_9, 0x39},            // '9'
    {SDL_SCANCODE_0, 0x30},            // '0'
    {SDL_SCANCODE_RETURN, 0x0D},       // VK_RETURN
    {SDL_SCANCODE_ESCAPE, 0x1B},       // VK_ESCAPE
    {SDL_SCANCODE_BACKSPACE, 0x08},    // VK_BACK
    {SDL_SCANCODE_TAB, 0x09},          // VK_TAB
    {SDL_SCANCODE_SPACE, 0x20},        // VK_SPACE
    {SDL_SCANCODE_MINUS, 0xBD},        // VK_OEM_MINUS
    {SDL_SCANCODE_EQUALS, 0xBB},       // VK_OEM_PLUS
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},  // VK_OEM_4
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD}, // VK_OEM_6
    {SDL_SCANCODE_BACKSLASH, 0xDC},    // VK_OEM_5
    {SDL_SCANCODE_NONUSHASH, 0xDC},    // VK_OEM_5
    {SDL_SCANCODE_SEMICOLON, 0xBA},    // VK_OEM_1
    {SDL_SCANCODE_APOSTROPHE, 0xDE},   // VK_OEM_7
    {SDL_SCANCODE_GRAVE, 0xC0},        // VK_OEM_3
    {SDL_SCANCODE_COMMA, 0xBC},        // VK_OEM_COMMA
    {SDL_SCANCODE_PERIOD, 0xBE},       // VK_OEM_PERIOD
    {SDL_SCANCODE_SLASH, 0xBF},        // VK_OEM_2
    {SDL_SCANCODE_CAPSLOCK, 0x14},     // VK_CAPITAL
    {SDL_SCANCODE_F1, 0x70},           // VK_F1
    {SDL_SCANCODE_F2, 0x71},           // VK_F2
    {SDL_SCANCODE_F3, 0x72},           // VK_F3
    {SDL_SCANCODE_F4, 0x73},           // VK_F4
    {SDL_SCANCODE_F5, 0x74},           // VK_F5
    {SDL_SCANCODE_F6, 0x75},           // VK_F6
    {SDL_SCANCODE_F7, 0x76},           // VK_F7
    {SDL_SCANCODE_F8, 0x77},           // VK_F8
    {SDL_SCANCODE_F9, 0x78},           // VK_F9
    // F10 (VK_F10) is a system key on Win32: left out.
    {SDL_SCANCODE_F11, 0x7A},            // VK_F11
    {SDL_SCANCODE_F12, 0x7B},            // VK_F12
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},    // VK_SNAPSHOT
    {SDL_SCANCODE_SCROLLLOCK, 0x91},     // VK_SCROLL
    {SDL_SCANCODE_PAUSE, 0x13},          // VK_PAUSE
    {SDL_SCANCODE_INSERT, 0x2D},         // VK_INSERT
    {SDL_SCANCODE_HOME, 0x24},           // VK_HOME
    {SDL_SCANCODE_PAGEUP, 0x21},         // VK_PRIOR
    {SDL_SCANCODE_DELETE, 0x2E},         // VK_DELETE
    {SDL_SCANCODE_END, 0x23},            // VK_END
    {SDL_SCANCODE_PAGEDOWN, 0x22},       // VK_NEXT
    {SDL_SCANCODE_RIGHT, 0x27},          // VK_RIGHT
    {SDL_SCANCODE_LEFT, 0x25},           // VK_LEFT
    {SDL_SCANCODE_DOWN, 0x28},           // VK_DOWN
    {SDL_SCANCODE_UP, 0x26},             // VK_UP
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},   // VK_NUMLOCK
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},      // VK_DIVIDE
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},    // VK_MULTIPLY
    {SDL_SCANCODE_KP_MINUS, 0x6D},       // VK_SUBTRACT
    {SDL_SCANCODE_KP_PLUS, 0x6B},        // VK_ADD
    {SDL_SCANCODE_KP_ENTER, 0x0D},       // VK_RETURN
    {SDL_SCANCODE_KP_1, 0x61},           // VK_NUMPAD1
    {SDL_SCANCODE_KP_2, 0x62},           // VK_NUMPAD2
    {SDL_SCANCODE_KP_3, 0x63},           // VK_NUMPAD3
    {SDL_SCANCODE_KP_4, 0x64},           // VK_NUMPAD4
    {SDL_SCANCODE_KP_5, 0x65},           // VK_NUMPAD5
    {SDL_SCANCODE_KP_6, 0x66},           // VK_NUMPAD6
    {SDL_SCANCODE_KP_7, 0x67},           // VK_NUMPAD7
    {SDL_SCANCODE_KP_8, 0x68},           // VK_NUMPAD8
    {SDL_SCANCODE_KP_9, 0x69},           // VK_NUMPAD9
    {SDL_SCANCODE_KP_0, 0x60},           // VK_NUMPAD0
    {SDL_SCANCODE_KP_PERIOD, 0x6E},      // VK_DECIMAL
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2}, // VK_OEM_102
    {SDL_SCANCODE_APPLICATION, 0x5D},    // VK_APPS
    {SDL_SCANCODE_F13, 0x7C},            // VK_F13
    {SDL_SCANCODE_F14, 0x7D},            // VK_F14
    {SDL_SCANCODE_F15, 0x7E},            // VK_F15
    {SDL_SCANCODE_F16, 0x7F},            // VK_F16
    {SDL_SCANCODE_F17, 0x80},            // VK_F17
    {SDL_SCANCODE_F18, 0x81},            // VK_F18
    {SDL_SCANCODE_F19, 0x82},            // VK_F19
    {SDL_SCANCODE_F20, 0x83},            // VK_F20
    {SDL_SCANCODE_F21, 0x84},            // VK_F21
    {SDL_SCANCODE_F22, 0x85},            // VK_F22
    {SDL_SCANCODE_F23, 0x86},            // VK_F23
    {SDL_SCANCODE_F24, 0x87},            // VK_F24
    {SDL_SCANCODE_LCTRL, 0x11},          // VK_CONTROL
    {SDL_SCANCODE_LSHIFT, 0x10},         // VK_SHIFT
    // Left and right Alt (VK_MENU) are system keys on Win32: left out.
    {SDL_SCANCODE_LGUI, 0x5B},   // VK_LWIN
    {SDL_SCANCODE_RCTRL, 0x11},  // VK_CONTROL
    {SDL_SCANCODE_RSHIFT, 0x10}, // VK_SHIFT
    {SDL_SCANCODE_RGUI, 0x5C},   // VK_RWIN
};

} // namespace

std::optional<std::uint32_t> VirtualKeyFor(std::int32_t keycode, std::int32_t scancode)
{
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return static_cast<std::uint32_t>('A' + (keycode - SDLK_a));
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return static_cast<std::uint32_t>('0' + (keycode - SDLK_0));
    for (const KeyRow& row : kKeyRows) {
        if (row.scancode == scancode)
            return row.virtualKey;
    }
    return std::nullopt;
}

std::int32_t TwinScancode(std::int32_t scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
        return SDL_SCANCODE_RSHIFT;
    case SDL_SCANCODE_RSHIFT:
        return SDL_SCANCODE_LSHIFT;
    case SDL_SCANCODE_LCTRL:
        return SDL_SCANCODE_RCTRL;
    case SDL_SCANCODE_RCTRL:
        return SDL_SCANCODE_LCTRL;
    default:
        return -1;
    }
}

} // namespace Vantorel::Sdl
