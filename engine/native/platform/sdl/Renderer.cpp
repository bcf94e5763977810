// Renderer on SDL2: fills and text into the window's own surface, shown by
// Present.
//
// The frame is drawn into SDL's window surface (under X11 a shared-memory
// image) and put on screen once per frame, so the screen never shows a
// half-drawn frame. 32-bit surfaces are filled by the wide row stores of
// WideFill.h (the clear as memset where the pixel allows), several times
// faster than SDL_FillRect for the small rectangles games draw; other pixel
// formats go through SDL_FillRect. A colour with opacity blends
// with what is under it: on 32-bit surfaces whose channels are whole bytes
// (every format X11 and Wayland give) by the row blend of PixelBlend.h, on
// any other format pixel by pixel through SDL_GetRGB and SDL_MapRGB. The
// surface follows the window's current size, so Clear covers the whole client
// area after a resize.
//
// Text is laid out with the font's advance table (LayOutLine) and drawn from
// glyphs FreeType renders once per size and the font caches; each coverage
// byte blends the colour with the opacity a * coverage / 255. Without a font
// file the built-in pixel font is drawn instead.
//
// Sprites go through the portable blitter (SpriteBlit.h) straight into the
// surface where its colour bytes are in one of the blitter's two orders
// (X11's and Wayland's are); any other format is read into a 32-bit copy of
// the sprite's rectangle through SDL_GetRGB, drawn there and written back
// through SDL_MapRGB: slow, and made by no window surface today.
//
// Shapes, turned sprites and drawing under a transform, clip or blend mode
// are the portable painter's (platform/Renderer.cpp), in the same surface
// where its pixels are in one of the blitter's orders; elsewhere they are not
// drawn.
//
// Limits: no scaling of rectangles and text, and no vsync (SDL's window surface has none); a failed
// surface (out of memory) draws nothing that frame.
#include "platform/Renderer.h"

#include "platform/Window.h"
#include "platform/freetype/Font.h"
#include "render/PixelMath.h"
#include "render/raster/CoverageBlend.h"
#include "render/raster/RowBlend.h"
#include "render/raster/SpriteBlit.h"
#include "render/raster/WideFill.h"
#include "text/BuiltinFont.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
        const Raster::BlendSource source =
            Raster::MakeBlendSource(SDL_MapRGB(surface->format, color.r, color.g, color.b), color.a);
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + std::ptrdiff_t{rect.y} * surface->pitch;
        for (int y = 0; y < rect.h; ++y, row += surface->pitch)
            Raster::BlendRow(reinterpret_cast<std::uint32_t*>(row) + rect.x, static_cast<std::size_t>(rect.w),
                             source);
    } else {
        BlendAnyFormat(surface, rect, color);
    }
    if (locked)
        SDL_UnlockSurface(surface);
}

// Fills columns left..right-1 of rows top..bottom-1, clipped to the surface.
// A clear may take memset where the pixel allows it (WideFill::ClearRows).
void Fill(SDL_Surface* surface, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
          Color color, bool clear = false)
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
    auto* first = static_cast<std::uint8_t*>(surface->pixels) + top * surface->pitch + left * 4;
    const auto rows = static_cast<std::size_t>(bottom - top);
    const auto count = static_cast<std::size_t>(right - left);
    if (clear)
        WideFill::ClearRows(first, surface->pitch, rows, count, pixel);
    else
        WideFill::FillRows(first, surface->pitch, rows, count, pixel);
    if (locked)
        SDL_UnlockSurface(surface);
}

// Where text may draw this call, and with what: the box of the line clipped
// to the surface, the colour mapped to the surface's format.
struct TextTarget {
    SDL_Surface* surface = nullptr;
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    Color color;
    bool byteChannels = false;
    Uint32 pixel = 0;
    std::uint8_t opacity[256]; // of each coverage value; other formats only
};

// round(value) for the pen and the baseline; finite values only, within a
// range where the float-to-integer conversion is defined.
std::int64_t RoundPixel(float value)
{
    constexpr float kLimit = 1e15f;
    return static_cast<std::int64_t>(std::floor(std::clamp(value, -kLimit, kLimit) + 0.5f));
}

