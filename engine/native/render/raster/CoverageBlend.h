#pragma once

// A colour blended over a row of 32-bit pixels (whole-byte channels, any byte
// order) through a row of antialiasing coverage: pixel i takes the opacity
// alpha * coverage[i] / 255 (rounded), and each byte comes out exactly as
// Blend (render/PixelMath.h) gives it for that opacity. Coverage 0 leaves a
// pixel as it is; a fully covered opaque pixel becomes the colour.
//
// Without branches per pixel (glyph edges make them unpredictable): with SSE2
// four pixels at a time, skipping groups of four that have no coverage.
#include "render/raster/RowBlend.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vantorel::Raster {

// (alpha * coverage + 127) / 255, exact.
constexpr std::uint32_t CoverageOpacity(std::uint32_t alpha, std::uint32_t coverage)
{
    return RoundDivide255(alpha * coverage);
}

#if defined(__SSE2__)
// NOLINTBEGIN(portability-simd-intrinsics)
namespace Detail {

// Two pixels' bytes in 16-bit lanes blended toward the source by the opacities.
inline __m128i BlendTwo(__m128i destination, __m128i source, __m128i opacity)
{
    const __m128i kept = _mm_mullo_epi16(destination, _mm_sub_epi16(_mm_set1_epi16(255), opacity));
    const __m128i t =
        _mm_add_epi16(_mm_add_epi16(kept, _mm_mullo_epi16(source, opacity)), _mm_set1_epi16(127));
    return DivideLanes255(t);
}

} // namespace Detail
// NOLINTEND(portability-simd-intrinsics)
#endif

inline void BlendCoverageRow(std::uint32_t* pixels, const std::uint8_t* coverage, std::size_t count,
                             std::uint32_t pixel, std::uint8_t alpha)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // NOLINTBEGIN(portability-simd-intrinsics)
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi16(127);
    const __m128i opacityOf = _mm_set1_epi16(static_cast<short>(alpha));
    // The source's bytes in 16-bit lanes, two pixels' worth.
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(pixel)), zero);
    // t = d * (255 - o) + s * o + 127 is at most 255 * 255 + 127: no lane overflows.
    for (; i + 4 <= count; i += 4) {
        std::uint32_t four = 0;
        std::memcpy(&four, coverage + i, sizeof four);
        if (four == 0)
            continue;
        // The four opacities in 16-bit lanes 0..3, then each spread over its
        // pixel's four byte lanes.
        const __m128i covered = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
        const __m128i opacity = DivideLanes255(_mm_add_epi16(_mm_mullo_epi16(covered, opacityOf), rounding));
        const __m128i pairs = _mm_unpacklo_epi16(opacity, opacity); // o0 o0 o1 o1 o2 o2 o3 o3
        const __m128i low = _mm_unpacklo_epi32(pairs, pairs);       // o0 x4, o1 x4
        const __m128i high = _mm_unpackhi_epi32(pairs, pairs);      // o2 x4, o3 x4
        const __m128i destination = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        const __m128i blended =
            _mm_packus_epi16(Detail::BlendTwo(_mm_unpacklo_epi8(destination, zero), source, low),
                             Detail::BlendTwo(_mm_unpackhi_epi8(destination, zero), source, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), blended);
    }
    // NOLINTEND(portability-simd-intrinsics)
#endif
    for (; i < count; ++i) {
        // Opacity 0 gives the destination back exactly, so no branch is needed.
        const auto opacity = static_cast<std::uint8_t>(CoverageOpacity(alpha, coverage[i]));
        pixels[i] = BlendPixel(pixels[i], MakeBlendSource(pixel, opacity));
    }
}

} // namespace Vantorel::Raster
