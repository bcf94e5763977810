// The Win32 Window and Renderer on a real window (under Wine, on the X display
// of the test run): class, title, client size, close flag, key table, GDI fills.
#include "platform/Keyboard.h"
#include "platform/Renderer.h"
#include "platform/Window.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vantorel;

namespace {

HWND Hwnd(const Window& window)
{
    return static_cast<HWND>(window.Handle());
}

std::wstring TitleOf(HWND hwnd)
{
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    return text;
}

// Sends a message to the window procedure directly, as the system does for
// focus changes and as dispatch does for queued key messages.
void Deliver(const Window& window, UINT message, WPARAM wParam)
{
    SendMessageW(Hwnd(window), message, wParam, 0);
}

COLORREF PixelAt(const Window& window, int x, int y)
{
    const HDC dc = GetDC(Hwnd(window));
    const COLORREF value = GetPixel(dc, x, y);
    ReleaseDC(Hwnd(window), dc);
    return value;
}

} // namespace

TEST(Win32Window, ClassTitleAndClientSize)
{
    const struct {
        int width;
        int height;
        std::string title;
    } cases[] = {
        {320, 200, "Vantorel"},
        {640, 360, "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},  // UTF-8 from project.json
        {123, 77, "caf\xE9"},                               // not UTF-8: widened byte by byte
    };
    for (const auto& item : cases) {
        Window window;
        ASSERT_TRUE(window.Create(item.width, item.height, item.title)) << item.title;
        const HWND hwnd = Hwnd(window);
        wchar_t className[64] = {};
        GetClassNameW(hwnd, className, 64);
        EXPECT_EQ(std::wstring(className), L"VantorelWindow");
        EXPECT_EQ(TitleOf(hwnd), Win32::WidenUtf8(item.title));
        RECT client{};
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right - client.left, item.width) << item.title;
        EXPECT_EQ(client.bottom - client.top, item.height) << item.title;
        EXPECT_TRUE(IsWindowVisible(hwnd));
        EXPECT_EQ(window.Width(), item.width);
        EXPECT_TRUE(window.PumpMessages());
    }
    EXPECT_EQ(Win32::WidenUtf8("caf\xE9"), L"caf\u00e9");
}

TEST(Win32Window, CloseSetsTheFlagAndKeepsTheWindow)
{
    HWND hwnd = nullptr;
    {
        Window window;
        ASSERT_TRUE(window.Create(200, 100, "close test"));
        hwnd = Hwnd(window);
        EXPECT_TRUE(window.PumpMessages());
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        EXPECT_FALSE(window.PumpMessages());
        EXPECT_TRUE(IsWindow(hwnd)) << "a close request does not destroy the window";
        EXPECT_FALSE(window.PumpMessages()) << "the flag is never cleared";
    }
    EXPECT_FALSE(IsWindow(hwnd)) << "destroyed with the Window";
}

TEST(Win32Window, KeysReachTheTableAndFocusLossReleasesThem)
{
    Window window;
    ASSERT_TRUE(window.Create(200, 100, "key test"));
    window.PumpMessages();
    ReleaseAllKeys();

    PostMessageW(Hwnd(window), WM_KEYDOWN, 'A', 0);
    PostMessageW(Hwnd(window), WM_KEYDOWN, VK_LEFT, 0);
    window.PumpMessages();
    EXPECT_EQ(FormatPressedKeys(), "37,65");
    PostMessageW(Hwnd(window), WM_KEYUP, 'A', 0);
    window.PumpMessages();
    EXPECT_EQ(FormatPressedKeys(), "37");

    // System keys are left to the default handling.
    Deliver(window, WM_SYSKEYDOWN, VK_MENU);
    Deliver(window, WM_SYSKEYDOWN, VK_F10);
    EXPECT_EQ(FormatPressedKeys(), "37");

    Deliver(window, WM_KILLFOCUS, 0);
    EXPECT_EQ(FormatPressedKeys(), "");
    EXPECT_TRUE(window.PumpMessages());
}

TEST(Win32Renderer, FillsTheRightPixels)
{
    Window window;
    ASSERT_TRUE(window.Create(160, 120, "renderer test"));
    window.PumpMessages();
    Renderer renderer;
    ASSERT_TRUE(renderer.Initialize(window));
    const Color background{18, 20, 26};
    const Color red{200, 30, 40};
    const Color blue{10, 20, 250};
    renderer.Clear(background);
    renderer.DrawRects({
        RectCommand{10.7f, 20.0f, 5.5f, 4.0f, red},     // columns 10..15, rows 20..23
        RectCommand{40.0f, 40.0f, -10.0f, 10.0f, red},  // inverted: nothing
        RectCommand{-0.5f, 100.0f, 3.0f, 3.0f, blue},   // columns 0..1: -0.5 and 2.5 truncate
        RectCommand{12.0f, 22.0f, 1.0f, 1.0f, blue},    // later covers earlier
    });
    renderer.Present();
    GdiFlush();

    const auto value = [](Color c) { return static_cast<COLORREF>(ColorValue(c)); };
    const struct {
        int x;
        int y;
        Color expected;
    } probes[] = {
        {0, 0, background},   {159, 119, background}, {10, 20, red},       {15, 23, red},
        {16, 20, background}, {10, 24, background},   {9, 21, background}, {12, 22, blue},
        {35, 45, background}, {0, 100, blue},         {1, 102, blue},      {2, 100, background},
    };
    for (const auto& probe : probes)
        EXPECT_EQ(PixelAt(window, probe.x, probe.y), value(probe.expected)) << probe.x << "," << probe.y;
}
