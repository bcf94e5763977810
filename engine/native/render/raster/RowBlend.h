#pragma once

// A colour with opacity blended over rows of 32-bit pixels whose four channels
// are whole bytes (any byte order: every byte is blended alike, so the source
// pixel only has to be mapped to the surface's format first). Each byte comes
// out exactly as Blend (render/PixelMath.h) gives it.
//
// Two bytes are blended at a time in the 16-bit lanes of a 32-bit word; with
// SSE2, eight at a time; the division by 255 is Divide255.h's.
#include "render/raster/Divide255.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vantorel::Raster {

// What BlendRow needs of the source: its bytes times alpha, plus the rounding
// term, in the 16-bit lanes the bytes are blended in.
struct BlendSource {
    std::uint32_t evenLanes = 0; // bytes 0 and 2
    std::uint32_t oddLanes = 0;  // bytes 1 and 3
    std::uint32_t inverse = 0;   // 255 - alpha
};

constexpr BlendSource MakeBlendSource(std::uint32_t pixel, std::uint8_t alpha)
{
    const std::uint32_t a = alpha;
    return BlendSource{(pixel & 0x00FF00FFu) * a + 0x007F007Fu,
                       ((pixel >> 8) & 0x00FF00FFu) * a + 0x007F007Fu, 255u - a};
}

constexpr std::uint32_t BlendPixel(std::uint32_t destination, const BlendSource& source)
{
    const std::uint32_t even =
        DivideLanes255((destination & 0x00FF00FFu) * source.inverse + source.evenLanes);
    const std::uint32_t odd =
        DivideLanes255(((destination >> 8) & 0x00FF00FFu) * source.inverse + source.oddLanes);
    return even | (odd << 8);
}

// Blends the source over count pixels (no alignment needed).
inline void BlendRow(std::uint32_t* pixels, std::size_t count, const BlendSource& source)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Twice as fast as the 32-bit lanes below on the benchmark's scene, and
    // every x86-64 processor has SSE2.
    // NOLINTBEGIN(portability-simd-intrinsics)
    // Four pixels a time: their 16 bytes widened to 16-bit lanes, two registers.
    const auto lane = [](std::uint32_t lanes, int shift) {
        return static_cast<short>((lanes >> shift) & 0xFFFFu);
    };
    // The products for bytes 0, 1, 2, 3 of one pixel, repeated for two pixels.
    const __m128i product =
        _mm_setr_epi16(lane(source.evenLanes, 0), lane(source.oddLanes, 0), lane(source.evenLanes, 16),
                       lane(source.oddLanes, 16), lane(source.evenLanes, 0), lane(source.oddLanes, 0),
                       lane(source.evenLanes, 16), lane(source.oddLanes, 16));
    const __m128i inverse = _mm_set1_epi16(static_cast<short>(source.inverse));
    const __m128i zero = _mm_setzero_si128();
    // Eight bytes widened to 16-bit lanes, blended: t = d * (255 - a) + s * a
    // + 127, then t / 255. No lane goes past 255 * 255 + 127, so the
    // (saturating) add never saturates; clang-tidy cannot place a diagnostic
    // on the plain add.
    const auto blendHalf = [&](__m128i bytes) {
        return DivideLanes255(_mm_adds_epu16(_mm_mullo_epi16(bytes, inverse), product));
    };
    for (; i + 4 <= count; i += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        const __m128i low = blendHalf(_mm_unpacklo_epi8(four, zero));
        const __m128i high = blendHalf(_mm_unpackhi_epi8(four, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_packus_epi16(low, high));
    }
    // NOLINTEND(portability-simd-intrinsics)
#endif
    for (; i < count; ++i)
        pixels[i] = BlendPixel(pixels[i], source);
}

} // namespace Vantorel::Raster
