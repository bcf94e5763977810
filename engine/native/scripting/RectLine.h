#pragma once

// The readers ParseRectLine tries in turn on a "RECT|" line, exposed so that
// tests and benchmarks can hold each against the general one: every reader
// that gives a command gives exactly the general reader's command.
#include "render/DrawList.h"

#include <optional>
#include <string_view>

namespace Vantorel::RectLine {

// Seven plain integers of at most seven digits, each with an optional '-'
// ("RECT|12|345|20|16|255|0|128", a trailing bar allowed): the shape a script
// host writes for whole-pixel rectangles. False for any other line.
bool ReadPlainIntegers(std::string_view line, RectCommand& command);

// Integers and short decimals ("RECT|1.5|2|3|4|5|6|7"). False for any other line.
bool ReadSimple(std::string_view line, RectCommand& command);

// Every line ParseRectLine takes: white space, '+', exponents, hex floats,
// trailing text in a field.
std::optional<RectCommand> ReadGeneral(std::string_view line);

} // namespace Vantorel::RectLine
