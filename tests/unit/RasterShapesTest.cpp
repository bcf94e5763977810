/*
 * Checks what the raster painter draws against answers reached another way: bytes worked out by
 * hand, a plain stepping line, a reference filler, or the geometry of the shape. A test makes a
 * RasterCanvas, hands its Surface to a Painter or a CoverageRasteriser, draws, and reads the
 * pixels back. The Surface points into the canvas's own vector, so the canvas has to outlive
 * whatever draws on it. Blend mode, clip, antialiasing and transform are state of the painter, so
 * they are set before the draw they are meant for. Hard edges are compared exactly, while
 * antialiased fills may differ from the reference by one level of 255.
 */
#include "render/raster/Painter.h"
#include "render/raster/Reference.h"

#include "RasterCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Vantorel;
using namespace Vantorel::Raster;

namespace {

// Opaque, and 255 in each channel, so over black the low byte of a pixel reads directly as its
// coverage from 0 to 255.
constexpr Color kWhite{255, 255, 255, 255};

// The classic error-stepping line between two pixels, both included.
std::set<std::pair<long long, long long>> SteppedLine(long long x0, long long y0, long long x1, long long y1)
{
    std::set<std::pair<long long, long long>> pixels;
    const long long dx = std::llabs(x1 - x0);
    // Kept negative, so that one error term serves both axes: a step in x adds dy and lowers it, a
    // step in y adds dx and raises it. From (0, 0) to (3, 1), dx = 3, dy = -1 and the error starts
    // at 2, which gives (0, 0), (1, 0), (2, 1), (3, 1).
    const long long dy = -std::llabs(y1 - y0);
    const long long sx = x0 < x1 ? 1 : -1;
    const long long sy = y0 < y1 ? 1 : -1;
    long long error = dx + dy;
    for (;;) {
        // Inserted before the end test, so the last pixel is included and a line of equal ends
        // still gives its one pixel.
        pixels.insert({x0, y0});
        if (x0 == x1 && y0 == y1)
            break;
        // Taken once, before either step: the x step changes the error, and the y test must still
        // see the old value. Both tests can pass in one turn, which is a diagonal step.
        const long long twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
    return pixels;
}

// A star of `points` tips around (cx, cy): concave for inner < outer.
std::vector<Point> Star(double cx, double cy, double outer, double inner, int points, double turn)
{
    std::vector<Point> star;
    for (int i = 0; i < 2 * points; ++i) {
        // Even corners are tips and odd ones the notches between them. With 5 points that makes 10
        // corners, 36 degrees apart.
        const double r = i % 2 == 0 ? outer : inner;
        const double a = turn + std::numbers::pi * i / points;
        star.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return star;
}

// Gives the reference filler the same corners that a test passes to the painter as a plain list;
// the caller's list is left as it was.
Path PathOf(const std::vector<Point>& points)
{
    Path path;
    path.points = points;
    path.Close();
    return path;
}

// The largest difference of the low byte between two canvases, over the
// pixels `where` accepts.
int LargestDifference(
    const RasterCanvas& a, const RasterCanvas& b,
    const std::function<bool(int, int)>& where = [](int, int) { return true; })
{
    // Stays 0 if `where` accepts no pixel, so a filter that is too strict would make a comparison
    // pass. The loops run over the size of `a`, so `b` must have the same width and height.
    int largest = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (where(x, y))
                largest = std::max(largest, std::abs(Blue(a.At(x, y)) - Blue(b.At(x, y))));
    return largest;
}

} // namespace

TEST(RasterBlend, EachModeGivesItsFormulaOnKnownColours)
{
    // Colour (200, 100, 50) at alpha 128 on one pixel, with and without
    // antialiasing (a whole pixel is fully covered either way).
    struct Case {
        BlendMode mode;
        ChannelOrder order;
        std::uint32_t before;
        std::uint32_t after;
    };
    // The Alpha row for red: (200*128 + 10*127 + 127) / 255 = 26997 / 255, cut to 105 = 0x69.
    // Multiply first rounds 10*200/255 = 7.84 to 8, then blends: (8*128 + 10*127 + 127) / 255 = 9.
    // The top byte starts at 0x28 to show its own rule: Alpha blends it toward 0 (40 becomes 20),
    // Add and Multiply keep it, and Replace writes the colour's alpha, 0x80.
    const Case cases[] = {
        {BlendMode::Alpha, ChannelOrder::Xrgb, 0x280A141Eu, 0x14693C28u},    // (s*o + d*(255-o) + 127) / 255
        {BlendMode::Alpha, ChannelOrder::Xbgr, 0x281E140Au, 0x14283C69u},    // the same bytes, red low
        {BlendMode::Add, ChannelOrder::Xrgb, 0x280A141Eu, 0x286E4637u},      // d + s*o/255
        {BlendMode::Add, ChannelOrder::Xrgb, 0x28FA1482u, 0x28FF469Bu},      // saturating
        {BlendMode::Multiply, ChannelOrder::Xrgb, 0x280A141Eu, 0x28090E12u}, // Blend(d*s/255, d, o)
        {BlendMode::Replace, ChannelOrder::Xrgb, 0x280A141Eu, 0x80C86432u},  // the colour and its alpha
        {BlendMode::Replace, ChannelOrder::Xbgr, 0x280A141Eu, 0x803264C8u},
    };
    for (const bool antialias : {true, false}) {
        for (const Case& c : cases) {
            // A new canvas for each case, because blending depends on what is already in the
            // pixel.
            RasterCanvas canvas(1, 1, c.before);
            Painter painter(canvas.Surface(c.order));
            painter.SetBlendMode(c.mode);
            painter.SetAntialias(antialias);
            EXPECT_EQ(painter.FillRect(0, 0, 1, 1, Color{200, 100, 50, 128}), DrawRefusal::None);
            EXPECT_EQ(canvas.At(0, 0), c.after) << "mode " << int(c.mode) << " antialias " << antialias;
        }
    }
}

TEST(RasterBlend, PartialCoverageScalesTheOpacity)
{
    // Half a pixel of opaque white over black: opacity 128 (rounded) for Alpha
    // and Add, and Replace blends toward the colour by the coverage.
    struct Case {
        BlendMode mode;
        std::uint32_t after;
    };
    // Half of 255 is 127.5, rounded to 128, and (255*128 + 127) / 255 is 128 = 0x80. Replace
    // blends the top byte in the same way, so it also ends at 0x80. Multiply over black stays 0 at
    // any opacity.
    const Case cases[] = {{BlendMode::Alpha, 0x00808080u},
                          {BlendMode::Add, 0x00808080u},
                          {BlendMode::Replace, 0x80808080u},
                          {BlendMode::Multiply, 0x00000000u}};
    for (const Case& c : cases) {
        RasterCanvas canvas(2, 1, 0x00000000u);
        Painter painter(canvas.Surface());
        painter.SetBlendMode(c.mode);
        // The right edge at 1.5 fills pixel 0 completely and half of pixel 1, which is the one
        // checked.
        painter.FillRect(0, 0, 1.5f, 1, kWhite);
        EXPECT_EQ(canvas.At(1, 0), c.after) << int(c.mode);
    }
}

TEST(RasterLine, OnePixelHardLineIsBresenhamEverywhere)
{
    // A fixed seed, so a failure comes back with the same lines on the next run.
    std::mt19937 random(7);
    // Reaches past the 40 by 30 canvas on all sides, so lines also start or end outside it, or
    // miss it.
    std::uniform_real_distribution<float> place(-20.0f, 60.0f);
    // The second clip lies inside the canvas. A line has to keep the steps of its full length
    // there; starting afresh at the clip's edge could shift them by a pixel.
    const PixelRect clips[] = {{0, 0, 40, 30}, {5, 4, 33, 21}};
    for (const PixelRect clip : clips) {
        for (int i = 0; i < 400; ++i) {
            const float x1 = place(random), y1 = place(random), x2 = place(random), y2 = place(random);
            RasterCanvas canvas(40, 30);
            Painter painter(canvas.Surface());
            painter.SetClip(clip);
            painter.SetAntialias(false);
            ASSERT_EQ(painter.DrawLine(x1, y1, x2, y2, kWhite), DrawRefusal::None);
            // Rounds down before the cast, since a cast alone cuts toward zero: -0.5 belongs to
            // pixel -1, not to pixel 0.
            const auto line =
                SteppedLine(static_cast<long long>(std::floor(x1)), static_cast<long long>(std::floor(y1)),
                            static_cast<long long>(std::floor(x2)), static_cast<long long>(std::floor(y2)));
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) {
                    // The clip holds its left and top edges but not its right and bottom ones.
                    const bool inClip = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                    const bool expected = inClip && line.count({x, y}) != 0;
                    // The canvas starts as 0xFF000000, and a painted pixel is expected with 0 in
                    // its top byte: at full opacity Alpha gives (0*255 + 255*0 + 127) / 255 = 0
                    // there. The comparison works both ways, so a white pixel off the line fails
                    // as well as a missing one on it.
                    ASSERT_EQ(canvas.At(x, y) == 0xFFFFFFu || canvas.At(x, y) == 0x00FFFFFFu, expected)
                        << x1 << "," << y1 << " -> " << x2 << "," << y2 << " at " << x << "," << y;
                }
        }
    }
}

TEST(RasterLine, FarEndsAreSkippedNotWalked)
{
    // A line a million pixels long each way: only the steps in the clip are
    // taken, and they are the stepping loop's.
    RasterCanvas canvas(40, 30);
    Painter painter(canvas.Surface());
    painter.SetAntialias(false);
    // These ends are whole numbers that a float holds exactly, so the painter and the stepping
    // loop start from the same line. It does cross the canvas, from y of about 1.5 at x = 0 to
    // about 13.2 at x = 39.
    ASSERT_EQ(painter.DrawLine(-1000000.0f, -300007.0f, 1000003.0f, 300011.0f, kWhite), DrawRefusal::None);
    // Walked in full here, at a cost of 2,000,004 pixels in the set.
    const auto line = SteppedLine(-1000000, -300007, 1000003, 300011);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(Blue(canvas.At(x, y)) == 255, line.count({x, y}) != 0) << x << "," << y;
}

TEST(RasterLine, WideLineCoversItsRectangle)
{
    // Width 2 along y = 5 from x = 2 to 10: rows 4 and 5 fully, butt ends;
    // and turned a quarter (by swapping the ends' axes) the same columns.
    for (const bool antialias : {true, false}) {
        RasterCanvas canvas(14, 10, 0);
        Painter painter(canvas.Surface());
        painter.SetAntialias(antialias);
        // The width is centred on the line, one pixel to each side of y = 5, so it spans y = 4 to
        // 6. Every edge falls between pixels, which is why the antialiased and the hard result are
        // the same.
        painter.DrawLine(2, 5, 10, 5, kWhite, 2);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 14; ++x)
                EXPECT_EQ(Blue(canvas.At(x, y)), (y == 4 || y == 5) && x >= 2 && x < 10 ? 255 : 0)
                    << x << "," << y;
    }
}

