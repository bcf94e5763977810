#pragma once

// The division by 255 of every blend, exact and without a divide, so the
// blend loops vectorise: x / 255 == (x + 1 + (x >> 8)) >> 8 for every x a
// blend makes (at most 255 * 255 + 127, and in fact for x < 65535). Callers
// add 127 first to round to nearest.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vantorel::Raster {

constexpr std::uint32_t Divide255(std::uint32_t x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

// x / 255 rounded to nearest, for x <= 255 * 255.
constexpr std::uint32_t RoundDivide255(std::uint32_t x)
{
    return Divide255(x + 127);
}

// Divide255 in each of the two 16-bit lanes of a word (bytes 0 and 2 of the
// answer; each lane at most 255 * 255 + 127).
constexpr std::uint32_t DivideLanes255(std::uint32_t lanes)
{
    return ((lanes + 0x00010001u + ((lanes >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

#if defined(__SSE2__)
// NOLINTBEGIN(portability-simd-intrinsics)
// Divide255 in each 16-bit lane (each at most 255 * 255 + 127, so no lane
// overflows on the way).
inline __m128i DivideLanes255(__m128i t)
{
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_srli_epi16(t, 8)), 8);
}
// NOLINTEND(portability-simd-intrinsics)
#endif

} // namespace Vantorel::Raster
