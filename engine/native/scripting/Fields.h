#pragma once

// The fields of the host's lines, one reader per kind of field, so that a
// rule docs/protocol.md states once is coded once and holds in every line.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Vantorel {

// The greatest id a host may name (images, sounds).
inline constexpr std::uint32_t kMaxId = 2147483647;

// A number as strtof reads it in the C locale, whatever the process locale:
// leading white space skipped, the longest leading number taken (decimal,
// exponent, hex float, inf, nan), the rest ignored. Empty when no number
// starts the text or its magnitude is out of float range.
std::optional<float> ParseFloatField(std::string_view text);

// An integer as strtol base 10 reads it in the C locale, within 32-bit
// signed range; white space, '+' and the rest as for floats.
std::optional<std::int32_t> ParseIntField(std::string_view text);

// An id: 1 to 10 decimal digits, the first not 0, at most kMaxId, and
// nothing else (no sign, no white space, no trailing text). Empty otherwise.
std::optional<std::uint32_t> ParseIdField(std::string_view text);

// A colour or opacity channel: an integer field reduced to its low 8 bits.
std::optional<std::uint8_t> ParseChannelField(std::string_view text);

// A float field that is finite, clamped into [low, high].
std::optional<float> ParseClampedField(std::string_view text, float low, float high);

// Channels keep their low 8 bits: 256 gives 0, 300 gives 44, -1 gives 255.
constexpr std::uint8_t LowByte(std::int32_t value)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

// The fields after a line's first bar (its keyword's), exactly `count` of
// them; a bar at the very end adds no empty field. False for another count or
// a line without a bar.
bool SplitFields(std::string_view line, std::string_view* fields, std::size_t count);

// As SplitFields, but the last field is the rest of the line, bars and a
// trailing bar included (a path, a text, a message). False for fewer fields.
bool SplitFieldsAndRest(std::string_view line, std::string_view* fields, std::size_t count);

template <std::size_t N> bool SplitFields(std::string_view line, std::string_view (&fields)[N])
{
    return SplitFields(line, fields, N);
}

template <std::size_t N> bool SplitFieldsAndRest(std::string_view line, std::string_view (&fields)[N])
{
    return SplitFieldsAndRest(line, fields, N);
}

// The longest start of the text of at most `limit` bytes that ends at a
// character boundary (a UTF-8 sequence is never split).
std::string_view CutAtCharacter(std::string_view text, std::size_t limit);

// Readers over [p, end) for the parsers that read a line in one pass: each
// reads one field's value from p, leaves p after what it read and returns
// true, or returns false. They read exactly as the Parse*Field functions.
namespace Fields {

// As ParseIdField for a field that ends at a bar or at end; p stops there.
bool ReadId(const char*& p, const char* end, std::uint32_t& id);

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The shapes a host normally writes, read in one tight pass: -?digits(.digits)?
// with at most seven digits, ending at a bar or at end. False for any other
// shape, which the general reader then reads; for these shapes both give the
// same value, as seven digits are exact in float and so is the power of ten
// (one division rounds as strtof does).
inline bool ReadShortFloat(const char*& p, const char* end, float& value)
{
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    const bool negative = p < end && *p == '-';
    const char* q = p + (negative ? 1 : 0);
    const char* const digitsStart = q;
    std::uint32_t mantissa = 0;
    while (q < end && IsDigit(*q) && q - digitsStart < 8)
        mantissa = mantissa * 10 + static_cast<std::uint32_t>(*q++ - '0');
    const std::ptrdiff_t wholeDigits = q - digitsStart;
    std::ptrdiff_t fractionDigits = 0;
    if (q < end && *q == '.') {
        const char* const fractionStart = ++q;
        while (q < end && IsDigit(*q) && q - fractionStart < 8)
            mantissa = mantissa * 10 + static_cast<std::uint32_t>(*q++ - '0');
        fractionDigits = q - fractionStart;
    }
    if (wholeDigits == 0 || wholeDigits + fractionDigits > 7 || (q < end && *q != '|'))
        return false;
    // Whole numbers, the usual case, need no division.
    const float magnitude = fractionDigits == 0 ? static_cast<float>(mantissa)
                                                : static_cast<float>(mantissa) / kPowersOfTen[fractionDigits];
    value = negative ? -magnitude : magnitude;
    p = q;
    return true;
}

// -?digits with at most nine digits (always within 32 bits), ending at a bar
// or at end. False for any other shape.
inline bool ReadShortInt(const char*& p, const char* end, std::int32_t& value)
{
    const bool negative = p < end && *p == '-';
    const char* q = p + (negative ? 1 : 0);
    const char* const digitsStart = q;
    std::int32_t magnitude = 0;
    while (q < end && IsDigit(*q) && q - digitsStart < 9)
        magnitude = magnitude * 10 + (*q++ - '0');
    if (q == digitsStart || (q < end && *q != '|'))
        return false;
    value = negative ? -magnitude : magnitude;
    p = q;
    return true;
}

// White space as isspace() in the C locale.
inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The common case, "123" or "123.25" with at most seven digits, without the
// general parser: the digits form an integer below 2^24 and the power of ten
// is exact in float, so one float division rounds exactly as strtof does.
// Anything else (exponent, hex, inf, more digits) is left to from_chars.
inline bool ReadPlainDecimal(const char*& p, const char* end, float& value)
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

// As ParseFloatField and ParseIntField; p stops after the number. Inline:
// RECT and FILL lines in any other shape than the short ones read through them.
// from_chars is locale-free and never throws, but takes no '+' and no "0x"
// prefix; both are handled here.
inline bool ReadFloat(const char*& p, const char* end, float& value)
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

inline bool ReadInt(const char*& p, const char* end, std::int32_t& value)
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

inline const char* SkipToBar(const char* p, const char* end)
{
    while (p < end && *p != '|')
        ++p;
    return p;
}

} // namespace Fields

} // namespace Vantorel