TEST(RasterCoverage, PolygonsMatchTheReferenceWithinOneLevel)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 60; ++i) {
        // From 3 to 9 tips.
        const int tips = 3 + i % 7;
        // Below 18, with a centre between (20, 18) and (23, 21), so the star always fits in the 44
        // by 40 canvas and no clipping enters the comparison.
        const double outer = 4.0 + 14.0 * unit(random);
        const double inner = outer * (0.2 + 0.8 * unit(random)); // concave below outer
        const Path path = PathOf(
            Star(20.0 + 3 * unit(random), 18.0 + 3 * unit(random), outer, inner, tips, unit(random) * 6.0));
        RasterCanvas fast(44, 40, 0), slow(44, 40, 0);
        CoverageRasteriser rasteriser;
        const FillPaint paint = MakeFillPaint(kWhite, BlendMode::Alpha, ChannelOrder::Xrgb);
        // Called directly, without a Painter, so that only the coverage is compared. The same path
        // and paint go to both fillers, and the last argument asks for antialiasing.
        rasteriser.Fill(fast.Surface(), path, paint, true);
        Reference::Fill(slow.Surface(), path, paint, true);
        EXPECT_LE(LargestDifference(fast, slow), 1) << "star " << i;
    }
}

TEST(RasterCoverage, CircleMatchesTheReferenceAndItsArea)
{
    const double radii[] = {0.7, 3.2, 7.5, 16.0, 19.9};
    for (const double r : radii) {
        RasterCanvas fast(48, 48, 0), slow(48, 48, 0);
        Painter painter(fast.Surface());
        ASSERT_EQ(painter.FillCircle(23.3f, 24.6f, static_cast<float>(r), kWhite), DrawRefusal::None);
        // The reference fills the polygon that the painter made of the circle, not a true circle,
        // so this comparison judges the fill alone. How well the polygon follows the circle is
        // left to the area check below.
        Reference::Fill(slow.Surface(), painter.LastPath(),
                        MakeFillPaint(kWhite, BlendMode::Alpha, ChannelOrder::Xrgb), true);
        EXPECT_LE(LargestDifference(fast, slow), 1) << r;
        // The sum of coverages is the area in pixels. It can be held against pi*r*r because even
        // the largest circle, 19.9 about (23.3, 24.6), lies wholly on the canvas.
        double area = 0;
        for (const std::uint32_t p : fast.pixels)
            area += Blue(p) / 255.0;
        // The polygon lies within 1/64 pixel inside the circle; each pixel's
        // byte rounds by up to half a level.
        const double circumference = 2 * std::numbers::pi * r;
        // The first term is a strip 1/64 wide along the edge. The second is half a level for two
        // edge pixels per unit of length. At r = 16 the area is about 804.2 and the tolerance
        // about 1.97.
        EXPECT_NEAR(area, std::numbers::pi * r * r, circumference / 64 + circumference / 255) << r;
    }
}

