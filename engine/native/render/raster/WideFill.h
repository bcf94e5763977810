#pragma once

// Opaque fills of 32-bit pixels with wide stores, shared by the backends that
// draw into memory of their own (SDL's window surface, the Win32 DIB).
//
// A row is stored in 16-byte (SSE2, the x86-64 baseline) or 32-byte (AVX2,
// where the processor has it) blocks: its first and last block unaligned, the
// ones between aligned; the first and last may overlap the next one, storing
// the same pixel twice, never a byte outside the row. Rows shorter than a
// block take two smaller stores the same way. For the short rows of a game's
// rectangles this is several times faster than a head and tail stored pixel
// by pixel up to an aligned middle (which was measured too); the plain loop of
// unknown length is left one store a pixel by the compiler at -O2. A fill whose pixel has four equal bytes
// (black, white with alpha) is a memset, which the C library does best of all.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
#include <immintrin.h>
#define VANTOREL_WIDE_FILL_SSE2 1
#endif
#if defined(VANTOREL_WIDE_FILL_SSE2) && (defined(__GNUC__) || defined(__clang__))
#define VANTOREL_WIDE_FILL_AVX2 1
#endif

namespace Vantorel::WideFill {

// The reference the wide fills must match, kept for tests and benchmarks.
inline void ScalarRow(std::uint32_t* row, std::size_t count, std::uint32_t pixel)
{
    for (std::size_t i = 0; i < count; ++i)
        row[i] = pixel;
}

inline bool HasEqualBytes(std::uint32_t pixel)
{
    return pixel == (pixel & 0xFFu) * 0x01010101u;
}

namespace Detail {

// Bytes from at to the first multiple of `block` after it (1..block).
inline std::size_t AfterBoundary(const std::uint8_t* at, std::size_t block)
{
    return block - reinterpret_cast<std::uintptr_t>(at) % block;
}

#if defined(VANTOREL_WIDE_FILL_SSE2)
// Rows shorter than a wide store: two 8-byte stores that meet or overlap
// inside the row, or the one pixel.
inline void ShortRow(std::uint32_t* row, std::size_t count, __m128i wide, std::uint32_t pixel)
{
    if (count >= 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row), wide);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + count - 2), wide);
    } else if (count == 1) {
        row[0] = pixel;
    }
}

inline void Sse2Rows(std::uint8_t* first, std::ptrdiff_t pitch, std::size_t rows, std::size_t count,
                     std::uint32_t pixel)
{
    const __m128i wide = _mm_set1_epi32(static_cast<int>(pixel));
    for (std::size_t y = 0; y < rows; ++y, first += pitch) {
        auto* const row = reinterpret_cast<std::uint32_t*>(first);
        if (count < 4) {
            ShortRow(row, count, wide, pixel);
            continue;
        }
        // The first and last four pixels stored unaligned, aligned blocks between.
        std::uint8_t* const last = first + (count - 4) * 4;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first), wide);
        for (std::uint8_t* block = first + AfterBoundary(first, 16); block < last; block += 16)
            _mm_store_si128(reinterpret_cast<__m128i*>(block), wide);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last), wide);
    }
}
#endif

#if defined(VANTOREL_WIDE_FILL_AVX2)
__attribute__((target("avx2"))) inline void Avx2Rows(std::uint8_t* first, std::ptrdiff_t pitch,
                                                     std::size_t rows, std::size_t count, std::uint32_t pixel)
{
    const __m256i wide = _mm256_set1_epi32(static_cast<int>(pixel));
    const __m128i half = _mm256_castsi256_si128(wide);
    for (std::size_t y = 0; y < rows; ++y, first += pitch) {
        auto* const row = reinterpret_cast<std::uint32_t*>(first);
        if (count >= 8) {
            std::uint8_t* const last = first + (count - 8) * 4;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(first), wide);
            for (std::uint8_t* block = first + AfterBoundary(first, 32); block < last; block += 32)
                _mm256_store_si256(reinterpret_cast<__m256i*>(block), wide);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(last), wide);
        } else if (count >= 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row), half);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + count - 4), half);
        } else {
            ShortRow(row, count, half, pixel);
        }
    }
}

inline bool HasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

} // namespace Detail

// rows rows of count pixels from first, each pitch bytes after the one before
// it, take the pixel.
inline void FillRows(std::uint8_t* first, std::ptrdiff_t pitch, std::size_t rows, std::size_t count,
                     std::uint32_t pixel)
{
    if (rows == 0 || count == 0)
        return;
#if defined(VANTOREL_WIDE_FILL_AVX2)
    if (Detail::HasAvx2()) {
        Detail::Avx2Rows(first, pitch, rows, count, pixel);
        return;
    }
#endif
#if defined(VANTOREL_WIDE_FILL_SSE2)
    Detail::Sse2Rows(first, pitch, rows, count, pixel);
#else
    for (std::size_t y = 0; y < rows; ++y, first += pitch)
        ScalarRow(reinterpret_cast<std::uint32_t*>(first), count, pixel);
#endif
}

inline void FillRow(std::uint32_t* row, std::size_t count, std::uint32_t pixel)
{
    FillRows(reinterpret_cast<std::uint8_t*>(row), 0, 1, count, pixel);
}

// The same fill as FillRows, as memset when the pixel's four bytes are equal:
// one call for the whole block when the rows are contiguous.
inline void ClearRows(std::uint8_t* first, std::ptrdiff_t pitch, std::size_t rows, std::size_t count,
                      std::uint32_t pixel)
{
    if (rows == 0 || count == 0)
        return;
    if (!HasEqualBytes(pixel)) {
        FillRows(first, pitch, rows, count, pixel);
        return;
    }
    const int byte = static_cast<int>(pixel & 0xFFu);
    const std::size_t rowBytes = count * 4;
    if (pitch == static_cast<std::ptrdiff_t>(rowBytes)) {
        std::memset(first, byte, rowBytes * rows);
        return;
    }
    for (std::size_t y = 0; y < rows; ++y, first += pitch)
        std::memset(first, byte, rowBytes);
}

} // namespace Vantorel::WideFill
