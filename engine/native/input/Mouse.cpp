#include "input/Mouse.h"

#include <algorithm>
#include <climits>

namespace Vantorel {
namespace {

struct MouseState {
    float x = 0.0f;
    float y = 0.0f;
    unsigned down = 0;
    unsigned pressedSinceFrame = 0;
    std::int32_t wheel = 0;
    std::string text;
};

MouseState& State()
{
    static MouseState state;
    return state;
}

// The byte count of the UTF-8 sequence that starts with lead; 0 for a byte
// that cannot start one.
std::size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

} // namespace

void SetMousePosition(float x, float y)
{
    State().x = x;
    State().y = y;
}

void SetMouseButton(MouseButtonBit button, bool down)
{
    const auto bit = static_cast<unsigned>(button);
    MouseState& state = State();
    if (down) {
        state.down |= bit;
        state.pressedSinceFrame |= bit;
    } else {
        state.down &= ~bit;
    }
}

void AddMouseWheel(std::int32_t notches)
{
    std::int32_t& wheel = State().wheel;
    // Saturating: a frame never carries more than a 32-bit count.
    const std::int64_t sum = static_cast<std::int64_t>(wheel) + notches;
    wheel = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

void AddTypedText(std::string_view utf8)
{
    std::string& text = State().text;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = SequenceLength(lead);
        bool whole = length > 0 && at + length <= utf8.size();
        for (std::size_t i = 1; whole && i < length; ++i)
            whole = (static_cast<unsigned char>(utf8[at + i]) & 0xC0) == 0x80;
        if (!whole) {
            ++at; // not UTF-8: dropped
            continue;
        }
        // Control characters (Enter, Backspace, Tab, Delete) are keys, not text.
        const bool control = (length == 1 && (lead < 0x20 || lead == 0x7F)) ||
                             (lead == 0xC2 && static_cast<unsigned char>(utf8[at + 1]) < 0xA0);
        if (!control && text.size() + length <= kMaxTypedTextBytes)
            text.append(utf8.substr(at, length));
        at += length;
    }
}

void ReleaseAllMouseButtons()
{
    State().down = 0;
}

MouseInput TakeMouseInput()
{
    MouseState& state = State();
    MouseInput input;
    input.mouseX = state.x;
    input.mouseY = state.y;
    input.buttons = state.down | state.pressedSinceFrame;
    input.wheel = state.wheel;
    input.text = std::move(state.text);
    state.pressedSinceFrame = 0;
    state.wheel = 0;
    state.text.clear();
    return input;
}

} // namespace Vantorel