// One pixel covered with opacity `alpha` (1..255).
inline void BlendOne(const TextTarget& target, std::uint8_t* row, std::int64_t x, std::uint8_t alpha)
{
    if (target.byteChannels) {
        auto* pixel = reinterpret_cast<std::uint32_t*>(row) + x;
        *pixel = alpha == 255 ? target.pixel
                              : Raster::BlendPixel(*pixel, Raster::MakeBlendSource(target.pixel, alpha));
        return;
    }
    const int bytes = target.surface->format->BytesPerPixel;
    std::uint8_t* at = row + x * bytes;
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    SDL_GetRGB(ReadPixel(at, bytes), target.surface->format, &r, &g, &b);
    const Color color = target.color;
    WritePixel(at, bytes,
               SDL_MapRGB(target.surface->format, Blend(color.r, r, alpha), Blend(color.g, g, alpha),
                          Blend(color.b, b, alpha)));
}

// A glyph's coverage with its top-left pixel at (x, y), clipped to the target.
void BlendGlyph(const TextTarget& target, const FreeType::GlyphImage& glyph, std::int64_t x, std::int64_t y)
{
    const std::int64_t left = std::max(x, target.left);
    const std::int64_t right = std::min(x + glyph.width, target.right);
    const std::int64_t top = std::max(y, target.top);
    const std::int64_t bottom = std::min(y + glyph.height, target.bottom);
    if (left >= right || top >= bottom)
        return;
    SDL_Surface* surface = target.surface;
    auto* row = static_cast<std::uint8_t*>(surface->pixels) + top * surface->pitch;
    const std::uint8_t* coverage = glyph.coverage + (top - y) * glyph.pitch + (left - x);
    const auto count = static_cast<std::size_t>(right - left);
    // The zero padding of the rows lets the blend take whole groups of four
    // where the clip leaves room: the padded pixels keep their values.
    const auto room = static_cast<std::size_t>(std::min(x + glyph.pitch, target.right) - left);
    const std::size_t blended = std::min((count + 3) & ~std::size_t{3}, room);
    for (std::int64_t line = top; line < bottom; ++line, row += surface->pitch, coverage += glyph.pitch) {
        if (target.byteChannels) {
            Raster::BlendCoverageRow(reinterpret_cast<std::uint32_t*>(row) + left, coverage, blended,
                                     target.pixel, target.color.a);
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                if (const std::uint8_t alpha = target.opacity[coverage[i]])
                    BlendOne(target, row, left + static_cast<std::int64_t>(i), alpha);
            }
        }
    }
}

// Columns left..right-1 of rows top..bottom-1 covered fully, clipped.
void FillText(const TextTarget& target, std::int64_t left, std::int64_t top, std::int64_t right,
              std::int64_t bottom)
{
    left = std::max(left, target.left);
    right = std::min(right, target.right);
    top = std::max(top, target.top);
    bottom = std::min(bottom, target.bottom);
    auto* row = static_cast<std::uint8_t*>(target.surface->pixels) + top * target.surface->pitch;
    for (std::int64_t y = top; y < bottom; ++y, row += target.surface->pitch) {
        for (std::int64_t x = left; x < right; ++x)
            BlendOne(target, row, x, target.color.a);
    }
}

void DrawFontText(FreeType::TextFont& font, const TextTarget& target, float x, float y, float size,
                  std::string_view text)
{
    const std::int64_t baseline = RoundPixel(y + font.Ascent(size));
    const float leftReach = font.LeftReach(size);
    const float rightReach = font.RightReach(size);
    const auto clipLeft = static_cast<float>(target.left);
    const auto clipRight = static_cast<float>(target.right);
    bool past = false;
    LayOutLine(font.Advances(), text, x, size, [&](char32_t codepoint, float penX) {
        // The pen only moves right: once past the clip, every later glyph is.
        if (past || penX - leftReach > clipRight) {
            past = true;
            return;
        }
        if (penX + rightReach < clipLeft)
            return;
        const FreeType::GlyphImage glyph = font.Glyph(codepoint, size);
        BlendGlyph(target, glyph, RoundPixel(penX) + glyph.left, baseline - glyph.top);
    });
}

