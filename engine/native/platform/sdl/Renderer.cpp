// Renderer on SDL2: fills into the window's own surface, shown by Present.
//
// The frame is drawn into SDL's window surface (under X11 a shared-memory
// image) and put on screen once per frame, so the screen never shows a
// half-drawn frame. 32-bit surfaces are filled with a plain row loop, which is
// several times faster than SDL_FillRect for the small rectangles games draw;
// other pixel formats go through SDL_FillRect. A colour with opacity blends
// with what is under it: on 32-bit surfaces whose channels are whole bytes
// (every format X11 and Wayland give) by the row blend of PixelBlend.h, on
// any other format pixel by pixel through SDL_GetRGB and SDL_MapRGB. The
// surface follows the window's current size, so Clear covers the whole client
// area after a resize. Limits: no scaling and no vsync; a failed surface (out
// of memory) draws nothing that frame.
#include "platform/Renderer.h"

#include "platform/Window.h"
#include "platform/sdl/PixelBlend.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vantorel {
namespace {

SDL_Surface* WindowSurface(const Window* window)
{
    if (window == nullptr || window->Handle() == nullptr)
        return nullptr;
    return SDL_GetWindowSurface(static_cast<SDL_Window*>(window->Handle()));
}

// True when the mask is one whole byte of the pixel (or, for alpha, absent).
bool IsByteChannel(Uint32 mask, Uint8 shift)
{
    return shift % 8 == 0 && mask == (Uint32{0xFF} << shift);
}

// 32-bit pixels whose red, green and blue (and alpha, if any) are whole bytes:
// blending every byte of the mapped colour is then blending each channel.
bool HasByteChannels(const SDL_PixelFormat& format)
{
    return format.BytesPerPixel == 4 && IsByteChannel(format.Rmask, format.Rshift) &&
           IsByteChannel(format.Gmask, format.Gshift) && IsByteChannel(format.Bmask, format.Bshift) &&
           (format.Amask == 0 || IsByteChannel(format.Amask, format.Ashift));
}

// One pixel of any size as SDL stores it: a native-endian value of its bytes.
Uint32 ReadPixel(const std::uint8_t* at, int bytes)
{
    Uint32 value = 0;
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
    std::memcpy(reinterpret_cast<std::uint8_t*>(&value) + (4 - bytes), at, static_cast<std::size_t>(bytes));
#else
    std::memcpy(&value, at, static_cast<std::size_t>(bytes));
#endif
    return value;
}

void WritePixel(std::uint8_t* at, int bytes, Uint32 value)
{
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
    std::memcpy(at, reinterpret_cast<const std::uint8_t*>(&value) + (4 - bytes),
                static_cast<std::size_t>(bytes));
#else
    std::memcpy(at, &value, static_cast<std::size_t>(bytes));
#endif
}

// The blend for formats without byte channels (16-bit, palettes, 10-bit
// channels): slow, but no window surface SDL makes today is one of them.
void BlendAnyFormat(SDL_Surface* surface, const SDL_Rect& rect, Color color)
{
    const int bytes = surface->format->BytesPerPixel;
    auto* row = static_cast<std::uint8_t*>(surface->pixels) + std::ptrdiff_t{rect.y} * surface->pitch +
                std::ptrdiff_t{rect.x} * bytes;
    for (int y = 0; y < rect.h; ++y, row += surface->pitch) {
        for (int x = 0; x < rect.w; ++x) {
            std::uint8_t* at = row + std::ptrdiff_t{x} * bytes;
            Uint8 r = 0;
            Uint8 g = 0;
            Uint8 b = 0;
            SDL_GetRGB(ReadPixel(at, bytes), surface->format, &r, &g, &b);
            WritePixel(at, bytes,
                       SDL_MapRGB(surface->format, Blend(color.r, r, color.a), Blend(color.g, g, color.a),
                                  Blend(color.b, b, color.a)));
        }
    }
}

// Blends the colour (0 < a < 255) over the clipped rectangle.
void BlendFill(SDL_Surface* surface, const SDL_Rect& rect, Color color)
{
    const bool locked = SDL_MUSTLOCK(surface);
    if (locked && SDL_LockSurface(surface) != 0)
        return;
    if (HasByteChannels(*surface->format)) {
        const Sdl::BlendSource source =
            Sdl::MakeBlendSource(SDL_MapRGB(surface->format, color.r, color.g, color.b), color.a);
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + std::ptrdiff_t{rect.y} * surface->pitch;
        for (int y = 0; y < rect.h; ++y, row += surface->pitch)
            Sdl::BlendRow(reinterpret_cast<std::uint32_t*>(row) + rect.x, static_cast<std::size_t>(rect.w),
                          source);
    } else {
        BlendAnyFormat(surface, rect, color);
    }
    if (locked)
        SDL_UnlockSurface(surface);
}

// Fills columns left..right-1 of rows top..bottom-1, clipped to the surface.
void Fill(SDL_Surface* surface, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
          Color color)
{
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, surface->w);
    bottom = std::min<std::int64_t>(bottom, surface->h);
    if (left >= right || top >= bottom || color.a == 0)
        return;
    if (color.a != 255) {
        BlendFill(surface,
                  SDL_Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                           static_cast<int>(bottom - top)},
                  color);
        return;
    }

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
    // Always opaque: what the last frame left is not to show through.
    color.a = 255;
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

void Renderer::DrawRects(const RectCommand* commands, std::size_t count)
{
    SDL_Surface* surface = WindowSurface(window);
    if (surface == nullptr)
        return;
    for (const RectCommand* command = commands; command != commands + count; ++command) {
        const PixelRect rect = ToPixelRect(command->x, command->y, command->width, command->height);
        Fill(surface, rect.left, rect.top, rect.right, rect.bottom, command->color);
    }
}

// Until the FreeType text lands: no glyphs, the fallback advance for everything.
const FontAdvances& Renderer::Font() const
{
    static const FontAdvances none;
    return none;
}

void Renderer::DrawText(float, float, float, Color, std::string_view) {}

bool Renderer::EnableVsync()
{
    return false;
}

void Renderer::Present()
{
    if (window != nullptr && window->Handle() != nullptr)
        SDL_UpdateWindowSurface(static_cast<SDL_Window*>(window->Handle()));
}

} // namespace Vantorel
