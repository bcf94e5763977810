/*
 * Draws sprites with the blitter and checks the result pixel by pixel. The table and random tests
 * give the same background to Reference, a slow model computed per destination pixel, and to
 * Blitted, which calls the real Draw; the two buffers must then be equal. The other tests work out
 * the expected pixels themselves: a plain copy, a target inside a larger buffer, and one cell of a
 * sheet judged by SpriteCells::Check. Generators have fixed seeds, so adding or moving a random
 * draw changes everything drawn after it.
 */
#include "render/raster/SpriteBlit.h"

#include "SpriteCells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace Vantorel;
using SpriteBlit::ChannelOrder;

namespace {

// Row-major index, computed in 64 bits before the conversion. At(3, 2, 16) is 35, and At(0,
// height, width) is the pixel count of a whole buffer, which is how the tests size theirs.
std::size_t At(std::int64_t x, std::int64_t y, std::int64_t width)
{
    return static_cast<std::size_t>(y * width + x);
}

// Divides by 255 to the nearest whole number for products of two bytes: 128 * 128 = 16384 gives
// 64, and 255 * 255 gives 255. 255 is odd, so there are no ties to decide.
std::uint32_t Round255(std::uint32_t x)
{
    return (x + 127) / 255;
}

// The source pixel a covered destination pixel shows along one axis: the
// pixel under the centre's place in the source rectangle, counted from
// floor(source) and kept inside the rectangle's pixels.
double SourcePixel(float source, float sourceSize, float place, float size, std::int64_t pixel)
{
    // The max keeps the clamp range valid: with source 5 and size 1e-30 the sum is still 5 in
    // double, so ceil minus 1 would give 4, below first, and std::clamp needs its low bound not
    // above the high one.
    const double first = std::floor(double(source));
    const double last = std::max(first, std::ceil(double(source) + double(sourceSize)) - 1);
    // Distance from the sprite's edge to the pixel's centre, scaled to source units. With source
    // 2, sourceSize 5, place 1 and size 15, pixel 4 gives 3.5 * 5 / 15 = 1.17, so source pixel 2 +
    // 1 = 3.
    const double along = (double(pixel) + 0.5 - double(place)) * double(sourceSize) / double(size);
    return std::clamp(first + std::floor(double(source) - first + along), first, last);
}

// The sprite drawn straight from its definition, one destination pixel at a
// time: which pixels it covers (those whose centres are inside the
// destination rectangle), the source pixel of each, the tint premultiplied
// and the blend of every byte.
void Reference(std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height,
               const Image& image, const Sprite& s, ChannelOrder order)
{
    // Written as a negated "all positive" so that a NaN size is turned away too. Such sprites, and
    // those with tint alpha 0, must leave the background exactly as it was.
    if (!(s.sw > 0 && s.sh > 0 && s.w > 0 && s.h > 0) || s.tint.a == 0)
        return;
    const std::uint32_t ta = s.tint.a;
    // The image's colours are already multiplied by their own alpha, so the tint's must be
    // multiplied by the tint's alpha before the two are combined. The tint {90, 255, 10, 77}
    // becomes 27, 77, 3.
    const std::uint32_t tr = Round255(s.tint.r * ta);
    const std::uint32_t tg = Round255(s.tint.g * ta);
    const std::uint32_t tb = Round255(s.tint.b * ta);
    for (std::int64_t py = 0; py < height; ++py) {
        for (std::int64_t px = 0; px < width; ++px) {
            const double cx = double(px) + 0.5;
            const double cy = double(py) + 0.5;
            // Half-open: a centre on the left or top edge is covered, one on the right or bottom
            // edge is not. With x 4.5 and w 8, pixels 4 to 11 are covered; pixel 12 has its centre
            // at 12.5, the right edge, and is left out.
            if (!(cx >= s.x && cx < double(s.x) + double(s.w) && cy >= s.y && cy < double(s.y) + double(s.h)))
                continue;
            const double u = SourcePixel(s.sx, s.sw, s.x, s.w, px);
            const double v = SourcePixel(s.sy, s.sh, s.y, s.h, py);
            // SourcePixel clamps to the source rectangle, not to the image, so a place beyond the
            // image is still possible here and keeps the background. For source -4 and size 24
            // drawn one to one on a 16 wide image, columns 0 to 3 and 20 to 23 stay untouched.
            if (u < 0 || v < 0 || u >= image.width || v >= image.height)
                continue;
            const std::uint32_t source =
                image.pixels[At(static_cast<std::int64_t>(u), static_cast<std::int64_t>(v), image.width)];
            const std::uint32_t sa = Round255((source >> 24) * ta);
            const std::uint32_t sr = Round255(((source >> 16) & 0xFF) * tr);
            const std::uint32_t sg = Round255(((source >> 8) & 0xFF) * tg);
            const std::uint32_t sb = Round255((source & 0xFF) * tb);
            std::uint32_t& d = pixels[At(px, py, width)];
            // Only red and blue trade places between the two orders; green stays at bit 8 and the
            // top byte at 24. The image itself is read the same way for both.
            const int rShift = order == ChannelOrder::Xrgb ? 16 : 0;
            const int bShift = order == ChannelOrder::Xrgb ? 0 : 16;
            // Source-over with a premultiplied source. The sum never carries into the next byte: a
            // channel is at most sa, because image and tint colours are at most their alphas, and
            // the background's share is at most 255 - sa. With sa 0 the old byte survives
            // unchanged, with sa 255 it vanishes.
            const auto blend = [&](std::uint32_t channel, int shift) {
                return (channel + Round255(((d >> shift) & 0xFF) * (255 - sa))) << shift;
            };
            // All four bytes are computed from the old d before it is assigned, so no blend sees
            // another's result.
            d = blend(sa, 24) | blend(sr, rShift) | blend(sg, 8) | blend(sb, bShift);
        }
    }
}

Image MakeImage(std::int32_t width, std::int32_t height, std::mt19937& random, bool opaque)
{
    Image image;
    image.width = width;
    image.height = height;
    for (std::int32_t i = 0; i < width * height; ++i) {
        // Alpha 0, 255 and between all common; colours premultiplied.
        const std::uint32_t pick = random() % 4;
        // A quarter of the pixels get alpha 255, a quarter 0 and the rest a random value, so both
        // extremes occur often. With `opaque` every alpha is 255.
        const std::uint32_t a = opaque || pick == 0 ? 255 : pick == 1 ? 0 : random() % 256;
        // A channel is drawn from 0 to a, never above it. Reference's blend needs this to stay
        // within a byte.
        const auto channel = [&] { return a == 0 ? 0u : static_cast<std::uint32_t>(random() % (a + 1)); };
        image.pixels.push_back(a << 24 | channel() << 16 | channel() << 8 | channel());
    }
    // Has to follow the filling: the row flags describe the finished pixels.
    image.MarkOpaqueRows();
    return image;
}

// All 32 bits are random, the top byte included, so the comparisons also cover what the blitter
// does with that byte.
std::vector<std::uint32_t> Background(std::int32_t width, std::int32_t height, std::mt19937& random)
{
    std::vector<std::uint32_t> pixels(At(0, height, width));
    for (auto& pixel : pixels)
        pixel = static_cast<std::uint32_t>(random());
    return pixels;
}

// Takes the pixels by value, so the caller's background survives and can serve Reference as well.
// The pitch is in bytes, four per pixel. The target's origin keeps its default, and since
// Reference counts from 0,0 the two can only agree if that default is zero.
std::vector<std::uint32_t> Blitted(std::vector<std::uint32_t> pixels, std::int32_t width, std::int32_t height,
                                   const Image& image, const Sprite& sprite, ChannelOrder order)
{
    SpriteBlit::Target target;
    target.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    target.pitch = width * 4;
    target.width = width;
    target.height = height;
    target.order = order;
    std::vector<std::int32_t> columns;
    SpriteBlit::Draw(target, image, sprite, columns);
    return pixels;
}

} // namespace

