#pragma once

#include "platform/Drawing.h"

#include <memory>
#include <vector>

namespace Vantorel {

class Window;

// Fills rectangles into a Window's client area. A frame is Clear, any number
// of DrawRect, then Present, which puts the finished frame on screen.
class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Binds to the window (which must outlive the renderer). Always true.
    bool Initialize(Window& window);

    // Fills the whole current client area with the colour.
    void Clear(Color color);

    // Fills the pixels that ToPixelRect gives for the rectangle, clipped to the
    // client area; an empty or inverted rectangle fills nothing. A colour with
    // a < 255 blends with each pixel channel by Blend; a = 0 changes nothing.
    void DrawRect(float x, float y, float width, float height, Color color);

    // DrawRect for each command in order: later ones cover earlier ones.
    void DrawRects(const std::vector<RectCommand>& commands);

    // Shows the frame drawn since the last Clear.
    void Present();

  private:
    Window* window = nullptr;
    // What the backend keeps for drawing (a back buffer, fonts), private to it.
    struct State;
    std::unique_ptr<State> state;
};

} // namespace Vantorel
