// Renderer on Win32 (GDI): a frame is drawn into a back buffer, a 32-bit
// top-down DIB section of the client area's size selected into a memory DC,
// by our own loops (platform/win32/PixelFill.h); Present copies it to the
// window with one BitBlt, so the screen never shows a frame half drawn. The
// window's record holds the buffer too, so WM_PAINT can show the last frame
// again when the window is uncovered.
//
// The buffer follows the window's live client size (Window::ClientWidth and
// ClientHeight, as the game is told it) and is made again when that changes.
// Clear is always opaque (its colour's a is not used). A buffer that cannot be
// made is reported on the debugger channel once per size, and the frames of
// that size are not drawn.
//
// Sprites are drawn into the same buffer by the portable blitter
// (render/raster/SpriteBlit.h), and shapes, turned sprites and drawing under
// a transform, clip or blend mode by the portable painter
// (platform/Renderer.cpp). Text is drawn into it too (platform/win32/GdiText.h); vsync is
// DwmFlush after each Present, where the compositor runs.
#include "platform/Renderer.h"

#include "platform/Window.h"
#include "platform/win32/GdiText.h"
#include "platform/win32/PixelFill.h"
#include "platform/win32/Win32.h"
#include "platform/win32/WindowRecord.h"
#include "render/PixelMath.h"
#include "render/raster/SpriteBlit.h"

#include <vector>

// <windows.h> names the wide DrawTextW DrawText.
#undef DrawText

namespace Vantorel {

struct Renderer::State {
    HWND hwnd = nullptr;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The size whose buffer could not be made, so it is not tried each frame.
    std::int32_t failedWidth = -1;
    std::int32_t failedHeight = -1;
    Win32::GdiText text;
    std::vector<std::int32_t> spriteColumns; // the blitter's scratch, kept between sprites
    // dwmapi.dll, loaded when vsync is asked for, and its DwmFlush once it works.
    HMODULE dwm = nullptr;
    HRESULT(WINAPI* dwmFlush)() = nullptr;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
        Release();
        if (dwm != nullptr)
            FreeLibrary(dwm);
    }

    void Release()
    {
        if (Win32::WindowRecord* record = Win32::RecordOf(hwnd);
            record != nullptr && record->backBuffer == memory)
            record->backBuffer = nullptr;
        if (memory != nullptr) {
            SelectObject(memory, previousBitmap);
            DeleteDC(memory);
        }
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        memory = nullptr;
        bitmap = nullptr;
        previousBitmap = nullptr;
        pixels = nullptr;
        width = 0;
        height = 0;
    }

    // A buffer of the window's client size; false when there is none to draw into.
    bool Fit(const Window* window)
    {
        if (window == nullptr || window->Handle() == nullptr)
            return false;
        const std::int32_t wantedWidth = window->ClientWidth();
        const std::int32_t wantedHeight = window->ClientHeight();
        if (pixels != nullptr && wantedWidth == width && wantedHeight == height)
            return true;
        if (wantedWidth == failedWidth && wantedHeight == failedHeight)
            return false;
        Release();
        hwnd = static_cast<HWND>(window->Handle());
        if (wantedWidth <= 0 || wantedHeight <= 0)
            return false;
        if (!Make(wantedWidth, wantedHeight)) {
            Release();
            failedWidth = wantedWidth;
            failedHeight = wantedHeight;
            return false;
        }
        failedWidth = -1;
        failedHeight = -1;
        if (Win32::WindowRecord* record = Win32::RecordOf(hwnd)) {
            record->backBuffer = memory;
            record->backBufferWidth = width;
            record->backBufferHeight = height;
        }
        return true;
    }

    bool Make(std::int32_t newWidth, std::int32_t newHeight)
    {
        memory = CreateCompatibleDC(nullptr);
        if (memory == nullptr) {
            Win32::ReportFailure("CreateCompatibleDC", GetLastError());
            return false;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = newWidth;
        info.bmiHeader.biHeight = -newHeight; // negative: the top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr || bits == nullptr) {
            Win32::ReportFailure("CreateDIBSection", GetLastError());
            return false;
        }
        previousBitmap = SelectObject(memory, bitmap);
        pixels = static_cast<std::uint32_t*>(bits);
        width = newWidth;
        height = newHeight;
        return true;
    }

