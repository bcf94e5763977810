#pragma once

// A 2x3 affine transform in double: a point (x, y) goes to
// (a * x + c * y + e, b * x + d * y + f). Composed right to left, as the
// calls read: Then(outer) applies this first, then outer.
#include <cmath>

namespace Vantorel::Raster {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct Affine {
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double e = 0.0;
    double f = 0.0;

    static Affine Translation(double x, double y) { return {1.0, 0.0, 0.0, 1.0, x, y}; }
    static Affine Scaling(double x, double y) { return {x, 0.0, 0.0, y, 0.0, 0.0}; }
    // Clockwise on screen (y grows downward), by `radians`.
    static Affine Rotation(double radians)
    {
        const double cosine = std::cos(radians);
        const double sine = std::sin(radians);
        return {cosine, sine, -sine, cosine, 0.0, 0.0};
    }

    Point Apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // The image of a direction (no translation).
    Point ApplyLinear(Point p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }

    // This transform followed by `outer`.
    Affine Then(const Affine& outer) const
    {
        return {outer.a * a + outer.c * b,           outer.b * a + outer.d * b,
                outer.a * c + outer.c * d,           outer.b * c + outer.d * d,
                outer.a * e + outer.c * f + outer.e, outer.b * e + outer.d * f + outer.f};
    }

    double Determinant() const { return a * d - b * c; }

    bool Finite() const
    {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
               std::isfinite(e) && std::isfinite(f);
    }

    // True when the transform flattens the plane (or is not finite): it has
    // no inverse worth using. A unit square that ends up under 1e-12 square
    // pixels counts as flat.
    bool Singular() const
    {
        const double det = Determinant();
        return !Finite() || !std::isfinite(det) || std::fabs(det) < 1e-12;
    }

    // The inverse; only for a transform that is not Singular().
    Affine Inverse() const
    {
        const double det = Determinant();
        const double ia = d / det;
        const double ib = -b / det;
        const double ic = -c / det;
        const double id = a / det;
        return {ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
    }

    // An upper bound of how far a unit step can go: the larger column length
    // times sqrt(2) would do, the sum of the two is simpler and also bounds it.
    double MaxStretch() const { return std::hypot(a, b) + std::hypot(c, d); }

    // No rotation or shear: x' depends on x alone and y' on y alone.
    bool AxisAligned() const { return b == 0.0 && c == 0.0; }
};

} // namespace Vantorel::Raster
