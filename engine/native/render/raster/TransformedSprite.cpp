#include "render/raster/TransformedSprite.h"

#include "render/raster/SpriteBlit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vantorel::Raster {

namespace {

constexpr double kMaxIndex = 2147483647.0;

// Where a window pixel row's centre line is inside the band low <= a * X + k < high.
// The first pixel whose centre is at or after x, kept within [low, high].
inline std::int64_t CentreCeil(double x, std::int64_t low, std::int64_t high)
{
    const double v = std::clamp(x - 0.5, static_cast<double>(low), static_cast<double>(high));
    const auto truncated = static_cast<std::int64_t>(v);
    return truncated + (static_cast<double>(truncated) < v ? 1 : 0);
}

inline void Band(double a, double inverse, double k, double low, double high, double& from, double& to)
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
// Pixels [from, to) of row py, all covered, their source pixels all inside
// the image: MapPixel without its tests, into `out`. Exactly MapPixel's
// mapping: the same products and sums in the same order (no fused
// multiply-add on this baseline), truncated alike. `unclamped` when no pixel
// of the run needs the clamp to the rectangle's last column or row (its two
// ends do not, and s and t are monotonic between them).
template <ChannelOrder Order, bool Tint>
void CoveredSpan(const SpriteMapping& m, const Image& image, std::int64_t py, std::int64_t from,
                 std::int64_t to, const SpriteBlit::TintFactors& tint, bool unclamped, std::uint32_t* out)
{
    const Affine& inv = m.toSource;
    const double y = static_cast<double>(py) + 0.5;
    const double rowS = inv.c * y + inv.e;
    const double rowT = inv.d * y + inv.f;
    const std::int64_t width = image.width;
    const std::uint32_t* const base = image.pixels.data() + std::int64_t{m.firstRow} * width + m.firstColumn;
    double x = static_cast<double>(from) + 0.5; // exact: a whole number and a half
    std::int64_t px = from;
#if defined(__SSE2__)
    // Four pixels a step; columns and rows fit 15 bits, so one multiply-add
    // of 16-bit halves gives row * width + column.
    // NOLINTBEGIN(portability-simd-intrinsics)
    if (unclamped && width <= 32767 && image.height <= 32768) {
        const __m128d stepA = _mm_set1_pd(inv.a);
        const __m128d stepB = _mm_set1_pd(inv.b);
        const __m128d startS = _mm_set1_pd(rowS);
        const __m128d startT = _mm_set1_pd(rowT);
        const __m128i rowWidth =
            _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(width) << 16 | 1u));
        __m128d low = _mm_setr_pd(x, x + 1.0);
        __m128d high = _mm_setr_pd(x + 2.0, x + 3.0);
        const __m128d four = _mm_set1_pd(4.0);
        alignas(16) std::int32_t index[4];
        for (; px + 4 <= to; px += 4, x += 4.0) {
            const __m128i s =
                _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(stepA, low), startS)),
                                   _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(stepA, high), startS)));
            const __m128i t =
                _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(stepB, low), startT)),
                                   _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(stepB, high), startT)));
            low = _mm_add_pd(low, four);
            high = _mm_add_pd(high, four);
            _mm_store_si128(reinterpret_cast<__m128i*>(index),
                            _mm_madd_epi16(_mm_or_si128(s, _mm_slli_epi32(t, 16)), rowWidth));
            for (int k = 0; k < 4; ++k) {
                std::uint32_t pixel = SpriteBlit::InOrder<Order>(base[index[k]]);
                if constexpr (Tint)
                    pixel = SpriteBlit::Tinted(pixel, tint);
                out[k] = pixel;
            }
            out += 4;
        }
    }
    // NOLINTEND(portability-simd-intrinsics)
#endif
    for (; px < to; ++px, x += 1.0) {
        const double s = inv.a * x + rowS;
        const double t = inv.b * x + rowT;
        const std::int64_t column = std::min(static_cast<std::int32_t>(s), m.lastColumn);
        const std::int64_t row = std::min(static_cast<std::int32_t>(t), m.lastRow);
        std::uint32_t pixel = SpriteBlit::InOrder<Order>(base[row * width + column]);
        if constexpr (Tint)
            pixel = SpriteBlit::Tinted(pixel, tint);
        *out++ = pixel;
    }
}

