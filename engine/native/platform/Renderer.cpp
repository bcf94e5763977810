#include "platform/Renderer.h"

#include "render/DrawOrder.h"

namespace Vantorel {

void Renderer::DrawRects(const std::vector<RectCommand>& commands)
{
    DrawRects(commands.data(), commands.size());
}

void Renderer::Draw(const DrawList& list)
{
    struct Backend {
        Renderer& renderer;
        const DrawList& list;
        void Rects(const RectCommand* first, std::size_t count) { renderer.DrawRects(first, count); }
        void Text(const TextCommand& text)
        {
            renderer.DrawText(text.x, text.y, text.size, text.color, list.TextOf(text));
        }
        void Sprite(const SpriteCommand& sprite)
        {
            if (sprite.image)
                renderer.DrawSprite(*sprite.image, sprite.sprite);
        }
    };
    ForEachInDrawOrder(list, Backend{*this, list});
}

} // namespace Vantorel