TEST(RasterCoverage, SelfIntersectingPolygonsFillByNonZero)
{
    // A pentagram: its middle pentagon is wound twice, and filled.
    std::vector<Point> star;
    for (int i = 0; i < 5; ++i) {
        // Steps of 144 degrees join every second corner, so the sides cross and go twice round the
        // middle. An even-odd rule would leave that middle empty.
        const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        star.push_back({20.25 + 16 * std::cos(a), 20.5 + 16 * std::sin(a)});
    }
    const Path path = PathOf(star);
    const FillPaint paint = MakeFillPaint(kWhite, BlendMode::Alpha, ChannelOrder::Xrgb);
    for (const bool antialias : {false, true}) {
        RasterCanvas fast(40, 40, 0), slow(40, 40, 0);
        Painter painter(fast.Surface());
        painter.SetAntialias(antialias);
        ASSERT_EQ(painter.FillPolygon(star, kWhite), DrawRefusal::None);
        Reference::Fill(slow.Surface(), path, paint, antialias);
        EXPECT_EQ(Blue(fast.At(20, 20)), 255) << "the middle";
        if (!antialias) {
            // Hard edges need no tolerance: whole pixels are compared, top byte included. The
            // checks after this one deal with partial coverage, so the hard pass stops here.
            EXPECT_EQ(fast.pixels, slow.pixels);
            continue;
        }
        const auto coverage = Reference::Coverage(path, PixelRect{0, 0, 40, 40});
        // Limits the one-level comparison to the pixels for which the reference's Simple() holds.
        // Among the others, those with no winding 0 are checked for being full in the loop below.
        const auto simple = [&](int x, int y) {
            return coverage[static_cast<std::size_t>(y * 40 + x)].Simple();
        };
        EXPECT_LE(LargestDifference(fast, slow, simple), 1);
        // Where the reference has no winding 0 in the pixel, it is full.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const auto& c = coverage[static_cast<std::size_t>(y * 40 + x)];
                if (c.lowestWinding > 0) {
                    EXPECT_EQ(Blue(fast.At(x, y)), 255) << x << "," << y;
                }
            }
    }
}