TEST(SpriteBlit, MatchesTheFormulaPixelForPixel)
{
    constexpr std::int32_t kWidth = 48;
    constexpr std::int32_t kHeight = 40;
    std::mt19937 random(1234);
    struct Case {
        const char* name;
        Sprite sprite;
    };
    const Color plain{255, 255, 255, 255};
    // The numbers are sx, sy, sw, sh, then x, y, w, h, then the tint. "far off" lies at 3e9,
    // beyond a 32-bit integer, and "huge scale" has a ratio of 3e60, beyond a float, yet by the
    // formula it shows image pixel (0, 0) throughout the window.
    const Case cases[] = {
        {"one to one", {0, 0, 8, 8, 4, 4, 8, 8, plain}},
        {"one to one at a fraction", {0, 0, 8, 8, 4.5f, 3.25f, 8, 8, plain}},
        {"a cell of the sheet", {8, 0, 8, 8, 10, 10, 8, 8, plain}},
        {"scaled up x3", {2, 1, 5, 4, 1, 2, 15, 12, plain}},
        {"scaled up by 2.7", {0.5f, 0.25f, 7, 6, 3.3f, 1.7f, 18.9f, 16.2f, plain}},
        {"scaled down", {0, 0, 16, 16, 5, 5, 5, 7, plain}},
        {"stretched one way", {0, 0, 16, 2, 0, 0, 40, 30, plain}},
        {"clipped left and top", {0, 0, 16, 16, -9.5f, -3, 32, 32, plain}},
        {"clipped right and bottom", {0, 0, 16, 16, 30, 28, 32, 32, plain}},
        {"larger than the window", {0, 0, 16, 16, -100, -100, 300, 300, plain}},
        {"source partly outside the image", {-4, -4, 24, 24, 0, 0, 24, 24, plain}},
        {"source wholly outside the image", {40, 40, 8, 8, 0, 0, 8, 8, plain}},
        {"tinted", {0, 0, 16, 16, 2, 2, 16, 16, {200, 100, 50, 255}}},
        {"tint opacity", {0, 0, 16, 16, 2, 2, 16, 16, {255, 255, 255, 128}}},
        {"tint and opacity, scaled", {0, 0, 16, 16, 2, 2, 23, 31, {90, 255, 10, 77}}},
        {"tint opacity 1", {0, 0, 16, 16, 2, 2, 16, 16, {255, 255, 255, 1}}},
        {"tint opacity 0", {0, 0, 16, 16, 2, 2, 16, 16, {255, 255, 255, 0}}},
        {"zero width", {0, 0, 16, 16, 2, 2, 0, 16, plain}},
        {"negative source height", {0, 0, 16, -16, 2, 2, 16, 16, plain}},
        {"far off", {0, 0, 16, 16, 3e9f, 0, 16, 16, plain}},
        {"huge scale", {0, 0, 1e-30f, 1e-30f, 0, 0, 3e30f, 3e30f, plain}},
    };
    for (const bool opaque : {false, true}) {
        const Image image = MakeImage(16, 16, random, opaque);
        for (const ChannelOrder order : {ChannelOrder::Xrgb, ChannelOrder::Xbgr}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (opaque ? ", opaque image" : ", alpha image") +
                             (order == ChannelOrder::Xrgb ? ", xrgb" : ", xbgr"));
                const std::vector<std::uint32_t> before = Background(kWidth, kHeight, random);
                std::vector<std::uint32_t> expected = before;
                Reference(expected, kWidth, kHeight, image, c.sprite, order);
                const std::vector<std::uint32_t> drawn =
                    Blitted(before, kWidth, kHeight, image, c.sprite, order);
                // Every differing pixel is counted but only the first three are printed. The check
                // is an EXPECT, so the remaining cases still run.
                std::size_t wrong = 0;
                for (std::size_t i = 0; i < drawn.size(); ++i) {
                    if (drawn[i] != expected[i] && ++wrong <= 3)
                        ADD_FAILURE() << "pixel " << i % kWidth << "," << i / kWidth << ": " << std::hex
                                      << drawn[i] << " instead of " << expected[i];
                }
                EXPECT_EQ(wrong, 0u);
            }
        }
    }
}

