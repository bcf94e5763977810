/*
 * Turns the text lines that draw shapes into commands and appends them to the frame's draw list,
 * dropping those that are malformed or would draw nothing. HandleShapeLine checks the frame's
 * limit for the line's kind, then ParseShapeLine picks the reader for that kind. Polygon points go
 * straight into the list's shared points vector, so a failure after that must shrink it back. A
 * sprite leaves the parser with only an id, which the handler swaps for the image.
 */
#include "scripting/ShapeLines.h"

#include "scripting/DrawLines.h"
#include "scripting/Fields.h"
#include "scripting/Protocol.h"

#include <cmath>

namespace Vantorel {
namespace {

// Leaves value untouched on failure. The finite test matters because later comparisons, such as
// those in Draws, would let an infinity through.
bool ReadFinite(std::string_view field, float& value)
{
    const std::optional<float> parsed = ParseFloatField(field);
    if (!parsed || !std::isfinite(*parsed))
        return false;
    value = *parsed;
    return true;
}

bool ReadFloats(const std::string_view* fields, std::size_t count, float* values)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (!ReadFinite(fields[i], values[i]))
            return false;
    }
    return true;
}

bool ReadColor(const std::string_view* fields, Color& color)
{
    std::uint8_t channels[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<std::uint8_t> value = ParseChannelField(fields[i]);
        if (!value)
            return false;
        channels[i] = *value;
    }
    color = Color{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// The fields as `floats` numbers then four channels.
std::optional<ShapeCommand> ReadShape(std::string_view line, ShapeKind kind, std::size_t floats)
{
    // Room for seven numbers and four channels. The callers ask for five numbers or four, so a
    // LINE must have 5 + 4 = 9 fields.
    std::string_view fields[11];
    if (!SplitFields(line, fields, floats + 4))
        return std::nullopt;
    ShapeCommand command;
    command.kind = kind;
    if (!ReadFloats(fields, floats, command.values) || !ReadColor(fields + floats, command.color))
        return std::nullopt;
    return command;
}

std::optional<ShapeCommand> ReadTransform(std::string_view line)
{
    std::string_view fields[6];
    ShapeCommand command;
    command.kind = ShapeKind::Transform;
    if (!SplitFields(line, fields) || !ReadFloats(fields, 6, command.values))
        return std::nullopt;
    return command;
}

std::optional<ShapeCommand> ReadClip(std::string_view line)
{
    ShapeCommand command;
    // Tested before the split, which asks for four fields. The text alone decides between NoClip
    // and Clip, whichever of the two the caller passed.
    if (line == "CLIP|") {
        command.kind = ShapeKind::NoClip;
        return command;
    }
    std::string_view fields[4];
    command.kind = ShapeKind::Clip;
    if (!SplitFields(line, fields) || !ReadFloats(fields, 4, command.values))
        return std::nullopt;
    return command;
}

std::optional<ShapeCommand> ReadBlend(std::string_view line)
{
    // The position in this table becomes the command's mode, so "multiply" gives 2, and reordering
    // the names would change the stored values.
    constexpr std::string_view kModes[] = {"alpha", "add", "multiply", "replace"};
    const std::string_view name = line.substr(line.find('|') + 1);
    for (std::size_t i = 0; i < 4; ++i) {
        if (name == kModes[i]) {
            ShapeCommand command;
            command.kind = ShapeKind::Blend;
            command.mode = static_cast<std::uint8_t>(i);
            return command;
        }
    }
    return std::nullopt;
}

std::optional<ShapeCommand> ReadAntialias(std::string_view line)
{
    const std::string_view value = line.substr(line.find('|') + 1);
    if (value != "0" && value != "1")
        return std::nullopt;
    ShapeCommand command;
    command.kind = ShapeKind::Antialias;
    command.mode = value == "1" ? 1 : 0;
    return command;
}

std::optional<ShapeCommand> ReadClear(std::string_view line)
{
    std::string_view fields[4];
    ShapeCommand command;
    command.kind = ShapeKind::Clear;
    if (!SplitFields(line, fields) || !ReadColor(fields, command.color) || command.color.a == 0)
        return std::nullopt;
    return command;
}

std::optional<ShapeCommand> ReadSpriteEx(std::string_view line)
{
    std::string_view fields[16];
    if (!SplitFields(line, fields))
        return std::nullopt;
    const std::optional<std::uint32_t> id = ParseIdField(fields[0]);
    ShapeCommand command;
    command.kind = ShapeKind::SpriteEx;
    // The 16 fields are one id, 11 numbers and four channels, so values[i] comes from field i + 1
    // and the colour starts at field 12.
    if (!id || !ReadFloats(fields + 1, 11, command.values) || !ReadColor(fields + 12, command.color))
        return std::nullopt;
    command.pointsBegin = *id; // the id until the handler looks the image up
    const float* v = command.values;
    // values[2] and values[3] must be positive, while values[7] and values[8] may be negative and
    // are refused only at zero.
    if (!(v[2] > 0.0f && v[3] > 0.0f) || v[7] == 0.0f || v[8] == 0.0f || command.color.a == 0)
        return std::nullopt;
    return command;
}

// "x,y,x,y,...": appended to points, or false with points as they were.
bool ReadPoints(std::string_view text, std::vector<float>& points, std::uint32_t& count)
{
    const std::size_t start = points.size();
    std::size_t pieces = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = text.find(',', at);
        const std::string_view piece =
            text.substr(at, comma == std::string_view::npos ? text.npos : comma - at);
        float value = 0.0f;
        // The empty test catches empty text, doubled commas and a comma at the end. The count is
        // tested before parsing, so number 131,073 is refused unread.
        if (piece.empty() || ++pieces > kMaxPolygonNumbers || !ReadFinite(piece, value)) {
            points.resize(start);
            return false;
        }
        points.push_back(value);
        if (comma == std::string_view::npos)
            break;
        at = comma + 1;
    }
    // "0,0,9,0,9,9" gives 6 pieces and a count of 3. An odd number would leave an x without its y,
    // so the whole append is undone.
    if (pieces < kMinPolygonNumbers || pieces % 2 != 0) {
        points.resize(start);
        return false;
    }
    count = static_cast<std::uint32_t>(pieces / 2);
    return true;
}

std::optional<ShapeCommand> ReadPolygon(std::string_view line, std::vector<float>& points)
{
    std::string_view fields[6];
    if (!SplitFieldsAndRest(line, fields))
        return std::nullopt;
    ShapeCommand command;
    command.kind = ShapeKind::Polygon;
    if (!ReadFinite(fields[0], command.values[0]) || !ReadColor(fields + 1, command.color) ||
        command.values[0] < 0.0f || command.color.a == 0)
        return std::nullopt;
    // Taken before the append, and counted in floats where pointCount counts points: after a first
    // triangle, the next polygon begins at 6.
    command.pointsBegin = static_cast<std::uint32_t>(points.size());
    if (!ReadPoints(fields[5], points, command.pointCount))
        return std::nullopt;
    return command;
}

// A shape whose fields read but which draws nothing is dropped too.
bool Draws(const ShapeCommand& command)
{
    const float* v = command.values;
    switch (command.kind) {
    case ShapeKind::Line:
        return v[4] > 0.0f && (v[0] != v[2] || v[1] != v[3]);
    case ShapeKind::Outline:
        return v[2] > 0.0f && v[3] > 0.0f && v[4] > 0.0f;
    case ShapeKind::Circle:
        return v[2] > 0.0f && v[3] >= 0.0f;
    default:
        return true;
    }
}

} // namespace

