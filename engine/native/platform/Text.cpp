/*
 * Decodes UTF-8 and measures text against a sparse table of advances. The table has two levels: a
 * page is allocated when its first real advance arrives, and a missing page reads as kNone.
 * AdvanceSum walks a line with NextCodepoint and adds the advances of drawn characters as
 * integers; TextWidth then scales the sum to pixels in one step, so rounding does not build up per
 * character.
 */
#include "platform/Text.h"

namespace Vantorel {

FontAdvances::FontAdvances() = default;
FontAdvances::~FontAdvances() = default;
FontAdvances::FontAdvances(FontAdvances&&) noexcept = default;
FontAdvances& FontAdvances::operator=(FontAdvances&&) noexcept = default;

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
        // make_unique zeroes the page, but 0 is a legal advance, so every slot must be marked
        // kNone before one is set.
        for (std::size_t i = 0; i < kPageSize; ++i)
            pages[page][i] = kNone;
    }
    std::uint16_t& entry = pages[page][slot];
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

// Needs at < text.size(). Malformed input moves only one byte on, so the bytes after a bad lead
// are read again: E2 41 gives the replacement character, then 'A'.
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
        value = (value << 6) | (next & 0x3Fu);
    }
    // Catches what the lead byte alone cannot: E0 80 80 decodes to 0, below the least value 0x800
    // for three bytes.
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

// Advances are thousandths of the line height: a sum of 2500 at size 20 is 50 pixels.
float TextWidth(std::uint64_t sum, float size)
{
    return static_cast<float>(static_cast<double>(sum) * static_cast<double>(size) / 1000.0);
}

} // namespace Vantorel
