#pragma once

// The font text falls back to when no font file loads: a pixel font of its
// own, 5x7 glyphs (descenders one row lower) in 6x8 cells, for printable ASCII;
// every other character is its missing glyph, a hollow box. Portable: no
// font library, no files.
#include "text/TextLayout.h"

#include <cstdint>

namespace Vantorel::BuiltinFont {

inline constexpr int kCellWidth = 6;
inline constexpr int kCellHeight = 8;

// The advances of the font as every other font gives them: cell width over
// cell height, in thousandths (750 for every character, listed or not).
FontAdvances Advances();

// One glyph's pixels: row r (0 at the top, kCellHeight rows), column c (0 at
// the left, kCellWidth columns) is set when bit c of rows[r] is.
struct Glyph {
    std::uint8_t rows[kCellHeight] = {};
};

// The glyph of a character: its own for 0x20..0x7E, the missing glyph for
// everything else.
const Glyph& GlyphOf(char32_t codepoint);

} // namespace Vantorel::BuiltinFont
