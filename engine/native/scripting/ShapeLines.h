#pragma once

// The drawing lines of the `draw` feature: the state lines (TRANSFORM, CLIP,
// BLEND, ANTIALIAS), CLEAR, the shapes (LINE, OUTLINE, CIRCLE, POLYGON) and
// SPRITE_EX, each kept as one command of the draw list's shape stream, so
// that the order received is the order drawn.
#include "render/DrawList.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace Vantorel {

struct ProtocolState;

// A frame keeps at most this many shapes and CLEARs, polygon points in all,
// and state lines; later ones of each are dropped.
inline constexpr std::size_t kMaxFrameShapes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxFramePolygonPoints = std::size_t{1} << 22;
inline constexpr std::size_t kMaxFrameStateLines = std::size_t{1} << 20;

// One POLYGON holds 3 to 65,536 points (6 to 131,072 numbers).
inline constexpr std::size_t kMinPolygonNumbers = 6;
inline constexpr std::size_t kMaxPolygonNumbers = 131072;

// The command a line of the kind `detail` (a ShapeKind) stands for, its
// polygon points appended to `points`; nothing (and `points` as it was) for
// a malformed line. The image of a SPRITE_EX is left empty.
std::optional<ShapeCommand> ParseShapeLine(std::string_view line, ShapeKind kind, std::vector<float>& points);

// Appends the line's command to the state's draw list, within the frame's
// limits; a malformed line, a SPRITE_EX of an id not loaded and a shape that
// draws nothing are dropped. True: the line is taken.
bool HandleShapeLine(ProtocolState& state, std::string_view line, unsigned detail);

} // namespace Vantorel
