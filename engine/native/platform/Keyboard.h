#pragma once

#include <cstdint>
#include <string>

namespace Vantorel {

// The process-wide key table: 256 down flags indexed by Win32 virtual-key code.
// Codes of 256 or more are ignored when set and read as up. A key set down is
// also remembered as pressed until the next TakeFrameKeys.
void SetKeyDown(std::uint32_t key, bool down);
bool IsKeyDown(std::uint32_t key);

// Marks every key up, for when the window stops receiving key-up messages
// (it lost the focus).
void ReleaseAllKeys();

// The codes held down in ascending order, in decimal, joined by commas
// ("37,65"); empty when no key is down.
std::string FormatPressedKeys();

// What one FRAME line carries: the codes held down now and those pressed since
// the previous call (a tap shorter than a frame), in the same form as
// FormatPressedKeys. Forgets the presses, so a tap is reported once.
std::string TakeFrameKeys();

} // namespace Vantorel
