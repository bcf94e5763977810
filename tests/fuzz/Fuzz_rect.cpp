// The quick RECT readers against the general one on any bytes: whenever the
// plain-integer or the simple reader gives a command, it is byte for byte the
// general reader's, and ParseRectLine always gives what the general reader
// gives. The input is tried as it is and after "RECT|", so most inputs reach
// the field readers.
#include "scripting/Protocol.h"
#include "scripting/RectLine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool SameBytes(const Vantorel::RectCommand& a, const Vantorel::RectCommand& b)
{
    static_assert(sizeof(Vantorel::RectCommand) == 5 * 4, "no padding to compare");
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void Check(std::string_view line)
{
    const std::optional<Vantorel::RectCommand> general = Vantorel::RectLine::ReadGeneral(line);
    Vantorel::RectCommand quick;
    if (Vantorel::RectLine::ReadPlainIntegers(line, quick) && !(general && SameBytes(quick, *general)))
        __builtin_trap();
    if (Vantorel::RectLine::ReadSimple(line, quick) && !(general && SameBytes(quick, *general)))
        __builtin_trap();
    const std::optional<Vantorel::RectCommand> parsed = Vantorel::ParseRectLine(line);
    if (parsed.has_value() != general.has_value() || (parsed && !SameBytes(*parsed, *general)))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    // Bounded copies: the quick readers see short lines, and a long input
    // need not be copied whole.
    if (size <= 4096)
        Check("RECT|" + std::string(bytes));
    return 0;
}