TEST(SpriteBlit, RandomSpritesMatchTheFormula)
{
    std::mt19937 random(99);
    // The window here is 40x30 and the image 11x9, so these ranges give sprites that are inside,
    // clipped or wholly outside, and source rectangles that overhang the image on each side.
    std::uniform_real_distribution<float> position(-20.0f, 60.0f);
    std::uniform_real_distribution<float> size(0.1f, 40.0f);
    std::uniform_real_distribution<float> source(-3.0f, 12.0f);
    const Image image = MakeImage(11, 9, random, false);
    for (int i = 0; i < 400; ++i) {
        const Sprite sprite{
            source(random),
            source(random),
            size(random) / 3,
            size(random) / 3,
            position(random),
            position(random),
            size(random),
            size(random),
            i % 2 ? Color{255, 255, 255, 255}
                  : Color{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                          static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())}};
        // Tint kind goes by i % 2 and order by i % 3, so any six sprites in a row cover every
        // pairing of the two.
        const ChannelOrder order = i % 3 ? ChannelOrder::Xrgb : ChannelOrder::Xbgr;
        const std::vector<std::uint32_t> before = Background(40, 30, random);
        std::vector<std::uint32_t> expected = before;
        Reference(expected, 40, 30, image, sprite, order);
        ASSERT_EQ(Blitted(before, 40, 30, image, sprite, order), expected) << "sprite " << i;
    }
}