TEST(RasterCoverage, HardEdgesAreThePixelCentreTest)
{
    // Corners on a quarter-pixel grid, so centres land on edges often: a
    // centre on a left edge is in, on a right edge out, as the reference says.
    std::mt19937 random(5);
    // Corners from -2 to 34 in steps of 0.25, a little past the 32 by 32 canvas. Quarters are
    // exact in binary and a pixel centre such as 0.5 lies on the grid, so a centre on an edge is
    // an exact tie and not a matter of rounding.
    std::uniform_int_distribution<int> quarter(-8, 4 * 34);
    for (int i = 0; i < 200; ++i) {
        std::vector<Point> points;
        // From 3 to 11 corners. They may cross, repeat or lie on one line, and the painter is
        // still expected to accept them.
        const int count = 3 + i % 9;
        for (int k = 0; k < count; ++k)
            points.push_back({quarter(random) / 4.0, quarter(random) / 4.0});
        RasterCanvas fast(32, 32, 0), slow(32, 32, 0);
        Painter painter(fast.Surface());
        painter.SetAntialias(false);
        ASSERT_EQ(painter.FillPolygon(points, kWhite), DrawRefusal::None);
        Reference::Fill(slow.Surface(), PathOf(points),
                        MakeFillPaint(kWhite, BlendMode::Alpha, ChannelOrder::Xrgb), false);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(fast.At(x, y), slow.At(x, y)) << "polygon " << i << " at " << x << "," << y;
    }
}

