#pragma once

// What the shape and sprite rasterisers draw into and how a colour lands on
// a pixel: the surface (32-bit pixels with a clip), the four blend modes and
// their exact formulas, and the row functions every shape's spans go through.
//
// The formulas, per byte, with d the destination byte, s the source byte,
// o the opacity (a fill's alpha times its coverage, rounded: CoverageOpacity)
// and /255 rounded to nearest (RoundDivide255):
//   Alpha     d' = (s * o + d * (255 - o) + 127) / 255       (Blend, as today)
//   Add       d' = min(255, d + s * o / 255)
//   Multiply  d' = Blend(d * s / 255, d, o)
//   Replace   d' = Blend(s, d, coverage): the colour and its alpha as they
//             are where fully covered, an edge pixel blended by its coverage.
// A fill's fourth byte is 0 for Alpha (so fills match today's rectangles
// exactly), 0 for Add and 255 for Multiply (both leave it alone) and the
// colour's alpha for Replace.
//
// Sprite pixels are premultiplied (sa their alpha byte, s already times sa):
//   Alpha     d' = s + d * (255 - sa) / 255                  (SpriteBlit's)
//   Add       d' = min(255, d + s)
//   Multiply  d' = d * (s + 255 - sa) / 255    (the alpha byte: d' = d)
//   Replace   d' = s, every byte, transparent pixels included
// inside the sprite's covered pixels.
#include "render/DrawList.h"
#include "render/PixelMath.h"
#include "render/raster/CoverageBlend.h"
#include "render/raster/Divide255.h"
#include "render/raster/RowBlend.h"
#include "render/raster/SpriteBlit.h"
#include "render/raster/WideFill.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Vantorel::Raster {

enum class BlendMode : std::uint8_t { Alpha, Add, Multiply, Replace };

using SpriteBlit::ChannelOrder;

// The pixels drawn into: `width` x `height` of them from `pixels`, rows
// `pitch` bytes apart, and the rectangle of them a draw may change. The clip
// must lie inside the buffer (ClipTo keeps it there).
struct Surface {
    std::uint8_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ChannelOrder order = ChannelOrder::Xrgb;
    PixelRect clip;

    std::uint32_t* Row(std::int32_t y) const
    {
        return reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
    }
    bool Empty() const { return pixels == nullptr || clip.left >= clip.right || clip.top >= clip.bottom; }
};

// A surface over the whole buffer.
inline Surface MakeSurface(std::uint8_t* pixels, std::ptrdiff_t pitch, std::int32_t width,
                           std::int32_t height, ChannelOrder order)
{
    return Surface{pixels, pitch, width, height, order, PixelRect{0, 0, width, height}};
}

// `rect` kept inside the buffer; an inverted rectangle clips everything.
inline PixelRect ClipTo(const Surface& surface, PixelRect rect)
{
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, surface.width);
    rect.bottom = std::min(rect.bottom, surface.height);
    if (rect.right < rect.left)
        rect.right = rect.left;
    if (rect.bottom < rect.top)
        rect.bottom = rect.top;
    return rect;
}

// A fill colour as the row functions need it.
struct FillPaint {
    std::uint32_t pixel = 0; // the colour in the surface's order, the fourth byte as the mode says
    std::uint8_t alpha = 255;
    BlendMode mode = BlendMode::Alpha;
};

inline FillPaint MakeFillPaint(Color color, BlendMode mode, ChannelOrder order)
{
    const std::uint32_t fourth = mode == BlendMode::Replace    ? color.a
                                 : mode == BlendMode::Multiply ? 255u
                                                               : 0u;
    const std::uint32_t rgb = order == ChannelOrder::Xrgb
                                  ? (std::uint32_t{color.r} << 16 | std::uint32_t{color.g} << 8 | color.b)
                                  : (std::uint32_t{color.b} << 16 | std::uint32_t{color.g} << 8 | color.r);
    return FillPaint{rgb | fourth << 24, color.a, mode};
}

// True when the paint changes nothing (so the shape need not be rasterised).
inline bool Invisible(const FillPaint& paint)
{
    return paint.alpha == 0 && paint.mode != BlendMode::Replace;
}

