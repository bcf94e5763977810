#pragma once

#include "render/Image.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vantorel {

// A colour and its opacity: a = 255 covers what is under it, 0 leaves it as
// it is, values between blend (see Blend in render/PixelMath.h).
struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
};

// One rectangle to fill, in client-area pixels (origin top-left, y down).
struct RectCommand {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    Color color;
};

// One line of text: its top-left corner at (x, y), `size` the line height in
// pixels, its UTF-8 bytes at [begin, begin + length) of the list's text.
// Drawn after the list's first `rectsBefore` rectangles and before the rest,
// and after the list's first `othersBefore` texts and sprites together.
struct TextCommand {
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    Color color;
    std::size_t begin = 0;
    std::size_t length = 0;
    std::size_t rectsBefore = 0;
    std::size_t othersBefore = 0;
};

// The source rectangle (sx, sy, sw, sh) of an image, in its pixels, drawn
// into the destination rectangle (x, y, w, h), in window pixels, scaled
// nearest neighbour and multiplied by the tint.
struct Sprite {
    float sx = 0.0f;
    float sy = 0.0f;
    float sw = 0.0f;
    float sh = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    Color tint{255, 255, 255, 255};

    // False for a size that is not positive (or not a number) and for a tint
    // with a = 0: such a sprite draws nothing.
    bool Visible() const { return sw > 0.0f && sh > 0.0f && w > 0.0f && h > 0.0f && tint.a != 0; }
};

// A sprite of the image it holds, so it draws what was loaded when it was
// received. Ordered as TextCommand.
struct SpriteCommand {
    ImageRef image;
    Sprite sprite;
    std::size_t rectsBefore = 0;
    std::size_t othersBefore = 0;
};

// How later draw lines are drawn (the state lines), and the shapes, turned
// sprites and clears, in one stream of commands.
enum class ShapeKind : std::uint8_t {
    Transform, // values a, b, c, d, e, f: x' = a x + c y + e, y' = b x + d y + f
    Clip,      // values x, y, w, h in window pixels
    NoClip,
    Blend,     // `mode`: a BlendModeKind
    Antialias, // `mode`: 0 or 1
    Clear,     // color
    Line,      // values x1, y1, x2, y2, width
    Outline,   // values x, y, w, h, width
    Circle,    // values cx, cy, radius, width
    Polygon,   // values[0] the width; the list's points [pointsBegin, + pointCount)
    SpriteEx,  // image; values sx, sy, sw, sh, x, y, rotation, scaleX, scaleY, originX, originY; color the
               // tint
};

// The blend modes a Blend command names.
enum class BlendModeKind : std::uint8_t { Alpha, Add, Multiply, Replace };

// One command of the shape stream; ordered among texts and sprites as
// TextCommand, and after its first `rectsBefore` rectangles.
struct ShapeCommand {
    ShapeKind kind = ShapeKind::Line;
    std::uint8_t mode = 0;
    Color color;
    float values[11] = {};
    std::uint32_t pointsBegin = 0; // in floats, x then y
    std::uint32_t pointCount = 0;
    ImageRef image;
    std::size_t rectsBefore = 0;
    std::size_t othersBefore = 0;

    bool IsState() const { return kind <= ShapeKind::Antialias; }
};

// A frame's drawing commands of every kind, in the order received: the
// rectangles in one array (the hot path stays a plain loop), each text,
// sprite and shape command knowing how many rectangles, and how many of the
// other kinds, came before it.
struct DrawList {
    std::vector<RectCommand> rects;
    std::vector<TextCommand> texts;
    std::vector<SpriteCommand> sprites;
    std::vector<ShapeCommand> shapes;
    std::vector<float> points;     // the polygons' points, x then y, one after the other
    std::string text;              // the bytes of every text command, one after the other
    std::size_t stateCount = 0;    // state commands among the shapes
    std::size_t turnedSprites = 0; // SpriteEx commands among the shapes

    bool Empty() const { return rects.empty() && texts.empty() && sprites.empty() && shapes.empty(); }
    void Clear()
    {
        rects.clear();
        texts.clear();
        sprites.clear();
        shapes.clear();
        points.clear();
        text.clear();
        stateCount = 0;
        turnedSprites = 0;
    }
    // The command as given; its place in the order is set here.
    void AddShape(ShapeCommand command)
    {
        command.rectsBefore = rects.size();
        command.othersBefore = Others();
        if (command.IsState())
            ++stateCount;
        if (command.kind == ShapeKind::SpriteEx)
            ++turnedSprites;
        shapes.push_back(std::move(command));
    }
    void AddText(float x, float y, float size, Color color, std::string_view line)
    {
        texts.push_back(TextCommand{x, y, size, color, text.size(), line.size(), rects.size(), Others()});
        text.append(line);
    }
    // The command's image and rectangles as given; its place in the order is
    // set here.
    void AddSprite(SpriteCommand command)
    {
        command.rectsBefore = rects.size();
        command.othersBefore = Others();
        sprites.push_back(std::move(command));
    }
    std::string_view TextOf(const TextCommand& command) const
    {
        return std::string_view(text).substr(command.begin, command.length);
    }
    std::size_t Others() const { return texts.size() + sprites.size() + shapes.size(); }
};

} // namespace Vantorel
