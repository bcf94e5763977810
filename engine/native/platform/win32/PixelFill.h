#pragma once

// The renderer's fills into its back buffer: rows of 32-bit pixels 0x00RRGGBB
// (blue in the low byte, as a 32-bit DIB section holds them), top row first.
// Kept apart from the GDI calls so the loops can be checked on plain memory.
#include "platform/Drawing.h"
#include "platform/WideFill.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Vantorel::Win32 {

constexpr std::uint32_t PixelOf(Color color)
{
    return std::uint32_t{color.b} | std::uint32_t{color.g} << 8 | std::uint32_t{color.r} << 16;
}

// x / 255 for 0 <= x < 65535 (a blend's sum stays below 255 * 255 + 128),
// without a division, so the blend loop vectorises.
constexpr std::uint32_t DivideBy255(std::uint32_t x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

// count pixels from row take the colour: stored as it is at a = 255, left
// alone at a = 0, blended per channel as Blend does otherwise.
inline void FillSpan(std::uint32_t* row, std::size_t count, Color color)
{
    if (color.a == 255) {
        WideFill::FillRow(row, count, PixelOf(color));
        return;
    }
    if (color.a == 0)
        return;
    // Blend's sum split into the part that is the same for every pixel and
    // the destination's share.
    const std::uint32_t keep = 255u - color.a;
    const std::uint32_t addR = std::uint32_t{color.r} * color.a + 127;
    const std::uint32_t addG = std::uint32_t{color.g} * color.a + 127;
    const std::uint32_t addB = std::uint32_t{color.b} * color.a + 127;
    const auto blend = [&](std::uint32_t pixel) {
        const std::uint32_t r = DivideBy255(((pixel >> 16) & 0xFF) * keep + addR);
        const std::uint32_t g = DivideBy255(((pixel >> 8) & 0xFF) * keep + addG);
        const std::uint32_t b = DivideBy255((pixel & 0xFF) * keep + addB);
        return r << 16 | g << 8 | b;
    };
    // Blocks of a fixed length, which the compiler vectorises at -O2 (a loop
    // of unknown length it leaves scalar there), then the rest one by one.
    constexpr std::size_t kBlock = 8;
    const std::size_t whole = count - count % kBlock;
    for (std::size_t i = 0; i < whole; i += kBlock) {
        std::uint32_t* block = row + i;
        for (std::size_t k = 0; k < kBlock; ++k)
            block[k] = blend(block[k]);
    }
    std::uint32_t* tail = row + whole;
    for (std::size_t k = 0; k < count % kBlock; ++k)
        tail[k] = blend(tail[k]);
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
