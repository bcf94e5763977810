#pragma once

// "RECT|x|y|w|h|r|g|b", the line nearly all of a frame's traffic is made of,
// and the readers ParseRectLine tries in turn on it, exposed so that tests and
// benchmarks can hold each against the general one: every reader that gives a
// command gives exactly the general reader's command.
#include "render/DrawList.h"

#include <optional>
#include <string_view>

namespace Vantorel {

// "RECT|x|y|w|h|r|g|b" (a trailing bar allowed) into a command: four floats
// and three channels, read as the field readers of scripting/Fields.h read
// them. Nothing when the line has another number of fields or a field does
// not convert (no number, out of range).
std::optional<RectCommand> ParseRectLine(std::string_view line);

struct ProtocolState;

// Appends the line's rectangle to the state's draw list, within the frame's
// limit; a malformed line is dropped. True: the line is taken. The line
// starts with "RECT|" (its row of the line table matched).
bool HandleRectLine(ProtocolState& state, std::string_view line, unsigned detail);

namespace RectLine {

// Seven plain integers of at most seven digits, each with an optional '-'
// ("RECT|12|345|20|16|255|0|128", a trailing bar allowed): the shape a script
// host writes for whole-pixel rectangles. False for any other line.
bool ReadPlainIntegers(std::string_view line, RectCommand& command);

// Integers and short decimals ("RECT|1.5|2|3|4|5|6|7"). False for any other line.
bool ReadSimple(std::string_view line, RectCommand& command);

// Every line ParseRectLine takes: white space, '+', exponents, hex floats,
// trailing text in a field.
std::optional<RectCommand> ReadGeneral(std::string_view line);

// The general reader with a fourth channel, the opacity (FILL's fields).
std::optional<RectCommand> ReadWithOpacity(std::string_view line);

} // namespace RectLine

} // namespace Vantorel
