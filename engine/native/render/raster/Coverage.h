#pragma once

// Filled paths in window pixels: the coverage of each pixel by a set of
// closed contours under the non-zero rule, then its paint (Paint.h).
//
// Every edge is first cut to the clip's rows and its columns clamped to the
// clip's columns (a part left of the clip becomes a vertical edge on its
// left side, which covers the clip's pixels to its right exactly as the part
// did), so a shape a billion pixels wide costs what its visible part costs.
//
// Antialiased: exact area accumulation. Each edge adds, to every cell it
// crosses, its height in that cell times the part of the cell to its right,
// and the rest of its height to the next cell; a running sum along the row
// then gives the signed winding area of each pixel, |area| clamped to 1.
// Exact where a pixel only holds winding 0 and one other value (any simple
// polygon, concave ones too); where regions of different non-zero winding
// meet inside one pixel it is the clamped average winding there.
// Hard edges: a pixel is covered when its centre's winding is not zero, a
// centre on a left edge counting as inside and on a right edge as outside
// (edges are half-open in y the same way), so shapes that share an edge
// cover each pixel along it once.
#include "render/raster/Affine.h"
#include "render/raster/Paint.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vantorel::Raster {

// Closed contours of points (each closes back to its first point).
struct Path {
    std::vector<Point> points;
    std::vector<std::size_t> ends; // one past the last point of each contour

    void Clear()
    {
        points.clear();
        ends.clear();
    }
    void Close()
    {
        if (!points.empty() && (ends.empty() || ends.back() != points.size()))
            ends.push_back(points.size());
    }
    void Add(Point p) { points.push_back(p); }
};

// The path's points in window pixels, clipped as above, and the scratch of
// the sweep: kept by the caller so that a frame of shapes allocates once.
class CoverageRasteriser {
  public:
    // Paints the path (already in window pixels, all points finite) with the
    // non-zero rule, clipped to the surface's clip.
    void Fill(const Surface& surface, const Path& path, const FillPaint& paint, bool antialias);

  private:
    // A part of an edge inside the box, and the whole edge's line it lies on
    // (so that a centre's crossing does not depend on where the clip cut it).
    struct Edge {
        double x0, y0, x1, y1;
        double lineX0, lineY0, lineX1, lineY1;
    };
    void Collect(const Path& path, const PixelRect& clip);
    void AddClipped(double x0, double y0, double x1, double y1);
    void AddCells(const Edge& edge);
    void Sweep(const Surface& surface, const FillPaint& paint);
    void SweepHard(const Surface& surface, const FillPaint& paint);

    std::vector<Edge> edges_; // in box pixels: (0, 0) is the box's top-left
    // The box the edges fall in, inside the clip.
    std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    double clipLeft_ = 0, clipTop_ = 0, clipRight_ = 0, clipBottom_ = 0;
    std::vector<float> cells_;          // (width_ + 2) a row; all zero between fills
    std::vector<std::int32_t> rowFrom_; // the first and last cell touched in each row
    std::vector<std::int32_t> rowTo_;
    std::vector<std::uint8_t> coverage_;
    struct Crossing {
        double x;
        int winding;
    };
    std::vector<Crossing> crossings_;
    std::vector<std::size_t> order_;
};

} // namespace Vantorel::Raster
