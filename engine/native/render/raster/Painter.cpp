/*
 * Turns shape and sprite calls into pixels on a surface and answers bad input with a reason. A
 * shape call checks its numbers, then the transform, then builds closed contours in local_ in the
 * caller's coordinates; FillLocal maps them into device_ and passes them to the rasteriser as a
 * single fill. One-pixel lines without antialiasing go to Bresenham, which works on window pixels
 * directly, and sprites go to DrawTransformedSprite with one combined matrix. Both paths are
 * scratch shared between calls, so a shape must clear local_ before adding to it, and one that can
 * end without a fill also clears device_, or LastPath would still give the shape before.
 */
#include "render/raster/Painter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace Vantorel::Raster {

namespace {

// How far a transformed point may lie: anything past it is refused rather
// than clipped with the precision it no longer has.
constexpr double kMaxWindowCoordinate = 4294967296.0;
// The largest distance between a circle and its polygon's chords, in window pixels.
constexpr double kCircleError = 1.0 / 64.0;

DrawRefusal CheckValues(std::initializer_list<double> values)
{
    // Two passes, so that a NaN or infinity anywhere in the list is reported as NotFinite even
    // when an earlier value is merely too large.
    for (const double v : values)
        if (!std::isfinite(v))
            return DrawRefusal::NotFinite;
    // The limit itself passes: 2^30 is accepted and only a larger magnitude is refused.
    for (const double v : values)
        if (std::fabs(v) > kMaxCoordinate)
            return DrawRefusal::OutOfRange;
    return DrawRefusal::None;
}

// The step in angle that keeps the chords of a circle of radius r (in the
// caller's units) within `error` of it, at most an eighth of a turn.
double AngleStep(double r, double error)
{
    // A chord spanning angle t leaves the circle by r(1 - cos(t/2)), about r*t*t/8; solving for t
    // gives the root. With r = 100 and error = 1/64 that is sqrt(0.00125), about 0.0354 radians,
    // or 178 chords for a full turn. Small radii would give steps too coarse to look round, so the
    // minimum holds them to an eighth of a turn. r must be above zero.
    return std::min(std::numbers::pi / 4.0, std::sqrt(8.0 * error / r));
}

std::size_t Segments(double angle, double step)
{
    // A ring far larger than the window has only its arc near the clip
    // built, so this stays small; the cap only guards the arithmetic.
    const double n = std::ceil(angle / step);
    // Clamped while still a double, because converting a value that does not fit size_t is
    // undefined. The lower bound gives an arc of zero angle one segment, which keeps the division
    // by n in AddRing valid.
    return static_cast<std::size_t>(std::clamp(n, 1.0, 1048576.0));
}

} // namespace

const char* DrawRefusalName(DrawRefusal refusal)
{
    switch (refusal) {
    case DrawRefusal::None:
        return "drawn";
    case DrawRefusal::NotFinite:
        return "a coordinate or size is not a finite number";
    case DrawRefusal::NotPositive:
        return "a radius, width, size or scale is not positive";
    case DrawRefusal::PointCount:
        return "a polygon needs 3 to 65536 points";
    case DrawRefusal::OutOfRange:
        return "a coordinate or size is too large";
    case DrawRefusal::Singular:
        return "the transform flattens the drawing";
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer.
    return "unknown";
}

// Callers run this before building contours: AddRing inverts the transform and divides by its
// stretch, which a singular one would not allow.
DrawRefusal Painter::Check() const
{
    if (!transform_.Finite())
        return DrawRefusal::NotFinite;
    if (transform_.Singular())
        return DrawRefusal::Singular;
    return DrawRefusal::None;
}

// Expects finished contours in local_. Points keep their indices through the transform, so the
// contour ends can be copied as they are. The whole path is filled in one call, so pieces that
// overlap, such as the sides and joins of a polygon outline, do not blend a translucent colour
// twice.
DrawRefusal Painter::FillLocal(Color color)
{
    device_.points.resize(local_.points.size());
    device_.ends = local_.ends;
    for (std::size_t i = 0; i < local_.points.size(); ++i) {
        const Point p = transform_.Apply(local_.points[i]);
        // Input within kMaxCoordinate can still land far away once the transform scales it, hence
        // this second test. It is written as a negated <= so that a NaN, which fails every
        // comparison, is caught as well.
        if (!(std::fabs(p.x) <= kMaxWindowCoordinate && std::fabs(p.y) <= kMaxWindowCoordinate))
            return std::isfinite(p.x) && std::isfinite(p.y) ? DrawRefusal::OutOfRange
                                                            : DrawRefusal::NotFinite;
        device_.points[i] = p;
    }
    rasteriser_.Fill(surface_, device_, MakeFillPaint(color, mode_, surface_.order), antialias_);
    return DrawRefusal::None;
}

// Reversing the corner order flips the winding, so a reversed box inside a plain one adds up to
// zero under the non-zero rule and leaves a hole.
void Painter::AddBox(double left, double top, double right, double bottom, bool reversed)
{
    const Point corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (int i = 0; i < 4; ++i)
        local_.Add(corners[reversed ? 3 - i : i]);
    local_.Close();
}

void Painter::AddQuad(Point a, Point b, double halfWidth)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    // Two equal points have no direction to offset along, so nothing is added. DrawLine recognises
    // this by the empty path; DrawPolygon still gets the round join at a repeated corner.
    if (!(length > 0.0))
        return;
    // Wound as AddBox and the circles, whichever way the segment runs.
    const double nx = dy / length * halfWidth;
    // The offset is the direction turned a quarter. From (0,0) to (10,0) with halfWidth 1 it is
    // (0,-1), giving (0,-1), (10,-1), (10,1), (0,1), the same order as AddBox.
    const double ny = -dx / length * halfWidth;
    local_.Add({a.x + nx, a.y + ny});
    local_.Add({b.x + nx, b.y + ny});
    local_.Add({b.x - nx, b.y - ny});
    local_.Add({a.x - nx, a.y - ny});
    local_.Close();
}

