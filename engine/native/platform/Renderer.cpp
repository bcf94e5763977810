#include "platform/Renderer.h"

#include <algorithm>

namespace Vantorel {

void Renderer::DrawRects(const std::vector<RectCommand>& commands)
{
    DrawRects(commands.data(), commands.size());
}

void Renderer::Draw(const DrawList& list)
{
    std::size_t drawn = 0;
    // The rectangles received before a text or sprite go first; rectsBefore
    // never exceeds the list, but a hand-made list may say so.
    const auto rectsUpTo = [&](std::size_t before) {
        before = std::min(before, list.rects.size());
        if (before > drawn) {
            DrawRects(list.rects.data() + drawn, before - drawn);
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
            DrawText(text->x, text->y, text->size, text->color, list.TextOf(*text));
            ++text;
        } else {
            rectsUpTo(sprite->rectsBefore);
            if (sprite->image)
                DrawSprite(*sprite->image, sprite->sprite);
            ++sprite;
        }
    }
    rectsUpTo(list.rects.size());
}

} // namespace Vantorel
