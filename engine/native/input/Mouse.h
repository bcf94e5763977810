#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Vantorel {

// The process-wide mouse and typed-text state, filled by the window backend
// from its events and taken once per frame, as the key table is.

// Button bits, as the INPUT line carries them.
enum class MouseButtonBit : unsigned { Left = 1, Right = 2, Middle = 4 };

// The pointer's position in client-area pixels (origin top left, y down).
void SetMousePosition(float x, float y);

// A button went down or up. A button set down is also remembered as pressed
// until the next TakeMouseInput, so a click shorter than a frame is seen.
void SetMouseButton(MouseButtonBit button, bool down);

// Wheel notches, positive away from the user; they add up until taken.
void AddMouseWheel(std::int32_t notches);

// Text the user typed (UTF-8, in their keyboard layout); it adds up until taken.
void AddTypedText(std::string_view utf8);

// Marks every button up, for when the window stops receiving button-up events.
void ReleaseAllMouseButtons();

// The typed text kept for one frame at most; beyond it characters are dropped.
inline constexpr std::size_t kMaxTypedTextBytes = 1024;

struct MouseInput {
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    unsigned buttons = 0; // MouseButtonBit bits: down now or pressed since the last frame
    std::int32_t wheel = 0;
    std::string text; // control characters left out, whole characters only
};

// What one frame carries; forgets the presses, the wheel and the text.
MouseInput TakeMouseInput();

} // namespace Vantorel
