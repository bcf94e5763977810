#include "render/raster/TransformedSprite.h"

#include "render/raster/SpriteBlit.h"

#include <algorithm>
#include <cmath>

namespace Vantorel::Raster {

namespace {

constexpr double kMaxIndex = 2147483647.0;

// Where a window pixel row's centre line is inside the band low <= a * X + k < high.
void Band(double a, double inverse, double k, double low, double high, double& from, double& to)
{
    if (a == 0.0) {
        if (!(k >= low && k < high)) {
            from = 1e300;
            to = -1e300;
        }
        return;
    }
    const double p = (low - k) * inverse;
    const double q = (high - k) * inverse;
    from = std::max(from, std::min(p, q));
    to = std::min(to, std::max(p, q));
}

template <ChannelOrder Order, bool Tint>
void Gather(const SpriteMapping& m, const Image& image, std::int64_t py, std::int64_t from, std::int64_t to,
            const SpriteBlit::TintFactors& tint, std::uint32_t* out, std::uint8_t* covered)
{
    for (std::int64_t px = from; px < to; ++px) {
        std::int32_t column = 0;
        std::int32_t row = 0;
        std::uint32_t pixel = 0;
        bool inside = MapPixel(m, px, py, column, row) && column >= 0 && column < image.width && row >= 0 &&
                      row < image.height;
        if (inside) {
            pixel = SpriteBlit::InOrder<Order>(image.Row(row)[column]);
            if constexpr (Tint)
                pixel = SpriteBlit::Tinted(pixel, tint);
        }
        out[px - from] = pixel;
        covered[px - from] = inside ? 1 : 0;
    }
}

// Pixels [from, to) of row py, all covered, their source pixels all inside
// the image: MapPixel without its tests.
template <ChannelOrder Order, bool Tint>
void CoveredSpan(const SpriteMapping& m, const Image& image, std::int64_t py, std::int64_t from, std::int64_t to,
                 const SpriteBlit::TintFactors& tint, std::uint32_t* out)
{
    const Affine& inv = m.toSource;
    const double y = static_cast<double>(py) + 0.5;
    const double rowS = inv.c * y + inv.e;
    const double rowT = inv.d * y + inv.f;
    const std::uint32_t* const pixels = image.pixels.data();
    const std::int64_t width = image.width;
    double x = static_cast<double>(from) + 0.5; // exact: a whole number and a half
    for (std::int64_t px = from; px < to; ++px, x += 1.0) {
        const double s = inv.a * x + rowS;
        const double t = inv.b * x + rowT;
        const std::int32_t column = m.firstColumn + std::min(static_cast<std::int32_t>(s), m.lastColumn);
        const std::int32_t row = m.firstRow + std::min(static_cast<std::int32_t>(t), m.lastRow);
        std::uint32_t pixel = SpriteBlit::InOrder<Order>(pixels[row * width + column]);
        if constexpr (Tint)
            pixel = SpriteBlit::Tinted(pixel, tint);
        *out++ = pixel;
    }
}

void OverRow(std::uint32_t* destination, const std::uint32_t* source, std::size_t count)
{
#if defined(__SSE2__)
    SpriteBlit::Detail::OverRun(destination, source, count);
#else
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = SpriteBlit::Over(source[i], destination[i]);
#endif
}

} // namespace

bool MakeSpriteMapping(const Affine& toWindow, const SourceRect& source, SpriteMapping& mapping)
{
    const double sx = source.x;
    const double sy = source.y;
    const double sw = source.width;
    const double sh = source.height;
    if (!(std::isfinite(sx) && std::isfinite(sy) && sw > 0.0 && sh > 0.0 && std::isfinite(sw) &&
          std::isfinite(sh)) ||
        std::fabs(sx) + sw > kMaxIndex || std::fabs(sy) + sh > kMaxIndex || toWindow.Singular())
        return false;
    const double fx = std::floor(sx);
    const double fy = std::floor(sy);
    mapping.toSource = toWindow.Inverse().Then(Affine::Translation(sx - fx, sy - fy));
    if (!mapping.toSource.Finite())
        return false;
    mapping.lowS = sx - fx;
    mapping.highS = sx - fx + sw;
    mapping.lowT = sy - fy;
    mapping.highT = sy - fy + sh;
    mapping.firstColumn = static_cast<std::int32_t>(fx);
    mapping.firstRow = static_cast<std::int32_t>(fy);
    mapping.lastColumn = static_cast<std::int32_t>(std::max(0.0, std::ceil(sx + sw) - 1.0 - fx));
    mapping.lastRow = static_cast<std::int32_t>(std::max(0.0, std::ceil(sy + sh) - 1.0 - fy));
    mapping.corners[0] = toWindow.Apply({0.0, 0.0});
    mapping.corners[1] = toWindow.Apply({sw, 0.0});
    mapping.corners[2] = toWindow.Apply({sw, sh});
    mapping.corners[3] = toWindow.Apply({0.0, sh});
    for (const Point& p : mapping.corners)
        if (!(std::isfinite(p.x) && std::isfinite(p.y)))
            return false;
    return true;
}

bool DrawTransformedSprite(const Surface& surface, const Image& image, const SourceRect& source,
                           const Affine& toWindow, Color tint, BlendMode mode, SpriteScratch& scratch)
{
    SpriteMapping m;
    if (!MakeSpriteMapping(toWindow, source, m))
        return false;
    if (surface.Empty() || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) ||
        image.opaqueRows.size() != static_cast<std::size_t>(image.height))
        return true;
    if (tint.a == 0 && mode != BlendMode::Replace)
        return true;
    const PixelRect& clip = surface.clip;

