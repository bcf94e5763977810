#pragma once

#include <cstdint>

namespace Vantorel {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// One rectangle to fill, in client-area pixels (origin top-left, y down).
struct RectCommand {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    Color color;
};

// The integer rectangle a fill covers: columns left..right-1, rows top..bottom-1.
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// r + g*256 + b*65536: red in the low byte, the top byte 0.
std::uint32_t ColorValue(Color color);

// Truncation toward zero; a value outside the 32-bit signed range, or NaN,
// gives -2147483648.
std::int32_t ToPixel(float value);

// left = x, top = y, right = x + width, bottom = y + height, with the sums taken
// in float before each is converted by ToPixel. Not normalised: a negative size
// gives right < left.
PixelRect ToPixelRect(float x, float y, float width, float height);

} // namespace Vantorel
