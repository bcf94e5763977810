#pragma once

// Sprites drawn into rows of 32-bit pixels, shared by the backends that draw
// into memory of their own (SDL's window surface, the Win32 DIB).
//
// A sprite maps its destination rectangle onto a source rectangle of an
// image, nearest neighbour. It covers the destination pixels whose centres
// fall inside [x, x + w) x [y, y + h), and covered pixel (px, py) shows
// source column floor(sx) + floor(frac(sx) + (px + 0.5 - x) * sw / w) (for a
// whole sx: sx + floor((px + 0.5 - x) * sw / w)), kept inside the source
// rectangle's columns floor(sx) .. ceil(sx + sw) - 1, and the row likewise;
// all in double. So a cell of a sheet shows only its own pixels wherever it
// lands: edges cut by truncation would take in a pixel whose centre lies
// before x, and its source column is then the neighbouring cell's. The
// column of every destination pixel is worked out once per sprite into a
// table, and the row once per destination row, so the chosen pixel is
// exactly that of the formula (a fixed-point step drifts at the edges of
// large scales) and the per-pixel loop only looks up. A sprite drawn one to
// one at a whole or simply fractional place (SourceAxis::OneToOne) has its
// table counted up from the first pixel, which is then exactly the formula
// too.
//
// The image is premultiplied; each byte blends as s + d * (255 - sa) / 255,
// rounded, which is exactly a copy for an opaque pixel. Rows whose source
// pixels are all opaque, untinted, one to one, are copied whole (memcpy).
// A tint multiplies the source by the tint colour premultiplied by its
// opacity, so the result stays premultiplied and the tint's a scales the
// opacity. The fourth byte of the destination takes the same blend as the
// colour bytes (a window ignores it).
#include "render/DrawList.h"
#include "render/Image.h"
#include "render/raster/Divide255.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vantorel::SpriteBlit {

// Where the colour bytes of a 32-bit destination pixel are: 0xXXRRGGBB (the
// Win32 DIB, SDL's usual window surface) or 0xXXBBGGRR.
enum class ChannelOrder { Xrgb, Xbgr };

// The pixels drawn into: pixel (originX, originY) of the window at `pixels`,
// `width` x `height` of them, rows `pitch` bytes apart. Nothing outside is
// touched.
struct Target {
    std::uint8_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ChannelOrder order = ChannelOrder::Xrgb;
};

// The pixels [first, end) a sprite covers along one axis, those whose
// centres fall inside [position, position + size), within [low, high).
// Empty (first == end) for a NaN or an infinite position.
struct Covered {
    std::int64_t first = 0;
    std::int64_t end = 0;
};

inline Covered CoveredPixels(float position, float size, std::int64_t low, std::int64_t high)
{
    // Centre p + 0.5 >= position from p = ceil(position - 0.5) on; the end
    // likewise. Compared in double before converting, so that far-off values
    // never overflow.
    const double start = std::ceil(static_cast<double>(position) - 0.5);
    const double stop = std::ceil(static_cast<double>(position) + static_cast<double>(size) - 0.5);
    if (!(start < static_cast<double>(high) && stop > static_cast<double>(low) && start < stop))
        return {low, low};
    return {start > static_cast<double>(low) ? static_cast<std::int64_t>(start) : low,
            stop < static_cast<double>(high) ? static_cast<std::int64_t>(stop) : high};
}

