/*
 * Draws small sprites through Painter into an in-memory canvas of one background colour and
 * compares the pixels that result with hand-written positions, with SpriteBlit::Draw or with
 * Reference::Sprite. The tests share one order: build an Image, put a Painter over a canvas, fill
 * in DrawOptions, then check the DrawRefusal that DrawSprite returns along with the pixels.
 * Counting the pixels that differ from the background shows that nothing outside the expected ones
 * was touched. The random tests start from fixed seeds, so the case number in a failure message
 * leads back to the same case on the same standard library.
 */
#include "render/raster/Painter.h"
#include "render/raster/Reference.h"
#include "render/raster/SpriteBlit.h"

#include "RasterCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace Vantorel;
using namespace Vantorel::Raster;

namespace {

constexpr std::uint32_t kBackground = 0xFF102030u;

// Callers pass width * height pixels, row by row from the top; the count is not checked here.
// MarkOpaqueRows comes last, once the size and the pixels are in place, so a test that edits
// pixels afterwards has to call it again.
Image MakeImage(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels = pixels;
    image.MarkOpaqueRows();
    return image;
}

// Premultiplied pixels: alpha 0, 255 and between all common.
Image RandomImage(int width, int height, std::mt19937& random)
{
    std::vector<std::uint32_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        // One pick in four gives alpha 0, one a random alpha from 0 to 255 and two give 255, so
        // about half of the pixels are opaque.
        const std::uint32_t pick = random() % 4;
        const std::uint32_t a = pick == 0 ? 0 : pick == 1 ? static_cast<std::uint32_t>(random() % 256) : 255;
        // A premultiplied channel may not exceed its alpha, so it is drawn from 0 to a: with alpha
        // 64, random() % 65 gives at most 64. Alpha 0 forces 0 without using up a random number.
        const auto channel = [&] { return a == 0 ? 0u : static_cast<std::uint32_t>(random() % (a + 1)); };
        // C++ does not fix the order in which the three channel() calls run, so the image can
        // differ between compilers. That is harmless as long as tests compare two renderings of
        // the same image and not fixed colours.
        pixels.push_back(a << 24 | channel() << 16 | channel() << 8 | channel());
    }
    return MakeImage(width, height, pixels);
}

// A pixel drawn in exactly the background colour counts as untouched, so sprites whose pixels are
// counted exactly must not contain that colour.
int Changed(const RasterCanvas& canvas)
{
    int changed = 0;
    for (const std::uint32_t p : canvas.pixels)
        changed += p != kBackground ? 1 : 0;
    return changed;
}

} // namespace

TEST(RasterSprite, QuarterTurnsLandOnExactPixels)
{
    // A 2x1 sprite, its top-left corner at (5, 3): each quarter turn puts its
    // two pixels on two exact pixels and touches nothing else.
    const std::uint32_t a = 0xFF112233u;
    const std::uint32_t b = 0xFF445566u;
    const Image image = MakeImage(2, 1, {a, b});
    struct Case {
        float rotation;
        // The canvas pixels where a, the sprite's left pixel, and b, its right one, must land.
        int ax, ay, bx, by;
    };
    // Pi in float is slightly off, so the sine and cosine of these turns are not exact zeros and
    // ones. The pixels must still come out whole.
    const float quarter = std::numbers::pi_v<float> / 2;
    // Traced for the first case: the centre of a lies (0.5, 0.5) from the corner, and a clockwise
    // quarter turn with y pointing down takes (x, y) to (-y, x), so it lands at (4.5, 3.5), in
    // pixel (4, 3). The centre of b goes from (1.5, 0.5) to (-0.5, 1.5), which is (4.5, 4.5), in
    // pixel (4, 4).
    const Case cases[] = {
        {quarter, 4, 3, 4, 4},     // clockwise: along the sprite is down the screen
        {2 * quarter, 4, 2, 3, 2}, // half a turn
        {3 * quarter, 5, 2, 5, 1}, // three quarters
        {-quarter, 5, 2, 5, 1},    // the same, the other way
        {4 * quarter, 5, 3, 6, 3}, // a whole turn (not exactly 0 in float)
        {0, 5, 3, 6, 3},
    };
    for (const Case& c : cases) {
        // Both sprite pixels are opaque, so blending and replacing must leave the same colours.
        for (const BlendMode mode : {BlendMode::Alpha, BlendMode::Replace}) {
            RasterCanvas canvas(10, 8, kBackground);
            Painter painter(canvas.Surface());
            painter.SetBlendMode(mode);
            DrawOptions options;
            options.rotation = c.rotation;
            ASSERT_EQ(painter.DrawSprite(image, 5, 3, options), DrawRefusal::None);
            EXPECT_EQ(canvas.At(c.ax, c.ay), a) << c.rotation;
            EXPECT_EQ(canvas.At(c.bx, c.by), b) << c.rotation;
            EXPECT_EQ(Changed(canvas), 2) << c.rotation;
        }
    }
}

