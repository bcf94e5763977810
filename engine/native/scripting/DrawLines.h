#pragma once

// The second level's drawing lines, FILL, TEXT and SPRITE: drawn in order with
// RECT in one draw list.
#include "render/DrawList.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Vantorel {

struct ProtocolState;

// A frame holds at most this many rectangles (RECT and FILL); later ones are
// dropped, so a host that floods a frame that never ends cannot take
// unbounded memory.
inline constexpr std::size_t kMaxFrameRects = std::size_t{1} << 20;

// A frame holds at most this many TEXT lines and this much of their text.
inline constexpr std::size_t kMaxFrameTexts = std::size_t{1} << 16;
inline constexpr std::size_t kMaxFrameTextBytes = std::size_t{16} << 20;

// The text of one TEXT line is cut to this many bytes, at a character boundary.
inline constexpr std::size_t kMaxTextBytes = 4096;

// A frame keeps at most this many sprites; later ones are dropped.
inline constexpr std::size_t kMaxFrameSprites = std::size_t{1} << 20;

// "FILL|x|y|w|h|r|g|b|a": RECT's fields and rules with an opacity channel.
std::optional<RectCommand> ParseFillLine(std::string_view line);

// "TEXT|x|y|size|r|g|b|a|text": three floats and four channels as in FILL,
// then everything after the eighth bar as the text. Nothing for fewer fields,
// a number that does not convert, or a size that is not within
// [0, kMaxTextSize]. The text is cut to kMaxTextBytes.
struct TextLine {
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    Color color;
    std::string_view text; // a part of the parsed line
};
std::optional<TextLine> ParseTextLine(std::string_view line);

// "SPRITE|id|sx|sy|sw|sh|x|y|w|h|r|g|b|a" (a trailing bar allowed): the id,
// eight floats as RECT reads them, four channels reduced to their low 8 bits.
// Nothing for another field count, a field that does not convert, a float
// that is not finite, or an id that is not one (see ParseIdField).
struct SpriteLine {
    std::uint32_t id = 0;
    Sprite sprite;
};
std::optional<SpriteLine> ParseSpriteLine(std::string_view line);

// Each appends its line's command to the state's draw list, within the
// frame's limits; a malformed line is dropped. A sprite of an id not loaded,
// or one that would draw nothing, is not kept. True: the line is taken.
bool HandleFillLine(ProtocolState& state, std::string_view line, unsigned detail);
bool HandleTextLine(ProtocolState& state, std::string_view line, unsigned detail);
bool HandleSpriteLine(ProtocolState& state, std::string_view line, unsigned detail);

} // namespace Vantorel
