#pragma once

#include "render/DrawList.h"
#include "render/Image.h"
#include "text/TextLayout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Vantorel {

class Window;

// Fills rectangles and draws text and images into a Window's client area. A
// frame is Clear, any number of DrawRect / DrawText / DrawSprite (or one Draw
// of a whole list), then Present, which puts the finished frame on screen.
class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Binds to the window (which must outlive the renderer) and loads the
    // font. Never fails: without the default font it says so in one error
    // line and draws with a fallback.
    void Initialize(Window& window);

    // The advances of the font DrawText uses; valid once initialized.
    const FontAdvances& Font() const;

    // Fills the whole current client area with the colour.
    void Clear(Color color);

    // Fills the pixels that ToPixelRect gives for the rectangle, clipped to the
    // client area; an empty or inverted rectangle fills nothing. A colour with
    // a < 255 blends with each pixel channel by Blend; a = 0 changes nothing.
    void DrawRect(float x, float y, float width, float height, Color color);

    // DrawRect for each command in order: later ones cover earlier ones.
    void DrawRects(const std::vector<RectCommand>& commands);
    void DrawRects(const RectCommand* commands, std::size_t count);

    // Draws one line of UTF-8 text (no line breaks: control characters are
    // skipped) with its top-left corner at (x, y) and `size` the line height
    // in pixels, each character at the pen position LayOutLine gives, blended
    // with its opacity and antialiasing coverage. Nothing is drawn outside
    // ToPixelRect(x, y, TextWidth(AdvanceSum(Font(), text), size), size) or
    // the client area. A size that is not in (0, kMaxTextSize] draws nothing.
    void DrawText(float x, float y, float size, Color color, std::string_view text);

    // Draws the sprite's source rectangle of the image into its destination
    // rectangle as SpriteBlit::Draw does: nearest neighbour, tinted, blended,
    // clipped to the client area. A size that is not positive or a tint with
    // a = 0 draws nothing.
    void DrawSprite(const Image& image, const Sprite& sprite);

    // Everything in the list, in the order it was received.
    void Draw(const DrawList& list);

    // Shows the frame drawn since the last Clear.
    void Present();

    // Makes Present wait for the display's vertical blank. False, changing
    // nothing, where the backend cannot.
    bool EnableVsync();

  private:
    // The backend's 32-bit buffer the portable shape drawing works in, its
    // rows `pitch` bytes apart; `bgr` when red is the low byte.
    struct PixelBuffer {
        std::uint8_t* pixels = nullptr;
        std::ptrdiff_t pitch = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool bgr = false;
    };
    // False when there is none this frame (or its pixels are not whole
    // bytes); then the list's shapes are not drawn. Each true is followed by
    // one UnlockBuffer.
    bool LockBuffer(PixelBuffer& buffer);
    void UnlockBuffer();
    // Draw for a list with state lines, shapes or clears.
    void DrawWithShapes(const DrawList& list, const PixelBuffer& buffer);

    Window* window = nullptr;
    // What the backend keeps for drawing (a back buffer, fonts), private to it.
    struct State;
    std::unique_ptr<State> state;
};

} // namespace Vantorel