TEST(RasterSprite, FlippedSheetCellShowsItsOwnPixelsMirrored)
{
    // Two 2x2 cells side by side; the right one drawn about its middle (origin
    // (1, 1) at (4, 4)), flipped either way or both.
    const Image sheet = MakeImage(4, 2,
                                  {0xFFFF0000u, 0xFFFE0000u, 0xFF000010u, 0xFF000011u, //
                                   0xFFFD0000u, 0xFFFC0000u, 0xFF000020u, 0xFF000021u});
    // Reads pixel (x, y) of the right cell, which starts at column 2 of a sheet four pixels wide:
    // cell(1, 0) is pixels[3], 0xFF000011.
    const auto cell = [&](int x, int y) { return sheet.pixels[static_cast<std::size_t>(y * 4 + 2 + x)]; };
    struct Case {
        float scaleX, scaleY;
        int x33, y33; // the cell pixel at (3, 3); the other three follow
    };
    // The cell covers columns and rows 3 and 4. With scaleX -1, the centre of column 3 lies at
    // 3.5, half a pixel left of the origin's place, and maps back to 1 + 0.5 = 1.5 in the cell, so
    // column 1 shows there and x33 is 1.
    const Case cases[] = {{1, 1, 0, 0}, {-1, 1, 1, 0}, {1, -1, 0, 1}, {-1, -1, 1, 1}};
    for (const Case& c : cases) {
        RasterCanvas canvas(8, 8, kBackground);
        Painter painter(canvas.Surface());
        DrawOptions options;
        options.source = SourceRect{2, 0, 2, 2};
        options.scaleX = c.scaleX;
        options.scaleY = c.scaleY;
        options.originX = 1;
        options.originY = 1;
        ASSERT_EQ(painter.DrawSprite(sheet, 4, 4, options), DrawRefusal::None);
        EXPECT_EQ(canvas.At(3, 3), cell(c.x33, c.y33));
        EXPECT_EQ(canvas.At(4, 3), cell(1 - c.x33, c.y33));
        EXPECT_EQ(canvas.At(3, 4), cell(c.x33, 1 - c.y33));
        EXPECT_EQ(canvas.At(4, 4), cell(1 - c.x33, 1 - c.y33));
        EXPECT_EQ(Changed(canvas), 4);
    }
    // At fractional places, scales and turns, flipped, it never shows the
    // neighbouring cell.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 300; ++i) {
        RasterCanvas canvas(24, 24, kBackground);
        Painter painter(canvas.Surface());
        DrawOptions options;
        options.source = SourceRect{2, 0, 2, 2};
        // Sizes run from 0.6 to 4.6 times. The different steps for the two signs bring up no flip,
        // either flip and both flips over the loop.
        options.scaleX = (i % 2 == 0 ? -1.0f : 1.0f) * (0.6f + 4 * unit(random));
        options.scaleY = (i % 3 == 0 ? -1.0f : 1.0f) * (0.6f + 4 * unit(random));
        // Every fourth case stays unturned; its number is even, so it is also flipped in x. The
        // others turn by anything up to 6.3, just over a full circle.
        options.rotation = i % 4 == 0 ? 0.0f : 6.3f * unit(random);
        options.originX = 2 * unit(random);
        options.originY = 2 * unit(random);
        ASSERT_EQ(painter.DrawSprite(sheet, 8 + 8 * unit(random), 8 + 8 * unit(random), options),
                  DrawRefusal::None);
        // The left cell's pixels have a red byte of at least 0xFC and the right cell's have 0, so
        // red in a drawn pixel betrays a sample from the wrong cell. The background has red 0x10
        // itself and is therefore let through by its full value.
        for (const std::uint32_t p : canvas.pixels)
            ASSERT_TRUE(p == kBackground || (p & 0x00FF0000u) == 0) << "case " << i;
    }
}