// Adds only the part of the ring that can matter for the clip, and returns false, with nothing
// added, when no part can. An inner radius of 0 means a full disc. The transform must be
// invertible.
bool Painter::AddRing(Point centre, double outer, double inner)
{
    // The clip, two pixels larger, in the caller's coordinates.
    const Affine back = transform_.Inverse();
    const PixelRect& clip = surface_.clip;
    // Bounds the clip's four mapped corners with an upright box. Under a rotation this box is
    // larger than the clip, which costs a little extra arc but leaves out nothing visible.
    double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
    for (const Point corner :
         {Point{clip.left - 2.0, clip.top - 2.0}, Point{clip.right + 2.0, clip.top - 2.0},
          Point{clip.right + 2.0, clip.bottom + 2.0}, Point{clip.left - 2.0, clip.bottom + 2.0}}) {
        const Point p = back.Apply(corner);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Distances from the centre to the closest and farthest points of that box. For a box of 0 to
    // 100 both ways and a centre at (-30, 50), nearest is 30 and farthest is hypot(130, 50), about
    // 139. These two numbers decide every case below.
    const double nearX = std::clamp(centre.x, left, right) - centre.x;
    const double nearY = std::clamp(centre.y, top, bottom) - centre.y;
    const double nearest = std::hypot(nearX, nearY);
    const double farX = std::max(std::fabs(left - centre.x), std::fabs(right - centre.x));
    const double farY = std::max(std::fabs(top - centre.y), std::fabs(bottom - centre.y));
    const double farthest = std::hypot(farX, farY);
    if (nearest >= outer || farthest <= inner)
        return false; // the clip is outside the ring, or in its hole
    if (farthest <= outer && nearest >= inner) {
        AddBox(left, top, right, bottom, false); // the clip is inside the ring
        return true;
    }

    // The tolerance is in window pixels but the radii are in the caller's units, so it shrinks as
    // the transform enlarges: a stretch of 4 leaves 1/256 of a unit.
    const double error = kCircleError / transform_.MaxStretch();
    // Adds n + 1 points, both ends included. A reversed arc starts at to and steps back to from,
    // which gives a hole its opposite winding and lets a ring sector return along its inner edge.
    const auto arc = [&](double radius, double from, double to, std::size_t n, bool reversed) {
        // Turned step by step (two sines for the whole arc); in double the
        // drift over even a million steps stays far below a pixel's 1/1000.
        const double step = (to - from) / static_cast<double>(n) * (reversed ? -1.0 : 1.0);
        const double start = reversed ? to : from;
        const double stepCos = std::cos(step);
        const double stepSin = std::sin(step);
        double c = std::cos(start) * radius;
        double s = std::sin(start) * radius;
        for (std::size_t i = 0; i <= n; ++i) {
            local_.Add({centre.x + c, centre.y + s});
            const double next = c * stepCos - s * stepSin;
            s = c * stepSin + s * stepCos;
            c = next;
        }
    };
    // An exact comparison works here: clamp returns the centre's own coordinate when it lies
    // inside the box, so both differences are exactly zero.
    if (nearest == 0.0) {
        // The centre is in the clip: the whole circle (and hole).
        constexpr double kTurn = 2.0 * std::numbers::pi;
        const std::size_t n = std::max<std::size_t>(8, Segments(kTurn, AngleStep(outer, error)));
        arc(outer, 0.0, kTurn, n, false);
        // A full turn ends where it began, so the last point is dropped before the contour is
        // closed.
        local_.points.pop_back(); // the first point again
        local_.Close();
        if (inner > 0.0) {
            const std::size_t m = std::max<std::size_t>(8, Segments(kTurn, AngleStep(inner, error)));
            arc(inner, 0.0, kTurn, m, true);
            local_.points.pop_back();
            local_.Close();
        }
        return true;
    }
    // The centre is outside the clip, which then lies within a sector of less
    // than half a turn: the corners' directions bound it.
    const double middle = std::atan2((top + bottom) * 0.5 - centre.y, (left + right) * 0.5 - centre.x);
    double from = 0.0;
    double to = 0.0;
    for (const Point corner :
         {Point{left, top}, Point{right, top}, Point{right, bottom}, Point{left, bottom}}) {
        double angle = std::atan2(corner.y - centre.y, corner.x - centre.x) - middle;
        // Angles are taken relative to the middle direction and wrapped to within half a turn of
        // it, since atan2 jumps at pi. For a box to the left with middle = pi, corners at 3.0 and
        // -3.0 become about -0.14 and 0.14, a narrow sector instead of nearly a full turn.
        angle = std::remainder(angle, 2.0 * std::numbers::pi);
        from = std::min(from, angle);
        to = std::max(to, angle);
    }
    from += middle;
    to += middle;
    // One contour: the outer arc forward, then either the inner arc backward or, for a disc, the
    // centre as the tip of the sector. The straight edges run along the extreme corner directions
    // of the enlarged box, so they stay outside the real clip.
    arc(outer, from, to, Segments(to - from, AngleStep(outer, error)), false);
    if (inner > 0.0)
        arc(inner, from, to, Segments(to - from, AngleStep(inner, error)), true);
    else
        local_.Add(centre);
    local_.Close();
    return true;
}

DrawRefusal Painter::FillRect(float x, float y, float width, float height, Color color)
{
    if (const DrawRefusal r = CheckValues({x, y, width, height}); r != DrawRefusal::None)
        return r;
    if (!(width > 0.0f && height > 0.0f))
        return DrawRefusal::NotPositive;
    if (const DrawRefusal r = Check(); r != DrawRefusal::None)
        return r;
    local_.Clear();
    // The far edges are summed in double. In float, x = 16777216 plus a width of 1 would round
    // back to 16777216 and the box would have no width.
    AddBox(x, y, static_cast<double>(x) + width, static_cast<double>(y) + height, false);
    return FillLocal(color);
}

DrawRefusal Painter::DrawRect(float x, float y, float width, float height, Color color, float lineWidth)
{
    if (const DrawRefusal r = CheckValues({x, y, width, height, lineWidth}); r != DrawRefusal::None)
        return r;
    if (!(width > 0.0f && height > 0.0f && lineWidth > 0.0f))
        return DrawRefusal::NotPositive;
    if (const DrawRefusal r = Check(); r != DrawRefusal::None)
        return r;
    local_.Clear();
    const double right = static_cast<double>(x) + width;
    const double bottom = static_cast<double>(y) + height;
    AddBox(x, y, right, bottom, false);
    // The hole exists only while some inside is left. A 10 by 6 rect with lineWidth 2 gets a 6 by
    // 2 hole; with lineWidth 3 the test is 6 < 6, so the box stays solid and no inside-out hole is
    // added.
    if (2.0 * lineWidth < std::min(width, height))
        AddBox(x + lineWidth, static_cast<double>(y) + lineWidth, right - lineWidth, bottom - lineWidth,
               true);
    return FillLocal(color);
}

DrawRefusal Painter::DrawLine(float x1, float y1, float x2, float y2, Color color, float width)
{
    if (const DrawRefusal r = CheckValues({x1, y1, x2, y2, width}); r != DrawRefusal::None)
        return r;
    if (!(width > 0.0f))
        return DrawRefusal::NotPositive;
    if (const DrawRefusal r = Check(); r != DrawRefusal::None)
        return r;
    // This path works on the transformed end points, so the line stays one pixel thick under any
    // scale. In every other case the width is in the caller's units and scales with the transform.
    if (!antialias_ && width == 1.0f)
        return Bresenham(transform_.Apply({x1, y1}), transform_.Apply({x2, y2}), color);
    local_.Clear();
    // A line of no length returns before FillLocal would replace device_, so it is emptied here.
    device_.Clear();
    AddQuad({x1, y1}, {x2, y2}, width * 0.5);
    if (local_.points.empty())
        return DrawRefusal::None; // no length, no line
    return FillLocal(color);
}

// Takes end points already in window pixels. With dMajor 5 and dMinor 2 the steps 0 to 5 get the
// minor offsets 0, 0, 1, 1, 2, 2. An exact half rounds away from the starting point, so swapping
// the ends can pick other pixels: (0,0) to (2,1) passes through (1,1), the reverse through (1,0).
DrawRefusal Painter::Bresenham(Point from, Point to, Color color)
{
    for (const Point p : {from, to})
        if (!(std::fabs(p.x) <= kMaxWindowCoordinate && std::fabs(p.y) <= kMaxWindowCoordinate))
            return DrawRefusal::OutOfRange;
    device_.Clear();
    const FillPaint paint = MakeFillPaint(color, mode_, surface_.order);
    if (surface_.Empty() || Invisible(paint))
        return DrawRefusal::None;
    // Step i along the longer axis from the first pixel is at
    // minor = floor((2 * i * dMinor + dMajor) / (2 * dMajor)) along the other,
    // the pixels of the classic error-stepping loop, in closed form so the
    // steps outside the clip are skipped rather than walked.
    __extension__ typedef __int128 Wide; // the products of two 33-bit distances and a 2
    // Floor rather than a plain cast, which rounds toward zero and would put -0.5 in pixel 0
    // instead of pixel -1.
    const auto x0 = static_cast<std::int64_t>(std::floor(from.x));
    const auto y0 = static_cast<std::int64_t>(std::floor(from.y));
    const auto x1 = static_cast<std::int64_t>(std::floor(to.x));
    const auto y1 = static_cast<std::int64_t>(std::floor(to.y));
    const bool xMajor = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    const std::int64_t major0 = xMajor ? x0 : y0;
    const std::int64_t minor0 = xMajor ? y0 : x0;
    const std::int64_t dMajor = std::llabs(xMajor ? x1 - x0 : y1 - y0);
    const std::int64_t dMinor = std::llabs(xMajor ? y1 - y0 : x1 - x0);
    const std::int64_t majorSign = (xMajor ? x1 >= x0 : y1 >= y0) ? 1 : -1;
    const std::int64_t minorSign = (xMajor ? y1 >= y0 : x1 >= x0) ? 1 : -1;
    const PixelRect& clip = surface_.clip;
    const std::int64_t majorLow = xMajor ? clip.left : clip.top;
    // The clip's right and bottom are exclusive; the limits used here are inclusive.
    const std::int64_t majorHigh = (xMajor ? clip.right : clip.bottom) - 1;
    const std::int64_t minorLow = xMajor ? clip.top : clip.left;
    const std::int64_t minorHigh = (xMajor ? clip.bottom : clip.right) - 1;

    // The steps inside the clip along the major axis.
    std::int64_t first = 0;
    std::int64_t last = dMajor;
    // Solves major0 + majorSign * i for the clip's limits. Starting at -5 with a length of 20 and
    // a clip of 0 to 9, the steps are 5 to 14; starting at 20 and going down, they are 11 to 20.
    if (majorSign > 0) {
        first = std::max(first, majorLow - major0);
        last = std::min(last, majorHigh - major0);
    } else {
        first = std::max(first, major0 - majorHigh);
        last = std::min(last, major0 - majorLow);
    }
    // And along the minor axis: the offsets m allowed, then the steps whose
    // offset is m, from floor((2 i dMinor + dMajor) / (2 dMajor)) >= m.
    const std::int64_t mLow = minorSign > 0 ? minorLow - minor0 : minor0 - minorHigh;
    const std::int64_t mHigh = minorSign > 0 ? minorHigh - minor0 : minor0 - minorLow;
    // A line parallel to the major axis keeps offset 0 throughout, so it is wholly in or out on
    // this axis, and stepOf would divide by zero.
    if (dMinor == 0) {
        if (mLow > 0 || mHigh < 0)
            return DrawRefusal::None;
    } else {
        // i >= ceil((2 dMajor m - dMajor) / (2 dMinor)) for offset m.
        const auto stepOf = [&](std::int64_t m) {
            const Wide numerator = Wide{2} * dMajor * m - dMajor;
            const Wide denominator = Wide{2} * dMinor;
            // Integer division drops the fraction toward zero, which already is the ceiling for a
            // negative numerator, so only a positive one with a remainder is raised. With dMajor
            // 5, dMinor 2 and m = 1 this is 5 / 4, raised to 2, the first step at offset 1.
            Wide q = numerator / denominator;
            if (numerator % denominator != 0 && numerator > 0)
                ++q;
            return q;
        };
        const Wide low = stepOf(mLow);
        // The last step at mHigh is the one just before the first step at mHigh + 1.
        const Wide high = stepOf(mHigh + 1) - 1;
        first = static_cast<std::int64_t>(std::max<Wide>(first, low));
        last = static_cast<std::int64_t>(std::min<Wide>(last, high));
    }
    if (first > last)
        return DrawRefusal::None;
    const Wide twiceMajor = Wide{2} * dMajor;
    Wide numerator = Wide{2} * first * dMinor + dMajor;
    auto offset = static_cast<std::int64_t>(numerator / twiceMajor);
    auto remainder = static_cast<std::int64_t>(numerator % twiceMajor);
    const auto step = static_cast<std::int64_t>(2 * dMinor);
    const auto wrap = static_cast<std::int64_t>(twiceMajor);
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t major = major0 + majorSign * i;
        const std::int64_t minor = minor0 + minorSign * offset;
        const auto px = static_cast<std::int32_t>(xMajor ? major : minor);
        const auto py = static_cast<std::int32_t>(xMajor ? minor : major);
        FillSpan(surface_.Row(py) + px, 1, paint);
        remainder += step;
        // One subtraction is enough: dMinor is at most dMajor, so a step adds no more than one
        // full wrap.
        if (remainder >= wrap) {
            remainder -= wrap;
            ++offset;
        }
    }
    return DrawRefusal::None;
}