TEST(RasterCoverage, ClipKeepsOutsideAndMatchesInside)
{
    const PixelRect clip{7, 5, 23, 19};
    // The tips reach past the clip on all four sides, and one of them past the bottom of the
    // canvas, so each side of the clip cuts the shape.
    const std::vector<Point> star = Star(15.5, 12.25, 14, 5, 5, 0.3);
    for (const bool antialias : {true, false}) {
        RasterCanvas whole(30, 24, 0), clipped(30, 24, 0);
        Painter all(whole.Surface());
        Painter part(clipped.Surface());
        all.SetAntialias(antialias);
        part.SetAntialias(antialias);
        part.SetClip(clip);
        all.FillPolygon(star, kWhite);
        part.FillPolygon(star, kWhite);
        const auto inside = [&](int x, int y) {
            return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
        };
        // With hard edges the clip may not change a single pixel; antialiased coverage may move by
        // one level.
        EXPECT_LE(LargestDifference(whole, clipped, inside), antialias ? 1 : 0);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 30; ++x)
                if (!inside(x, y)) {
                    // The whole pixel must be untouched, not just its low byte.
                    ASSERT_EQ(clipped.At(x, y), 0u) << x << "," << y;
                }
    }
}

TEST(RasterCircle, HugeCirclesAreClippedBeforeTheyAreRasterised)
{
    // Radius 1e9: its top edge across the window at y = 300, all the window,
    // or none of it.
    {
        RasterCanvas canvas(800, 600, 0);
        Painter painter(canvas.Surface());
        // The sum rounds to the nearest multiple of 64 above 1e9, which is 320 and not 300.
        const float cy = 1e9f + 300; // a float 64 apart from the next there
        ASSERT_EQ(painter.FillCircle(400, cy, 1e9f, kWhite), DrawRefusal::None);
        // A whole circle of this radius, kept within 1/64 pixel by chords of about 11,180 pixels,
        // would need some 560,000 points. So few are enough only if the far arcs are cut away
        // before the curve is turned into points.
        EXPECT_LT(painter.LastPath().points.size(), 1000u);
        // Taken back from the rounded centre, in double so that the subtraction is exact:
        // 1000000320 - 1e9 = 320.
        const auto edge = static_cast<int>(static_cast<double>(cy) - 1e9);
        // Across the window the arc drops by less than 0.0001 pixel, 400 * 400 / 2e9, so one row
        // serves for all three columns. Rows 319 and 320, which touch the edge, are left
        // unchecked.
        for (const int x : {0, 400, 799}) {
            EXPECT_EQ(Blue(canvas.At(x, edge - 2)), 0);
            EXPECT_EQ(Blue(canvas.At(x, edge + 1)), 255);
        }
    }
    {
        RasterCanvas canvas(80, 60, 0);
        Painter painter(canvas.Surface());
        ASSERT_EQ(painter.FillCircle(40, 30, 1e9f, kWhite), DrawRefusal::None);
        for (const std::uint32_t p : canvas.pixels)
            ASSERT_EQ(Blue(p), 255);
        RasterCanvas outside(80, 60, 0);
        Painter other(outside.Surface());
        // The centre rounds to -1000000128, so the circle ends at x = -128, left of the window.
        // Drawing nothing because the shape is elsewhere is not a refusal: None is expected.
        ASSERT_EQ(other.FillCircle(-1e9f - 100, 30, 1e9f, kWhite), DrawRefusal::None);
        // The ring runs inward from 1e9 to 999,000,000, far outside the window.
        ASSERT_EQ(other.DrawCircle(40, 30, 1e9f, kWhite, 1e6f), DrawRefusal::None); // the window in its hole
        for (const std::uint32_t p : outside.pixels)
            ASSERT_EQ(p, 0u);
    }
}