TEST(RasterSprite, OriginAndScalePlaceTheCell)
{
    // 2x2 scaled by 2 (and by 3 x 1), its centre (1, 1) at (10, 10).
    const Image image = MakeImage(2, 2, {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u});
    struct Case {
        float scaleX, scaleY;
        bool turned; // by a whole turn, so it takes the general path
    };
    // Each scale is drawn unturned and after a whole turn, and both must fill exactly the same
    // pixels.
    for (const Case c : {Case{2, 2, false}, Case{2, 2, true}, Case{3, 1, false}, Case{3, 1, true}}) {
        RasterCanvas canvas(20, 20, kBackground);
        Painter painter(canvas.Surface());
        DrawOptions options;
        options.scaleX = c.scaleX;
        options.scaleY = c.scaleY;
        options.originX = 1;
        options.originY = 1;
        options.rotation = c.turned ? 2 * std::numbers::pi_v<float> : 0.0f;
        ASSERT_EQ(painter.DrawSprite(image, 10, 10, options), DrawRefusal::None);
        // The origin is the sprite's middle, so w and h are half its drawn size. At scale 3 by 1
        // it fills columns 7 to 12 and rows 9 and 10.
        const int w = static_cast<int>(c.scaleX), h = static_cast<int>(c.scaleY);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= 10 - w && x < 10 + w && y >= 10 - h && y < 10 + h;
                // Each sprite pixel fills one quarter of the drawn area, and the two comparisons
                // pick the quarter: canvas pixel (12, 9) is right of and above the middle, giving
                // index 0 * 2 + 1 = 1, the pixel 0xFF000002.
                const std::uint32_t expected =
                    inside ? image.pixels[static_cast<std::size_t>((y >= 10) * 2 + (x >= 10))] : kBackground;
                EXPECT_EQ(canvas.At(x, y), expected)
                    << x << "," << y << " scale " << c.scaleX << " turned " << c.turned;
            }
    }
}

