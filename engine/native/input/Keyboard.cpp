#include "input/Keyboard.h"

#include <array>

namespace Vantorel {
namespace {

constexpr std::uint32_t kKeyCount = 256;
std::array<bool, kKeyCount> keyDown{};
// Set with keyDown, cleared only when a FRAME line has reported it.
std::array<bool, kKeyCount> pressedSinceFrame{};
// Up-to-down changes and auto-repeats since the last TakeKeyCounts, capped at
// kMaxKeyCount so a key held for hours cannot wrap to 0.
std::array<std::uint8_t, kKeyCount> presses{};
std::array<std::uint8_t, kKeyCount> repeats{};

void Count(std::uint8_t& count)
{
    if (count < kMaxKeyCount)
        ++count;
}

// Writes value (0..999) in decimal at text[length], moving length on.
void AppendNumber(char* text, std::size_t& length, std::uint32_t value)
{
    if (value >= 100)
        text[length++] = static_cast<char>('0' + value / 100);
    if (value >= 10)
        text[length++] = static_cast<char>('0' + value / 10 % 10);
    text[length++] = static_cast<char>('0' + value % 10);
}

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
        AppendNumber(text, length, code);
    }
    return std::string(text, length);
}

} // namespace

void SetKeyDown(std::uint32_t key, bool down)
{
    if (key >= kKeyCount)
        return;
    // A second key-down of a held key (the other Shift of the shared code)
    // is no new press.
    if (down && !keyDown[key])
        Count(presses[key]);
    keyDown[key] = down;
    if (down)
        pressedSinceFrame[key] = true;
}

void RepeatKey(std::uint32_t key)
{
    if (key >= kKeyCount)
        return;
    if (keyDown[key])
        Count(repeats[key]);
    SetKeyDown(key, true);
}

bool IsKeyDown(std::uint32_t key)
{
    return key < kKeyCount && keyDown[key];
}

void ReleaseAllKeys()
{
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

std::string TakeKeyCounts()
{
    // At most 256 entries of "255:255:255" and a comma each.
    char text[kKeyCount * 12];
    std::size_t length = 0;
    for (std::uint32_t code = 0; code < kKeyCount; ++code) {
        if (presses[code] == 0 && repeats[code] == 0)
            continue;
        if (length > 0)
            text[length++] = ',';
        AppendNumber(text, length, code);
        text[length++] = ':';
        AppendNumber(text, length, presses[code]);
        text[length++] = ':';
        AppendNumber(text, length, repeats[code]);
    }
    presses.fill(0);
    repeats.fill(0);
    return std::string(text, length);
}

} // namespace Vantorel
