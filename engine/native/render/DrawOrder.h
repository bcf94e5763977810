#pragma once

// A frame's commands in the order they were received, for a backend that
// draws each kind its own way.
#include "render/DrawList.h"

#include <algorithm>
#include <cstddef>

namespace Vantorel {

// Calls draw.Rects(first, count) for each run of rectangles, draw.Text(command)
// and draw.Sprite(command) for the others, in the order received. The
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
    // Texts and sprites each in their order, merged by how many of the two
    // kinds came before each command.
    auto text = list.texts.begin();
    auto sprite = list.sprites.begin();
    while (text != list.texts.end() || sprite != list.sprites.end()) {
        const bool textFirst = sprite == list.sprites.end() ||
                               (text != list.texts.end() && text->othersBefore <= sprite->othersBefore);
        if (textFirst) {
            rectsUpTo(text->rectsBefore);
            draw.Text(*text);
            ++text;
        } else {
            rectsUpTo(sprite->rectsBefore);
            draw.Sprite(*sprite);
            ++sprite;
        }
    }
    rectsUpTo(list.rects.size());
}

} // namespace Vantorel