// With neither turn nor flip, and the blend mode left as Painter starts, DrawSprite must give byte
// for byte what SpriteBlit::Draw gives for the same rectangle.
TEST(RasterSprite, UnturnedIsTodaysBlit)
{
    std::mt19937 random(9);
    const Image image = RandomImage(7, 5, random);
    // On a 32 by 24 canvas these places let sprites of up to 21 by 15 pixels hang over the edges
    // or miss the canvas altogether, so cutting at the borders is compared too.
    std::uniform_real_distribution<float> place(-6.0f, 30.0f);
    for (int i = 0; i < 300; ++i) {
        const float scale = static_cast<float>(1 + i % 3);
        const float x = place(random), y = place(random);
        const float ox = static_cast<float>(i % 4), oy = static_cast<float>(i % 2);
        const Color tint = i % 5 == 0 ? Color{200, 100, 50, 180} : Color{255, 255, 255, 255};
        RasterCanvas drawn(32, 24, kBackground), blitted(32, 24, kBackground);
        Painter painter(drawn.Surface());
        DrawOptions options;
        options.scaleX = scale;
        options.scaleY = scale;
        options.originX = ox;
        options.originY = oy;
        options.tint = tint;
        ASSERT_EQ(painter.DrawSprite(image, x, y, options), DrawRefusal::None);
        SpriteBlit::Target target;
        target.pixels = reinterpret_cast<std::uint8_t*>(blitted.pixels.data());
        // The pitch is in bytes, four for each of the 32 pixels in a row.
        target.pitch = 32 * 4;
        target.width = 32;
        target.height = 24;
        std::vector<std::int32_t> columns;
        // SpriteBlit has no origin, so it is worked into the corner here: with x 10, origin 2 and
        // scale 3 the left edge is 10 - 2 * 3 = 4, and the width is 7 * 3 = 21.
        SpriteBlit::Draw(target, image,
                         Sprite{0, 0, 7, 5, x - ox * scale, y - oy * scale, 7 * scale, 5 * scale, tint},
                         columns);
        ASSERT_EQ(drawn.pixels, blitted.pixels) << "case " << i;
    }
}

// Draws each sprite once with Painter and once with Reference::Sprite and wants equal bytes. The
// reference is given the transform from Painter::SpriteTransform, so a mistake in that function
// would reach both sides; the tests with hand-written positions are the ones that pin the placing.
TEST(RasterSprite, TurnedSpritesMatchTheReferenceInEveryMode)
{
    std::mt19937 random(21);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Image image = RandomImage(9, 6, random);
    int drawn = 0;
    for (int i = 0; i < 400; ++i) {
        const auto mode = static_cast<BlendMode>(i % 4);
        // The channel order changes every four cases, so each run of eight cases pairs all four
        // blend mode values with both orders.
        const ChannelOrder order = i % 8 < 4 ? ChannelOrder::Xrgb : ChannelOrder::Xbgr;
        DrawOptions options;
        options.rotation = i % 16 == 0 ? 0.0f : 7 * unit(random) - 3.5f;
        options.scaleX = (unit(random) < 0.3f ? -1.0f : 1.0f) * (0.3f + 3 * unit(random));
        options.scaleY = (unit(random) < 0.3f ? -1.0f : 1.0f) * (0.3f + 3 * unit(random));
        options.originX = 9 * unit(random);
        options.originY = 6 * unit(random);
        // Every third case uses a part of the image with fractional edges, from 1.5 to 8 across
        // and 0.25 to 5.25 down, which cuts through image pixels.
        options.source = i % 3 == 0 ? SourceRect{1.5f, 0.25f, 6.5f, 5.0f} : SourceRect{};
        options.tint = i % 5 == 0 ? Color{90, 200, 255, 140} : Color{255, 255, 255, 255};
        const float x = 40 * unit(random) - 4, y = 30 * unit(random) - 4;
        RasterCanvas fast(36, 28, kBackground), slow(36, 28, kBackground);
        Surface surface = fast.Surface(order);
        // The clip is smaller than the canvas, and the reference gets the same one, so a pixel
        // drawn outside it shows up as a difference.
        surface.clip = PixelRect{2, 1, 33, 26};
        Painter painter(surface);
        painter.SetBlendMode(mode);
        ASSERT_EQ(painter.DrawSprite(image, x, y, options), DrawRefusal::None);
        Surface reference = slow.Surface(order);
        reference.clip = surface.clip;
        // DrawSprite takes a default SourceRect as the whole image; the reference has to be given
        // those 9 by 6 pixels in full.
        const SourceRect source = i % 3 == 0 ? options.source : SourceRect{0, 0, 9, 6};
        const Affine toWindow = Painter::SpriteTransform(Affine{}, x, y, options);
        // Only the comparison is left out: the sprite has already been drawn and accepted above.
        // Such a case does not add to drawn either.
        if (mode == BlendMode::Alpha && toWindow.AxisAligned() && toWindow.a > 0 && toWindow.d > 0)
            continue; // SpriteBlit's own tests hold that path
        Reference::Sprite(reference, image, source, toWindow, options.tint, mode);
        ASSERT_EQ(fast.pixels, slow.pixels) << "case " << i;
        drawn += Changed(fast) > 0 ? 1 : 0;
    }
    // Two blank canvases are equal as well, so without this count the test would pass even if
    // every sprite missed the clip.
    EXPECT_GT(drawn, 250); // most cases land in the clip
}

