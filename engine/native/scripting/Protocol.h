#pragma once

#include "platform/Drawing.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantorel {

// What the lines received from the script host have told the engine so far.
struct ProtocolState {
    bool ready = false;       // "READY" seen; never cleared
    bool started = false;     // "STARTED" seen; never cleared
    bool frameEnded = false;  // "END_FRAME" seen since the last FRAME was sent
    std::vector<RectCommand> drawList;  // this frame's rectangles, in arrival order
};

// Acts on one received line (line feed and one carriage return already
// removed): sets a flag, appends a rectangle, logs a LOG/ERROR line, or logs
// any other non-empty line as "[ScriptHost] <line>". Malformed LOG and RECT
// lines are dropped silently. Never throws (short of memory exhaustion).
void HandleLine(ProtocolState& state, std::string_view line);

// "RECT|x|y|w|h|r|g|b" (a trailing bar allowed) into a command: floats and
// base-10 integers read as in the classic locale whatever the process locale,
// channels reduced to their low 8 bits. Nothing when the line has another
// number of fields or a field does not convert (no number, out of range).
std::optional<RectCommand> ParseRectLine(std::string_view line);

// Number conversions of RECT fields: leading white space skipped, the longest
// leading number taken, the rest ignored. Empty when no number starts the text
// or it is out of range (float magnitude, or 32-bit signed for integers).
std::optional<float> ParseFloatField(std::string_view text);
std::optional<std::int32_t> ParseIntField(std::string_view text);

// "FRAME|<delta>|<keys>" without the line feed; the delta as printf("%g")
// writes it in the C locale (0.0166667, 0.25, 1e-05, 2).
std::string FormatFrameLine(float delta, std::string_view keys);

// The delta alone, in the same format.
std::string FormatDelta(float delta);

} // namespace Vantorel
