#pragma once

#include "platform/Drawing.h"

#include <vector>

namespace Vantorel {

class Window;

// Fills solid rectangles into a Window's client area. A frame is Clear, any
// number of DrawRect, then Present, which puts the finished frame on screen.
class Renderer {
  public:
    // Binds to the window (which must outlive the renderer). Always true.
    bool Initialize(Window& window);

    // Fills the whole current client area with the colour.
    void Clear(Color color);

    // Fills the pixels that ToPixelRect gives for the rectangle, clipped to the
    // client area; an empty or inverted rectangle fills nothing.
    void DrawRect(float x, float y, float width, float height, Color color);

    // DrawRect for each command in order: later ones cover earlier ones.
    void DrawRects(const std::vector<RectCommand>& commands);

    // Shows the frame drawn since the last Clear.
    void Present();

  private:
    Window* window = nullptr;
};

} // namespace Vantorel
