#pragma once

#include <cstdint>
#include <string>

namespace Vantorel {

// The process-wide key table: 256 down flags indexed by Win32 virtual-key code.
// Codes of 256 or more are ignored when set and read as up. A key set down is
// also remembered as pressed until the next TakeFrameKeys.
void SetKeyDown(std::uint32_t key, bool down);
bool IsKeyDown(std::uint32_t key);

// A key-down the OS sent on its own while the key is held (auto-repeat):
// counted as a repeat. A key the table holds as up (its press went to another
// window) comes down with it and counts as a press. Either way it is pressed
// for the next TakeFrameKeys, as any key-down is.
void RepeatKey(std::uint32_t key);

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

// Each count of TakeKeyCounts stops here: 255 means 255 or more.
inline constexpr std::uint32_t kMaxKeyCount = 255;

// How often each key went down since the previous call: "code:presses:repeats"
// for each key with either, in ascending code order, joined by commas
// ("8:0:2,65:3:0"); empty when none. Presses are up-to-down changes, repeats
// RepeatKey calls of a held key. Forgets both counts.
std::string TakeKeyCounts();

} // namespace Vantorel