void DrawBuiltinText(const FontAdvances& advances, const TextTarget& target, float x, float y, float size,
                     std::string_view text)
{
    // Each cell pixel is a block of whole pixels, from the rounded edges of
    // its scaled position.
    const float scale = size / static_cast<float>(BuiltinFont::kCellHeight);
    std::int64_t edges[BuiltinFont::kCellHeight + 1];
    for (int i = 0; i <= BuiltinFont::kCellHeight; ++i)
        edges[i] = RoundPixel(static_cast<float>(i) * scale);
    const std::int64_t top = RoundPixel(y);
    const auto clipRight = static_cast<float>(target.right);
    const auto clipLeft = static_cast<float>(target.left);
    LayOutLine(advances, text, x, size, [&](char32_t codepoint, float penX) {
        if (penX > clipRight || penX + size < clipLeft)
            return;
        const BuiltinFont::Glyph& glyph = BuiltinFont::GlyphOf(codepoint);
        const std::int64_t left = RoundPixel(penX);
        for (int row = 0; row < BuiltinFont::kCellHeight; ++row) {
            for (int column = 0; column < BuiltinFont::kCellWidth; ++column) {
                if ((glyph.rows[row] >> column) & 1u)
                    FillText(target, left + edges[column], top + edges[row], left + edges[column + 1],
                             top + edges[row + 1]);
            }
        }
    });
}

// The blitter's order of the surface's colour bytes, when it has one.
bool SpriteOrder(const SDL_PixelFormat& format, SpriteBlit::ChannelOrder& order)
{
    if (!HasByteChannels(format) || format.Gshift != 8)
        return false;
    if (format.Rshift == 16 && format.Bshift == 0)
        order = SpriteBlit::ChannelOrder::Xrgb;
    else if (format.Rshift == 0 && format.Bshift == 16)
        order = SpriteBlit::ChannelOrder::Xbgr;
    else
        return false;
    return true;
}

// The sprite through a 32-bit copy of the part of the surface it may cover.
void DrawSpriteAnyFormat(SDL_Surface* surface, const Image& image, const Sprite& sprite,
                         std::vector<std::int32_t>& columns, std::vector<std::uint32_t>& copy)
{
    // The pixels the blitter may touch: exactly those the sprite covers.
    const SpriteBlit::Covered across = SpriteBlit::CoveredPixels(sprite.x, sprite.w, 0, surface->w);
    const SpriteBlit::Covered down = SpriteBlit::CoveredPixels(sprite.y, sprite.h, 0, surface->h);
    const std::int64_t left = across.first;
    const std::int64_t top = down.first;
    const std::int64_t right = across.end;
    const std::int64_t bottom = down.end;
    if (left >= right || top >= bottom)
        return;
    const auto width = static_cast<std::size_t>(right - left);
    const auto height = static_cast<std::size_t>(bottom - top);
    copy.resize(width * height);
    const int bytes = surface->format->BytesPerPixel;
    const auto at = [&](std::size_t x, std::size_t y) {
        return static_cast<std::uint8_t*>(surface->pixels) +
               (top + static_cast<std::int64_t>(y)) * surface->pitch +
               (left + static_cast<std::int64_t>(x)) * bytes;
    };
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            Uint8 r = 0;
            Uint8 g = 0;
            Uint8 b = 0;
            SDL_GetRGB(ReadPixel(at(x, y), bytes), surface->format, &r, &g, &b);
            copy[y * width + x] = 0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
        }
    }
    SpriteBlit::Target target;
    target.pixels = reinterpret_cast<std::uint8_t*>(copy.data());
    target.pitch = static_cast<std::ptrdiff_t>(width * 4);
    target.originX = static_cast<std::int32_t>(left);
    target.originY = static_cast<std::int32_t>(top);
    target.width = static_cast<std::int32_t>(width);
    target.height = static_cast<std::int32_t>(height);
    SpriteBlit::Draw(target, image, sprite, columns);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = copy[y * width + x];
            WritePixel(at(x, y), bytes,
                       SDL_MapRGB(surface->format, static_cast<Uint8>(pixel >> 16),
                                  static_cast<Uint8>(pixel >> 8), static_cast<Uint8>(pixel)));
        }
    }
}

} // namespace

struct Renderer::State {
    std::vector<std::int32_t> spriteColumns;  // the blitter's scratch, kept between sprites
    std::vector<std::uint32_t> spriteCopy;    // the same, for surfaces of other formats
    std::unique_ptr<FreeType::TextFont> font; // null: the built-in font
    FontAdvances builtin = BuiltinFont::Advances();
    bool fontLoaded = false;       // looked for once, whatever came of it
    SDL_Surface* locked = nullptr; // the surface LockBuffer handed over
};

