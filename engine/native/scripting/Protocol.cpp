#include "scripting/Protocol.h"

#include "app/Log.h"
#include "scripting/RectLine.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace Vantorel {
namespace {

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

// strtof in the C locale: white space, the longest leading number, the rest
// left at p. from_chars is locale-free and never throws, but takes no '+' and
// no "0x" prefix; both are handled here.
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

// strtol base 10 in the C locale, limited to the 32-bit signed range.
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

// The shapes a script host normally writes: -?digits(.digits)? with at most
// seven digits for a float, -?digits with at most nine for a channel, each
// ending at a bar or the line's end. Read in one tight pass; any other shape
// returns false and the line takes the general path, which gives the same
// result for these shapes.
bool ReadSimpleFloat(const char*& p, const char* end, float& value)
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

bool ReadSimpleInt(const char*& p, const char* end, std::int32_t& value)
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
        if (!(field < 4 ? ReadSimpleFloat(p, end, numbers[field])
                        : ReadSimpleInt(p, end, channels[field - 4])))
            return false;
    }
    if (p != end && !(p + 1 == end && *p == '|'))
        return false;
    const auto channel = [](std::int32_t v) {
        return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFFu);
    };
    command = RectCommand{numbers[0], numbers[1], numbers[2], numbers[3],
                          Color{channel(channels[0]), channel(channels[1]), channel(channels[2])}};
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
        const std::int32_t value = negatives[field] ? -magnitudes[field] : magnitudes[field];
        return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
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

const char* SkipToBar(const char* p, const char* end)
{
    while (p < end && *p != '|')
        ++p;
    return p;
}

// "LOG|<level>|<message>" and "NOTICE|<level>|<message>": nothing without the
// second bar; the level exact and case-sensitive, anything else is Info.
// Notices are the host's own events, never folded as repeats.
void HandleLogLine(RepeatedLines& log, std::string_view line, bool notice)
{
    const std::size_t levelStart = line.find('|') + 1;
    const std::size_t bar = line.find('|', levelStart);
    if (bar == std::string_view::npos)
        return;
    const std::string_view levelText = line.substr(levelStart, bar - levelStart);
    const std::string message(line.substr(bar + 1));
    const LogLevel level = levelText == "Warn"    ? LogLevel::Warn
                           : levelText == "Error" ? LogLevel::Error
                                                  : LogLevel::Info;
    if (notice)
        log.WriteEvent(level, message);
    else
        log.Write(level, message);
}

// The fields after the line's first bar: four floats, then channelCount
// integer channels (r, g, b and, for four, a), each reduced to its low 8 bits;
// a bar at the very end adds no empty field. Nothing for another field count
// or a field that does not convert.
std::optional<RectCommand> ReadRectFields(const char* p, const char* const end, int channelCount)
{
    p = SkipToBar(p, end);
    float numbers[4];
    std::int32_t channels[4] = {0, 0, 0, 255};
    for (int field = 1; field <= 4 + channelCount; ++field) {
        if (p == end)
            return std::nullopt; // too few fields
        ++p;
        const bool converted =
            field <= 4 ? ReadFloat(p, end, numbers[field - 1]) : ReadInt(p, end, channels[field - 5]);
        if (!converted)
            return std::nullopt;
        p = SkipToBar(p, end);
    }
    if (end - p > 1)
        return std::nullopt; // more fields

    // Channels keep their low 8 bits: 256 gives 0, 300 gives 44, -1 gives 255.
    const auto channel = [](std::int32_t v) {
        return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFFu);
    };
    return RectCommand{
        numbers[0], numbers[1], numbers[2], numbers[3],
        Color{channel(channels[0]), channel(channels[1]), channel(channels[2]), channel(channels[3])}};
}

} // namespace

