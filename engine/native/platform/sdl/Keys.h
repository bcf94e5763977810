#pragma once

#include <cstdint>
#include <optional>

namespace Vantorel::Sdl {

// The Win32 virtual-key code for an SDL key event (its SDL_Keycode and
// SDL_Scancode): letters and digits by what the key means in the current
// layout, every other key by its position. Nothing for keys Win32 delivers as
// system keys (Alt, F10) and for keys without a code.
std::optional<std::uint32_t> VirtualKeyFor(std::int32_t keycode, std::int32_t scancode);

// The scancode of the other key of a pair that share one code (left and
// right Shift, left and right Control), or -1.
std::int32_t TwinScancode(std::int32_t scancode);

} // namespace Vantorel::Sdl
