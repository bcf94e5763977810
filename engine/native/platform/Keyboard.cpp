/*
 * Holds two flags for each key code, held now and pressed since the last frame, in plain globals
 * without a lock, so callers must not overlap. SetKeyDown feeds both arrays; FormatKeys lists the
 * codes set in either. TakeFrameKeys then clears only the presses, so a key still held is listed
 * again next frame.
 */
#include "platform/Keyboard.h"

#include <array>

namespace Vantorel {
namespace {

constexpr std::uint32_t kKeyCount = 256;
std::array<bool, kKeyCount> keyDown{};
// Set with keyDown, cleared only when a FRAME line has reported it.
std::array<bool, kKeyCount> pressedSinceFrame{};

std::string FormatKeys(const std::array<bool, kKeyCount>& down, const std::array<bool, kKeyCount>& pressed)
{
    // At most 256 codes of up to three digits and a comma each.
    char text[kKeyCount * 4];
    std::size_t length = 0;
    for (std::uint32_t code = 0; code < kKeyCount; ++code) {
        if (!down[code] && !pressed[code])
            continue;
        if (length > 0)
            text[length++] = ',';
        if (code >= 100)
            text[length++] = static_cast<char>('0' + code / 100);
        // The % 10 drops the hundreds: 105 gives 1, then 10 % 10 = 0, then 5.
        if (code >= 10)
            text[length++] = static_cast<char>('0' + code / 10 % 10);
        text[length++] = static_cast<char>('0' + code % 10);
    }
    return std::string(text, length);
}

} // namespace

void SetKeyDown(std::uint32_t key, bool down)
{
    if (key >= kKeyCount)
        return;
    keyDown[key] = down;
    if (down)
        pressedSinceFrame[key] = true;
}

bool IsKeyDown(std::uint32_t key)
{
    return key < kKeyCount && keyDown[key];
}

void ReleaseAllKeys()
{
    // pressedSinceFrame stays, so a tap just before the release still reaches the next frame.
    keyDown.fill(false);
}

std::string FormatPressedKeys()
{
    static constexpr std::array<bool, kKeyCount> kNone{};
    return FormatKeys(keyDown, kNone);
}

std::string TakeFrameKeys()
{
    std::string keys = FormatKeys(keyDown, pressedSinceFrame);
    pressedSinceFrame.fill(false);
    return keys;
}

} // namespace Vantorel
