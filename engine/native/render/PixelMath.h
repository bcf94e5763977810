#pragma once

// Where a command's float rectangle lands in whole pixels, and the one blend
// of a colour over a pixel that every backend's drawing matches exactly.
#include "render/DrawList.h"

#include <cstdint>

namespace Vantorel {

// The integer rectangle a fill covers: columns left..right-1, rows top..bottom-1.
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// r + g*256 + b*65536: red in the low byte, the top byte 0 (alpha left out).
std::uint32_t ColorValue(Color color);

// One channel of a fill with opacity alpha over a pixel's channel, rounded to
// nearest: (source * alpha + destination * (255 - alpha) + 127) / 255.
constexpr std::uint8_t Blend(std::uint8_t source, std::uint8_t destination, std::uint8_t alpha)
{
    return static_cast<std::uint8_t>((source * alpha + destination * (255 - alpha) + 127) / 255);
}

// Truncation toward zero; a value outside the 32-bit signed range, or NaN,
// gives -2147483648.
std::int32_t ToPixel(float value);

// left = x, top = y, right = x + width, bottom = y + height, with the sums taken
// in float before each is converted by ToPixel. Not normalised: a negative size
// gives right < left.
PixelRect ToPixelRect(float x, float y, float width, float height);

} // namespace Vantorel
