// The renderer's row blend against Blend, byte for byte, for every alpha,
// every source and every destination value of each byte of a pixel.
#include "render/raster/RowBlend.h"
#include "render/DrawList.h"
#include "render/PixelMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Vantorel;

namespace {

// Index 0 is the lowest byte of the value. Shifting keeps that true on any machine, where reading
// memory would depend on its byte order.
std::uint8_t Byte(std::uint32_t pixel, int index)
{
    return static_cast<std::uint8_t>(pixel >> (8 * index));
}

// Each argument is cut to its low eight bits, so callers may let their patterns run on: i * 5 + 7
// at i = 258 is 1297, or 0x511, and is stored as 0x11.
std::uint32_t Pixel(unsigned b0, unsigned b1, unsigned b2, unsigned b3)
{
    return (b0 & 0xFFu) | (b1 & 0xFFu) << 8 | (b2 & 0xFFu) << 16 | (b3 & 0xFFu) << 24;
}

} // namespace

TEST(PixelBlend, LaneDivisionIsExactOverTheBlendsRange)
{
    // The bound is 65152: two bytes weighted by shares that add up to 255 reach 255 * 255 at most,
    // and 127 is added for rounding. It fits in a 16-bit lane.
    for (std::uint32_t x = 0; x <= 255 * 255 + 127; ++x) {
        // Both lanes at once, running in opposite directions.
        const std::uint32_t lanes = Raster::DivideLanes255(x | ((65152 - x) << 16));
        // At x = 0 the lanes hold 0 and 65152 and must become 0 and 255. A carry from one lane
        // into the other would spoil the pair.
        ASSERT_EQ(lanes, (x / 255) | (((65152 - x) / 255) << 16)) << x;
    }
}

TEST(PixelBlend, EveryByteMatchesBlendForEveryAlphaSourceAndDestination)
{
    // 259 pixels (not a multiple of four) from the second one of the buffer
    // (not 16-byte aligned), so both the wide loop and its tail are checked.
    constexpr std::size_t kCount = 259;
    std::vector<std::uint32_t> buffer(kCount + 2);
    for (unsigned alpha = 0; alpha < 256; ++alpha) {
        for (unsigned s = 0; s < 256; ++s) {
            // All four patterns are one-to-one modulo 256, so over the loop each byte meets every
            // source value, while within a pixel the bytes mostly differ and a mixed-up byte is
            // noticed. The destination patterns work the same way over the first 256 pixels.
            const std::uint32_t source = Pixel(s, s ^ 0x5Au, 255 - s, s * 7 + 3);
            for (std::size_t i = 0; i < kCount; ++i)
                buffer[i + 1] = Pixel(static_cast<unsigned>(i), static_cast<unsigned>(i * 3 + 1),
                                      static_cast<unsigned>(255 - i), static_cast<unsigned>(i * 5 + 7));
            // BlendRow overwrites the row in place, so the old destination is kept for working out
            // the expected bytes.
            const std::vector<std::uint32_t> before = buffer;
            Raster::BlendRow(buffer.data() + 1, kCount,
                             Raster::MakeBlendSource(source, static_cast<std::uint8_t>(alpha)));
            for (std::size_t i = 0; i < kCount; ++i) {
                for (int byte = 0; byte < 4; ++byte) {
                    const auto expected = Blend(Byte(source, byte), Byte(before[i + 1], byte),
                                                static_cast<std::uint8_t>(alpha));
                    ASSERT_EQ(Byte(buffer[i + 1], byte), expected)
                        << "alpha " << alpha << " source " << unsigned{Byte(source, byte)} << " destination "
                        << unsigned{Byte(before[i + 1], byte)} << " byte " << byte << " pixel " << i;
                }
            }
        }
    }
}

TEST(PixelBlend, RowsOfEveryShortLengthAndOffsetStayInside)
{
    const std::uint32_t guard = 0xDEADBEEFu;
    const auto source = Raster::MakeBlendSource(Pixel(200, 10, 90, 255), 128);
    for (std::size_t offset = 0; offset < 4; ++offset) {
        // The lengths take in the empty row and those just below, at and above 4, 8 and 12.
        for (std::size_t count = 0; count <= 13; ++count) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " count " << count);
            // The row starts at index 4 to 7 and ends before index 20 at the latest, which leaves
            // at least four guard pixels on either side to catch a write outside it.
            std::vector<std::uint32_t> buffer(24, guard);
            for (std::size_t i = 0; i < count; ++i)
                buffer[4 + offset + i] = Pixel(20, 30, 40, 0);
            Raster::BlendRow(buffer.data() + 4 + offset, count, source);
            for (std::size_t i = 0; i < buffer.size(); ++i) {
                const bool inside = i >= 4 + offset && i < 4 + offset + count;
                // The top byte is blended from 0 towards 255 like the other three; alpha gets no
                // treatment of its own.
                EXPECT_EQ(buffer[i], inside ? Pixel(Blend(200, 20, 128), Blend(10, 30, 128),
                                                    Blend(90, 40, 128), Blend(255, 0, 128))
                                            : guard)
                    << "pixel " << i;
            }
        }
    }
}