DrawRefusal Painter::FillCircle(float cx, float cy, float radius, Color color)
{
    // A width equal to the radius leaves an inner radius of 0, which is the solid disc.
    return DrawCircle(cx, cy, radius, color, radius);
}

DrawRefusal Painter::DrawCircle(float cx, float cy, float radius, Color color, float width)
{
    if (const DrawRefusal r = CheckValues({cx, cy, radius, width}); r != DrawRefusal::None)
        return r;
    if (!(radius > 0.0f && width > 0.0f))
        return DrawRefusal::NotPositive;
    if (const DrawRefusal r = Check(); r != DrawRefusal::None)
        return r;
    local_.Clear();
    // AddRing may find nothing to draw, and the call then returns without FillLocal touching
    // device_.
    device_.Clear();
    // The ring grows inward from the radius: radius 10 and width 3 give an inner radius of 7, and
    // a width of 10 or more gives a disc.
    const double inner = width >= radius ? 0.0 : static_cast<double>(radius) - width;
    if (!AddRing({cx, cy}, radius, inner))
        return DrawRefusal::None;
    return FillLocal(color);
}

DrawRefusal Painter::FillPolygon(std::span<const Point> points, Color color)
{
    // The count is tested first, so an empty or oversized span is refused without reading its
    // points.
    if (points.size() < kMinPolygonPoints || points.size() > kMaxPolygonPoints)
        return DrawRefusal::PointCount;
    for (const Point& p : points)
        if (const DrawRefusal r = CheckValues({p.x, p.y}); r != DrawRefusal::None)
            return r;
    if (const DrawRefusal r = Check(); r != DrawRefusal::None)
        return r;
    local_.Clear();
    // The points are copied, so the caller's span need only last for the call. The contour closes
    // itself; the first point need not be repeated.
    local_.points.assign(points.begin(), points.end());
    local_.Close();
    return FillLocal(color);
}