// One axis of the mapping from covered destination pixels to source pixels.
class SourceAxis {
  public:
    // For covered pixels up to `lastCovered`.
    SourceAxis(float source, float sourceSize, float destination, float destinationSize,
               std::int64_t lastCovered)
        : start(std::floor(static_cast<double>(source))), offset(static_cast<double>(source) - start),
          last(std::max(start,
                        std::ceil(static_cast<double>(source) + static_cast<double>(sourceSize)) - 1.0)),
          size(sourceSize), place(destination), span(destinationSize)
    {
        // A covered pixel's centre is not before the destination's start, so
        // its place along the source is never before the source's start
        // either (rounding keeps the sign). And the mapping never decreases
        // (each step of it rounds monotonically): when the last pixel is
        // inside the source rectangle, every pixel is, and the common case (a
        // whole sx) skips the clamp and the offset.
        //
        // One to one (sw == w, whole, at most 65536), from a whole sx, at an
        // x that is a multiple of 1/512 below 2^23, every step is exact: the
        // centre's distance from x has at most 33 bits, times sw at most 49,
        // and the quotient is that distance again. Pixel first + i then
        // shows Of(first) + i, and its centre before x + w keeps it inside.
        const double fine = static_cast<double>(destination) * 512.0;
        oneToOne = offset == 0.0 && sourceSize == destinationSize && sourceSize <= 65536.0f &&
                   std::floor(sourceSize) == sourceSize && std::fabs(destination) < 8388608.0f &&
                   std::floor(fine) == fine;
        plain = oneToOne || (offset == 0.0 && Unclamped(lastCovered) <= last);
    }

    // True when covered pixel p + i shows Of(p) + i.
    bool OneToOne() const { return oneToOne; }

    // The source pixel covered destination pixel `pixel` shows: never outside
    // the source rectangle, whatever the rounding at its far edge.
    double Of(std::int64_t pixel) const
    {
        if (plain)
            return start + std::floor(Along(pixel));
        return std::clamp(Unclamped(pixel), start, last);
    }

  private:
    double Along(std::int64_t pixel) const
    {
        return (static_cast<double>(pixel) + 0.5 - static_cast<double>(place)) * static_cast<double>(size) /
               static_cast<double>(span);
    }
    double Unclamped(std::int64_t pixel) const { return start + std::floor(offset + Along(pixel)); }

    double start;  // floor(sx)
    double offset; // sx - floor(sx), 0 for a whole sx
    double last;   // the last pixel of the source rectangle
    float size;
    float place;
    float span;
    bool plain = false;
    bool oneToOne = false;
};

using Raster::RoundDivide255;

// RoundDivide255 in the two 16-bit lanes of a word (each at most 255 * 255).
constexpr std::uint32_t RoundDivideLanes255(std::uint32_t lanes)
{
    return Raster::DivideLanes255(lanes + 0x007F007Fu);
}

// A premultiplied source pixel over the destination, every byte.
constexpr std::uint32_t Over(std::uint32_t source, std::uint32_t destination)
{
    const std::uint32_t keep = 255u - (source >> 24);
    const std::uint32_t even = RoundDivideLanes255((destination & 0x00FF00FFu) * keep);
    const std::uint32_t odd = RoundDivideLanes255(((destination >> 8) & 0x00FF00FFu) * keep);
    // No byte carries: a premultiplied byte plus what is kept of the
    // destination's is at most 255.
    return source + (even | odd << 8);
}

// 0xAARRGGBB as the destination orders its bytes.
template <ChannelOrder Order> constexpr std::uint32_t InOrder(std::uint32_t pixel)
{
    if constexpr (Order == ChannelOrder::Xrgb)
        return pixel;
    else
        return (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
}

// The tint's factor for each byte of a destination-ordered pixel: the colour
// premultiplied by the tint's opacity, the opacity itself for the alpha.
struct TintFactors {
    std::uint32_t byte[4] = {255, 255, 255, 255};
};

inline TintFactors MakeTintFactors(Color tint, ChannelOrder order)
{
    const std::uint32_t a = tint.a;
    const std::uint32_t r = RoundDivide255(tint.r * a);
    const std::uint32_t g = RoundDivide255(tint.g * a);
    const std::uint32_t b = RoundDivide255(tint.b * a);
    TintFactors factors;
    factors.byte[0] = order == ChannelOrder::Xrgb ? b : r;
    factors.byte[1] = g;
    factors.byte[2] = order == ChannelOrder::Xrgb ? r : b;
    factors.byte[3] = a;
    return factors;
}

constexpr std::uint32_t Tinted(std::uint32_t pixel, const TintFactors& factors)
{
    std::uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t byte = (pixel >> (8 * i)) & 0xFFu;
        out |= RoundDivide255(byte * factors.byte[i]) << (8 * i);
    }
    return out;
}