    if (mode == BlendMode::Alpha && toWindow.AxisAligned() && toWindow.a > 0.0 && toWindow.d > 0.0) {
        SpriteBlit::Target target;
        target.pixels = surface.pixels + static_cast<std::ptrdiff_t>(clip.top) * surface.pitch +
                        static_cast<std::ptrdiff_t>(clip.left) * 4;
        target.pitch = surface.pitch;
        target.originX = clip.left;
        target.originY = clip.top;
        target.width = clip.right - clip.left;
        target.height = clip.bottom - clip.top;
        target.order = surface.order;
        const Sprite sprite{source.x,
                            source.y,
                            source.width,
                            source.height,
                            static_cast<float>(toWindow.e),
                            static_cast<float>(toWindow.f),
                            static_cast<float>(toWindow.a * static_cast<double>(source.width)),
                            static_cast<float>(toWindow.d * static_cast<double>(source.height)),
                            tint};
        SpriteBlit::Draw(target, image, sprite, scratch.columns);
        return true;
    }

    double minX = m.corners[0].x, maxX = minX, minY = m.corners[0].y, maxY = minY;
    for (const Point& p : m.corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Rows whose centres can be inside, one more each side for rounding.
    const double top = std::max<double>(clip.top, std::ceil(minY - 0.5) - 1.0);
    const double bottom = std::min<double>(clip.bottom, std::ceil(maxY - 0.5) + 1.0);
    if (!(top < bottom) || !(std::max<double>(clip.left, minX - 1.0) < std::min<double>(clip.right, maxX + 1.0)))
        return true;

    const bool tinted = !(tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255);
    const SpriteBlit::TintFactors factors = SpriteBlit::MakeTintFactors(tint, surface.order);
    // Every pixel of the source rectangle inside the image: no pixel needs
    // the image's bounds checked (the usual sheet cell).
    const bool inImage = m.firstColumn >= 0 && m.firstRow >= 0 &&
                         std::int64_t{m.firstColumn} + m.lastColumn < image.width &&
                         std::int64_t{m.firstRow} + m.lastRow < image.height;
    using GatherFunction = void (*)(const SpriteMapping&, const Image&, std::int64_t, std::int64_t, std::int64_t,
                                    const SpriteBlit::TintFactors&, std::uint32_t*, std::uint8_t*);
    GatherFunction gather = nullptr;
    if (surface.order == ChannelOrder::Xrgb)
        gather = tinted ? &Gather<ChannelOrder::Xrgb, true> : &Gather<ChannelOrder::Xrgb, false>;
    else
        gather = tinted ? &Gather<ChannelOrder::Xbgr, true> : &Gather<ChannelOrder::Xbgr, false>;
    using SpanFunction = void (*)(const SpriteMapping&, const Image&, std::int64_t, std::int64_t, std::int64_t,
                                  const SpriteBlit::TintFactors&, std::uint32_t*);
    SpanFunction span = nullptr;
    if (surface.order == ChannelOrder::Xrgb)
        span = tinted ? &CoveredSpan<ChannelOrder::Xrgb, true> : &CoveredSpan<ChannelOrder::Xrgb, false>;
    else
        span = tinted ? &CoveredSpan<ChannelOrder::Xbgr, true> : &CoveredSpan<ChannelOrder::Xbgr, false>;

    const auto width = static_cast<std::size_t>(clip.right - clip.left) + 2;
    if (scratch.pixels.size() < width) {
        scratch.pixels.resize(width);
        scratch.covered.resize(width);
    }
    const Affine& inv = m.toSource;
    // The bands' edges by multiplication (a divide a row was a third of the
    // time); the exact test below settles the pixels at either end.
    const double inverseA = inv.a != 0.0 ? 1.0 / inv.a : 0.0;
    const double inverseB = inv.b != 0.0 ? 1.0 / inv.b : 0.0;
    const auto covered = [&](std::int64_t px, std::int64_t py) {
        std::int32_t column = 0;
        std::int32_t row = 0;
        return MapPixel(m, px, py, column, row);
    };
    for (auto py = static_cast<std::int64_t>(top); py < static_cast<std::int64_t>(bottom); ++py) {
        const double y = static_cast<double>(py) + 0.5;
        double from = -1e300;
        double to = 1e300;
        Band(inv.a, inverseA, inv.c * y + inv.e, m.lowS, m.highS, from, to);
        Band(inv.b, inverseB, inv.d * y + inv.f, m.lowT, m.highT, from, to);
        if (!(from <= to + 2.0))
            continue;
        // Pixels whose centres may be in [from, to], one more each side; the
        // covered ones are a run (each of s and t grows or falls along the
        // row), found by testing inward from both ends.
        auto first = static_cast<std::int64_t>(std::max<double>(clip.left, std::ceil(from - 0.5) - 1.0));
        auto end = static_cast<std::int64_t>(std::min<double>(clip.right, std::ceil(to - 0.5) + 1.0));
        while (first < end && !covered(first, py))
            ++first;
        while (end > first && !covered(end - 1, py))
            --end;
        if (first >= end)
            continue;
        const auto count = static_cast<std::size_t>(end - first);
        std::uint32_t* const row = surface.Row(static_cast<std::int32_t>(py)) + first;
        const std::uint32_t* const pixels = scratch.pixels.data();
        if (inImage) {
            span(m, image, py, first, end, factors, scratch.pixels.data());
            if (mode == BlendMode::Alpha) {
                OverRow(row, pixels, count);
            } else {
                for (std::size_t i = 0; i < count; ++i)
                    row[i] = SpritePixel(row[i], pixels[i], mode);
            }
            continue;
        }
        gather(m, image, py, first, end, factors, scratch.pixels.data(), scratch.covered.data());
        if (mode == BlendMode::Alpha) {
            OverRow(row, pixels, count);
        } else {
            for (std::size_t i = 0; i < count; ++i)
                if (scratch.covered[i] != 0)
                    row[i] = SpritePixel(row[i], pixels[i], mode);
        }
    }
    return true;
}

} // namespace Vantorel::Raster
