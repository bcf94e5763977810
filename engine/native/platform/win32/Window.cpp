// Window on Win32 (user32): one overlapped window of the class "VantorelWindow".
// Its procedure records key-down messages (auto-repeats told apart) and key-up
// messages in the key table, the mouse and typed characters in the mouse
// state (input/Mouse.h), and the close request and the client size in
// the window's record (platform/win32/WindowRecord.h), which PumpMessages
// copies into the Window.
//
// The close request does not destroy the window: it stays on screen, no longer
// pumped, until the Window is destroyed. System keys (Alt, F10, keys pressed
// with Alt) and their characters go to DefWindowProcW and never reach the key
// table or the typed text. The mouse is captured while a button is down, so a
// drag that ends outside the window still ends. Limits: one thread, no DPI
// awareness (under display scaling the system stretches the window), the
// horizontal wheel is not read, a minimised window keeps its last client size.
#include "platform/Window.h"

#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32.h"
#include "platform/win32/WindowRecord.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>

namespace Vantorel {
namespace {

using Win32::WindowRecord;

constexpr wchar_t kClassName[] = L"VantorelWindow";

void SetPositionFrom(LPARAM lParam)
{
    // Signed: while the mouse is captured it can be left of or above the window.
    SetMousePosition(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)));
}

void OnButton(HWND hwnd, WindowRecord& record, MouseButtonBit button, bool down, LPARAM lParam)
{
    SetPositionFrom(lParam);
    SetMouseButton(button, down);
    const auto bit = static_cast<unsigned>(button);
    if (down) {
        if (record.buttonsDown == 0)
            SetCapture(hwnd);
        record.buttonsDown |= bit;
    } else {
        record.buttonsDown &= ~bit;
        if (record.buttonsDown == 0 && GetCapture() == hwnd)
            ReleaseCapture();
    }
}

void OnWheel(WindowRecord& record, WPARAM wParam)
{
    // A high-resolution wheel sends parts of WHEEL_DELTA; they count once
    // they make a whole notch, in either direction.
    record.wheelRemainder += GET_WHEEL_DELTA_WPARAM(wParam);
    const std::int32_t notches = record.wheelRemainder / WHEEL_DELTA;
    record.wheelRemainder -= notches * WHEEL_DELTA;
    if (notches != 0)
        AddMouseWheel(notches);
}

// One UTF-16 code unit of typed text; a character beyond the BMP comes as a
// high then a low surrogate, and a half without its partner is dropped.
void OnCharacter(WindowRecord& record, WPARAM wParam)
{
    const auto unit = static_cast<wchar_t>(wParam);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        record.highSurrogate = unit;
        return;
    }
    const wchar_t high = record.highSurrogate;
    record.highSurrogate = 0;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (high == 0)
            return;
        const wchar_t pair[] = {high, unit};
        AddTypedText(Win32::NarrowToUtf8(std::wstring_view(pair, 2)));
        return;
    }
    AddTypedText(Win32::NarrowToUtf8(std::wstring_view(&unit, 1)));
}