TEST(RasterShapes, OutlinesLieWhereTheyShould)
{
    // Rect outline of width 2 inside the box (2, 2)-(12, 10), hard edges: the box
    // less the box inset by 2.
    {
        RasterCanvas canvas(14, 12, 0);
        Painter painter(canvas.Surface());
        painter.SetAntialias(false);
        // The arguments are a corner and a size, so the box ends at (2 + 10, 2 + 8). The outline
        // grows inward from it: 80 pixels less a hole of 24.
        painter.DrawRect(2, 2, 10, 8, kWhite, 2);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 14; ++x) {
                const bool box = x >= 2 && x < 12 && y >= 2 && y < 10;
                const bool hole = x >= 4 && x < 10 && y >= 4 && y < 8;
                EXPECT_EQ(Blue(canvas.At(x, y)), box && !hole ? 255 : 0) << x << "," << y;
            }
    }
    // Circle outline of width 3 at radius 10: the ring from 7 to 10.
    {
        RasterCanvas canvas(30, 30, 0);
        Painter painter(canvas.Surface());
        painter.DrawCircle(15, 15, 10, kWhite, 3);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                // Distance from the pixel's centre. A pixel reaches at most 0.71 from there, so
                // one beyond 10.8 cannot touch the ring, and one between 7.8 and 9.2 lies wholly
                // within it. Those in between may be partly covered and are not checked.
                const double d = std::hypot(x + 0.5 - 15, y + 0.5 - 15);
                if (d < 6.2 || d > 10.8) {
                    EXPECT_EQ(Blue(canvas.At(x, y)), 0) << x << "," << y;
                }
                if (d > 7.8 && d < 9.2) {
                    EXPECT_EQ(Blue(canvas.At(x, y)), 255) << x << "," << y;
                }
            }
    }
    // A square's outline of width 2: the band each side of its sides, corners
    // rounded outside, nothing inside; the joins leave no seam.
    {
        RasterCanvas canvas(20, 20, 0);
        Painter painter(canvas.Surface());
        const std::vector<Point> square = {{4, 4}, {16, 4}, {16, 16}, {4, 16}};
        // Here the width is centred on the sides, unlike the outlines of DrawRect and DrawCircle,
        // which stay inside their shape. The side at y = 4 covers rows 3 and 4, and the one at x =
        // 16 columns 15 and 16.
        ASSERT_EQ(painter.DrawPolygon(square, kWhite, 2), DrawRefusal::None);
        for (int i = 4; i < 16; ++i) {
            EXPECT_EQ(Blue(canvas.At(i, 3)), 255);
            EXPECT_EQ(Blue(canvas.At(i, 4)), 255);
            EXPECT_EQ(Blue(canvas.At(15, i)), 255);
            EXPECT_EQ(Blue(canvas.At(16, i)), 255);
        }
        EXPECT_EQ(Blue(canvas.At(10, 10)), 0);
        EXPECT_EQ(Blue(canvas.At(10, 6)), 0);
        // The outer corner pixel (3, 3) lies outside the unit disc about (4, 4)
        // but for a part: less than full, more than nothing.
        EXPECT_GT(Blue(canvas.At(3, 3)), 100);
        // A quarter of the unit disc covers pi / 4 of this pixel, about 200 of 255. A square
        // corner would give 255 and a missing join 0.
        EXPECT_LT(Blue(canvas.At(3, 3)), 255);
    }
}