// One byte of each mode at opacity o (Replace: o is the coverage).
constexpr std::uint32_t AddByte(std::uint32_t d, std::uint32_t s, std::uint32_t o)
{
    return std::min<std::uint32_t>(255u, d + RoundDivide255(s * o));
}
constexpr std::uint32_t MultiplyByte(std::uint32_t d, std::uint32_t s, std::uint32_t o)
{
    return Blend(static_cast<std::uint8_t>(RoundDivide255(d * s)), static_cast<std::uint8_t>(d),
                 static_cast<std::uint8_t>(o));
}

// The fill pixel over one destination pixel at coverage 0..255.
inline std::uint32_t FillPixel(std::uint32_t destination, const FillPaint& paint, std::uint32_t coverage)
{
    const std::uint32_t o =
        paint.mode == BlendMode::Replace ? coverage : CoverageOpacity(paint.alpha, coverage);
    std::uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t d = (destination >> (8 * i)) & 0xFFu;
        const std::uint32_t s = (paint.pixel >> (8 * i)) & 0xFFu;
        std::uint32_t byte = 0;
        switch (paint.mode) {
        case BlendMode::Alpha:
        case BlendMode::Replace:
            byte = Blend(static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(d),
                         static_cast<std::uint8_t>(o));
            break;
        case BlendMode::Add:
            byte = AddByte(d, s, o);
            break;
        case BlendMode::Multiply:
            byte = MultiplyByte(d, s, o);
            break;
        }
        out |= byte << (8 * i);
    }
    return out;
}

// count pixels fully covered by the paint.
inline void FillSpan(std::uint32_t* pixels, std::size_t count, const FillPaint& paint)
{
    if (count == 0)
        return;
    switch (paint.mode) {
    case BlendMode::Alpha:
        if (paint.alpha == 255)
            WideFill::FillRow(pixels, count, paint.pixel);
        else if (paint.alpha != 0)
            BlendRow(pixels, count, MakeBlendSource(paint.pixel, paint.alpha));
        return;
    case BlendMode::Replace:
        WideFill::FillRow(pixels, count, paint.pixel);
        return;
    default:
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = FillPixel(pixels[i], paint, 255);
        return;
    }
}

// count pixels each at its own coverage.
inline void CoverSpan(std::uint32_t* pixels, const std::uint8_t* coverage, std::size_t count,
                      const FillPaint& paint)
{
    if (paint.mode == BlendMode::Alpha) {
        BlendCoverageRow(pixels, coverage, count, paint.pixel, paint.alpha);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (coverage[i] != 0)
            pixels[i] = FillPixel(pixels[i], paint, coverage[i]);
    }
}

// A row's coverage from pixel `left` on: runs of full coverage long enough
// to pay go through FillSpan (the wide fills and the row blend), the rest
// through CoverSpan.
inline void PaintCoverageRow(std::uint32_t* row, std::int32_t left, const std::uint8_t* coverage,
                             std::size_t count, const FillPaint& paint)
{
    constexpr std::size_t kFullRun = 8;
    std::size_t start = 0; // first pixel not yet painted
    std::size_t i = 0;
    while (i < count) {
        if (coverage[i] != 255) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < count && coverage[end] == 255)
            ++end;
        if (end - i >= kFullRun) {
            CoverSpan(row + left + start, coverage + start, i - start, paint);
            FillSpan(row + left + i, end - i, paint);
            start = end;
        }
        i = end;
    }
    CoverSpan(row + left + start, coverage + start, count - start, paint);
}

// One premultiplied sprite pixel (in the surface's order) over a destination pixel.
inline std::uint32_t SpritePixel(std::uint32_t destination, std::uint32_t source, BlendMode mode)
{
    switch (mode) {
    case BlendMode::Alpha:
        return SpriteBlit::Over(source, destination);
    case BlendMode::Replace:
        return source;
    case BlendMode::Add: {
        std::uint32_t out = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t sum = ((destination >> (8 * i)) & 0xFFu) + ((source >> (8 * i)) & 0xFFu);
            out |= std::min<std::uint32_t>(sum, 255u) << (8 * i);
        }
        return out;
    }
    case BlendMode::Multiply: {
        const std::uint32_t keep = 255u - (source >> 24);
        std::uint32_t out = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t s = i == 3 ? 255u : ((source >> (8 * i)) & 0xFFu) + keep;
            out |= RoundDivide255(((destination >> (8 * i)) & 0xFFu) * s) << (8 * i);
        }
        return out;
    }
    }
    return destination;
}

} // namespace Vantorel::Raster