namespace Detail {

// What one sprite's rows share once its columns are known.
struct Span {
    const Image* image = nullptr;
    const std::int32_t* columns = nullptr; // the source column of each drawn pixel
    std::size_t count = 0;
    bool contiguous = false; // columns[i] == columns[0] + i
    TintFactors tint;
};

template <ChannelOrder Order, bool Tint>
void BlendRow(std::uint32_t* destination, const std::uint32_t* source, const Span& span)
{
    for (std::size_t i = 0; i < span.count; ++i) {
        std::uint32_t pixel = InOrder<Order>(source[span.columns[i]]);
        if constexpr (Tint)
            pixel = Tinted(pixel, span.tint);
        const std::uint32_t alpha = pixel >> 24;
        if (alpha == 255)
            destination[i] = pixel;
        else if (alpha != 0)
            destination[i] = Over(pixel, destination[i]);
    }
}

#if defined(__SSE2__)
// Over() for a run of source pixels in the destination's order, four at a
// time (each byte in a 16-bit lane, the division by 255 as in Over), then
// the rest one by one; groups of four clear pixels are skipped. Exactly Over
// for premultiplied pixels.
// NOLINTBEGIN(portability-simd-intrinsics)
inline void OverRun(std::uint32_t* destination, const std::uint32_t* source, std::size_t count)
{
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i round = _mm_set1_epi16(127);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i alpha = _mm_and_si128(s, alphaMask);
        const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero));
        if (clear == 0xFFFF)
            continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i));
        // 255 - alpha in both 16-bit halves of each pixel's 32-bit lane.
        const __m128i a = _mm_srli_epi32(s, 24);
        const __m128i keep = _mm_sub_epi16(full, _mm_or_si128(a, _mm_slli_epi32(a, 16)));
        const auto half = [&](__m128i bytes, __m128i factor) {
            return Raster::DivideLanes255(_mm_add_epi16(_mm_mullo_epi16(bytes, factor), round));
        };
        const __m128i low = half(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(keep, keep));
        const __m128i high = half(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(keep, keep));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i),
                         _mm_add_epi8(s, _mm_packus_epi16(low, high)));
    }
    for (; i < count; ++i) {
        const std::uint32_t pixel = source[i];
        if ((pixel >> 24) == 255)
            destination[i] = pixel;
        else if ((pixel >> 24) != 0)
            destination[i] = Over(pixel, destination[i]);
    }
}
// NOLINTEND(portability-simd-intrinsics)
#endif

template <ChannelOrder Order, bool Tint>
void Row(std::uint32_t* destination, const Span& span, std::int32_t sourceRow)
{
    const std::uint32_t* source = span.image->Row(sourceRow);
#if defined(__SSE2__)
    if constexpr (Order == ChannelOrder::Xrgb && !Tint) {
        if (span.contiguous && span.image->opaqueRows[static_cast<std::size_t>(sourceRow)] == 0) {
            OverRun(destination, source + span.columns[0], span.count);
            return;
        }
    }
#endif
    if (!Tint && span.contiguous && span.image->opaqueRows[static_cast<std::size_t>(sourceRow)] != 0) {
        const std::uint32_t* from = source + span.columns[0];
        if constexpr (Order == ChannelOrder::Xrgb) {
            std::memcpy(destination, from, span.count * 4);
        } else {
            for (std::size_t i = 0; i < span.count; ++i)
                destination[i] = InOrder<Order>(from[i]);
        }
        return;
    }
    BlendRow<Order, Tint>(destination, source, span);
}

} // namespace Detail

