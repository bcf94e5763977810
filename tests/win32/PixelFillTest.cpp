// The back buffer's fill loops on plain memory: blending exactly as Blend does
// for every opacity, source and destination, spans of every length around the
// vectorised blocks, and clipping to the buffer.
#include "platform/win32/PixelFill.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

using namespace Vantorel;
using Win32::FillPixels;
using Win32::FillSpan;
using Win32::PixelOf;

namespace {

// Takes a pixel as 0x00RRGGBB: each cast keeps the low eight bits of the shifted value, so
// 0x00123456 gives 0x12, 0x34, 0x56. The top byte is lost here, so a test that cares about it must
// look at the raw pixel.
Color ColorOf(std::uint32_t pixel)
{
    return Color{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                 static_cast<std::uint8_t>(pixel)};
}

} // namespace

TEST(Win32PixelFill, BlendsEveryChannelExactlyAsBlendDoes)
{
    // Each row runs the destination through 0..255 and the three channels
    // differ, so every (source, destination, alpha) triple is met in each
    // channel and a channel mixed up with another shows.
    std::vector<std::uint32_t> row(256);
    // Counts mismatches over all the loops, to cap the report at ten.
    int wrong = 0;
    for (unsigned alpha = 0; alpha < 256; ++alpha) {
        for (unsigned s = 0; s < 256; ++s) {
            // 255 - s and s ^ 0x55 each run through all 256 values once as s does, so no channel
            // misses a source value. For s = 3 the channels are 3, 252 and 86.
            const Color source{static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(255 - s),
                               static_cast<std::uint8_t>(s ^ 0x55), static_cast<std::uint8_t>(alpha)};
            // The span is blended in place, so the destinations have to be written again before
            // each fill.
            for (unsigned d = 0; d < 256; ++d)
                row[d] = PixelOf(Color{static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(255 - d),
                                       static_cast<std::uint8_t>(d ^ 0xAA)});
            FillSpan(row.data(), row.size(), source);
            // After ten mismatches only the comparing stops; a broken blend could otherwise print
            // millions of messages. The fills still run to the end.
            for (unsigned d = 0; d < 256 && wrong < 10; ++d) {
                const Color before{static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(255 - d),
                                   static_cast<std::uint8_t>(d ^ 0xAA)};
                const Color got = ColorOf(row[d]);
                const auto a = static_cast<std::uint8_t>(alpha);
                const Color expected{Blend(source.r, before.r, a), Blend(source.g, before.g, a),
                                     Blend(source.b, before.b, a)};
                // The unused top byte must stay zero. ColorOf drops it, so it is checked on the
                // raw pixel.
                if ((row[d] >> 24) != 0 || got.r != expected.r || got.g != expected.g ||
                    got.b != expected.b) {
                    ++wrong;
                    ADD_FAILURE() << "alpha " << alpha << " source " << s << " destination " << d << ": got "
                                  << int{got.r} << "," << int{got.g} << "," << int{got.b} << " expected "
                                  << int{expected.r} << "," << int{expected.g} << "," << int{expected.b};
                }
            }
        }
    }
}

TEST(Win32PixelFill, SpansOfEveryLengthStopAtTheirEnd)
{
    const std::uint32_t outside = 0x00123456;
    // One colour at full, half and zero opacity, so a separate path for any of them is held to the
    // same ends.
    const Color colours[] = {{200, 30, 40, 255}, {200, 30, 40, 128}, {200, 30, 40, 0}};
    for (const Color colour : colours) {
        // The row has one extra pixel at each end, and the span starts at the second. At length 0
        // the two guards lie side by side and the inner loop has no rounds, so only the guards are
        // checked.
        for (std::size_t length = 0; length <= 20; ++length) {
            std::vector<std::uint32_t> row(length + 2, outside);
            FillSpan(row.data() + 1, length, colour);
            const Color under = ColorOf(outside);
            // Worked out with Blend one channel at a time, so pixels in a vectorised block and
            // those left over must all give this one value.
            const std::uint32_t inside =
                PixelOf(Color{Blend(colour.r, under.r, colour.a), Blend(colour.g, under.g, colour.a),
                              Blend(colour.b, under.b, colour.a)});
            EXPECT_EQ(row.front(), outside) << length;
            EXPECT_EQ(row.back(), outside) << length;
            for (std::size_t i = 1; i <= length; ++i)
                EXPECT_EQ(row[i], inside) << "alpha " << int{colour.a} << " length " << length << " at " << i;
        }
    }
}

TEST(Win32PixelFill, RectanglesAreClippedToTheBuffer)
{
    constexpr std::int32_t kWidth = 6;
    constexpr std::int32_t kHeight = 4;
    // Rectangles are left, top, right, bottom, with right and bottom outside: {1, 1, 3, 2} covers
    // x 1 and 2 on row 1, two pixels. The INT_MIN and INT_MAX cases need clipping before any
    // subtraction, as 3 - INT_MIN does not fit an int.
    const struct {
        const char* name;
        PixelRect rect;
        PixelRect filled; // the part expected filled; empty for none
    } cases[] = {
        {"inside", {1, 1, 3, 2}, {1, 1, 3, 2}},
        {"over every edge", {-5, -5, 100, 100}, {0, 0, kWidth, kHeight}},
        {"the last column and row", {5, 3, 9, 9}, {5, 3, 6, 4}},
        {"inverted", {4, 3, 1, 1}, {}},
        {"empty", {2, 2, 2, 3}, {}},
        {"left of the buffer", {-9, 0, 0, 4}, {}},
        {"below the buffer", {0, 4, 6, 8}, {}},
        {"an unconvertible coordinate", {INT_MIN, INT_MIN, 3, 2}, {0, 0, 3, 2}},
        {"far outside", {INT_MAX - 1, 0, INT_MAX, 4}, {}},
    };
    const std::uint32_t background = 0x00010203;
    // No alpha is given and the expected value is the plain PixelOf(colour), so the test relies on
    // Color being opaque by default.
    const Color colour{250, 10, 20};
    for (const auto& item : cases) {
        std::vector<std::uint32_t> pixels(kWidth * kHeight, background);
        FillPixels(pixels.data(), kWidth, kHeight, item.rect, colour);
        // All 24 pixels are compared, not just the filled ones, so a run that spills over the
        // right edge shows at the start of the next row. The case {5, 3, 6, 4} is a single pixel,
        // index 3 * 6 + 5 = 23, the last in the buffer.
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const bool in = x >= item.filled.left && x < item.filled.right && y >= item.filled.top &&
                                y < item.filled.bottom;
                EXPECT_EQ(pixels[static_cast<std::size_t>(y * kWidth + x)], in ? PixelOf(colour) : background)
                    << item.name << " at " << x << "," << y;
            }
        }
    }
}