TEST(RasterShapes, TheTransformTurnsARectangleIntoItsQuad)
{
    // The order matters: points turn about the origin first and are then moved. The other way
    // round, the move itself would be turned.
    const Affine turn = Affine::Rotation(0.6).Then(Affine::Translation(17.25, 3.5));
    RasterCanvas turned(40, 40, 0), quad(40, 40, 0);
    Painter a(turned.Surface());
    a.SetTransform(turn);
    ASSERT_EQ(a.FillRect(2, 3, 20, 9, kWhite), DrawRefusal::None);
    // The corners are transformed here and drawn by a painter with no transform set, so the same
    // quad is reached by two routes.
    std::vector<Point> corners;
    for (const Point p : {Point{2, 3}, Point{22, 3}, Point{22, 12}, Point{2, 12}})
        corners.push_back(turn.Apply(p));
    Painter b(quad.Surface());
    ASSERT_EQ(b.FillPolygon(corners, kWhite), DrawRefusal::None);
    EXPECT_LE(LargestDifference(turned, quad), 1);
    // And it really turned: its middle (12, 7.5) lands at (22.9, 16.5), and
    // the unturned rectangle's middle pixel is left alone.
    EXPECT_EQ(Blue(turned.At(22, 16)), 255);
    // Turned back, the centre of this pixel falls at x of about -1.7, left of the rectangle's edge
    // at 2.
    EXPECT_EQ(Blue(turned.At(12, 7)), 0);
}

