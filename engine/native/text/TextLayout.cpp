/*
 * Stores character advances and uses them to measure and wrap UTF-8 text. Advances sit in pages
 * allocated on first use, so a font pays only for the ranges it covers. Measuring and wrapping
 * both step through text with NextCodepoint, and so agree on where characters start. Sums stay
 * whole thousandths of the text size until TextWidth scales them.
 */
#include "text/TextLayout.h"

#include <algorithm>

namespace Vantorel {

FontAdvances::FontAdvances() = default;
FontAdvances::~FontAdvances() = default;
FontAdvances::FontAdvances(FontAdvances&&) noexcept = default;
FontAdvances& FontAdvances::operator=(FontAdvances&&) noexcept = default;

// Setting kNone removes an entry, and doing so where no page exists allocates nothing. Codepoints
// past the last one are ignored.
void FontAdvances::Set(char32_t codepoint, std::uint16_t advance)
{
    if (codepoint > kLastCodepoint)
        return;
    const std::size_t page = codepoint >> kPageBits;
    const std::size_t slot = codepoint & (kPageSize - 1);
    if (!pages) {
        if (advance == kNone)
            return;
        pages = std::make_unique<std::unique_ptr<std::uint16_t[]>[]>(kPageCount);
    }
    if (!pages[page]) {
        if (advance == kNone)
            return;
        pages[page] = std::make_unique<std::uint16_t[]>(kPageSize);
        // make_unique zeroes the page, and 0 would read as a real advance, so the unset slots are
        // marked kNone.
        for (std::size_t i = 0; i < kPageSize; ++i)
            pages[page][i] = kNone;
    }
    std::uint16_t& entry = pages[page][slot];
    // count follows the number of set entries, so replacing one advance with another leaves it
    // alone.
    if (entry == kNone && advance != kNone)
        ++count;
    else if (entry != kNone && advance == kNone)
        --count;
    entry = advance;
}

std::uint16_t FontAdvances::Find(char32_t codepoint) const
{
    if (codepoint > kLastCodepoint || !pages)
        return kNone;
    const std::unique_ptr<std::uint16_t[]>& page = pages[codepoint >> kPageBits];
    return page ? page[codepoint & (kPageSize - 1)] : kNone;
}

// Needs at < text.size(). It moves at by one byte or more, so loops over it end. Malformed input
// gives U+FFFD and skips just one byte: E2 82 41 reads as U+FFFD, U+FFFD, 'A'.
char32_t NextCodepoint(std::string_view text, std::size_t& at)
{
    constexpr char32_t kReplacement = 0xFFFD;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        least = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    if (text.size() - at < length) {
        ++at;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0u) != 0x80u) {
            ++at;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 80 A6 goes 0x2, 0x80, 0x2026.
        value = (value << 6) | (next & 0x3Fu);
    }
    // Well-formed bytes can still be invalid: E0 80 AF is an overlong 0x2F, below least, and ED A0
    // 80 is the surrogate 0xD800.
    if (value < least || value > FontAdvances::kLastCodepoint || (value >= 0xD800 && value <= 0xDFFF)) {
        ++at;
        return kReplacement;
    }
    at += length;
    return value;
}

std::uint64_t AdvanceSum(const FontAdvances& font, std::string_view line)
{
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < line.size();) {
        const char32_t codepoint = NextCodepoint(line, at);
        if (IsDrawn(codepoint))
            sum += font.Advance(codepoint);
    }
    return sum;
}

float TextWidth(std::uint64_t sum, float size)
{
    // Ten characters of 750 at size 16 give 7500 * 16 / 1000 = 120.
    return static_cast<float>(static_cast<double>(sum) * static_cast<double>(size) / 1000.0);
}

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6"; // …

float Width(const FontAdvances& font, std::string_view line, float size)
{
    return TextWidth(AdvanceSum(font, line), size);
}

// The longest start of `text` (ending at a character boundary) that fits.
std::size_t FittingBytes(const FontAdvances& font, std::string_view text, float size, float width)
{
    std::uint64_t sum = 0;
    std::size_t fits = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t codepoint = NextCodepoint(text, at);
        if (IsDrawn(codepoint))
            sum += font.Advance(codepoint);
        // An exact fit is kept. With 12 per character and a width of 40, three fit at 36 and the
        // fourth, at 48, ends the loop.
        if (TextWidth(sum, size) > width)
            break;
        fits = at;
    }
    return fits;
}

} // namespace

std::vector<std::string> WrapText(const FontAdvances& font, std::string_view text, float size, float width,
                                  std::size_t maxLines)
{
    std::vector<std::string> lines;
    while (!text.empty() && lines.size() < maxLines) {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        if (text.empty())
            break;
        std::size_t take = FittingBytes(font, text, size, width);
        if (take < text.size()) {
            // Break at the last space that fits, if the line holds one.
            const std::size_t space = text.substr(0, take + 1).rfind(' ');
            // The search includes the byte after the fitting part, so a word ending right at the
            // edge stays whole: "abc def" with three bytes fitting breaks at 3. Without a space
            // the word itself is split.
            if (space != std::string_view::npos && space > 0)
                take = space;
        }
        // At least one character, so a window narrower than a letter still ends.
        if (take == 0) {
            std::size_t at = 0;
            NextCodepoint(text, at);
            take = at;
        }
        lines.emplace_back(text.substr(0, take));
        text.remove_prefix(take);
    }
    // Leftover spaces do not count as cut text, so they bring no ellipsis.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (!text.empty() && !lines.empty()) {
        // Cut the last line back until the ellipsis fits after it.
        std::string& last = lines.back();
        // Room is negative when the ellipsis alone is too wide; it is then treated as 0, and the
        // ellipsis is still added.
        const float room = width - Width(font, kEllipsis, size);
        std::string_view kept =
            std::string_view(last).substr(0, FittingBytes(font, last, size, std::max(room, 0.0f)));
        while (!kept.empty() && kept.back() == ' ')
            kept.remove_suffix(1);
        // kept points into last, so the new string is built in full before it replaces it.
        last = std::string(kept) + std::string(kEllipsis);
    }
    return lines;
}

} // namespace Vantorel
