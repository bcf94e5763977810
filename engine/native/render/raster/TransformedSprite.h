#pragma once

// A sprite under any affine transform: turned, scaled, flipped, sheared.
//
// The transform takes the source rectangle's own coordinates (u, v), (0, 0)
// at its top-left corner (sx, sy) and (sw, sh) at the opposite one, to
// window pixels. The sprite covers exactly the pixels whose centres fall
// inside the image of [0, sw) x [0, sh). Each covered pixel's centre is
// mapped back by the inverse (SpriteMapping: s = u + frac(sx), computed as
// a * X + (c * Y + e) in double, X and Y the centre) and shows source pixel
// floor(sx) + floor(s), kept inside the rectangle's columns as SpriteBlit
// keeps them, and the row likewise (nearest). A source pixel outside the
// image leaves the destination as it is.
//
// Tint and blending as SpriteBlit (Paint.h has every mode's formula). A
// transform with no rotation or shear and positive scales, drawn with
// Alpha, is SpriteBlit::Draw itself: the same pixels, at its speed.
#include "render/DrawList.h"
#include "render/Image.h"
#include "render/raster/Affine.h"
#include "render/raster/Paint.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Vantorel::Raster {

// A rectangle of an image, in its pixels.
struct SourceRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Which source pixel each window pixel centre maps to, and whether it is covered.
struct SpriteMapping {
    Affine toSource;              // window pixels to (s, t)
    double lowS = 0, highS = 0;   // covered when lowS <= s < highS
    double lowT = 0, highT = 0;   // and lowT <= t < highT
    std::int32_t firstColumn = 0; // floor(sx)
    std::int32_t firstRow = 0;
    std::int32_t lastColumn = 0; // the last column after firstColumn the rectangle has
    std::int32_t lastRow = 0;
    Point corners[4]; // the box in window pixels
};

// False when the transform is singular or the rectangle is not a positive,
// finite size within the range of 32-bit pixel indices.
bool MakeSpriteMapping(const Affine& toWindow, const SourceRect& source, SpriteMapping& mapping);

// Whether the place (s, t) a pixel centre maps to is inside the rectangle:
// [low, high) on both axes.
inline bool InsideSource(const SpriteMapping& m, double s, double t)
{
    return s >= m.lowS && s < m.highS && t >= m.lowT && t < m.highT;
}

// The source pixel (column, row) for the window pixel (px, py); false when
// the pixel is not covered. Exactly what DrawTransformedSprite draws with.
inline bool MapPixel(const SpriteMapping& m, std::int64_t px, std::int64_t py, std::int32_t& column,
                     std::int32_t& row)
{
    const double x = static_cast<double>(px) + 0.5;
    const double y = static_cast<double>(py) + 0.5;
    const double s = m.toSource.a * x + (m.toSource.c * y + m.toSource.e);
    const double t = m.toSource.b * x + (m.toSource.d * y + m.toSource.f);
    if (!InsideSource(m, s, t))
        return false;
    column = m.firstColumn + std::min(static_cast<std::int32_t>(s), m.lastColumn);
    row = m.firstRow + std::min(static_cast<std::int32_t>(t), m.lastRow);
    return true;
}

// Scratch a frame of sprites reuses.
struct SpriteScratch {
    std::vector<std::int32_t> columns;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> covered;
};

// Draws the sprite, clipped to the surface's clip. False (nothing drawn) when
// MakeSpriteMapping refuses; true otherwise, also when nothing was visible.
bool DrawTransformedSprite(const Surface& surface, const Image& image, const SourceRect& source,
                           const Affine& toWindow, Color tint, BlendMode mode, SpriteScratch& scratch);

} // namespace Vantorel::Raster