TEST(RasterShapes, BadInputDrawsNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Point> two = {{1, 1}, {5, 5}};
    // One point more than the limit; the points themselves are harmless, so only their number can
    // be the cause of the refusal.
    const std::vector<Point> many(kMaxPolygonPoints + 1, Point{3, 3});
    // 1e30 is finite, even as a float, so it has to be refused for its range and not as NotFinite.
    const std::vector<Point> farPoints = {{1, 1}, {1e30, 5}, {5, 9}};
    const std::vector<Point> nanPoints = {{1, 1}, {5, 5}, {std::nan(""), 9}};
    struct Case {
        std::string name;
        std::function<DrawRefusal(Painter&)> draw;
        DrawRefusal expected;
    };
    // Each row has one thing wrong, so the expected reason is not in doubt. The functions hold the
    // locals above by reference and are called before those go out of scope.
    const Case cases[] = {
        {"NaN line", [&](Painter& p) { return p.DrawLine(nan, 1, 5, 5, kWhite); }, DrawRefusal::NotFinite},
        {"infinite rect", [&](Painter& p) { return p.FillRect(1, 1, inf, 5, kWhite); },
         DrawRefusal::NotFinite},
        {"zero radius", [&](Painter& p) { return p.FillCircle(5, 5, 0, kWhite); }, DrawRefusal::NotPositive},
        {"negative radius", [&](Painter& p) { return p.DrawCircle(5, 5, -3, kWhite); },
         DrawRefusal::NotPositive},
        {"zero width", [&](Painter& p) { return p.DrawLine(1, 1, 5, 5, kWhite, 0); },
         DrawRefusal::NotPositive},
        {"negative width", [&](Painter& p) { return p.DrawRect(1, 1, 5, 5, kWhite, -1); },
         DrawRefusal::NotPositive},
        {"NaN width", [&](Painter& p) { return p.DrawCircle(5, 5, 3, kWhite, nan); }, DrawRefusal::NotFinite},
        {"two points", [&](Painter& p) { return p.FillPolygon(two, kWhite); }, DrawRefusal::PointCount},
        {"too many points", [&](Painter& p) { return p.DrawPolygon(many, kWhite); }, DrawRefusal::PointCount},
        {"a point at 1e30", [&](Painter& p) { return p.FillPolygon(farPoints, kWhite); },
         DrawRefusal::OutOfRange},
        {"a NaN point", [&](Painter& p) { return p.DrawPolygon(nanPoints, kWhite); }, DrawRefusal::NotFinite},
        {"huge centre", [&](Painter& p) { return p.FillCircle(1e30f, 5, 3, kWhite); },
         DrawRefusal::OutOfRange},
        {"singular transform",
         [&](Painter& p) {
             // Flattens x to nothing, so the rectangle would have no area and the transform has no
             // inverse.
             p.SetTransform(Affine::Scaling(0, 1));
             return p.FillRect(1, 1, 5, 5, kWhite);
         },
         DrawRefusal::Singular},
        {"transform to 1e30",
         [&](Painter& p) {
             // The rectangle is ordinary by itself; its far corner lands at 6e25, so the range has
             // to be checked after the transform.
             p.SetTransform(Affine::Scaling(1e25, 1e25));
             return p.FillRect(1, 1, 5, 5, kWhite);
         },
         DrawRefusal::OutOfRange},
        {"NaN transform",
         [&](Painter& p) {
             p.SetTransform(Affine::Translation(std::nan(""), 0));
             return p.FillCircle(5, 5, 3, kWhite);
         },
         DrawRefusal::NotFinite},
    };
    for (const Case& c : cases) {
        RasterCanvas canvas(16, 16, 0);
        Painter painter(canvas.Surface());
        EXPECT_EQ(c.draw(painter), c.expected) << c.name;
        for (const std::uint32_t p : canvas.pixels)
            ASSERT_EQ(p, 0u) << c.name;
        // A transform stays set after a refusal, and some cases leave a bad one behind. With it
        // reset, the same painter must draw normally, which shows that a refused call left nothing
        // broken in it.
        painter.SetTransform(Affine{});
        EXPECT_EQ(painter.FillRect(0, 0, 16, 16, kWhite), DrawRefusal::None) << "after " << c.name;
        EXPECT_EQ(Blue(canvas.At(8, 8)), 255) << "after " << c.name;
    }
}

TEST(RasterShapes, HugeOutlinesStayBounded)
{
    // The most points an outline may have, each joined by a disc a hundred
    // million pixels wide: the joins keep few corners, and the window (inside
    // every disc) is covered.
    std::vector<Point> points;
    for (std::size_t i = 0; i < kMaxPolygonPoints; ++i) {
        // Stops one step short of the full turn, so the last point does not repeat the first.
        const double a = 2 * std::numbers::pi * static_cast<double>(i) / kMaxPolygonPoints;
        points.push_back({20 + 5 * std::cos(a), 20 + 5 * std::sin(a)});
    }
    RasterCanvas canvas(40, 40, 0);
    Painter painter(canvas.Surface());
    ASSERT_EQ(painter.DrawPolygon(points, kWhite, 1e8f), DrawRefusal::None);
    // Allows 68 path points for each corner of the polygon, whatever the width. A disc of radius
    // 5e7 kept within 1/64 pixel would need about 125,000 by itself.
    EXPECT_LE(painter.LastPath().points.size(), kMaxPolygonPoints * (4 + 64));
    // The discs overlap here as many times as there are corners, and the window must still come
    // out full, with no overlap cancelling another.
    for (const std::uint32_t p : canvas.pixels)
        ASSERT_EQ(Blue(p), 255);
}
