#pragma once

// What the window procedure keeps for one window, in the window's user-data
// slot: the Window reads the close request and the client size from it after
// each pump, and the Renderer hangs its back buffer on it for WM_PAINT.
#include "platform/win32/Win32.h"

#include <cstdint>

namespace Vantorel::Win32 {

struct WindowRecord {
    bool closeRequested = false;
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    unsigned buttonsDown = 0;        // MouseButtonBit bits; the mouse is captured while any is down
    std::int32_t wheelRemainder = 0; // wheel delta short of a whole notch
    wchar_t highSurrogate = 0;       // the first half of a character sent as two WM_CHAR
    // The renderer's last frame (a memory DC with its DIB section selected),
    // painted back when the system asks; null while there is none.
    HDC backBuffer = nullptr;
    std::int32_t backBufferWidth = 0;
    std::int32_t backBufferHeight = 0;
};

// The record of a window of the class "VantorelWindow"; null for a null or
// destroyed window and before WM_NCCREATE.
inline WindowRecord* RecordOf(HWND hwnd)
{
    return hwnd != nullptr ? reinterpret_cast<WindowRecord*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))
                           : nullptr;
}

} // namespace Vantorel::Win32
