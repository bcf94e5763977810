// Renderer on SDL2: solid fills into the window's own surface, shown by Present.
//
// The frame is drawn into SDL's window surface (under X11 a shared-memory
// image) and put on screen once per frame, so the screen never shows a
// half-drawn frame. 32-bit surfaces are filled with a plain row loop, which is
// several times faster than SDL_FillRect for the small rectangles games draw;
// other pixel formats go through SDL_FillRect. The surface follows the
// window's current size, so Clear covers the whole client area after a resize.
// Limits: no scaling and no vsync; a failed surface (out of memory) draws
// nothing that frame.
#include "platform/Renderer.h"

#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

namespace Vantorel {
namespace {

SDL_Surface* WindowSurface(const Window* window)
{
    if (window == nullptr || window->Handle() == nullptr)
        return nullptr;
    return SDL_GetWindowSurface(static_cast<SDL_Window*>(window->Handle()));
}

// Fills columns left..right-1 of rows top..bottom-1, clipped to the surface.
void Fill(SDL_Surface* surface, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
          Color color)
{
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, surface->w);
    bottom = std::min<std::int64_t>(bottom, surface->h);
    if (left >= right || top >= bottom)
        return;

    const Uint32 pixel = SDL_MapRGB(surface->format, color.r, color.g, color.b);
    if (surface->format->BytesPerPixel != 4) {
        SDL_Rect rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                      static_cast<int>(bottom - top)};
        SDL_FillRect(surface, &rect, pixel);
        return;
    }
    const bool locked = SDL_MUSTLOCK(surface);
    if (locked && SDL_LockSurface(surface) != 0)
        return;
    auto* row = static_cast<std::uint8_t*>(surface->pixels) + top * surface->pitch;
    const auto count = static_cast<std::size_t>(right - left);
    for (std::int64_t y = top; y < bottom; ++y, row += surface->pitch)
        std::fill_n(reinterpret_cast<std::uint32_t*>(row) + left, count, pixel);
    if (locked)
        SDL_UnlockSurface(surface);
}

} // namespace

struct Renderer::State {};

Renderer::Renderer() : state(std::make_unique<State>()) {}

Renderer::~Renderer() = default;

bool Renderer::Initialize(Window& target)
{
    window = &target;
    return true;
}

void Renderer::Clear(Color color)
{
    if (SDL_Surface* surface = WindowSurface(window))
        Fill(surface, 0, 0, surface->w, surface->h, color);
}

void Renderer::DrawRect(float x, float y, float width, float height, Color color)
{
    if (SDL_Surface* surface = WindowSurface(window)) {
        const PixelRect rect = ToPixelRect(x, y, width, height);
        Fill(surface, rect.left, rect.top, rect.right, rect.bottom, color);
    }
}

void Renderer::DrawRects(const std::vector<RectCommand>& commands)
{
    SDL_Surface* surface = WindowSurface(window);
    if (surface == nullptr)
        return;
    for (const RectCommand& command : commands) {
        const PixelRect rect = ToPixelRect(command.x, command.y, command.width, command.height);
        Fill(surface, rect.left, rect.top, rect.right, rect.bottom, command.color);
    }
}

void Renderer::Present()
{
    if (window != nullptr && window->Handle() != nullptr)
        SDL_UpdateWindowSurface(static_cast<SDL_Window*>(window->Handle()));
}

} // namespace Vantorel
