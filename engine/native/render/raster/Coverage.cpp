/*
 * Turns a path's closed contours into painted pixel rows. Each fill first fits a box to the path
 * and the clip, then cuts every contour edge into pieces held in box coordinates. Those pieces
 * feed one of two sweeps: one sums signed areas in a grid of float cells and paints by coverage,
 * the other sorts crossings on each row's centre line and paints whole spans. The box, the pieces
 * and the scratch buffers are members reused from fill to fill, so collecting must come before
 * either sweep, and the cell grid must be left all zero afterwards.
 */
#include "render/raster/Coverage.h"

#include <algorithm>
#include <cmath>

namespace Vantorel::Raster {

namespace {

// floor for the box's own coordinates (small, finite): std::floor is a call
// on the x86-64 baseline, and the cell walk takes one per cell.
inline std::int32_t FloorSmall(double x)
{
    // The cast truncates toward zero, so only negative fractions need the extra step down: -0.25
    // truncates to 0 and becomes -1, while -2.0 stays -2.
    const auto truncated = static_cast<std::int32_t>(x);
    return truncated - (x < static_cast<double>(truncated) ? 1 : 0);
}

} // namespace

void CoverageRasteriser::Fill(const Surface& surface, const Path& path, const FillPaint& paint,
                              bool antialias)
{
    if (surface.Empty() || path.points.size() < 2 || Invisible(paint))
        return;
    // An empty box leaves edges_ empty but the integer box fields as the previous fill set them,
    // so the check below must come before either sweep reads them.
    Collect(path, surface.clip);
    if (edges_.empty())
        return;
    if (antialias)
        Sweep(surface, paint);
    else
        SweepHard(surface, paint);
}

void CoverageRasteriser::Collect(const Path& path, const PixelRect& clip)
{
    edges_.clear();
    double minX = path.points[0].x, maxX = minX, minY = path.points[0].y, maxY = minY;
    for (const Point& p : path.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The box: the clip, and within it the pixels the points' bounds touch.
    clipLeft_ = std::max<double>(clip.left, std::floor(minX));
    clipRight_ = std::min<double>(clip.right, std::ceil(maxX));
    clipTop_ = std::max<double>(clip.top, std::floor(minY));
    clipBottom_ = std::min<double>(clip.bottom, std::ceil(maxY));
    if (!(clipLeft_ < clipRight_ && clipTop_ < clipBottom_))
        return;
    // These casts rely on the test above: a non-empty box lies within the clip's integer bounds,
    // whereas a shape far outside could have bounds too large for 32 bits.
    left_ = static_cast<std::int32_t>(clipLeft_);
    top_ = static_cast<std::int32_t>(clipTop_);
    width_ = static_cast<std::int32_t>(clipRight_) - left_;
    height_ = static_cast<std::int32_t>(clipBottom_) - top_;
    std::size_t start = 0;
    for (const std::size_t end : path.ends) {
        for (std::size_t i = start; i < end; ++i) {
            const Point& a = path.points[i];
            // The last point of a contour joins back to its first. Points added after the last
            // entry in ends belong to no contour and are not drawn.
            const Point& b = path.points[i + 1 < end ? i + 1 : start];
            AddClipped(a.x, a.y, b.x, b.y);
        }
        start = end;
    }
}

void CoverageRasteriser::AddClipped(double x0, double y0, double x1, double y1)
{
    // Level edges carry no winding and would make dy zero below. Edges wholly left or right of the
    // box are kept, since those on the left still set the winding of the pixels to their right.
    if (y0 == y1 || std::max(y0, y1) <= clipTop_ || std::min(y0, y1) >= clipBottom_)
        return;
    // The part inside the box's rows, as a range of the parameter t.
    const double dy = y1 - y0;
    const double dx = x1 - x0;
    double t0 = 0.0;
    double t1 = 1.0;
    {
        const double a = (clipTop_ - y0) / dy;
        const double b = (clipBottom_ - y0) / dy;
        // An upward edge meets the bottom of the box first, so the two parameters are ordered by
        // min and max.
        t0 = std::max(t0, std::min(a, b));
        t1 = std::min(t1, std::max(a, b));
    }
    if (!(t0 < t1))
        return;
    // Split where it crosses the box's left and right sides.
    double cuts[4] = {t0, t1, t1, t1};
    int count = 1;
    if (dx != 0.0) {
        for (const double side : {clipLeft_, clipRight_}) {
            const double t = (side - x0) / dx;
            if (t > t0 && t < t1)
                cuts[count++] = t;
        }
    }
    cuts[count++] = t1;
    // An edge running leftwards meets the right side first, so the cuts can be out of order. With
    // sides 0 and 10 and x going from 20 to -10, they start as 0, 0.67, 0.33, 1.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j)
            std::swap(cuts[j], cuts[j - 1]);
    const auto at = [&](double t, double& x, double& y) {
        // The end points are returned as given, not computed, so neighbouring edges meet at
        // exactly the same vertex without a rounding gap.
        x = t == 0.0 ? x0 : t == 1.0 ? x1 : x0 + t * dx;
        y = t == 0.0 ? y0 : t == 1.0 ? y1 : y0 + t * dy;
        // Between two cuts a piece lies on one side of each box side, so clamping makes an outside
        // piece vertical without bending a visible one.
        x = std::clamp(x, clipLeft_, clipRight_) - clipLeft_;
        y = std::clamp(y, clipTop_, clipBottom_) - clipTop_;
    };
    for (int i = 0; i + 1 < count; ++i) {
        if (!(cuts[i] < cuts[i + 1]))
            continue;
        Edge edge{};
        edge.lineX0 = x0 - clipLeft_;
        edge.lineY0 = y0 - clipTop_;
        edge.lineX1 = x1 - clipLeft_;
        edge.lineY1 = y1 - clipTop_;
        at(cuts[i], edge.x0, edge.y0);
        at(cuts[i + 1], edge.x1, edge.y1);
        // Rounding and clamping can flatten a piece, and AddCells divides by its height.
        if (edge.y0 != edge.y1)
            edges_.push_back(edge);
    }
}

void CoverageRasteriser::AddCells(const Edge& edge)
{
    double x0 = edge.x0, y0 = edge.y0, x1 = edge.x1, y1 = edge.y1;
    double sign = 1.0;
    // Walks every piece downwards and keeps its original direction in sign, so opposite sides of a
    // contour cancel in the running sum.
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        sign = -1.0;
    }
    const double slope = (x1 - x0) / (y1 - y0);
    // The height per unit of width, for the pieces of a row that crosses cells.
    const double heightPerWidth = slope != 0.0 ? sign / std::fabs(slope) : 0.0;
    const auto xAt = [&](double y) { return y == y0 ? x0 : y == y1 ? x1 : x0 + (y - y0) * slope; };
    // This is the ceiling of y1 less one, so a piece ending exactly on a row boundary does not
    // enter the next row: 3.0 ends in row 2, 3.2 in row 3.
    const std::int32_t lastRow = std::min(height_ - 1, -FloorSmall(-y1) - 1);
    // A piece on the right side of the box lands in cell width_ and spills into width_ + 1, hence
    // two spare cells a row.
    const std::size_t stride = static_cast<std::size_t>(width_) + 2;
    for (std::int32_t row = FloorSmall(y0); row <= lastRow; ++row) {
        const double ya = std::max(y0, static_cast<double>(row));
        const double yb = std::min(y1, static_cast<double>(row) + 1.0);
        if (!(ya < yb))
            continue;
        const double xa = xAt(ya);
        const double xb = xAt(yb);
        const double dy = (yb - ya) * sign;
        const double low = std::min(xa, xb);
        const double high = std::max(xa, xb);
        float* const cells = cells_.data() + static_cast<std::size_t>(row) * stride;
        std::int32_t& from = rowFrom_[static_cast<std::size_t>(row)];
        std::int32_t& to = rowTo_[static_cast<std::size_t>(row)];
        // A piece of the edge within one cell adds its height times the part
        // of the cell right of it (a trapezoid) there, and the rest to the
        // next cell.
        const auto add = [&](std::int32_t cell, double middle, double height) {
            // A full-height vertical piece at x = 2.25 puts 0.75 in cell 2 and 0.25 in cell 3, so
            // the running sum reads 0.75 there and 1 from then on.
            const double inside = std::clamp(middle - cell, 0.0, 1.0);
            cells[cell] += static_cast<float>(height * (1.0 - inside));
            cells[cell + 1] += static_cast<float>(height * inside);
        };
        const std::int32_t first = FloorSmall(low);
        if (high <= first + 1.0) {
            const double middle = (xa + xb) * 0.5;
            const std::int32_t cell = std::clamp(FloorSmall(middle), 0, width_);
            add(cell, middle, dy);
            from = std::min(from, cell);
            to = std::max(to, cell + 1);
            continue;
        }
        // Across several cells (all inside the box: x is clamped to it):
        // each takes its share of the height.
        const std::int32_t last = std::min(width_, FloorSmall(high) - (high == FloorSmall(high) ? 1 : 0));
        for (std::int32_t column = std::max(first, 0); column <= last; ++column) {
            const double p = std::max(low, static_cast<double>(column));
            const double q = std::min(high, column + 1.0);
            // From (0.5, 0) to (2.5, 1) the height per width is 0.5, so columns 0, 1 and 2 take
            // heights 0.25, 0.5 and 0.25, which add up to the whole row.
            if (q > p)
                add(column, (p + q) * 0.5, heightPerWidth * (q - p));
        }
        from = std::min(from, std::max(first, 0));
        to = std::max(to, last + 1);
    }
}

void CoverageRasteriser::Sweep(const Surface& surface, const FillPaint& paint)
{
    const std::size_t stride = static_cast<std::size_t>(width_) + 2;
    const std::size_t needed = stride * static_cast<std::size_t>(height_);
    // The buffer only grows. Rows may be laid out with a different stride each fill because every
    // cell is zero in between.
    if (cells_.size() < needed)
        cells_.resize(needed, 0.0f);
    // The starting range is inverted, so a row that no piece touches is skipped below.
    rowFrom_.assign(static_cast<std::size_t>(height_), width_ + 1);
    rowTo_.assign(static_cast<std::size_t>(height_), -1);
    if (coverage_.size() < stride)
        coverage_.resize(stride);
    for (const Edge& edge : edges_)
        AddCells(edge);
    for (std::int32_t row = 0; row < height_; ++row) {
        const std::int32_t from = rowFrom_[static_cast<std::size_t>(row)];
        const std::int32_t to = rowTo_[static_cast<std::size_t>(row)];
        if (from > to)
            continue;
        float* const cells = cells_.data() + static_cast<std::size_t>(row) * stride;
        // The touched range can include the spare cells, which are cleared but not painted.
        // Nothing is needed past the range, as closed contours bring the sum back to about zero.
        const std::int32_t last = std::min(to, width_ - 1);
        float sum = 0.0f;
        for (std::int32_t c = from; c <= last; ++c) {
            sum += cells[c];
            const float area = std::min(1.0f, std::fabs(sum));
            // Not negative, so adding a half and truncating rounds to nearest.
            coverage_[static_cast<std::size_t>(c - from)] =
                static_cast<std::uint8_t>(area * 255.0f + 0.5f); // NOLINT(bugprone-incorrect-roundings)
        }
        // Clears the row even when nothing in it is painted; leftovers would add false coverage to
        // a later fill.
        std::fill(cells + from, cells + to + 1, 0.0f);
        if (last >= from)
            PaintCoverageRow(surface.Row(top_ + row), left_ + from, coverage_.data(),
                             static_cast<std::size_t>(last - from) + 1, paint);
    }
}

void CoverageRasteriser::SweepHard(const Surface& surface, const FillPaint& paint)
{
    // The edges by their top; the ones that reach a row's centre line are
    // crossed in x order, and the runs of non-zero winding are covered.
    order_.resize(edges_.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    const auto topOf = [&](std::size_t i) { return std::min(edges_[i].y0, edges_[i].y1); };
    std::sort(order_.begin(), order_.end(),
              [&](std::size_t a, std::size_t b) { return topOf(a) < topOf(b); });
    std::vector<std::size_t> active;
    std::size_t next = 0;
    for (std::int32_t row = 0; row < height_; ++row) {
        const double centre = static_cast<double>(row) + 0.5;
        while (next < order_.size() && topOf(order_[next]) <= centre)
            active.push_back(order_[next++]);
        crossings_.clear();
        std::size_t kept = 0;
        for (const std::size_t i : active) {
            const Edge& e = edges_[i];
            const double top = std::min(e.y0, e.y1);
            const double bottom = std::max(e.y0, e.y1);
            // A piece includes its top and excludes its bottom, so a vertex exactly on a centre
            // line is not counted for both the piece ending and the piece starting there.
            if (bottom <= centre)
                continue; // done with
            // Compacts the list in place; kept never passes the entry being read.
            active[kept++] = i;
            if (top <= centre) {
                const double x =
                    e.lineX0 + (centre - e.lineY0) * (e.lineX1 - e.lineX0) / (e.lineY1 - e.lineY0);
                crossings_.push_back({std::clamp(x, 0.0, static_cast<double>(width_)), e.y1 > e.y0 ? 1 : -1});
            }
        }
        active.resize(kept);
        if (crossings_.empty())
            continue;
        // Ties may come in either order: a span that closes and reopens at the same x rounds to
        // the same pixel, so none is painted twice or missed.
        std::sort(crossings_.begin(), crossings_.end(),
                  [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        std::uint32_t* const line = surface.Row(top_ + row);
        int winding = 0;
        double start = 0.0;
        for (const Crossing& crossing : crossings_) {
            const int before = winding;
            winding += crossing.winding;
            if (before == 0 && winding != 0) {
                start = crossing.x;
            } else if (before != 0 && winding == 0) {
                // Centres c + 0.5 in [start, x).
                const double from = std::max(0.0, std::ceil(start - 0.5));
                // Crossings at 1.5 and 4.2 give from = 1 and to = 4, painting pixels 1, 2 and 3.
                // Overlapping contours stay in one span until the winding returns to zero, so a
                // translucent paint blends once.
                const double to = std::min(static_cast<double>(width_), std::ceil(crossing.x - 0.5));
                if (from < to)
                    FillSpan(line + left_ + static_cast<std::int32_t>(from),
                             static_cast<std::size_t>(to - from), paint);
            }
        }
    }
}

} // namespace Vantorel::Raster