    void Fill(PixelRect rect, Color color) { Win32::FillPixels(pixels, width, height, rect, color); }
};

Renderer::Renderer() : state(std::make_unique<State>()) {}

Renderer::~Renderer() = default;

void Renderer::Initialize(Window& target)
{
    window = &target;
    state->text.Load();
}

void Renderer::Clear(Color color)
{
    if (!state->Fit(window))
        return;
    Win32::ClearPixels(state->pixels, state->width, state->height, color);
}

void Renderer::DrawRect(float x, float y, float width, float height, Color color)
{
    if (color.a == 0 || !state->Fit(window))
        return;
    state->Fill(ToPixelRect(x, y, width, height), color);
}

void Renderer::DrawRects(const RectCommand* commands, std::size_t count)
{
    if (!state->Fit(window))
        return;
    for (const RectCommand* command = commands; command != commands + count; ++command)
        state->Fill(ToPixelRect(command->x, command->y, command->width, command->height), command->color);
}

const FontAdvances& Renderer::Font() const
{
    return state->text.Advances();
}

void Renderer::DrawText(float x, float y, float size, Color color, std::string_view text)
{
    if (!state->Fit(window))
        return;
    state->text.Draw(state->pixels, state->width, state->height, x, y, size, color, text);
}

void Renderer::DrawSprite(const Image& image, const Sprite& sprite)
{
    if (!state->Fit(window))
        return;
    SpriteBlit::Target target;
    target.pixels = reinterpret_cast<std::uint8_t*>(state->pixels);
    target.pitch = static_cast<std::ptrdiff_t>(state->width) * 4;
    target.width = state->width;
    target.height = state->height;
    target.order = SpriteBlit::ChannelOrder::Xrgb; // a 32-bit DIB: blue in the low byte
    SpriteBlit::Draw(target, image, sprite, state->spriteColumns);
}

bool Renderer::LockBuffer(PixelBuffer& buffer)
{
    if (!state->Fit(window))
        return false;
    buffer.pixels = reinterpret_cast<std::uint8_t*>(state->pixels);
    buffer.pitch = static_cast<std::ptrdiff_t>(state->width) * 4;
    buffer.width = state->width;
    buffer.height = state->height;
    buffer.bgr = false; // a 32-bit DIB: blue in the low byte
    return true;
}

void Renderer::UnlockBuffer() {}

// DwmFlush waits for the compositor's next frame, which follows the display's
// refresh; it only means that while composition is on.
bool Renderer::EnableVsync()
{
    if (state->dwmFlush != nullptr)
        return true;
    if (state->dwm == nullptr)
        state->dwm = LoadLibraryW(L"dwmapi.dll");
    if (state->dwm == nullptr)
        return false;
    using IsEnabled = HRESULT(WINAPI*)(BOOL*);
    using Flush = HRESULT(WINAPI*)();
    const auto isEnabled = reinterpret_cast<IsEnabled>(
        reinterpret_cast<void*>(GetProcAddress(state->dwm, "DwmIsCompositionEnabled")));
    const auto flush =
        reinterpret_cast<Flush>(reinterpret_cast<void*>(GetProcAddress(state->dwm, "DwmFlush")));
    BOOL enabled = FALSE;
    if (isEnabled == nullptr || flush == nullptr || FAILED(isEnabled(&enabled)) || !enabled) {
        FreeLibrary(state->dwm);
        state->dwm = nullptr;
        return false;
    }
    state->dwmFlush = flush;
    return true;
}

void Renderer::Present()
{
    if (state->pixels == nullptr)
        return;
    const HDC dc = GetDC(state->hwnd);
    if (dc == nullptr)
        return;
    BitBlt(dc, 0, 0, state->width, state->height, state->memory, 0, 0, SRCCOPY);
    ReleaseDC(state->hwnd, dc);
    if (state->dwmFlush != nullptr)
        state->dwmFlush();
}

} // namespace Vantorel
