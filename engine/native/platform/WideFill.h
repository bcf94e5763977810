#pragma once

// Opaque fills of 32-bit pixels with wide stores, shared by the backends that
// draw into memory of their own (SDL's window surface, the Win32 DIB).
//
// A row is stored pixel by pixel up to the first 16-byte boundary, then in
// aligned 16-byte (SSE2, the x86-64 baseline) or 32-byte (AVX2, where the
// processor has it) blocks, then pixel by pixel again: every pixel of the row
// is written exactly once and none outside it. The plain loop of unknown
// length is left one store a pixel by the compiler at -O2; these blocks run at
// about the memory's speed. A fill whose pixel has four equal bytes (black,
// white with alpha) is a memset, which the C library does best of all.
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

// Pixels from row up to the next 16-byte boundary (0..3), at most count.
inline std::size_t HeadTo16(const std::uint32_t* row, std::size_t count)
{
    const std::size_t misalign = (reinterpret_cast<std::uintptr_t>(row) / 4) & 3u;
    const std::size_t head = (4 - misalign) & 3u;
    return head < count ? head : count;
}

#if defined(VANTOREL_WIDE_FILL_SSE2)
inline void Sse2Row(std::uint32_t* row, std::size_t count, __m128i wide, std::uint32_t pixel)
{
    // Rows of pixels are 4-byte aligned; a row that is not (never in a
    // surface) is simply stored one by one.
    if ((reinterpret_cast<std::uintptr_t>(row) & 3u) != 0) {
        ScalarRow(row, count, pixel);
        return;
    }
    const std::size_t head = HeadTo16(row, count);
    for (std::size_t i = 0; i < head; ++i)
        row[i] = pixel;
    row += head;
    count -= head;
    std::uint32_t* const blocksEnd = row + (count & ~std::size_t{3});
    for (; row != blocksEnd; row += 4)
        _mm_store_si128(reinterpret_cast<__m128i*>(row), wide);
    for (std::size_t i = 0; i < (count & 3u); ++i)
        row[i] = pixel;
}

inline void Sse2Rows(std::uint8_t* first, std::ptrdiff_t pitch, std::size_t rows, std::size_t count,
                     std::uint32_t pixel)
{
    const __m128i wide = _mm_set1_epi32(static_cast<int>(pixel));
    for (std::size_t y = 0; y < rows; ++y, first += pitch)
        Sse2Row(reinterpret_cast<std::uint32_t*>(first), count, wide, pixel);
}
#endif

#if defined(VANTOREL_WIDE_FILL_AVX2)
__attribute__((target("avx2"))) inline void Avx2Rows(std::uint8_t* first, std::ptrdiff_t pitch,
                                                     std::size_t rows, std::size_t count, std::uint32_t pixel)
{
    const __m256i wide = _mm256_set1_epi32(static_cast<int>(pixel));
    const __m128i half = _mm256_castsi256_si128(wide);
    for (std::size_t y = 0; y < rows; ++y, first += pitch) {
        auto* row = reinterpret_cast<std::uint32_t*>(first);
        std::size_t left = count;
        if ((reinterpret_cast<std::uintptr_t>(row) & 3u) != 0) {
            ScalarRow(row, left, pixel);
            continue;
        }
        const std::size_t head = HeadTo16(row, left);
        for (std::size_t i = 0; i < head; ++i)
            row[i] = pixel;
        row += head;
        left -= head;
        // One 16-byte store to reach a 32-byte boundary, when that is still in the row.
        if ((reinterpret_cast<std::uintptr_t>(row) & 16u) != 0 && left >= 4) {
            _mm_store_si128(reinterpret_cast<__m128i*>(row), half);
            row += 4;
            left -= 4;
        }
        std::uint32_t* const blocksEnd = row + (left & ~std::size_t{7});
        for (; row != blocksEnd; row += 8)
            _mm256_store_si256(reinterpret_cast<__m256i*>(row), wide);
        left &= 7u;
        if (left >= 4) {
            _mm_store_si128(reinterpret_cast<__m128i*>(row), half);
            row += 4;
            left -= 4;
        }
        for (std::size_t i = 0; i < left; ++i)
            row[i] = pixel;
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