std::optional<ShapeCommand> ParseShapeLine(std::string_view line, ShapeKind kind, std::vector<float>& points)
{
    std::optional<ShapeCommand> command;
    switch (kind) {
    case ShapeKind::Transform:
        return ReadTransform(line);
    case ShapeKind::Clip:
    case ShapeKind::NoClip:
        return ReadClip(line);
    case ShapeKind::Blend:
        return ReadBlend(line);
    case ShapeKind::Antialias:
        return ReadAntialias(line);
    case ShapeKind::Clear:
        return ReadClear(line);
    case ShapeKind::SpriteEx:
        return ReadSpriteEx(line);
    case ShapeKind::Polygon:
        return ReadPolygon(line, points);
    case ShapeKind::Line:
    case ShapeKind::Outline:
        command = ReadShape(line, kind, 5);
        break;
    case ShapeKind::Circle:
        command = ReadShape(line, kind, 4);
        break;
    }
    // Only Line, Outline and Circle can arrive here with a command. The other kinds returned
    // above, so their readers must refuse a fully transparent colour themselves.
    if (command && (command->color.a == 0 || !Draws(*command)))
        return std::nullopt;
    return command;
}

bool HandleShapeLine(ProtocolState& state, std::string_view line, unsigned detail)
{
    DrawList& list = state.drawList;
    const auto kind = static_cast<ShapeKind>(detail);
    // Leans on the order of ShapeKind: a kind placed up to Antialias meets the state line limit.
    // The shape limit below subtracts the other commands from the shared stream, so 10 entries
    // with 3 state lines and 2 turned sprites count as 5 shapes.
    const bool isState = kind <= ShapeKind::Antialias;
    // Each limit is checked before the line is read, so a full frame costs no parsing.
    if (isState ? list.stateCount >= kMaxFrameStateLines
        : kind == ShapeKind::SpriteEx
            ? list.sprites.size() + list.turnedSprites >= kMaxFrameSprites
            : list.shapes.size() - list.stateCount - list.turnedSprites >= kMaxFrameShapes)
        return true;
    const std::size_t pointsBefore = list.points.size();
    std::optional<ShapeCommand> command = ParseShapeLine(line, kind, list.points);
    if (!command)
        return true;
    // The total is known only after the append, so a polygon that goes over is taken out whole. A
    // later, smaller one may still fit.
    if (kind == ShapeKind::Polygon && list.points.size() / 2 > kMaxFramePolygonPoints) {
        list.points.resize(pointsBefore);
        return true;
    }
    if (kind == ShapeKind::SpriteEx) {
        // Until here pointsBegin carries the id; it is then cleared, as a sprite has no points.
        // The lookup happens as the line is handled, so the image must already be loaded.
        command->image = state.images.Find(command->pointsBegin);
        command->pointsBegin = 0;
        if (!command->image)
            return true;
    }
    list.AddShape(std::move(*command));
    return true;
}

} // namespace Vantorel
