#pragma once

// The slow, plain rasterisers the fast ones are held to, for tests and fuzz
// targets: every pixel worked out from the definitions alone.
//
// Coverage: 256 lines across each pixel row; on each, the exact stretches
// where the winding number is not zero (edges half-open in y, as the fast
// rasteriser takes them), measured over each pixel. Hard edges: the winding
// number at the pixel's centre. Sprites: MapPixel for every pixel of the clip.
#include "render/raster/Coverage.h"
#include "render/raster/Paint.h"
#include "render/raster/TransformedSprite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Vantorel::Raster::Reference {

constexpr int kLinesPerRow = 256;

// Per pixel of an area, what the reference found.
struct PixelCoverage {
    double covered = 0.0; // 0..1
    int lowestWinding = 0;
    int highestWinding = 0;
    // True where the accumulated-area rasteriser is exact: a pixel with
    // winding 0 and at most one other value of magnitude 1.
    bool Simple() const
    {
        return lowestWinding >= -1 && highestWinding <= 1 && !(lowestWinding < 0 && highestWinding > 0);
    }
};

template <typename Visit> void ForEachEdge(const Path& path, Visit&& visit)
{
    std::size_t start = 0;
    for (const std::size_t end : path.ends) {
        for (std::size_t i = start; i < end; ++i)
            visit(path.points[i], path.points[i + 1 < end ? i + 1 : start]);
        start = end;
    }
}

// The crossings of the line at y, sorted, each with +1 or -1.
inline std::vector<std::pair<double, int>> Crossings(const Path& path, double y)
{
    std::vector<std::pair<double, int>> crossings;
    ForEachEdge(path, [&](const Point& a, const Point& b) {
        const double top = std::min(a.y, b.y);
        const double bottom = std::max(a.y, b.y);
        if (a.y != b.y && top <= y && y < bottom)
            crossings.emplace_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1);
    });
    std::sort(crossings.begin(), crossings.end());
    return crossings;
}

// The coverage of pixels [left, right) x [top, bottom), row by row.
inline std::vector<PixelCoverage> Coverage(const Path& path, const PixelRect& area)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    std::vector<PixelCoverage> out(static_cast<std::size_t>(std::max(0, width) * std::max(0, height)));
    for (int row = 0; row < height; ++row) {
        PixelCoverage* const line =
            out.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        for (int k = 0; k < kLinesPerRow; ++k) {
            const double y = area.top + row + (k + 0.5) / kLinesPerRow;
            const auto crossings = Crossings(path, y);
            // Stretches between crossings, winding constant on each.
            int winding = 0;
            double from = -1e300;
            const auto stretch = [&](double a, double b, int w) {
                const double low = std::max(a, static_cast<double>(area.left));
                const double high = std::min(b, static_cast<double>(area.right));
                for (double px = std::floor(low); px < high; px += 1.0) {
                    const double p = std::max(low, px);
                    const double q = std::min(high, px + 1.0);
                    if (!(q > p))
                        continue;
                    PixelCoverage& c = line[static_cast<int>(px) - area.left];
                    c.lowestWinding = std::min(c.lowestWinding, w);
                    c.highestWinding = std::max(c.highestWinding, w);
                    if (w != 0)
                        c.covered += (q - p) / kLinesPerRow;
                }
            };
            for (const auto& [x, w] : crossings) {
                stretch(from, x, winding);
                winding += w;
                from = x;
            }
            stretch(from, 1e300, winding);
        }
    }
    return out;
}

inline bool CentreInside(const Path& path, double x, double y)
{
    int winding = 0;
    for (const auto& [at, w] : Crossings(path, y))
        if (at <= x)
            winding += w;
    return winding != 0;
}

inline std::uint8_t CoverageByte(double covered)
{
    return static_cast<std::uint8_t>(std::lround(std::min(1.0, covered) * 255.0));
}

// The path painted into the surface pixel by pixel.
inline void Fill(const Surface& surface, const Path& path, const FillPaint& paint, bool antialias)
{
    const PixelRect& clip = surface.clip;
    if (surface.Empty() || Invisible(paint))
        return;
    const auto coverage = Coverage(path, clip);
    for (int y = clip.top; y < clip.bottom; ++y) {
        for (int x = clip.left; x < clip.right; ++x) {
            std::uint32_t& pixel = surface.Row(y)[x];
            std::uint8_t c = 0;
            if (antialias)
                c = CoverageByte(coverage[static_cast<std::size_t>((y - clip.top) * (clip.right - clip.left) +
                                                                   (x - clip.left))]
                                     .covered);
            else
                c = CentreInside(path, x + 0.5, y + 0.5) ? 255 : 0;
            if (c != 0)
                pixel = FillPixel(pixel, paint, c);
        }
    }
}

// The sprite drawn pixel by pixel from MapPixel (the general mapping, which
// the axis-aligned Alpha case leaves to SpriteBlit).
inline void Sprite(const Surface& surface, const Image& image, const SourceRect& source,
                   const Affine& toWindow, Color tint, BlendMode mode)
{
    SpriteMapping m;
    if (!MakeSpriteMapping(toWindow, source, m) || (tint.a == 0 && mode != BlendMode::Replace))
        return;
    const std::uint32_t ta = tint.a;
    const std::uint32_t tr = RoundDivide255(tint.r * ta);
    const std::uint32_t tg = RoundDivide255(tint.g * ta);
    const std::uint32_t tb = RoundDivide255(tint.b * ta);
    const bool xrgb = surface.order == ChannelOrder::Xrgb;
    for (int y = surface.clip.top; y < surface.clip.bottom; ++y) {
        for (int x = surface.clip.left; x < surface.clip.right; ++x) {
            std::int32_t column = 0;
            std::int32_t row = 0;
            if (!MapPixel(m, x, y, column, row) || column < 0 || row < 0 || column >= image.width ||
                row >= image.height)
                continue;
            const std::uint32_t p = image.Row(row)[column];
            const std::uint32_t a = RoundDivide255((p >> 24) * ta);
            const std::uint32_t r = RoundDivide255(((p >> 16) & 0xFF) * tr);
            const std::uint32_t g = RoundDivide255(((p >> 8) & 0xFF) * tg);
            const std::uint32_t b = RoundDivide255((p & 0xFF) * tb);
            const std::uint32_t ordered = a << 24 | (xrgb ? r : b) << 16 | g << 8 | (xrgb ? b : r);
            std::uint32_t& pixel = surface.Row(y)[x];
            pixel = SpritePixel(pixel, ordered, mode);
        }
    }
}

} // namespace Vantorel::Raster::Reference