std::optional<float> ParseFloatField(std::string_view text)
{
    const char* p = text.data();
    float value = 0.0f;
    if (!ReadFloat(p, p + text.size(), value))
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseIntField(std::string_view text)
{
    const char* p = text.data();
    std::int32_t value = 0;
    if (!ReadInt(p, p + text.size(), value))
        return std::nullopt;
    return value;
}

std::optional<RectCommand> ParseRectLine(std::string_view line)
{
    // Eight fields as successive bar-delimited reads give them ("RECT" and
    // seven numbers; a bar at the very end adds no empty field), converted in
    // the same pass: a number stops at or before its field's bar, and what
    // follows it up to the bar is ignored.
    const char* p = line.data();
    const char* const end = p + line.size();
    if (StartsWith(line, "RECT|")) {
        RectCommand command;
        if (ReadPlainRect(p, line.size(), command) || ReadSimpleRect(p + 5, end, command))
            return command;
    }
    return ReadRectFields(p, end, 3);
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

std::optional<RectCommand> ParseFillLine(std::string_view line)
{
    return ReadRectFields(line.data(), line.data() + line.size(), 4);
}

std::optional<TextLine> ParseTextLine(std::string_view line)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    p = SkipToBar(p, end);
    float numbers[3];
    std::int32_t channels[4];
    for (int field = 0; field < 7; ++field) {
        if (p == end)
            return std::nullopt;
        ++p;
        const bool converted =
            field < 3 ? ReadFloat(p, end, numbers[field]) : ReadInt(p, end, channels[field - 3]);
        if (!converted)
            return std::nullopt;
        p = SkipToBar(p, end);
    }
    if (p == end)
        return std::nullopt; // no text field
    ++p;
    const float size = numbers[2];
    // Written so that NaN fails it too.
    if (!(size >= 0.0f && size <= kMaxTextSize))
        return std::nullopt;
    const auto channel = [](std::int32_t v) {
        return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFFu);
    };
    return TextLine{
        numbers[0], numbers[1], size,
        Color{channel(channels[0]), channel(channels[1]), channel(channels[2]), channel(channels[3])},
        CutAtCharacter(std::string_view(p, static_cast<std::size_t>(end - p)), kMaxTextBytes)};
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

std::string FormatFontLines(const FontAdvances& font)
{
    constexpr std::size_t kRunMax = 256;
    std::string lines = "FONT|" + std::to_string(font.fallback) + "|";
    // The name is one field of one line: no line break may end it early.
    for (const char c : font.name)
        lines += c == '\n' || c == '\r' ? ' ' : c;
    lines += '\n';
    font.ForEachRun([&](char32_t first, const std::uint16_t* advances, std::size_t count) {
        for (std::size_t start = 0; start < count; start += kRunMax) {
            lines += "ADVANCES|";
            lines += std::to_string(static_cast<std::uint32_t>(first + start));
            lines += '|';
            const std::size_t stop = std::min(count, start + kRunMax);
            for (std::size_t i = start; i < stop; ++i) {
                if (i > start)
                    lines += ',';
                lines += std::to_string(advances[i]);
            }
            lines += '\n';
        }
    });
    return lines;
}

std::string FormatProtocolOffer(FeatureSet offered)
{
    std::string text = "2:";
    bool first = true;
    for (const FeatureName& entry : kFeatureNames) {
        if ((offered & Bit(entry.feature)) == 0)
            continue;
        if (!first)
            text += ',';
        text += entry.name;
        first = false;
    }
    return text;
}

std::optional<FeatureSet> ParseProtocolAnswer(std::string_view line, FeatureSet offered)
{
    constexpr std::string_view prefix = "PROTOCOL|2|";
    if (line.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view names = line.substr(prefix.size());
    FeatureSet taken = 0;
    while (!names.empty()) {
        const std::size_t comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        for (const FeatureName& entry : kFeatureNames) {
            if (entry.name == name)
                taken |= Bit(entry.feature);
        }
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    }
    return taken & offered;
}

namespace {

// Second-level lines; false when the line is none that was negotiated, so it
// is handled as the base protocol handles any other line.
bool HandleNegotiatedLine(ProtocolState& state, std::string_view line)
{
    if (StartsWith(line, "PROTOCOL|")) {
        if (state.ready || state.answered || state.offered == 0)
            return false;
        const std::optional<FeatureSet> agreed = ParseProtocolAnswer(line, state.offered);
        if (!agreed)
            return false;
        state.answered = true;
        state.agreed = *agreed;
        return true;
    }
    if (StartsWith(line, "NOTICE|") && state.answered) {
        HandleLogLine(state.log, line, true);
        return true;
    }
    if (line == "QUIT" && state.Agreed(Feature::Quit)) {
        state.quitRequested = true;
        return true;
    }
    if (StartsWith(line, "FILL|") && state.Agreed(Feature::Alpha)) {
        if (const auto command = ParseFillLine(line); command && state.drawList.rects.size() < kMaxFrameRects)
            state.drawList.rects.push_back(*command);
        return true;
    }
    if (StartsWith(line, "TEXT|") && state.Agreed(Feature::Text)) {
        const std::optional<TextLine> text = ParseTextLine(line);
        DrawList& list = state.drawList;
        if (text && list.texts.size() < kMaxFrameTexts &&
            list.text.size() + text->text.size() <= kMaxFrameTextBytes)
            list.AddText(text->x, text->y, text->size, text->color, text->text);
        return true;
    }
    if (state.Agreed(Feature::Sound) && IsSoundLine(line)) {
        if (auto request = ParseSoundLine(line);
            request && state.soundRequests.size() < kMaxPendingSoundRequests)
            state.soundRequests.push_back(std::move(*request));
        return true;
    }
    if (StartsWith(line, "TITLE|") && state.Agreed(Feature::Window)) {
        state.title = std::string(CutAtCharacter(line.substr(6), kMaxTitleBytes));
        return true;
    }
    return HandleImageLine(state, line);
}

} // namespace

void HandleLine(ProtocolState& state, std::string_view line)
{
    // RECT lines are nearly all the traffic, so they are tested first; no line
    // can pass two of these tests, so the order changes no outcome.
    if (StartsWith(line, "RECT|")) {
        if (const auto command = ParseRectLine(line); command && state.drawList.rects.size() < kMaxFrameRects)
            state.drawList.rects.push_back(*command);
    } else if (line == "READY") {
        state.ready = true;
    } else if (line == "STARTED") {
        state.started = true;
    } else if (line == "END_FRAME") {
        state.frameEnded = true;
    } else if (StartsWith(line, "LOG|")) {
        HandleLogLine(state.log, line, false);
    } else if (StartsWith(line, "ERROR|")) {
        state.lastError.assign(line.substr(6));
        ++state.errors;
        if (!state.ready && state.startupErrors.size() < kMaxStartupErrors)
            state.startupErrors.emplace_back(CutAtCharacter(state.lastError, kMaxStartupErrorBytes));
        state.log.Write(LogLevel::Error, state.lastError);
    } else if (!line.empty() && !HandleNegotiatedLine(state, line)) {
        state.log.Write(LogLevel::Info, "[ScriptHost] " + std::string(line));
    }
}

std::string FormatDelta(float delta)
{
    // %g with precision 6 of the value widened to double, as a default-formatted
    // stream writes a float, but independent of any locale the process has set.
    char text[32];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, static_cast<double>(delta), std::chars_format::general, 6);
    (void)ec; // 32 bytes hold any %.6g text
    return std::string(text, end);
}

std::string FormatInputLine(const MouseInput& input, std::int32_t width, std::int32_t height)
{
    std::string line;
    line.reserve(64 + input.text.size());
    line += "INPUT|";
    line += FormatDelta(input.mouseX);
    line += '|';
    line += FormatDelta(input.mouseY);
    line += '|';
    line += std::to_string(input.buttons);
    line += '|';
    line += std::to_string(input.wheel);
    line += '|';
    line += std::to_string(width);
    line += '|';
    line += std::to_string(height);
    line += '|';
    line += input.text;
    return line;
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