// Shows the renderer's last frame where the system asks (the window was
// uncovered or restored) and validates the area; without a frame yet the
// area is only validated.
void OnPaint(HWND hwnd, const WindowRecord* record)
{
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(hwnd, &paint);
    if (dc != nullptr && record != nullptr && record->backBuffer != nullptr) {
        const LONG right = std::min<LONG>(paint.rcPaint.right, record->backBufferWidth);
        const LONG bottom = std::min<LONG>(paint.rcPaint.bottom, record->backBufferHeight);
        if (paint.rcPaint.left < right && paint.rcPaint.top < bottom)
            BitBlt(dc, paint.rcPaint.left, paint.rcPaint.top, right - paint.rcPaint.left,
                   bottom - paint.rcPaint.top, record->backBuffer, paint.rcPaint.left, paint.rcPaint.top,
                   SRCCOPY);
    }
    EndPaint(hwnd, &paint);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = nullptr;
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        record = static_cast<WindowRecord*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
    } else {
        record = Win32::RecordOf(hwnd);
    }
    if (record == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);

    switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
        record->closeRequested = true;
        return 0;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) {
            record->clientWidth = LOWORD(lParam);
            record->clientHeight = HIWORD(lParam);
        }
        return 0;
    case WM_ERASEBKGND:
        return 1; // the next paint or frame covers it: erasing first would flicker
    case WM_PAINT:
        OnPaint(hwnd, record);
        return 0;
    case WM_KEYDOWN:
        // Bit 30: the key was already down, so this is the system's auto-repeat.
        if ((lParam & (LPARAM{1} << 30)) != 0)
            RepeatKey(static_cast<std::uint32_t>(wParam));
        else
            SetKeyDown(static_cast<std::uint32_t>(wParam), true);
        return 0;
    case WM_KEYUP:
        SetKeyDown(static_cast<std::uint32_t>(wParam), false);
        return 0;
    case WM_CHAR:
        OnCharacter(*record, wParam);
        return 0;
    case WM_MOUSEMOVE:
        SetPositionFrom(lParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        OnButton(hwnd, *record, MouseButtonBit::Left, message == WM_LBUTTONDOWN, lParam);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        OnButton(hwnd, *record, MouseButtonBit::Right, message == WM_RBUTTONDOWN, lParam);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        OnButton(hwnd, *record, MouseButtonBit::Middle, message == WM_MBUTTONDOWN, lParam);
        return 0;
    case WM_MOUSEWHEEL:
        OnWheel(*record, wParam);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse mid-drag: its button-up will not come here.
        if (reinterpret_cast<HWND>(lParam) != hwnd && record->buttonsDown != 0) {
            record->buttonsDown = 0;
            ReleaseAllMouseButtons();
        }
        return 0;
    case WM_KILLFOCUS:
        // The key-up of a key held now goes to another window: without this
        // the key would stay down for the game until pressed again. The same
        // for a mouse button, and the drag's capture ends with it.
        ReleaseAllKeys();
        ReleaseAllMouseButtons();
        record->highSurrogate = 0;
        if (record->buttonsDown != 0) {
            record->buttonsDown = 0;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

Window::~Window()
{
    if (handle != nullptr) {
        const HWND hwnd = static_cast<HWND>(handle);
        // The record outlives the window: WM_DESTROY still finds it.
        std::unique_ptr<WindowRecord> record(Win32::RecordOf(hwnd));
        DestroyWindow(hwnd);
        handle = nullptr;
    }
}

bool Window::Create(std::int32_t requestedWidth, std::int32_t requestedHeight, const std::string& title,
                    std::string& error)
{
    width = requestedWidth;
    height = requestedHeight;
    const HINSTANCE instance = GetModuleHandleW(nullptr);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr; // never erased by the system: each frame clears it
    wc.lpszClassName = kClassName;
    // Fails harmlessly when the class is already registered; creation uses it.
    RegisterClassExW(&wc);

    RECT rect{0, 0, width, height};
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);

    auto record = std::make_unique<WindowRecord>();
    const std::wstring wideTitle = Win32::WidenUtf8(title);
    const HWND created = CreateWindowExW(0, kClassName, wideTitle.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                         CW_USEDEFAULT, CW_USEDEFAULT, rect.right - rect.left,
                                         rect.bottom - rect.top, nullptr, nullptr, instance, record.get());
    if (created == nullptr) {
        Win32::ReportFailure("CreateWindowExW", GetLastError());
        error = "Failed to create Win32 window.";
        return false;
    }
    handle = created;
    // WM_SIZE came during creation; the client rectangle says the same.
    RECT client{};
    if (GetClientRect(created, &client)) {
        record->clientWidth = client.right - client.left;
        record->clientHeight = client.bottom - client.top;
    }
    clientWidth = record->clientWidth;
    clientHeight = record->clientHeight;
    record.release(); // owned through the user-data slot until ~Window
    return true;
}

void Window::SetTitle(const std::string& title)
{
    if (handle != nullptr)
        SetWindowTextW(static_cast<HWND>(handle), Win32::WidenUtf8(title).c_str());
}

bool Window::PumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (const WindowRecord* record = Win32::RecordOf(static_cast<HWND>(handle))) {
        closeRequested = closeRequested || record->closeRequested;
        clientWidth = record->clientWidth;
        clientHeight = record->clientHeight;
    }
    return !closeRequested;
}

} // namespace Vantorel
