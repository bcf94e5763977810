#include "scripting/RectLine.h"

#include "scripting/Fields.h"
#include "scripting/Protocol.h"

#include <cstring>

namespace Vantorel {
namespace {

using Fields::ReadShortFloat;
using Fields::ReadShortInt;

// A prefix of fixed length, so the compare is a few inlined byte tests.
template <std::size_t N> bool StartsWith(std::string_view text, const char (&prefix)[N])
{
    constexpr std::size_t length = N - 1;
    if (text.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != prefix[i])
            return false;
    }
    return true;
}

// p just after "RECT|". Fills command when the whole line has the simple shape.
bool ReadSimpleRect(const char* p, const char* end, RectCommand& command)
{
    float numbers[4];
    std::int32_t channels[3];
    for (int field = 0; field < 7; ++field) {
        if (field > 0) {
            if (p == end || *p != '|')
                return false;
            ++p;
        }
        if (!(field < 4 ? ReadShortFloat(p, end, numbers[field]) : ReadShortInt(p, end, channels[field - 4])))
            return false;
    }
    if (p != end && !(p + 1 == end && *p == '|'))
        return false;
    command = RectCommand{numbers[0], numbers[1], numbers[2], numbers[3],
                          Color{LowByte(channels[0]), LowByte(channels[1]), LowByte(channels[2])}};
    return true;
}

// Lines of plain integers read eight bytes at a time: the digits of a field
// are found and converted as one 64-bit word (SWAR). The words are loaded
// from the line itself, the last ones as the line's last eight bytes moved
// down, so bytes past the line's end read as zeros; a copy of the line would
// cost a failed store forwarding on every load.
constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
constexpr std::size_t kPlainLineMin = 16; // "RECT|0|0|0|0|0|0|0" is 18

// The eight bytes from q, zeros for those at or past end; line starts at
// least eight bytes before end.
std::uint64_t LoadWord(const char* q, const char* end)
{
    const std::ptrdiff_t left = end - q;
    std::uint64_t word = 0;
    if (left >= 8) {
        std::memcpy(&word, q, sizeof word);
        return word;
    }
    if (left <= 0)
        return 0;
    std::memcpy(&word, end - 8, sizeof word);
    return word >> (8 * (8 - left));
}

// 0..7: the number of leading digits of the word's bytes (the first byte the
// lowest); 8 when all eight are digits.
int LeadingDigits(std::uint64_t word)
{
    const std::uint64_t values = word ^ (kEveryByte * '0'); // digits become 0..9
    // A byte's top bit is set when it is 10 or more: itself already 0x80 or
    // more, or taken there by adding 0x76. A carry only leaves a byte that is
    // not a digit, so it cannot hide the first one.
    const std::uint64_t notDigit = (values | (values + kEveryByte * 0x76)) & (kEveryByte * 0x80);
    return notDigit == 0 ? 8 : __builtin_ctzll(notDigit) / 8;
}

// The value of the first `digits` (1..7) bytes of word, all digits.
std::uint32_t DigitsValue(std::uint64_t word, int digits)
{
    // Moved to the top of the word, the bytes below read as leading zeros.
    std::uint64_t value = ((word & (kEveryByte * 0x0F)) << (8 * (8 - digits)));
    value = (value * 10 + (value >> 8)) & 0x00FF00FF00FF00FFu;
    value = (value * 100 + (value >> 16)) & 0x0000FFFF0000FFFFu;
    value = (value * 10000 + (value >> 32)) & 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(value);
}

// One field at p: '-'? and 1..7 digits, then a bar (or, for the last field,
// the line's end or a bar that ends it). p is left after the field and its bar.
bool ReadPlainField(const char*& p, const char* end, bool last, std::int32_t& magnitude, bool& negative)
{
    // The word is loaded before the sign is known, so each field costs one
    // load on the path from field to field; a '-' (rare) loads again after it.
    const char* q = p;
    std::uint64_t word = LoadWord(q, end);
    negative = (word & 0xFFu) == '-';
    if (negative)
        word = LoadWord(++q, end);
    const int digits = LeadingDigits(word);
    if (digits == 0 || digits == 8)
        return false;
    const char* const stop = q + digits;
    const auto after = static_cast<char>(word >> (8 * digits));
    if (last ? !(stop == end || (after == '|' && stop + 1 == end)) : after != '|')
        return false;
    magnitude = static_cast<std::int32_t>(DigitsValue(word, digits));
    p = stop + 1;
    return true;
}

bool ReadPlainRect(const char* line, std::size_t size, RectCommand& command)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (size < kPlainLineMin)
        return false;
    const char* const end = line + size;
    const char* p = line + 5; // after "RECT|"
    std::int32_t magnitudes[7];
    bool negatives[7];
    for (int field = 0; field < 7; ++field) {
        if (!ReadPlainField(p, end, field == 6, magnitudes[field], negatives[field]))
            return false;
    }
    // At most seven digits: exact in float, so the conversion is strtof's;
    // "-0" is -0.0 there too, the magnitude negated.
    const auto number = [&](int field) {
        const auto magnitude = static_cast<float>(magnitudes[field]);
        return negatives[field] ? -magnitude : magnitude;
    };
    const auto channel = [&](int field) {
        return LowByte(negatives[field] ? -magnitudes[field] : magnitudes[field]);
    };
    command =
        RectCommand{number(0), number(1), number(2), number(3), Color{channel(4), channel(5), channel(6)}};
    return true;
#else
    (void)line;
    (void)size;
    (void)command;
    return false; // the words' byte order is the little-endian one
#endif
}
// The fields after the line's first bar: four floats, then channelCount
// integer channels (r, g, b and, for four, a), each reduced to its low 8 bits;
// a bar at the very end adds no empty field. Nothing for another field count
// or a field that does not convert. One pass: each number stops at or before
// its field's bar, and what follows it up to the bar is ignored, exactly as
// ParseFloatField and ParseIntField read the field alone.
std::optional<RectCommand> ReadRectFields(const char* p, const char* const end, int channelCount)
{
    p = Fields::SkipToBar(p, end);
    float numbers[4];
    std::int32_t channels[4] = {0, 0, 0, 255};
    for (int field = 1; field <= 4 + channelCount; ++field) {
        if (p == end)
            return std::nullopt; // too few fields
        ++p;
        const bool converted = field <= 4 ? Fields::ReadFloat(p, end, numbers[field - 1])
                                          : Fields::ReadInt(p, end, channels[field - 5]);
        if (!converted)
            return std::nullopt;
        p = Fields::SkipToBar(p, end);
    }
    if (end - p > 1)
        return std::nullopt; // more fields
    return RectCommand{
        numbers[0], numbers[1], numbers[2], numbers[3],
        Color{LowByte(channels[0]), LowByte(channels[1]), LowByte(channels[2]), LowByte(channels[3])}};
}

} // namespace

