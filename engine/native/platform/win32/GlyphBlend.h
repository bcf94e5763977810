#pragma once

// A glyph's coverage blended into the back buffer (rows of 0x00RRGGBB, top row
// first, as platform/win32/PixelFill.h fills them). Kept apart from the GDI
// calls so the loop can be checked on plain memory.
#include "platform/win32/PixelFill.h"
#include "render/DrawList.h"
#include "render/PixelMath.h"
#include "render/raster/CoverageBlend.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Vantorel::Win32 {

// GDI's grey levels 0..64 as coverage 0..255, rounded to nearest.
constexpr std::uint8_t CoverageOfGrayLevel(std::uint8_t level)
{
    return level >= 64 ? 255 : static_cast<std::uint8_t>((level * 255u + 32u) / 64u);
}

// A coverage bitmap: width x height bytes, 0 (none) to 255 (all), top row first.
struct CoverageBitmap {
    const std::uint8_t* coverage = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Blends the colour into the pixels the bitmap covers, its top-left corner at
// (left, top), only inside clip (already within the buffer). Each pixel takes
// the colour with the opacity a * coverage / 255 (rounded), per channel by Blend.
inline void BlendCoverage(std::uint32_t* pixels, std::int32_t stride, PixelRect clip, CoverageBitmap bitmap,
                          std::int64_t left, std::int64_t top, Color color)
{
    const std::int64_t x0 = std::max<std::int64_t>(left, clip.left);
    const std::int64_t y0 = std::max<std::int64_t>(top, clip.top);
    const std::int64_t x1 = std::min<std::int64_t>(left + bitmap.width, clip.right);
    const std::int64_t y1 = std::min<std::int64_t>(top + bitmap.height, clip.bottom);
    if (x0 >= x1 || y0 >= y1 || color.a == 0)
        return;
    const std::uint32_t solid = PixelOf(color);
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* source =
            bitmap.coverage + static_cast<std::size_t>(y - top) * static_cast<std::size_t>(bitmap.width) +
            static_cast<std::size_t>(x0 - left);
        std::uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                             static_cast<std::size_t>(x0);
        Raster::BlendCoverageRow(row, source, static_cast<std::size_t>(x1 - x0), solid, color.a);
    }
}

} // namespace Vantorel::Win32
