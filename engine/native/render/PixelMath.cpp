#include "render/PixelMath.h"

#include <limits>

namespace Vantorel {

std::uint32_t ColorValue(Color color)
{
    return static_cast<std::uint32_t>(color.r) | (static_cast<std::uint32_t>(color.g) << 8) |
           (static_cast<std::uint32_t>(color.b) << 16);
}

std::int32_t ToPixel(float value)
{
    // Casting an out-of-range float to int is undefined in C++, so the range is
    // checked first. -2^31 is exactly representable; 2^31 is the first value out.
    // The negated form also sends NaN to the out-of-range answer.
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

PixelRect ToPixelRect(float x, float y, float width, float height)
{
    const float right = x + width;
    const float bottom = y + height;
    return PixelRect{ToPixel(x), ToPixel(y), ToPixel(right), ToPixel(bottom)};
}

} // namespace Vantorel
