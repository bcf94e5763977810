#pragma once

// Shapes and sprites drawn into a surface through a current transform, clip,
// blend mode and antialiasing switch: the portable drawing of lines, rect
// outlines, circles, polygons and turned, scaled and flipped sprites.
//
// Every shape becomes closed contours in the caller's coordinates, goes
// through the transform into window pixels, and is filled by the coverage
// rasteriser (Coverage.h) under the non-zero rule:
//   - a line of width w: the rectangle w wide centred on the segment, its
//     ends cut square at the end points (butt caps). With antialiasing off
//     and width 1 it is the Bresenham line between the pixels holding the
//     two transformed end points, both included (a hairline at any scale);
//   - a rect outline: the box minus the box inset by the width (a hole of
//     opposite winding), so the outline lies inside the box; a width of
//     half the smaller side or more fills it;
//   - a circle: a polygon with its corners on the circle, as many as keep
//     the chords within 1/64 pixel of it (after the transform). Only the arc
//     near the clip is built: a circle far larger than the window is the
//     sector (or ring sector) that holds the clip, one that holds all of
//     the clip is the clip, one that misses it is nothing;
//   - a circle outline: the ring between radius - width and radius (inside
//     the circle, as the rect outline is inside its box);
//   - a polygon outline: each side as a line of the width, and a round join
//     (a disc of half the width) at every corner, all wound the same way, so
//     overlaps stay covered once. A join has at most 256 corners (fewer for
//     outlines of over 16,384 points), so joins wider than about 2,000
//     pixels are rounder than 1/64 pixel no more.
//
// A call with bad input draws nothing and says why (DrawRefusal), so the
// caller can warn once per kind.
#include "render/DrawList.h"
#include "render/Image.h"
#include "render/raster/Affine.h"
#include "render/raster/Coverage.h"
#include "render/raster/Paint.h"
#include "render/raster/TransformedSprite.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Vantorel::Raster {

// Why a call drew nothing. None also when the shape was simply outside the clip.
enum class DrawRefusal : std::uint8_t {
    None,
    NotFinite,   // a NaN or infinite coordinate, size or option
    NotPositive, // a radius, width, size or scale of zero or less
    PointCount,  // a polygon of fewer than kMinPolygonPoints or more than kMaxPolygonPoints
    OutOfRange,  // a coordinate or size beyond kMaxCoordinate, or beyond it once transformed
    Singular,    // the transform (or the sprite's) flattens the plane
};

const char* DrawRefusalName(DrawRefusal refusal);

constexpr std::size_t kMinPolygonPoints = 3;
constexpr std::size_t kMaxPolygonPoints = 65536;
// 2^30: beyond any window by far, and small enough that every product the
// rasterisers take stays exact in 64-bit integers and well inside double.
constexpr double kMaxCoordinate = 1073741824.0;

// How a sprite is placed: the source point (originX, originY), in source
// pixels from the cell's top-left, goes to (x, y); the cell is scaled about
// it (a negative scale flips), then turned clockwise by `rotation` radians.
// A source of zero size is the whole image.
struct DrawOptions {
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    SourceRect source;
    Color tint{255, 255, 255, 255};
};

class Painter {
  public:
    // The surface's clip is kept inside its buffer.
    explicit Painter(const Surface& surface) : surface_(surface)
    {
        surface_.clip = ClipTo(surface, surface.clip);
    }

    // The transform from the caller's coordinates to window pixels.
    void SetTransform(const Affine& transform) { transform_ = transform; }
    const Affine& Transform() const { return transform_; }
    // The window-pixel rectangle draws may change, kept inside the buffer.
    void SetClip(PixelRect clip) { surface_.clip = ClipTo(surface_, clip); }
    PixelRect Clip() const { return surface_.clip; }
    void SetBlendMode(BlendMode mode) { mode_ = mode; }
    void SetAntialias(bool on) { antialias_ = on; }

    DrawRefusal FillRect(float x, float y, float width, float height, Color color);
    DrawRefusal DrawRect(float x, float y, float width, float height, Color color, float lineWidth = 1.0f);
    DrawRefusal DrawLine(float x1, float y1, float x2, float y2, Color color, float width = 1.0f);
    DrawRefusal FillCircle(float cx, float cy, float radius, Color color);
    DrawRefusal DrawCircle(float cx, float cy, float radius, Color color, float width = 1.0f);
    DrawRefusal FillPolygon(std::span<const Point> points, Color color);
    DrawRefusal DrawPolygon(std::span<const Point> points, Color color, float width = 1.0f);
    DrawRefusal DrawSprite(const Image& image, float x, float y, const DrawOptions& options);

    // The contours of the last shape filled, in window pixels (for tests).
    const Path& LastPath() const { return device_; }
    // The transform a sprite is drawn with, from its cell to the window.
    static Affine SpriteTransform(const Affine& transform, float x, float y, const DrawOptions& options);

  private:
    DrawRefusal Check() const;
    DrawRefusal FillLocal(Color color);
    DrawRefusal Bresenham(Point from, Point to, Color color);
    void AddQuad(Point a, Point b, double halfWidth);
    bool AddRing(Point centre, double outer, double inner);
    void AddBox(double left, double top, double right, double bottom, bool reversed);

    Surface surface_;
    Affine transform_;
    BlendMode mode_ = BlendMode::Alpha;
    bool antialias_ = true;
    Path local_;
    Path device_;
    CoverageRasteriser rasteriser_;
    SpriteScratch sprites_;
};

} // namespace Vantorel::Raster