TEST(SpriteBlit, RandomOneToOneSpritesMatchTheFormula)
{
    // Whole cells drawn at their own size, at whole, quarter and arbitrary
    // positions, partly outside the image and the window: the blitter's
    // shortcut for them must pick the pixels of the formula.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> position(-20.0f, 50.0f);
    std::uniform_int_distribution<int> cell(-4, 12);
    std::uniform_int_distribution<int> size(1, 20);
    const Image image = MakeImage(11, 9, random, false);
    for (int i = 0; i < 600; ++i) {
        // Cycles through whole, quarter and arbitrary positions: for p = 3.3 these are 3, 3.25 and
        // 3.3. Called once for x and once for y, so the two differ within a sprite.
        const auto place = [&] {
            const float p = position(random);
            return i % 3 == 0 ? std::round(p) : i % 3 == 1 ? std::round(p * 4) / 4 : p;
        };
        const auto w = static_cast<float>(size(random));
        const auto h = static_cast<float>(size(random));
        // The same w and h serve as source and destination size, which makes the scale exactly 1.
        const Sprite sprite{static_cast<float>(cell(random)),
                            static_cast<float>(cell(random)),
                            w,
                            h,
                            place(),
                            place(),
                            w,
                            h,
                            i % 2 ? Color{255, 255, 255, 255} : Color{90, 200, 255, 180}};
        const ChannelOrder order = i % 5 ? ChannelOrder::Xrgb : ChannelOrder::Xbgr;
        const std::vector<std::uint32_t> before = Background(40, 30, random);
        std::vector<std::uint32_t> expected = before;
        Reference(expected, 40, 30, image, sprite, order);
        ASSERT_EQ(Blitted(before, 40, 30, image, sprite, order), expected)
            << "sprite " << i << " at " << sprite.x << "," << sprite.y;
    }
}

TEST(SpriteBlit, OpaqueUntintedIsACopyAndPlainWhiteTintChangesNothing)
{
    std::mt19937 random(7);
    const Image image = MakeImage(16, 16, random, true);
    // Guards the premise: all 16 rows must be marked opaque, otherwise the test would not be about
    // opaque rows at all.
    ASSERT_EQ(image.opaqueRows, std::vector<std::uint8_t>(16, 1));
    const std::vector<std::uint32_t> before = Background(20, 20, random);
    const std::vector<std::uint32_t> drawn = Blitted(
        before, 20, 20, image, {3, 2, 10, 12, 5, 4, 10, 12, {255, 255, 255, 255}}, ChannelOrder::Xrgb);
    for (std::int32_t y = 0; y < 20; ++y) {
        for (std::int32_t x = 0; x < 20; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 4 && y < 16;
            // Expected without Reference: destination (5, 4) shows image pixel (3, 2), and (14,
            // 15) shows (12, 13).
            const std::uint32_t want =
                inside ? image.pixels[At(x - 5 + 3, y - 4 + 2, 16)] : before[At(x, y, 20)];
            ASSERT_EQ(drawn[At(x, y, 20)], want) << x << "," << y;
        }
    }
}