DrawRefusal Painter::DrawPolygon(std::span<const Point> points, Color color, float width)
{
    if (points.size() < kMinPolygonPoints || points.size() > kMaxPolygonPoints)
        return DrawRefusal::PointCount;
    for (const Point& p : points)
        if (const DrawRefusal r = CheckValues({p.x, p.y}); r != DrawRefusal::None)
            return r;
    if (const DrawRefusal r = CheckValues({width}); r != DrawRefusal::None)
        return r;
    if (!(width > 0.0f))
        return DrawRefusal::NotPositive;
    if (const DrawRefusal r = Check(); r != DrawRefusal::None)
        return r;
    local_.Clear();
    const double half = width * 0.5;
    const double error = kCircleError / transform_.MaxStretch();
    constexpr double kTurn = 2.0 * std::numbers::pi;
    // At most 256 corners a join, and fewer for outlines of many points: the
    // whole outline stays within a few million points, however wide.
    constexpr std::size_t kMaxOutlinePoints = std::size_t{1} << 22;
    // Shares the point budget between the corners: 4 points allow the full 256 per join, 20000
    // allow 209, and 65536 allow 64.
    const std::size_t joinLimit = std::clamp<std::size_t>(kMaxOutlinePoints / points.size(), 8, 256);
    // A width of 10 at no scaling has half = 5, a step of about 0.158 and so 40 corners per join.
    const std::size_t joinSegments =
        std::clamp<std::size_t>(Segments(kTurn, AngleStep(half, error)), 8, joinLimit);
    std::vector<Point> join(joinSegments); // the unit circle's corners, once
    for (std::size_t k = 0; k < joinSegments; ++k) {
        const double angle = kTurn * static_cast<double>(k) / static_cast<double>(joinSegments);
        join[k] = {std::cos(angle), std::sin(angle)};
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point a = points[i];
        // The modulo joins the last point back to the first, so the outline is closed.
        AddQuad(a, points[(i + 1) % points.size()], half);
        // Increasing angles wind the disc the same way as AddQuad's rectangle. Opposite windings
        // would cancel where the two overlap and cut holes at the corners.
        for (std::size_t k = 0; k < joinSegments; ++k)
            local_.Add({a.x + half * join[k].x, a.y + half * join[k].y});
        local_.Close();
    }
    return FillLocal(color);
}