// 0 when the centre x of a row (whose s and t at x = 0 are rowS and rowT) is
// not covered, 1 when it is, 3 when it is but its column or row is clamped to
// the rectangle's last. The sums as MapPixel's.
inline int Cover(const SpriteMapping& m, double x, double rowS, double rowT)
{
    const double s = m.toSource.a * x + rowS;
    const double t = m.toSource.b * x + rowT;
    if (!InsideSource(m, s, t))
        return 0;
    return s >= m.lastColumn + 1.0 || t >= m.lastRow + 1.0 ? 3 : 1;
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
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) ||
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
    if (!(top < bottom) ||
        !(std::max<double>(clip.left, minX - 1.0) < std::min<double>(clip.right, maxX + 1.0)))
        return true;

    const bool tinted = !(tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255);
    const SpriteBlit::TintFactors factors = SpriteBlit::MakeTintFactors(tint, surface.order);
    // Every pixel of the source rectangle inside the image: no pixel needs
    // the image's bounds checked (the usual sheet cell).
    const bool inImage = m.firstColumn >= 0 && m.firstRow >= 0 &&
                         std::int64_t{m.firstColumn} + m.lastColumn < image.width &&
                         std::int64_t{m.firstRow} + m.lastRow < image.height;
    using GatherFunction =
        void (*)(const SpriteMapping&, const Image&, std::int64_t, std::int64_t, std::int64_t,
                 const SpriteBlit::TintFactors&, std::uint32_t*, std::uint8_t*);
    GatherFunction gather = nullptr;
    if (surface.order == ChannelOrder::Xrgb)
        gather = tinted ? &Gather<ChannelOrder::Xrgb, true> : &Gather<ChannelOrder::Xrgb, false>;
    else
        gather = tinted ? &Gather<ChannelOrder::Xbgr, true> : &Gather<ChannelOrder::Xbgr, false>;
    using SpanFunction = void (*)(const SpriteMapping&, const Image&, std::int64_t, std::int64_t,
                                  std::int64_t, const SpriteBlit::TintFactors&, bool, std::uint32_t*);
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
    for (auto py = static_cast<std::int64_t>(top); py < static_cast<std::int64_t>(bottom); ++py) {
        const double y = static_cast<double>(py) + 0.5;
        const double rowS = inv.c * y + inv.e;
        const double rowT = inv.d * y + inv.f;
        double from = -1e300;
        double to = 1e300;
        Band(inv.a, inverseA, rowS, m.lowS, m.highS, from, to);
        Band(inv.b, inverseB, rowT, m.lowT, m.highT, from, to);
        if (!(from <= to + 2.0))
            continue;
        const std::int64_t left = clip.left;
        const std::int64_t right = clip.right;
        if (!inImage) {
            // The general gather tests every pixel the bands give, and one
            // more each side.
            const std::int64_t first = std::max(left, CentreCeil(from, left, right) - 1);
            const std::int64_t end = std::min(right, CentreCeil(to, left, right) + 1);
            if (first >= end)
                continue;
            const auto count = static_cast<std::size_t>(end - first);
            gather(m, image, py, first, end, factors, scratch.pixels.data(), scratch.covered.data());
            std::uint32_t* const row = surface.Row(static_cast<std::int32_t>(py)) + first;
            const std::uint32_t* const pixels = scratch.pixels.data();
            for (std::size_t i = 0; i < count; ++i)
                if (scratch.covered[i] != 0)
                    row[i] = SpritePixel(row[i], pixels[i], mode);
            continue;
        }
        // The covered pixels are a run (s and t each grow or fall along the
        // row). The bands give its ends but for rounding; the exact test
        // (MapPixel's) confirms them, which almost always holds (so the
        // branches are predictable), or moves them until it does. The ends
        // also say whether any pixel needs the clamp to the last column or row.
        int atFirst = 0;
        int atLast = 0;
        const auto cover = [&](std::int64_t px) {
            return Cover(m, static_cast<double>(px) + 0.5, rowS, rowT);
        };
        std::int64_t first = CentreCeil(from, left, right);
        std::int64_t end = std::max(first, CentreCeil(to, left, right));
        if (first < end) {
            atFirst = cover(first);
            atLast = cover(end - 1);
        }
        const bool confirmed = first < end && atFirst != 0 && atLast != 0 &&
                               (first == left || cover(first - 1) == 0) && (end == right || cover(end) == 0);
        if (!confirmed) {
            first = std::max(left, first - 2);
            end = std::min(right, end + 2);
            while (first < end && cover(first) == 0)
                ++first;
            while (end > first && cover(end - 1) == 0)
                --end;
            if (first >= end)
                continue;
            atFirst = cover(first);
            atLast = cover(end - 1);
        }
        const auto count = static_cast<std::size_t>(end - first);
        std::uint32_t* const row = surface.Row(static_cast<std::int32_t>(py)) + first;
        const std::uint32_t* const pixels = scratch.pixels.data();
        span(m, image, py, first, end, factors, atFirst != 3 && atLast != 3, scratch.pixels.data());
        if (mode == BlendMode::Alpha) {
            OverRow(row, pixels, count);
        } else {
            for (std::size_t i = 0; i < count; ++i)
                row[i] = SpritePixel(row[i], pixels[i], mode);
        }
    }
    return true;
}

} // namespace Vantorel::Raster
