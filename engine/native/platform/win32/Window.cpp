// Window on Win32 (user32): one overlapped window of the class "VantorelWindow",
// whose procedure records key-down and key-up messages in the key table and a
// close request in the window's close flag.
//
// The close request does not destroy the window: it stays on screen, no longer
// pumped, until the Window is destroyed. System keys (Alt, F10, keys pressed
// with Alt) go to DefWindowProcW and never reach the key table. Limits: one
// thread, no size messages handled (the stored size stays the requested one),
// no DPI awareness, so under display scaling the system stretches the window.
#include "platform/Window.h"

#include "app/Log.h"
#include "platform/Keyboard.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32.h"

namespace Vantorel {
namespace {

constexpr wchar_t kClassName[] = L"VantorelWindow";

// The user-data slot holds the Window's close flag (its address is handed over
// as the creation parameter), so the procedure can raise it.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool* closeFlag = nullptr;
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        closeFlag = static_cast<bool*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(closeFlag));
    } else {
        closeFlag = reinterpret_cast<bool*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }

    switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
        if (closeFlag != nullptr)
            *closeFlag = true;
        return 0;
    case WM_KEYDOWN:
        SetKeyDown(static_cast<std::uint32_t>(wParam), true);
        return 0;
    case WM_KEYUP:
        SetKeyDown(static_cast<std::uint32_t>(wParam), false);
        return 0;
    case WM_KILLFOCUS:
        // The key-up of a key held now goes to another window: without this
        // the key would stay down for the game until pressed again.
        ReleaseAllKeys();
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
        DestroyWindow(static_cast<HWND>(handle));
        handle = nullptr;
    }
}

bool Window::Create(std::int32_t requestedWidth, std::int32_t requestedHeight, const std::string& title)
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

    const std::wstring wideTitle = Win32::WidenUtf8(title);
    const HWND created = CreateWindowExW(0, kClassName, wideTitle.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                         CW_USEDEFAULT, CW_USEDEFAULT, rect.right - rect.left,
                                         rect.bottom - rect.top, nullptr, nullptr, instance, &closeRequested);
    if (created == nullptr) {
        Win32::ReportFailure("CreateWindowExW", GetLastError());
        LogError("Failed to create Win32 window.");
        return false;
    }
    handle = created;
    clientWidth = width;
    clientHeight = height;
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
    RECT client{};
    if (handle != nullptr && GetClientRect(static_cast<HWND>(handle), &client)) {
        clientWidth = client.right - client.left;
        clientHeight = client.bottom - client.top;
    }
    return !closeRequested;
}

} // namespace Vantorel
