#include "platform/Keyboard.h"

#include <array>

namespace Vantorel {
namespace {

constexpr std::uint32_t kKeyCount = 256;
std::array<bool, kKeyCount> keyDown{};

} // namespace

void SetKeyDown(std::uint32_t key, bool down)
{
    if (key < kKeyCount)
        keyDown[key] = down;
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
    // At most 256 codes of up to three digits and a comma each.
    char text[kKeyCount * 4];
    std::size_t length = 0;
    for (std::uint32_t code = 0; code < kKeyCount; ++code) {
        if (!keyDown[code])
            continue;
        if (length > 0)
            text[length++] = ',';
        if (code >= 100)
            text[length++] = static_cast<char>('0' + code / 100);
        if (code >= 10)
            text[length++] = static_cast<char>('0' + code / 10 % 10);
        text[length++] = static_cast<char>('0' + code % 10);
    }
    return std::string(text, length);
}

} // namespace Vantorel
