#pragma once

// A frame's commands in the order they were received, for a backend that
// draws each kind its own way.
#include "render/DrawList.h"

#include <algorithm>
#include <cstddef>

namespace Vantorel {

// Calls draw.Rects(first, count) for each run of rectangles, draw.Text(command),
// draw.Sprite(command) and draw.Shape(command) (where it has one) for the
// others, in the order received. The
// rectangles go in as few runs as the order allows (the hot path stays one
// loop in the backend).
template <typename Draw> void ForEachInDrawOrder(const DrawList& list, Draw&& draw)
{
    std::size_t drawn = 0;
    // The rectangles received before a text or sprite go first; rectsBefore
    // never exceeds the list, but a hand-made list may say so.
    const auto rectsUpTo = [&](std::size_t before) {
        before = std::min(before, list.rects.size());
        if (before > drawn) {
            draw.Rects(list.rects.data() + drawn, before - drawn);
            drawn = before;
        }
    };
    // Texts, sprites and shapes each in their order, merged by how many of
    // the three kinds came before each command (no two share a place).
    auto text = list.texts.begin();
    auto sprite = list.sprites.begin();
    auto shape = list.shapes.begin();
    constexpr std::size_t kNone = ~std::size_t{0};
    for (;;) {
        const std::size_t textAt = text != list.texts.end() ? text->othersBefore : kNone;
        const std::size_t spriteAt = sprite != list.sprites.end() ? sprite->othersBefore : kNone;
        const std::size_t shapeAt = shape != list.shapes.end() ? shape->othersBefore : kNone;
        if (textAt == kNone && spriteAt == kNone && shapeAt == kNone)
            break;
        if (textAt <= spriteAt && textAt <= shapeAt) {
            rectsUpTo(text->rectsBefore);
            draw.Text(*text);
            ++text;
        } else if (spriteAt <= shapeAt) {
            rectsUpTo(sprite->rectsBefore);
            draw.Sprite(*sprite);
            ++sprite;
        } else {
            rectsUpTo(shape->rectsBefore);
            if constexpr (requires { draw.Shape(*shape); })
                draw.Shape(*shape);
            ++shape;
        }
    }
    rectsUpTo(list.rects.size());
}

} // namespace Vantorel
