/*
 * Cuts host lines at their bars and turns single fields into values. The split functions fill a
 * caller's array with views into the line, so nothing is copied and the line's bytes must outlive
 * the fields. The Parse functions wrap the pointer readers in Fields, which keeps one-pass parsers
 * and split-field parsers in agreement; channel and clamped fields build on the integer and float
 * ones in turn.
 */
#include "scripting/Fields.h"

#include <charconv>
#include <cmath>

namespace Vantorel {
namespace Fields {

bool ReadId(const char*& p, const char* end, std::uint32_t& id)
{
    constexpr std::ptrdiff_t kMaxDigits = 10; // kMaxId has ten
    const char* q = p;
    if (q == end || *q < '1' || *q > '9')
        return false;
    std::uint64_t value = 0;
    // Stopping after ten digits keeps the 64-bit value from overflowing; an eleventh digit is left
    // unread and then fails the bar test below.
    while (q < end && IsDigit(*q) && q - p < kMaxDigits)
        value = value * 10 + static_cast<std::uint64_t>(*q++ - '0');
    if ((q < end && *q != '|') || value > kMaxId)
        return false;
    // The outputs are written only on success, so after a refusal p still points at the start of
    // the field.
    id = static_cast<std::uint32_t>(value);
    p = q;
    return true;
}

} // namespace Fields

std::optional<float> ParseFloatField(std::string_view text)
{
    const char* p = text.data();
    float value = 0.0f;
    // Where p stopped is not checked, so trailing text is ignored: "12px" gives 12.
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
    // Without this test "inf" would clamp to high, and a NaN would pass through both comparisons
    // below unchanged.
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
    // Only one bar is removed: "KEY|5||" still has two fields, "5" and an empty one.
    if (!rest.empty() && rest.back() == '|')
        rest.remove_suffix(1);
    for (std::size_t i = 0; i < count; ++i) {
        bar = rest.find('|');
        // A bar must be missing at the last field and nowhere earlier. With count 2, "KEY|1" fails
        // on the first pass and "KEY|1|2|3" on the second; entries filled before a failure stay
        // written.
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
    // text[limit] is the first byte to be dropped. If it is a UTF-8 continuation byte, the limit
    // falls inside a character: a one-byte letter followed by a two-byte one, cut at 2, keeps 1
    // byte.
    std::size_t cut = limit;
    // Back to the start of the character the limit falls in.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

} // namespace Vantorel
