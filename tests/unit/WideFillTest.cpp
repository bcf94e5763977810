// The wide fills against the plain one-store-a-pixel loop: every row length
// from 0 to 70 pixels at every start within a 32-byte block, in each of the
// store widths this machine has, with guard pixels on both sides that must
// keep their value.
#include "render/raster/WideFill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace Vantorel;

namespace {

using RowsFill = std::function<void(std::uint8_t*, std::ptrdiff_t, std::size_t, std::size_t, std::uint32_t)>;

struct Variant {
    std::string name;
    RowsFill fill;
};

std::vector<Variant> Variants()
{
    std::vector<Variant> variants{{"dispatched", WideFill::FillRows}, {"clear", WideFill::ClearRows}};
#if defined(VANTOREL_WIDE_FILL_SSE2)
    variants.push_back({"sse2", WideFill::Detail::Sse2Rows});
#endif
#if defined(VANTOREL_WIDE_FILL_AVX2)
    if (WideFill::Detail::HasAvx2())
        variants.push_back({"avx2", WideFill::Detail::Avx2Rows});
#endif
    return variants;
}

// Colours with equal and unequal bytes, and bytes that differ only in the
// top bit, so a store of the wrong lane or byte shows.
constexpr std::uint32_t kPixels[] = {0x00000000u, 0xFFFFFFFFu, 0x00FF8040u, 0xFF102030u,
                                     0x80808080u, 0x7F7F7F7Fu, 0x01020304u, 0x00FFFFFFu};
constexpr std::uint32_t kGuard = 0xDEADBEEFu;

// A buffer aligned to 32 bytes, so an offset of k pixels gives every start.
struct AlignedBuffer {
    std::vector<std::uint32_t> storage;
    std::uint32_t* base = nullptr;
    explicit AlignedBuffer(std::size_t pixels) : storage(pixels + 8, kGuard)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        base = storage.data() + ((32 - address % 32) % 32) / 4;
    }
};

TEST(WideFill, RowsMatchThePlainLoopAtEveryLengthAndStart)
{
    constexpr std::size_t kSlack = 16;
    for (const Variant& variant : Variants()) {
        for (const std::uint32_t pixel : kPixels) {
            for (std::size_t offset = 0; offset < 8; ++offset) {
                for (std::size_t count = 0; count <= 70; ++count) {
                    AlignedBuffer wide(kSlack + 80 + kSlack);
                    AlignedBuffer plain(kSlack + 80 + kSlack);
                    std::uint32_t* const at = wide.base + kSlack + offset;
                    variant.fill(reinterpret_cast<std::uint8_t*>(at), 0, 1, count, pixel);
                    WideFill::ScalarRow(plain.base + kSlack + offset, count, pixel);
                    for (std::size_t i = 0; i < kSlack + 80 + kSlack; ++i)
                        ASSERT_EQ(wide.base[i], plain.base[i])
                            << variant.name << " pixel " << std::hex << pixel << std::dec << " offset "
                            << offset << " count " << count << " index " << i;
                }
            }
        }
    }
}

TEST(WideFill, RectanglesStayInsideTheirColumnsOfEachRow)
{
    // A 37-pixel pitch puts each row at another alignment; the rectangle
    // leaves columns on both sides and rows above and below untouched.
    constexpr std::size_t kPitch = 37;
    constexpr std::size_t kRows = 12;
    for (const Variant& variant : Variants()) {
        for (const std::uint32_t pixel : {0x00000000u, 0x00123456u}) {
            for (std::size_t left = 0; left < 9; ++left) {
                for (const std::size_t count :
                     {std::size_t{1}, std::size_t{5}, std::size_t{13}, std::size_t{28}}) {
                    AlignedBuffer wide(kPitch * kRows);
                    AlignedBuffer plain(kPitch * kRows);
                    variant.fill(reinterpret_cast<std::uint8_t*>(wide.base + 2 * kPitch + left),
                                 static_cast<std::ptrdiff_t>(kPitch * 4), kRows - 4, count, pixel);
                    for (std::size_t y = 2; y < kRows - 2; ++y)
                        WideFill::ScalarRow(plain.base + y * kPitch + left, count, pixel);
                    for (std::size_t i = 0; i < kPitch * kRows; ++i)
                        ASSERT_EQ(wide.base[i], plain.base[i])
                            << variant.name << " left " << left << " count " << count << " row " << i / kPitch
                            << " column " << i % kPitch;
                }
            }
        }
    }
}

TEST(WideFill, ClearOfContiguousRowsCoversExactlyTheBlock)
{
    // Pitch equal to the row: the clear is one memset of rows * count pixels.
    for (const std::uint32_t pixel : {0x00000000u, 0xFFFFFFFFu, 0x00102030u}) {
        AlignedBuffer buffer(2 + 7 * 9 + 2);
        WideFill::ClearRows(reinterpret_cast<std::uint8_t*>(buffer.base + 2), 9 * 4, 7, 9, pixel);
        EXPECT_EQ(buffer.base[0], kGuard);
        EXPECT_EQ(buffer.base[1], kGuard);
        for (std::size_t i = 2; i < 2 + 7 * 9; ++i)
            ASSERT_EQ(buffer.base[i], pixel) << i;
        EXPECT_EQ(buffer.base[2 + 7 * 9], kGuard);
    }
}

TEST(WideFill, EqualBytesAreTheMemsetCase)
{
    EXPECT_TRUE(WideFill::HasEqualBytes(0x00000000u));
    EXPECT_TRUE(WideFill::HasEqualBytes(0xFFFFFFFFu));
    EXPECT_TRUE(WideFill::HasEqualBytes(0x80808080u));
    EXPECT_FALSE(WideFill::HasEqualBytes(0x00FFFFFFu)); // white without alpha
    EXPECT_FALSE(WideFill::HasEqualBytes(0x80808081u));
    EXPECT_FALSE(WideFill::HasEqualBytes(0x01808080u));
}

} // namespace
