// The sound line parsers on any line: each line of the input, and the whole
// input as one line. What parses must be within the ranges the mixer expects.
#include "scripting/SoundLines.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(std::string_view line)
{
    const std::optional<Vantorel::SoundRequest> request = Vantorel::ParseSoundLine(line);
    if (!request)
        return;
    if (!Vantorel::IsSoundLine(line))
        std::abort();
    const bool volumeOk = request->volume >= 0.0f && request->volume <= Vantorel::kMaxSoundVolume;
    const bool panOk = request->pan >= -1.0f && request->pan <= 1.0f;
    // An id taken is its decimal digits exactly, the first field of the line.
    const std::size_t bar = line.find('|');
    const std::string_view first = line.substr(bar + 1).substr(0, line.substr(bar + 1).find('|'));
    const bool idOk = request->kind == Vantorel::SoundRequest::Kind::Master
                          ? request->id == 0
                          : request->id >= 1 && first == std::to_string(request->id);
    if (!volumeOk || !panOk || !idOk)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Check(input);
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        Check(input.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
