// The coverage blend of glyph rows against Blend, byte by byte: every
// opacity and coverage, rows of every length up to a few groups of four (the
// vector loop and the tail), any byte order.
#include "render/raster/CoverageBlend.h"
#include "render/DrawList.h"
#include "render/PixelMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Vantorel;

namespace {

std::uint8_t Byte(std::uint32_t value, int index)
{
    return static_cast<std::uint8_t>(value >> (8 * index));
}

TEST(CoverageBlend, EachByteIsBlendAtTheCoveredOpacity)
{
    const std::uint32_t source = 0xC8336407u;
    std::uint32_t state = 1;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (unsigned alpha = 1; alpha <= 255; ++alpha) {
        for (std::size_t count = 0; count <= 13; ++count) {
            std::vector<std::uint32_t> pixels(count + 2);
            std::vector<std::uint8_t> coverage(count);
            for (std::uint32_t& pixel : pixels)
                pixel = next();
            for (std::size_t i = 0; i < count; ++i) {
                // The ends of the range and everything between, over the runs.
                const unsigned pick = next() % 4;
                coverage[i] = static_cast<std::uint8_t>(pick == 0 ? 0 : pick == 1 ? 255 : next() % 256);
            }
            const std::vector<std::uint32_t> before = pixels;
            Raster::BlendCoverageRow(pixels.data() + 1, coverage.data(), count, source,
                                     static_cast<std::uint8_t>(alpha));
            EXPECT_EQ(pixels.front(), before.front());
            EXPECT_EQ(pixels.back(), before.back());
            for (std::size_t i = 0; i < count; ++i) {
                const auto opacity = static_cast<std::uint8_t>((alpha * coverage[i] + 127) / 255);
                for (int b = 0; b < 4; ++b) {
                    ASSERT_EQ(Byte(pixels[i + 1], b), Blend(Byte(source, b), Byte(before[i + 1], b), opacity))
                        << "alpha " << alpha << " coverage " << int{coverage[i]} << " pixel " << i << " of "
                        << count;
                }
            }
        }
    }
}

} // namespace