TEST(RasterSprite, BadOptionsDrawNothing)
{
    const Image image = MakeImage(2, 2, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string name;
        // Gets x as well as the options, because the position is an argument of DrawSprite and not
        // part of DrawOptions.
        std::function<void(DrawOptions&, float&)> change;
        DrawRefusal expected;
    };
    // Scale 0 is refused as NotPositive although negative scales are accepted as flips. The value
    // 1e30 is finite in float, so it is OutOfRange and not NotFinite. A scale of 1e-8 is not 0,
    // but on both axes it gives a determinant of 1e-16, which is reported as Singular.
    const Case cases[] = {
        {"scale 0", [](DrawOptions& o, float&) { o.scaleX = 0; }, DrawRefusal::NotPositive},
        {"NaN rotation", [&](DrawOptions& o, float&) { o.rotation = nan; }, DrawRefusal::NotFinite},
        {"infinite origin",
         [](DrawOptions& o, float&) { o.originY = std::numeric_limits<float>::infinity(); },
         DrawRefusal::NotFinite},
        {"x at 1e30", [](DrawOptions&, float& x) { x = 1e30f; }, DrawRefusal::OutOfRange},
        {"scale 1e30", [](DrawOptions& o, float&) { o.scaleY = 1e30f; }, DrawRefusal::OutOfRange},
        {"negative source",
         [](DrawOptions& o, float&) {
             o.source = SourceRect{0, 0, -1, 2};
         },
         DrawRefusal::NotPositive},
        {"vanishing scale", [](DrawOptions& o, float&) { o.scaleX = o.scaleY = 1e-8f; },
         DrawRefusal::Singular},
    };
    for (const Case& c : cases) {
        RasterCanvas canvas(8, 8, kBackground);
        Painter painter(canvas.Surface());
        DrawOptions options;
        float x = 3;
        c.change(options, x);
        EXPECT_EQ(painter.DrawSprite(image, x, 3, options), c.expected) << c.name;
        EXPECT_EQ(Changed(canvas), 0) << c.name;
    }
}

// Taking one edge and leaving out the opposite one lets two sprites side by side, flipped alike,
// fill a pixel centre on their common edge exactly once, with neither a gap nor a double blend.
TEST(RasterSprite, ItsBoxIsHalfOpen)
{
    // Flipped, a 1x1 sprite at (1.5, 0.5) covers x in (0.5, 1.5] and y in
    // [0.5, 1.5): the centres (1.5, 0.5) and (0.5, 0.5) lie on its edges, and
    // only the first is in (s = 0 there, s = 1 = its width at the other).
    const Image image = MakeImage(1, 1, {0xFF0000FFu});
    for (const BlendMode mode : {BlendMode::Alpha, BlendMode::Replace}) {
        RasterCanvas canvas(4, 3, kBackground);
        Painter painter(canvas.Surface());
        painter.SetBlendMode(mode);
        DrawOptions options;
        options.scaleX = -1;
        ASSERT_EQ(painter.DrawSprite(image, 1.5f, 0.5f, options), DrawRefusal::None);
        EXPECT_EQ(canvas.At(1, 0), 0xFF0000FFu);
        EXPECT_EQ(Changed(canvas), 1);
    }
}