TEST(SpriteBlit, TouchesNothingOutsideItsTarget)
{
    // A target that is a window onto a larger buffer: the blitter must keep to it.
    std::mt19937 random(3);
    const Image image = MakeImage(8, 8, random, true);
    // Every image pixel has alpha 255 in its top byte, so none can equal this fill value and any
    // stray write shows.
    std::vector<std::uint32_t> buffer(30 * 30, 0x12345678u);
    SpriteBlit::Target target;
    // The target starts at buffer pixel (10, 10), while the pitch stays that of the whole 30 pixel
    // row. The origin makes this corner window pixel (100, 200).
    target.pixels = reinterpret_cast<std::uint8_t*>(buffer.data() + 10 * 30 + 10);
    target.pitch = 30 * 4;
    target.originX = 100;
    target.originY = 200;
    target.width = 10;
    target.height = 10;
    std::vector<std::int32_t> columns;
    // Covers window pixels 90 to 129 by 190 to 229, past the target on all four sides. Buffer
    // column x is window column x + 90, hence x pixels into the sprite, so the source column is x
    // * 8 / 40: 2 for x = 10.
    SpriteBlit::Draw(target, image, {0, 0, 8, 8, 90, 190, 40, 40, {255, 255, 255, 255}}, columns);
    for (std::int32_t y = 0; y < 30; ++y) {
        for (std::int32_t x = 0; x < 30; ++x) {
            const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
            const std::uint32_t pixel = buffer[At(x, y, 30)];
            if (!inside)
                ASSERT_EQ(pixel, 0x12345678u) << x << "," << y;
            else
                ASSERT_EQ(pixel, image.pixels[At(x * 8 / 40, y * 8 / 40, 8)]);
        }
    }
}

TEST(SpriteBlit, ASheetCellShowsOnlyItsOwnPixelsAtFractionsAndScales)
{
    // Each case on a target at the window's corner, where the negative
    // positions are clipped, and on one that also holds negative pixels.
    struct Area {
        const char* name;
        std::int32_t originX;
        std::int32_t originY;
        std::int32_t width;
        std::int32_t height;
    };
    const Area areas[] = {{"window corner", 0, 0, 96, 96}, {"negative pixels too", -64, -64, 160, 160}};
    for (const bool alpha : {false, true}) {
        Image sheet;
        sheet.width = SpriteCells::kSheetWidth;
        sheet.height = SpriteCells::kSheetHeight;
        // SpriteCells gives colours that are not premultiplied, while Image holds premultiplied
        // ones: red 255 at alpha 128 is stored as 128.
        for (const Color& c : SpriteCells::Sheet(alpha))
            sheet.pixels.push_back(std::uint32_t{c.a} << 24 | Round255(c.r * c.a) << 16 |
                                   Round255(c.g * c.a) << 8 | Round255(c.b * c.a));
        sheet.MarkOpaqueRows();
        // The cell's row also crosses its neighbours, so it is fully opaque only without `alpha`.
        // This confirms that the two rounds really differ in the flag the blitter is given.
        ASSERT_EQ(sheet.opaqueRows[SpriteCells::kCellY], alpha ? 0 : 1);
        for (const Area& area : areas) {
            for (const SpriteCells::Case& c : SpriteCells::Cases(20, 16)) {
                SCOPED_TRACE(c.name + ", " + area.name + (alpha ? ", neighbours with alpha" : ""));
                // The fill is the Color{10, 20, 200} passed to Check below, as 0xRRGGBB under a
                // full top byte; change one and the other must follow.
                std::vector<std::uint32_t> pixels(At(0, area.height, area.width), 0xFF0A14C8u);
                SpriteBlit::Target target;
                target.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
                target.pitch = area.width * 4;
                target.originX = area.originX;
                target.originY = area.originY;
                target.width = area.width;
                target.height = area.height;
                std::vector<std::int32_t> columns;
                SpriteBlit::Draw(target, sheet, c.sprite, columns);
                // Check asks in window coordinates, so the origin is taken off to index the
                // buffer: from origin -64, window (-1, 0) is buffer (63, 64). The cell is opaque
                // in both rounds, so its colours must come out exact even beside half transparent
                // neighbours.
                EXPECT_EQ(
                    SpriteCells::Check(c.sprite, area.originX, area.originY, area.originX + area.width,
                                       area.originY + area.height, Color{10, 20, 200},
                                       [&](int x, int y) {
                                           return pixels[At(x - area.originX, y - area.originY, area.width)] &
                                                  0xFFFFFFu;
                                       }),
                    "");
            }
        }
    }
}
