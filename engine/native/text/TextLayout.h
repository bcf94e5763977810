#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vantorel {

// The largest line height text is drawn at; a TEXT line asking for more is
// dropped.
inline constexpr float kMaxTextSize = 1024.0f;

// How far each character moves the pen, in thousandths of the line height:
// the one table the renderer lays text out with and the script host measures
// with, so a width the game computes is the width drawn. Characters the font
// has no glyph for take the fallback advance (and are drawn as its missing
// glyph).
class FontAdvances {
  public:
    static constexpr std::uint16_t kNone = 0xFFFF; // not in the table
    static constexpr char32_t kLastCodepoint = 0x10FFFF;

    FontAdvances();
    ~FontAdvances();
    FontAdvances(FontAdvances&&) noexcept;
    FontAdvances& operator=(FontAdvances&&) noexcept;

    std::string name;             // what the font calls itself, for messages
    std::uint16_t fallback = 500; // the advance of a character not in the table

    // Sets a character's advance (kNone removes it); codepoints past
    // kLastCodepoint and advances of kNone or more are ignored.
    void Set(char32_t codepoint, std::uint16_t advance);

    // The character's advance, or kNone when the table has none for it.
    std::uint16_t Find(char32_t codepoint) const;

    // Find, or the fallback.
    std::uint16_t Advance(char32_t codepoint) const
    {
        const std::uint16_t advance = Find(codepoint);
        return advance == kNone ? fallback : advance;
    }

    // Calls visit(first, advances, count) for each run of consecutive
    // codepoints in the table, in increasing order.
    template <typename Visit> void ForEachRun(Visit visit) const;

    // How many codepoints the table holds.
    std::size_t Size() const { return count; }

  private:
    // 256 codepoints a page, allocated when the first of them is set.
    static constexpr std::size_t kPageBits = 8;
    static constexpr std::size_t kPageSize = std::size_t{1} << kPageBits;
    static constexpr std::size_t kPageCount = (std::size_t{kLastCodepoint} >> kPageBits) + 1;
    std::unique_ptr<std::unique_ptr<std::uint16_t[]>[]> pages;
    std::size_t count = 0;
};

// The next character of UTF-8 text at `at`, moving `at` past it. A byte that
// does not start a well-formed sequence (overlong, surrogate, past U+10FFFF,
// cut short) is one U+FFFD and moves `at` by one. `at` must be < text.size().
char32_t NextCodepoint(std::string_view text, std::size_t& at);

// Control characters (U+0000-U+001F, U+007F-U+009F) are not drawn and do not
// move the pen; everything else is.
constexpr bool IsDrawn(char32_t codepoint)
{
    return codepoint >= 0x20 && !(codepoint >= 0x7F && codepoint <= 0x9F);
}

// The sum of the advances of the drawn characters of one line of UTF-8 text.
std::uint64_t AdvanceSum(const FontAdvances& font, std::string_view line);

// The width of a line whose advances sum to `sum` at the line height `size`:
// sum * size / 1000, computed in double and given as float, exactly as the
// script host computes it.
float TextWidth(std::uint64_t sum, float size);

// Calls glyph(codepoint, penX) for each drawn character of one line, where
// penX = x + TextWidth(sum of the advances before it, size).
template <typename Glyph>
void LayOutLine(const FontAdvances& font, std::string_view line, float x, float size, Glyph glyph)
{
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < line.size();) {
        const char32_t codepoint = NextCodepoint(line, at);
        if (!IsDrawn(codepoint))
            continue;
        glyph(codepoint, x + TextWidth(sum, size));
        sum += font.Advance(codepoint);
    }
}

// The text broken into lines no wider than `width` at text size `size`: at
// spaces where a line can break there, inside a word where it cannot. At most
// maxLines lines; when the text does not fit, the last line ends in "…".
std::vector<std::string> WrapText(const FontAdvances& font, std::string_view text, float size, float width,
                                  std::size_t maxLines);

template <typename Visit> void FontAdvances::ForEachRun(Visit visit) const
{
    if (!pages)
        return;
    std::uint16_t run[kPageSize];
    for (std::size_t page = 0; page < kPageCount; ++page) {
        if (!pages[page])
            continue;
        std::size_t length = 0;
        char32_t first = 0;
        for (std::size_t i = 0; i <= kPageSize; ++i) {
            const std::uint16_t advance = i < kPageSize ? pages[page][i] : kNone;
            if (advance != kNone) {
                if (length == 0)
                    first = static_cast<char32_t>((page << kPageBits) + i);
                run[length++] = advance;
            } else if (length > 0) {
                visit(first, static_cast<const std::uint16_t*>(run), length);
                length = 0;
            }
        }
    }
}

} // namespace Vantorel
