#pragma once

#include "render/DrawList.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Vantorel {

struct ProtocolState;

// A frame keeps at most this many sprites; later ones are dropped.
inline constexpr std::size_t kMaxFrameSprites = std::size_t{1} << 20;

// "IMAGE|<id>|<path>": the id (decimal, 1 to 2147483647, read as RECT reads
// its integers) and the path, everything after the second bar.
struct ImageLine {
    std::uint32_t id = 0;
    std::string_view path; // a part of the parsed line
};
std::optional<ImageLine> ParseImageLine(std::string_view line);

// "IMAGE_FREE|<id>" (a trailing bar allowed): the id.
std::optional<std::uint32_t> ParseImageFreeLine(std::string_view line);

// "SPRITE|id|sx|sy|sw|sh|x|y|w|h|r|g|b|a" (a trailing bar allowed): the id,
// eight floats as RECT reads them, four channels reduced to their low 8 bits.
// Nothing for another field count, a field that does not convert, a float
// that is not finite, or an id outside 1..2147483647.
struct SpriteLine {
    std::uint32_t id = 0;
    Sprite sprite;
};
std::optional<SpriteLine> ParseSpriteLine(std::string_view line);

// What an IMAGE or IMAGE_FREE line asks of the image store, queued by
// HandleLine (which reads no file) for PerformImageRequests.
struct ImageRequest {
    std::uint32_t id = 0;
    bool load = false; // else free
    std::string path;
};

// The image feature's lines, once agreed: IMAGE and IMAGE_FREE queue their
// request, SPRITE appends a sprite of the id's image as loaded now (an id
// not loaded draws nothing). False for any other line. Malformed lines are
// taken and dropped.
bool HandleImageLine(ProtocolState& state, std::string_view line);

// Carries out the queued requests in order: loads (paths relative to root)
// and frees in the state's image store; each failed load logs its one error
// line through the state's log.
void PerformImageRequests(ProtocolState& state, const std::filesystem::path& root);

} // namespace Vantorel
