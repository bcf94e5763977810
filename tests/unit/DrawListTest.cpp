/*
 * Checks how draw values become integers: a colour packed into one word, a float coordinate cut to
 * a pixel, and a float rectangle turned into four edges. The rectangle cases rest on the same cut
 * as the single coordinates, applied after position and size are added.
 */
#include "render/DrawList.h"
#include "render/PixelMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vantorel;

TEST(ColorValue, RedInTheLowByte)
{
    EXPECT_EQ(ColorValue({0, 0, 0}), 0u);
    // Three different components, so a swapped pair shows: 18 + 5120 + 1703936 = 0x1A1412.
    EXPECT_EQ(ColorValue({18, 20, 26}), 18u + 20u * 256u + 26u * 65536u);
    EXPECT_EQ(ColorValue({255, 0, 0}), 0x0000FFu);
    EXPECT_EQ(ColorValue({0, 255, 0}), 0x00FF00u);
    EXPECT_EQ(ColorValue({0, 0, 255}), 0xFF0000u);
    EXPECT_EQ(ColorValue({255, 255, 255}), 0xFFFFFFu);
}

TEST(ToPixel, TruncatesTowardZeroAndMapsTheRestToMinimum)
{
    // Casting NaN or an out-of-range float to int32 is undefined in C++, so the conversion has to
    // catch these before it casts.
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::pair<float, std::int32_t> cases[] = {
        {10.9f, 10},
        {-0.5f, 0},
        {-1.5f, -1},
        {0.0f, 0},
        {-0.0f, 0},
        {2147483520.0f, 2147483520}, // largest float below 2^31
        {2147483648.0f, kMin},       // 2^31 is out of range
        {-2147483648.0f, kMin},      // -2^31 itself is in range
        {-2147483904.0f, kMin},      // next float below -2^31
        {1e30f, kMin},
        {-1e30f, kMin},
        {std::numeric_limits<float>::infinity(), kMin},
        {-std::numeric_limits<float>::infinity(), kMin},
        {std::numeric_limits<float>::quiet_NaN(), kMin},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(ToPixel(value), expected) << value;
}

TEST(ToPixelRect, SumsInFloatThenTruncates)
{
    struct Case {
        float x, y, width, height;
        PixelRect expected;
    };
    // The sum comes first: 10.7 + 5.5 = 16.2 gives right edge 16, where cutting each part would
    // give 15. Right and bottom are exclusive.
    const Case cases[] = {
        {10.7f, 0, 5.5f, 1, {10, 0, 16, 1}}, // columns 10..15
        {3.2f, 0, 0.5f, 0, {3, 0, 3, 0}},    // fills nothing
        {-0.5f, -1.5f, 1, 1, {0, -1, 0, 0}},
        {10, 20, 30, 40, {10, 20, 40, 60}},
        {5, 5, -10, -2, {5, 5, -5, 3}},                        // not normalised
        {16777216.0f, 0, 1.0f, 0, {16777216, 0, 16777216, 0}}, // the float sum rounds
        {2147483000.0f, 0, 1000.0f, 0, {2147483008, 0, std::numeric_limits<std::int32_t>::min(), 0}},
    };
    for (const auto& c : cases) {
        const PixelRect r = ToPixelRect(c.x, c.y, c.width, c.height);
        EXPECT_EQ(r.left, c.expected.left) << c.x;
        EXPECT_EQ(r.top, c.expected.top) << c.x;
        EXPECT_EQ(r.right, c.expected.right) << c.x;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.x;
    }
}
