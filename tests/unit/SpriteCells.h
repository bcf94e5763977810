#pragma once

// One cell of a sprite sheet drawn at fractional positions and scales, for the
// blitter's own tests and the backends' window tests: a 12x12 cell at
// (128, 12) of a 152x36 sheet whose neighbouring cells each have a colour of
// their own, the cases to draw, and what each window pixel must show.
#include "render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace SpriteCells {

constexpr int kCellX = 128;
constexpr int kCellY = 12;
constexpr int kCell = 12;
constexpr int kSheetWidth = 152;
constexpr int kSheetHeight = 36;

// Pixel (i, j) of the cell: blue 255, red and green from i and j, so every
// pixel of it is told apart from every other and from the neighbours.
inline Vantorel::Color CellPixel(int i, int j)
{
    return {static_cast<std::uint8_t>(40 + 16 * i), static_cast<std::uint8_t>(40 + 16 * j), 255, 255};
}

// The neighbours by row (above, the cell's row, below) and column (beyond the
// left neighbour, left, the cell, right): all blue 0. [1][2] is the cell.
inline constexpr Vantorel::Color kNeighbours[3][4] = {
    {{255, 0, 0, 255}, {255, 128, 0, 255}, {255, 255, 0, 255}, {128, 255, 0, 255}},
    {{0, 255, 0, 255}, {0, 128, 0, 255}, {0, 0, 0, 0}, {0, 64, 0, 255}},
    {{128, 0, 0, 255}, {64, 0, 0, 255}, {0, 0, 0, 255}, {192, 192, 0, 255}},
};

// The sheet's pixel (x, y), not premultiplied. With `alpha` the neighbours
// are half transparent, so no row of the sheet is all opaque (the blitter
// then blends instead of copying whole rows).
inline Vantorel::Color SheetPixel(int x, int y, bool alpha)
{
    const int column = x < kCellX - kCell ? 0 : x < kCellX ? 1 : x < kCellX + kCell ? 2 : 3;
    const int row = y / kCell;
    if (row == 1 && column == 2)
        return CellPixel(x - kCellX, y - kCellY);
    Vantorel::Color colour = kNeighbours[row][column];
    if (alpha)
        colour.a = 128;
    return colour;
}

// The whole sheet, row by row.
inline std::vector<Vantorel::Color> Sheet(bool alpha)
{
    std::vector<Vantorel::Color> pixels;
    for (int y = 0; y < kSheetHeight; ++y)
        for (int x = 0; x < kSheetWidth; ++x)
            pixels.push_back(SheetPixel(x, y, alpha));
    return pixels;
}

// True for a colour only a neighbour has (blue 0; the cell's are all 255).
inline bool IsNeighbourColour(std::uint8_t blue)
{
    return blue != 255;
}

struct Case {
    std::string name;
    Vantorel::Sprite sprite;
};

// The cell with its top-left corner moved by .25, .5, .75 and .99 either way
// from (left, top), in x, in y and in both, and partly off the window's left
// and top edges at negative fractions; at scales 1, 4, 1.5, 1.3 (a size that
// is not whole) and 0.5 (smaller than the cell).
inline std::vector<Case> Cases(float left, float top)
{
    const float fractions[] = {0.0f, 0.25f, 0.5f, 0.75f, 0.99f, -0.25f, -0.5f, -0.75f, -0.99f};
    const float offEdge[] = {-0.25f, -0.5f, -0.75f, -0.99f, -5.25f};
    struct Place {
        std::string name;
        float x;
        float y;
    };
    std::vector<Place> places;
    for (const float f : fractions) {
        const std::string by = std::to_string(f);
        places.push_back({"x moved " + by, left + f, top});
        if (f != 0.0f) {
            places.push_back({"y moved " + by, left, top + f});
            places.push_back({"x and y moved " + by, left + f, top + f});
        }
    }
    for (const float f : offEdge) {
        places.push_back({"x at " + std::to_string(f), f, top});
        places.push_back({"y at " + std::to_string(f), left, f});
    }
    std::vector<Case> cases;
    for (const float scale : {1.0f, 4.0f, 1.5f, 1.3f, 0.5f}) {
        const float size = static_cast<float>(kCell) * scale;
        for (const Place& place : places)
            cases.push_back({place.name + ", scale " + std::to_string(scale),
                             {kCellX, kCellY, kCell, kCell, place.x, place.y, size, size}});
    }
    return cases;
}

// Whether the sprite covers window pixel (px, py) — its centre inside the
// destination rectangle — and then the sheet pixel it shows: the cell's
// pixel floor((centre - x) * sw / w) from the cell's corner, kept inside it.
inline bool Covers(const Vantorel::Sprite& s, int px, int py, Vantorel::Color& shown)
{
    const double cx = px + 0.5;
    const double cy = py + 0.5;
    if (!(cx >= s.x && cx < double(s.x) + double(s.w) && cy >= s.y && cy < double(s.y) + double(s.h)))
        return false;
    const int i = static_cast<int>(std::floor((cx - s.x) * double(s.sw) / double(s.w)));
    const int j = static_cast<int>(std::floor((cy - s.y) * double(s.sh) / double(s.h)));
    shown = SheetPixel(static_cast<int>(s.sx) + std::clamp(i, 0, static_cast<int>(s.sw) - 1),
                       static_cast<int>(s.sy) + std::clamp(j, 0, static_cast<int>(s.sh) - 1), false);
    return true;
}

inline std::uint32_t Rgb(Vantorel::Color c)
{
    return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

// The wrong pixels of a drawn case in columns left..right-1 of rows
// top..bottom-1, the first few described, "" when there are none. `at(x, y)`
// gives window pixel (x, y) as 0xRRGGBB; an uncovered pixel must still be
// `background`.
template <typename At>
std::string Check(const Vantorel::Sprite& sprite, int left, int top, int right, int bottom,
                  Vantorel::Color background, At at)
{
    std::ostringstream out;
    int wrong = 0;
    int neighbours = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            Vantorel::Color shown;
            const bool covered = Covers(sprite, x, y, shown);
            const std::uint32_t want = Rgb(covered ? shown : background);
            const std::uint32_t got = at(x, y);
            if (got == want)
                continue;
            if (got != Rgb(background) && IsNeighbourColour(static_cast<std::uint8_t>(got)))
                ++neighbours;
            if (++wrong <= 3)
                out << " pixel " << x << "," << y << " is " << std::hex << got << " instead of " << want
                    << std::dec << (covered ? ";" : " (not covered);");
        }
    }
    if (wrong == 0)
        return "";
    return std::to_string(wrong) + " wrong pixels, " + std::to_string(neighbours) +
           " of a neighbouring cell:" + out.str();
}

} // namespace SpriteCells