std::optional<RectCommand> ParseRectLine(std::string_view line)
{
    // Eight fields ("RECT" and seven numbers; a bar at the very end adds no
    // empty field). The quick readers take the shapes hosts write; every
    // other line takes the general reader.
    const char* p = line.data();
    const char* const end = p + line.size();
    if (StartsWith(line, "RECT|")) {
        RectCommand command;
        if (ReadPlainRect(p, line.size(), command) || ReadSimpleRect(p + 5, end, command))
            return command;
    }
    return ReadRectFields(p, end, 3);
}

// Here rather than with the other handlers so that the readers inline into
// it: RECT lines are nearly all the traffic. The line starts with "RECT|".
bool HandleRectLine(ProtocolState& state, std::string_view line, unsigned)
{
    std::vector<RectCommand>& rects = state.drawList.rects;
    if (rects.size() >= kMaxFrameRects)
        return true;
    const char* const end = line.data() + line.size();
    if (RectCommand command;
        ReadPlainRect(line.data(), line.size(), command) || ReadSimpleRect(line.data() + 5, end, command))
        rects.push_back(command);
    else if (const std::optional<RectCommand> general = ReadRectFields(line.data(), end, 3))
        rects.push_back(*general);
    return true;
}

bool RectLine::ReadPlainIntegers(std::string_view line, RectCommand& command)
{
    return StartsWith(line, "RECT|") && ReadPlainRect(line.data(), line.size(), command);
}

bool RectLine::ReadSimple(std::string_view line, RectCommand& command)
{
    return StartsWith(line, "RECT|") && ReadSimpleRect(line.data() + 5, line.data() + line.size(), command);
}

std::optional<RectCommand> RectLine::ReadGeneral(std::string_view line)
{
    return ReadRectFields(line.data(), line.data() + line.size(), 3);
}

std::optional<RectCommand> RectLine::ReadWithOpacity(std::string_view line)
{
    return ReadRectFields(line.data(), line.data() + line.size(), 4);
}

} // namespace Vantorel
