#include "scripting/Protocol.h"

#include "app/Log.h"

#include <charconv>

namespace Vantorel {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// White space as isspace() in the C locale.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The common case, "123" or "123.25" with at most seven digits, without the
// general parser: the digits form an integer below 2^24 and the power of ten
// is exact in float, so one float division rounds exactly as strtof does.
// Anything else (exponent, hex, inf, more digits) is left to from_chars.
std::optional<float> ParsePlainDecimal(const char* p, const char* end)
{
    constexpr int kMaxDigits = 7;
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    std::uint32_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    while (p < end && IsDigit(*p)) {
        if (++digits > kMaxDigits)
            return std::nullopt;
        mantissa = mantissa * 10 + static_cast<std::uint32_t>(*p++ - '0');
    }
    if (digits == 0)
        return std::nullopt;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && IsDigit(*p)) {
            if (++digits > kMaxDigits)
                return std::nullopt;
            mantissa = mantissa * 10 + static_cast<std::uint32_t>(*p++ - '0');
            ++fractionDigits;
        }
    }
    if (p < end && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X'))
        return std::nullopt;
    return static_cast<float>(mantissa) / kPowersOfTen[fractionDigits];
}

void HandleLogLine(std::string_view line)
{
    constexpr std::size_t kLevelStart = 4; // after "LOG|"
    const std::size_t bar = line.find('|', kLevelStart);
    if (bar == std::string_view::npos)
        return;
    const std::string_view level = line.substr(kLevelStart, bar - kLevelStart);
    const std::string message(line.substr(bar + 1));
    if (level == "Warn")
        LogWarn(message);
    else if (level == "Error")
        LogError(message);
    else
        LogInfo(message);
}

} // namespace

std::optional<float> ParseFloatField(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && IsSpace(*p))
        ++p;

    // from_chars is locale-free and never throws, but takes no '+' and no "0x"
    // prefix; both are handled here to read the same numbers strtof does.
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            return std::nullopt;
    }

    float value = 0.0f;
    if (const auto plain = ParsePlainDecimal(p, end)) {
        value = *plain;
    } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const auto [ptr, ec] = std::from_chars(p + 2, end, value, std::chars_format::hex);
        if (ec == std::errc::invalid_argument)
            value = 0.0f; // "0x" without hex digits reads as the 0 before it
        else if (ec != std::errc{})
            return std::nullopt;
    } else {
        const auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
        if (ec != std::errc{})
            return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<std::int32_t> ParseIntField(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && IsSpace(*p))
        ++p;
    if (p < end && *p == '+') {
        ++p;
        if (p >= end || !IsDigit(*p))
            return std::nullopt;
    }
    // Colour bytes are one to three digits: read them directly. Nine digits
    // always fit in 32 bits; longer numbers go through the checked parser.
    if (p < end && IsDigit(*p)) {
        std::int32_t value = 0;
        const char* q = p;
        while (q < end && IsDigit(*q) && q - p < 9)
            value = value * 10 + (*q++ - '0');
        if (q == end || !IsDigit(*q))
            return value;
    }
    std::int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(p, end, value, 10);
    if (ec != std::errc{})
        return std::nullopt;
    return value;
}

std::optional<RectCommand> ParseRectLine(std::string_view line)
{
    // Fields as successive bar-delimited reads give them: a bar at the very end
    // adds no empty field. Exactly eight are wanted: "RECT" and seven numbers.
    constexpr std::size_t kFieldCount = 8;
    std::string_view fields[kFieldCount];
    std::size_t count = 0;
    // Fields are a few bytes long, so a plain scan beats calling memchr per field.
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    for (const char* start = begin; start < end;) {
        const char* bar = start;
        while (bar < end && *bar != '|')
            ++bar;
        if (count == kFieldCount)
            return std::nullopt;
        fields[count++] = std::string_view(start, static_cast<std::size_t>(bar - start));
        start = bar + 1;
    }
    if (count != kFieldCount)
        return std::nullopt;

    const auto x = ParseFloatField(fields[1]);
    const auto y = ParseFloatField(fields[2]);
    const auto width = ParseFloatField(fields[3]);
    const auto height = ParseFloatField(fields[4]);
    const auto r = ParseIntField(fields[5]);
    const auto g = ParseIntField(fields[6]);
    const auto b = ParseIntField(fields[7]);
    if (!x || !y || !width || !height || !r || !g || !b)
        return std::nullopt;

    // Channels keep their low 8 bits: 256 gives 0, 300 gives 44, -1 gives 255.
    const auto channel = [](std::int32_t v) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFFu); };
    return RectCommand{*x, *y, *width, *height, Color{channel(*r), channel(*g), channel(*b)}};
}

void HandleLine(ProtocolState& state, std::string_view line)
{
    if (line == "READY") {
        state.ready = true;
    } else if (line == "STARTED") {
        state.started = true;
    } else if (line == "END_FRAME") {
        state.frameEnded = true;
    } else if (StartsWith(line, "LOG|")) {
        HandleLogLine(line);
    } else if (StartsWith(line, "RECT|")) {
        if (const auto command = ParseRectLine(line))
            state.drawList.push_back(*command);
    } else if (StartsWith(line, "ERROR|")) {
        LogError(std::string(line.substr(6)));
    } else if (!line.empty()) {
        LogInfo("[ScriptHost] " + std::string(line));
    }
}

std::string FormatDelta(float delta)
{
    // %g with precision 6 of the value widened to double, as a default-formatted
    // stream writes a float, but independent of any locale the process has set.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<double>(delta),
                                         std::chars_format::general, 6);
    (void)ec; // 32 bytes hold any %.6g text
    return std::string(text, end);
}

std::string FormatFrameLine(float delta, std::string_view keys)
{
    std::string line;
    line.reserve(6 + 16 + 1 + keys.size());
    line += "FRAME|";
    line += FormatDelta(delta);
    line += '|';
    line += keys;
    return line;
}

} // namespace Vantorel
