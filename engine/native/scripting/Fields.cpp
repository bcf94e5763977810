#include "scripting/Fields.h"

#include <charconv>
#include <cmath>

namespace Vantorel {
namespace {

using Fields::IsDigit;

// White space as isspace() in the C locale.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The common case, "123" or "123.25" with at most seven digits, without the
// general parser: the digits form an integer below 2^24 and the power of ten
// is exact in float, so one float division rounds exactly as strtof does.
// Anything else (exponent, hex, inf, more digits) is left to from_chars.
bool ReadPlainDecimal(const char*& p, const char* end, float& value)
{
    constexpr int kMaxDigits = 7;
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    const char* q = p;
    std::uint32_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    while (q < end && IsDigit(*q)) {
        if (++digits > kMaxDigits)
            return false;
        mantissa = mantissa * 10 + static_cast<std::uint32_t>(*q++ - '0');
    }
    if (digits == 0)
        return false;
    if (q < end && *q == '.') {
        ++q;
        while (q < end && IsDigit(*q)) {
            if (++digits > kMaxDigits)
                return false;
            mantissa = mantissa * 10 + static_cast<std::uint32_t>(*q++ - '0');
            ++fractionDigits;
        }
    }
    if (q < end && (*q == 'e' || *q == 'E' || *q == 'x' || *q == 'X'))
        return false;
    value = static_cast<float>(mantissa) / kPowersOfTen[fractionDigits];
    p = q;
    return true;
}

} // namespace

namespace Fields {

// from_chars is locale-free and never throws, but takes no '+' and no "0x"
// prefix; both are handled here.
bool ReadFloat(const char*& p, const char* end, float& value)
{
    while (p < end && IsSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            return false;
    }

    if (ReadPlainDecimal(p, end, value)) {
        // done
    } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const auto [stop, ec] = std::from_chars(p + 2, end, value, std::chars_format::hex);
        if (ec == std::errc::invalid_argument) {
            value = 0.0f; // "0x" without hex digits reads as the 0 before it
            p += 1;
        } else if (ec != std::errc{}) {
            return false;
        } else {
            p = stop;
        }
    } else {
        const auto [stop, ec] = std::from_chars(p, end, value, std::chars_format::general);
        if (ec != std::errc{})
            return false;
        p = stop;
    }
    if (negative)
        value = -value;
    return true;
}

bool ReadInt(const char*& p, const char* end, std::int32_t& value)
{
    while (p < end && IsSpace(*p))
        ++p;
    if (p < end && *p == '+') {
        ++p;
        if (p >= end || !IsDigit(*p))
            return false;
    }
    // Colour bytes are one to three digits: read them directly. Nine digits
    // always fit in 32 bits; longer numbers go through the checked parser.
    if (p < end && IsDigit(*p)) {
        std::int32_t quick = 0;
        const char* q = p;
        while (q < end && IsDigit(*q) && q - p < 9)
            quick = quick * 10 + (*q++ - '0');
        if (q == end || !IsDigit(*q)) {
            value = quick;
            p = q;
            return true;
        }
    }
    const auto [stop, ec] = std::from_chars(p, end, value, 10);
    if (ec != std::errc{})
        return false;
    p = stop;
    return true;
}

bool ReadId(const char*& p, const char* end, std::uint32_t& id)
{
    constexpr std::ptrdiff_t kMaxDigits = 10; // kMaxId has ten
    const char* q = p;
    if (q == end || *q < '1' || *q > '9')
        return false;
    std::uint64_t value = 0;
    while (q < end && IsDigit(*q) && q - p < kMaxDigits)
        value = value * 10 + static_cast<std::uint64_t>(*q++ - '0');
    if ((q < end && *q != '|') || value > kMaxId)
        return false;
    id = static_cast<std::uint32_t>(value);
    p = q;
    return true;
}

} // namespace Fields

std::optional<float> ParseFloatField(std::string_view text)
{
    const char* p = text.data();
    float value = 0.0f;
    if (!Fields::ReadFloat(p, p + text.size(), value))
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseIntField(std::string_view text)
{
    const char* p = text.data();
    std::int32_t value = 0;
    if (!Fields::ReadInt(p, p + text.size(), value))
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> ParseIdField(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    std::uint32_t id = 0;
    // A bar cannot be inside a field; should one be given, it is not an id.
    if (!Fields::ReadId(p, end, id) || p != end)
        return std::nullopt;
    return id;
}

std::optional<std::uint8_t> ParseChannelField(std::string_view text)
{
    const std::optional<std::int32_t> value = ParseIntField(text);
    if (!value)
        return std::nullopt;
    return LowByte(*value);
}

std::optional<float> ParseClampedField(std::string_view text, float low, float high)
{
    const std::optional<float> value = ParseFloatField(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return *value < low ? low : *value > high ? high : *value;
}

bool SplitFields(std::string_view line, std::string_view* fields, std::size_t count)
{
    std::size_t bar = line.find('|');
    if (bar == std::string_view::npos || count == 0)
        return false;
    std::string_view rest = line.substr(bar + 1);
    if (!rest.empty() && rest.back() == '|')
        rest.remove_suffix(1);
    for (std::size_t i = 0; i < count; ++i) {
        bar = rest.find('|');
        if ((bar == std::string_view::npos) != (i + 1 == count))
            return false;
        fields[i] = rest.substr(0, bar);
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    return true;
}

bool SplitFieldsAndRest(std::string_view line, std::string_view* fields, std::size_t count)
{
    std::size_t bar = line.find('|');
    if (bar == std::string_view::npos || count == 0)
        return false;
    std::string_view rest = line.substr(bar + 1);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        bar = rest.find('|');
        if (bar == std::string_view::npos)
            return false;
        fields[i] = rest.substr(0, bar);
        rest = rest.substr(bar + 1);
    }
    fields[count - 1] = rest;
    return true;
}

std::string_view CutAtCharacter(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t cut = limit;
    // Back to the start of the character the limit falls in.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

} // namespace Vantorel