Renderer::Renderer() : state(std::make_unique<State>()) {}

Renderer::~Renderer() = default;

void Renderer::Initialize(Window& target)
{
    window = &target;
    if (!state->fontLoaded) {
        state->font = FreeType::LoadTextFont(std::getenv("VANTOREL_FONT"));
        state->fontLoaded = true;
    }
}

void Renderer::Clear(Color color)
{
    // Always opaque: what the last frame left is not to show through.
    color.a = 255;
    if (SDL_Surface* surface = WindowSurface(window))
        Fill(surface, 0, 0, surface->w, surface->h, color, true);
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

const FontAdvances& Renderer::Font() const
{
    return state->font ? state->font->Advances() : state->builtin;
}

void Renderer::DrawText(float x, float y, float size, Color color, std::string_view text)
{
    if (!(size > 0.0f && size <= kMaxTextSize) || color.a == 0 || text.empty())
        return;
    SDL_Surface* surface = WindowSurface(window);
    if (surface == nullptr)
        return;
    const PixelRect box = ToPixelRect(x, y, TextWidth(AdvanceSum(Font(), text), size), size);
    TextTarget target;
    target.surface = surface;
    target.left = std::max<std::int64_t>(box.left, 0);
    target.top = std::max<std::int64_t>(box.top, 0);
    target.right = std::min<std::int64_t>(box.right, surface->w);
    target.bottom = std::min<std::int64_t>(box.bottom, surface->h);
    // An empty box is also what a NaN or far-off x or y gives.
    if (target.left >= target.right || target.top >= target.bottom)
        return;
    target.color = color;
    target.byteChannels = HasByteChannels(*surface->format);
    target.pixel = SDL_MapRGB(surface->format, color.r, color.g, color.b);
    if (!target.byteChannels) {
        for (unsigned coverage = 0; coverage < 256; ++coverage)
            target.opacity[coverage] = static_cast<std::uint8_t>(Raster::CoverageOpacity(color.a, coverage));
    }

    const bool locked = SDL_MUSTLOCK(surface);
    if (locked && SDL_LockSurface(surface) != 0)
        return;
    if (state->font)
        DrawFontText(*state->font, target, x, y, size, text);
    else
        DrawBuiltinText(state->builtin, target, x, y, size, text);
    if (locked)
        SDL_UnlockSurface(surface);
}

void Renderer::DrawSprite(const Image& image, const Sprite& sprite)
{
    if (!sprite.Visible())
        return;
    SDL_Surface* surface = WindowSurface(window);
    if (surface == nullptr)
        return;
    const bool locked = SDL_MUSTLOCK(surface);
    if (locked && SDL_LockSurface(surface) != 0)
        return;
    SpriteBlit::ChannelOrder order = SpriteBlit::ChannelOrder::Xrgb;
    if (SpriteOrder(*surface->format, order)) {
        SpriteBlit::Target target;
        target.pixels = static_cast<std::uint8_t*>(surface->pixels);
        target.pitch = surface->pitch;
        target.width = surface->w;
        target.height = surface->h;
        target.order = order;
        SpriteBlit::Draw(target, image, sprite, state->spriteColumns);
    } else {
        DrawSpriteAnyFormat(surface, image, sprite, state->spriteColumns, state->spriteCopy);
    }
    if (locked)
        SDL_UnlockSurface(surface);
}

bool Renderer::LockBuffer(PixelBuffer& buffer)
{
    SDL_Surface* surface = WindowSurface(window);
    SpriteBlit::ChannelOrder order = SpriteBlit::ChannelOrder::Xrgb;
    if (surface == nullptr || !SpriteOrder(*surface->format, order))
        return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    buffer.pixels = static_cast<std::uint8_t*>(surface->pixels);
    buffer.pitch = surface->pitch;
    buffer.width = surface->w;
    buffer.height = surface->h;
    buffer.bgr = order == SpriteBlit::ChannelOrder::Xbgr;
    state->locked = surface;
    return true;
}

void Renderer::UnlockBuffer()
{
    if (state->locked != nullptr && SDL_MUSTLOCK(state->locked))
        SDL_UnlockSurface(state->locked);
    state->locked = nullptr;
}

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
