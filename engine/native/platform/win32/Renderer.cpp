// Renderer on Win32 (GDI): every fill goes straight into the window's client
// area through its own device context and its own solid brush, both released
// at once; Present has nothing to do.
//
// Limits: no back buffer, so the screen can show a frame half drawn (the clear
// before the rectangles), and a frame of many rectangles costs one GetDC,
// CreateSolidBrush and FillRect each. Nothing is tested: a failed fill at
// worst leaves a frame undrawn.
#include "platform/Renderer.h"

#include "platform/Window.h"
#include "platform/win32/Win32.h"

namespace Vantorel {
namespace {

void FillWithColor(HWND hwnd, const RECT& rect, Color color)
{
    const HDC dc = GetDC(hwnd);
    const HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorValue(color)));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
}

HWND WindowHandle(const Window* window)
{
    return window != nullptr ? static_cast<HWND>(window->Handle()) : nullptr;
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
    const HWND hwnd = WindowHandle(window);
    if (hwnd == nullptr)
        return;
    RECT client{};
    GetClientRect(hwnd, &client);
    FillWithColor(hwnd, client, color);
}

void Renderer::DrawRect(float x, float y, float width, float height, Color color)
{
    const HWND hwnd = WindowHandle(window);
    if (hwnd == nullptr)
        return;
    const PixelRect pixels = ToPixelRect(x, y, width, height);
    // GDI would fill an inverted rectangle as its mirror image (PatBlt takes
    // the signed size); the engine fills nothing for it, as on every backend.
    if (pixels.right <= pixels.left || pixels.bottom <= pixels.top)
        return;
    const RECT rect{pixels.left, pixels.top, pixels.right, pixels.bottom};
    FillWithColor(hwnd, rect, color);
}

void Renderer::DrawRects(const std::vector<RectCommand>& commands)
{
    for (const RectCommand& command : commands)
        DrawRect(command.x, command.y, command.width, command.height, command.color);
}

void Renderer::Present() {}

} // namespace Vantorel