// The order matters: the origin moves to zero first so that scaling and turning happen about it,
// and scaling comes before turning so that uneven scales do not skew the cell. With origin (8,8),
// scale 2, no rotation and position (100,50), the cell's (8,8) lands on (100,50) and its (0,0) on
// (84,34), before the current transform.
Affine Painter::SpriteTransform(const Affine& transform, float x, float y, const DrawOptions& options)
{
    return Affine::Translation(-static_cast<double>(options.originX), -static_cast<double>(options.originY))
        .Then(Affine::Scaling(options.scaleX, options.scaleY))
        .Then(Affine::Rotation(options.rotation))
        .Then(Affine::Translation(x, y))
        .Then(transform);
}

DrawRefusal Painter::DrawSprite(const Image& image, float x, float y, const DrawOptions& options)
{
    SourceRect source = options.source;
    // Only when both sizes are zero is the whole image meant; a single zero is refused below, as
    // is an image with a side of zero.
    if (source.width == 0.0f && source.height == 0.0f)
        source = SourceRect{0.0f, 0.0f, static_cast<float>(image.width), static_cast<float>(image.height)};
    if (const DrawRefusal r =
            CheckValues({x, y, options.rotation, options.scaleX, options.scaleY, options.originX,
                         options.originY, source.x, source.y, source.width, source.height});
        r != DrawRefusal::None)
        return r;
    // Scales are tested against zero only, because a negative one is a valid flip.
    if (!(options.scaleX != 0.0f && options.scaleY != 0.0f && source.width > 0.0f && source.height > 0.0f))
        return DrawRefusal::NotPositive;
    if (const DrawRefusal r = Check(); r != DrawRefusal::None)
        return r;
    device_.Clear();
    const Affine toWindow = SpriteTransform(transform_, x, y, options);
    // Check looked at the current transform alone; the sprite's own scale is part of this product,
    // so it is tested again.
    if (toWindow.Singular())
        return DrawRefusal::Singular;
    // The cell's own corners, relative to its top-left; source.x and source.y select pixels in the
    // image and do not move the result. An affine map turns the cell into a parallelogram, so if
    // its corners are in range, all of it is.
    for (const Point corner :
         {Point{0, 0}, Point{source.width, source.height}, Point{0, source.height}, Point{source.width, 0}}) {
        const Point p = toWindow.Apply(corner);
        if (!(std::fabs(p.x) <= kMaxWindowCoordinate && std::fabs(p.y) <= kMaxWindowCoordinate))
            return DrawRefusal::OutOfRange;
    }
    if (!DrawTransformedSprite(surface_, image, source, toWindow, options.tint, mode_, sprites_))
        return DrawRefusal::Singular;
    return DrawRefusal::None;
}

} // namespace Vantorel::Raster
