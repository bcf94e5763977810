#pragma once

// The renderer's fills into its back buffer: rows of 32-bit pixels 0x00RRGGBB
// (blue in the low byte, as a 32-bit DIB section holds them), top row first.
// Kept apart from the GDI calls so the loops can be checked on plain memory.
#include "render/DrawList.h"
#include "render/PixelMath.h"
#include "render/raster/RowBlend.h"
#include "render/raster/WideFill.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Vantorel::Win32 {

constexpr std::uint32_t PixelOf(Color color)
{
    return std::uint32_t{color.b} | std::uint32_t{color.g} << 8 | std::uint32_t{color.r} << 16;
}

// count pixels from row take the colour: stored as it is at a = 255, left
// alone at a = 0, blended per channel as Blend does otherwise.
inline void FillSpan(std::uint32_t* row, std::size_t count, Color color)
{
    if (color.a == 255)
        WideFill::FillRow(row, count, PixelOf(color));
    else if (color.a != 0)
        Raster::BlendRow(row, count, Raster::MakeBlendSource(PixelOf(color), color.a));
}

// Fills rect, clipped to the width x height pixels; an empty or inverted
// rectangle fills nothing.
inline void FillPixels(std::uint32_t* pixels, std::int32_t width, std::int32_t height, PixelRect rect,
                       Color color)
{
    const std::int32_t left = std::max(rect.left, 0);
    const std::int32_t top = std::max(rect.top, 0);
    const std::int32_t right = std::min(rect.right, width);
    const std::int32_t bottom = std::min(rect.bottom, height);
    if (left >= right || top >= bottom)
        return;
    const auto stride = static_cast<std::size_t>(width);
    const auto count = static_cast<std::size_t>(right - left);
    if (color.a == 255) {
        WideFill::FillRows(reinterpret_cast<std::uint8_t*>(pixels + static_cast<std::size_t>(top) * stride +
                                                           static_cast<std::size_t>(left)),
                           static_cast<std::ptrdiff_t>(stride * 4), static_cast<std::size_t>(bottom - top),
                           count, PixelOf(color));
        return;
    }
    for (std::int32_t y = top; y < bottom; ++y)
        FillSpan(pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(left), count,
                 color);
}

// The whole buffer takes the colour, opaque whatever its a: memset where the
// pixel's four bytes are equal (black), wide stores otherwise.
inline void ClearPixels(std::uint32_t* pixels, std::int32_t width, std::int32_t height, Color color)
{
    if (width <= 0 || height <= 0)
        return;
    const auto count = static_cast<std::size_t>(width);
    WideFill::ClearRows(reinterpret_cast<std::uint8_t*>(pixels), static_cast<std::ptrdiff_t>(count * 4),
                        static_cast<std::size_t>(height), count, PixelOf(color));
}

} // namespace Vantorel::Win32
