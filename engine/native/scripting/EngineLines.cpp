/*
 * Builds the text lines and the feature offer that go to the script host, and reads the host's
 * answer to that offer. Offer and answer both walk kFeatureNames, so a feature is written and
 * recognised under one spelling. The pointer position and the frame delta both go through
 * FormatDelta and so share one number format. The functions keep no state between calls: each
 * returns a fresh string or set, and sending it is up to the caller.
 */
#include "scripting/EngineLines.h"

#include <algorithm>
#include <charconv>

namespace Vantorel {

std::string FormatFontLines(const FontAdvances& font)
{
    constexpr std::size_t kRunMax = 256;
    std::string lines = "FONT|" + std::to_string(font.fallback) + "|";
    // The name is one field of one line: no line break may end it early.
    for (const char c : font.name)
        lines += c == '\n' || c == '\r' ? ' ' : c;
    lines += '\n';
    font.ForEachRun([&](char32_t first, const std::uint16_t* advances, std::size_t count) {
        // A long run is cut into pieces that each name their own first codepoint: 600 advances
        // from codepoint 32 become lines starting at 32, 288 and 544, with 256, 256 and 88 values.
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
        // Names come out in table order, whatever the bit values; an empty set leaves just "2:".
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
    // substr clamps its length, so a line shorter than the prefix compares unequal instead of
    // reading past its end.
    if (line.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view names = line.substr(prefix.size());
    FeatureSet taken = 0;
    while (!names.empty()) {
        const std::size_t comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        // Names are compared whole and no row has an empty name, so "quit,,other" takes only quit.
        for (const FeatureName& entry : kFeatureNames) {
            if (entry.name == name)
                taken |= Bit(entry.feature);
        }
        // A comma at the very end leaves an empty rest, which ends the loop.
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    }
    // A known name that was not offered is dropped here, so the result is always a subset of the
    // offer.
    return taken & offered;
}

std::string FormatDelta(float delta)
{
    // %g with precision 6 of the value widened to double, as a default-formatted
    // stream writes a float, but independent of any locale the process has set.
    char text[32];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, static_cast<double>(delta), std::chars_format::general, 6);
    (void)ec; // 32 bytes hold any %.6g text
    // to_chars writes no terminating zero, so the end pointer sets the length.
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
    // The text goes last so that a bar typed in it cannot shift the fields before it.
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
