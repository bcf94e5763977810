#include "platform/Renderer.h"

namespace Vantorel {

void Renderer::DrawRects(const std::vector<RectCommand>& commands)
{
    DrawRects(commands.data(), commands.size());
}

void Renderer::Draw(const DrawList& list)
{
    std::size_t drawn = 0;
    for (const TextCommand& text : list.texts) {
        // rectsBefore never exceeds the list, but a hand-made list may say so.
        const std::size_t before =
            text.rectsBefore < list.rects.size() ? text.rectsBefore : list.rects.size();
        if (before > drawn) {
            DrawRects(list.rects.data() + drawn, before - drawn);
            drawn = before;
        }
        DrawText(text.x, text.y, text.size, text.color, list.TextOf(text));
    }
    if (list.rects.size() > drawn)
        DrawRects(list.rects.data() + drawn, list.rects.size() - drawn);
}

} // namespace Vantorel