// Draws the sprite, clipped to the target. Nothing for a size that is not
// positive on either rectangle, a tint with a = 0, or an empty image; a
// destination pixel whose source pixel is outside the image is left alone.
// `columns` is scratch space, kept by the caller so that a frame of many
// sprites allocates once.
inline void Draw(const Target& target, const Image& image, const Sprite& sprite,
                 std::vector<std::int32_t>& columns)
{
    if (!sprite.Visible() || image.width <= 0 || image.height <= 0 || target.pixels == nullptr ||
        image.opaqueRows.size() != static_cast<std::size_t>(image.height))
        return;
    const Covered across =
        CoveredPixels(sprite.x, sprite.w, target.originX, std::int64_t{target.originX} + target.width);
    const Covered down =
        CoveredPixels(sprite.y, sprite.h, target.originY, std::int64_t{target.originY} + target.height);
    const std::int64_t left = across.first;
    const std::int64_t right = across.end;
    const std::int64_t top = down.first;
    const std::int64_t bottom = down.end;
    if (left >= right || top >= bottom)
        return;

    // The columns grow with px, so those inside the image are one run.
    const SourceAxis horizontal(sprite.sx, sprite.sw, sprite.x, sprite.w, right - 1);
    columns.clear();
    std::int64_t first = right;
    bool contiguous = true;
    if (horizontal.OneToOne()) {
        const double base = horizontal.Of(left);
        const double from = std::max(static_cast<double>(left), static_cast<double>(left) - base);
        const double to = std::min(static_cast<double>(right),
                                   static_cast<double>(left) + static_cast<double>(image.width) - base);
        if (!(from < to))
            return;
        first = static_cast<std::int64_t>(from);
        columns.resize(static_cast<std::size_t>(static_cast<std::int64_t>(to) - first));
        auto column = static_cast<std::int32_t>(base + static_cast<double>(first - left));
        for (std::int32_t& c : columns)
            c = column++;
    } else {
        for (std::int64_t px = left; px < right; ++px) {
            const double u = horizontal.Of(px);
            if (u >= 0.0 && u < static_cast<double>(image.width)) {
                if (columns.empty())
                    first = px;
                columns.push_back(static_cast<std::int32_t>(u));
            } else if (!columns.empty()) {
                break;
            }
        }
        if (columns.empty())
            return;
        for (std::size_t i = 1; i < columns.size() && contiguous; ++i)
            contiguous = columns[i] == columns[0] + static_cast<std::int32_t>(i);
    }

    Detail::Span span;
    span.image = &image;
    span.columns = columns.data();
    span.count = columns.size();
    span.contiguous = contiguous;
    const Color tint = sprite.tint;
    const bool tinted = !(tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255);
    span.tint = MakeTintFactors(tint, target.order);

    using RowFunction = void (*)(std::uint32_t*, const Detail::Span&, std::int32_t);
    RowFunction row = nullptr;
    if (target.order == ChannelOrder::Xrgb)
        row = tinted ? &Detail::Row<ChannelOrder::Xrgb, true> : &Detail::Row<ChannelOrder::Xrgb, false>;
    else
        row = tinted ? &Detail::Row<ChannelOrder::Xbgr, true> : &Detail::Row<ChannelOrder::Xbgr, false>;

    const SourceAxis vertical(sprite.sy, sprite.sh, sprite.y, sprite.h, bottom - 1);
    std::uint8_t* const column = target.pixels + (first - target.originX) * 4;
    if (vertical.OneToOne()) {
        const double base = vertical.Of(top);
        const double from = std::max(static_cast<double>(top), static_cast<double>(top) - base);
        const double to = std::min(static_cast<double>(bottom),
                                   static_cast<double>(top) + static_cast<double>(image.height) - base);
        if (!(from < to))
            return;
        const auto start = static_cast<std::int64_t>(from);
        const auto end = static_cast<std::int64_t>(to);
        std::uint8_t* line = column + (start - target.originY) * target.pitch;
        auto v = static_cast<std::int32_t>(base + static_cast<double>(start - top));
        for (std::int64_t py = start; py < end; ++py, line += target.pitch)
            row(reinterpret_cast<std::uint32_t*>(line), span, v++);
        return;
    }
    std::uint8_t* line = column + (top - target.originY) * target.pitch;
    for (std::int64_t py = top; py < bottom; ++py, line += target.pitch) {
        const double v = vertical.Of(py);
        if (v >= 0.0 && v < static_cast<double>(image.height))
            row(reinterpret_cast<std::uint32_t*>(line), span, static_cast<std::int32_t>(v));
    }
}

} // namespace Vantorel::SpriteBlit
