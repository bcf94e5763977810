// The Win32 Window and Renderer on a real window (under Wine, on the X display
// of the test run): class, title, client size, close flag, key table, the
// mouse, typed characters, the live size, fills with and without opacity, and
// the back buffer shown again on WM_PAINT.
#include "platform/Window.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "platform/Renderer.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32.h"
#include "render/PixelMath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vantorel;

namespace {

// Gives the helpers below the raw handle for direct Win32 calls. The Window keeps ownership and
// destroys it, so no caller here may call DestroyWindow on it.
HWND Hwnd(const Window& window)
{
    return static_cast<HWND>(window.Handle());
}

// Holds at most 255 characters and the terminator; a longer title would come back cut and fail its
// comparison. The buffer starts zeroed, so an empty title gives an empty string.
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

// Reads from the window itself, not from the renderer's buffer, so a frame is seen only once it
// has been presented. A point outside the visible client area gives CLR_INVALID, which matches no
// colour. The DC must be released after each read.
COLORREF PixelAt(const Window& window, int x, int y)
{
    const HDC dc = GetDC(Hwnd(window));
    const COLORREF value = GetPixel(dc, x, y);
    ReleaseDC(Hwnd(window), dc);
    return value;
}

// As Deliver, but with an lParam for messages that need one. The window belongs to this thread, so
// its procedure has run by the time the call returns and no PumpMessages is needed before
// checking.
void Send(const Window& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SendMessageW(Hwnd(window), message, wParam, lParam);
}

// The lParam of a mouse message: client coordinates as two signed 16-bit halves.
LPARAM At(int x, int y)
{
    // The casts through short and WORD keep the sign bits of negative positions: -5 becomes the
    // half 0xFFFB, which reads back as -5 only if the receiver sign-extends it, and as 65531 if it
    // does not.
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

// Puts a Color in the form GetPixel returns, red in the lowest byte, so the two can be compared as
// numbers.
COLORREF Value(Color c)
{
    return static_cast<COLORREF>(ColorValue(c));
}

// A window whose client area is width x height, for a frame drawn at once.
void ResizeClient(const Window& window, int width, int height)
{
    RECT rect{0, 0, width, height};
    // Grows the wanted client area by the caption and borders. Left and top turn negative, so the
    // outer size is the difference of the edges and not right and bottom alone. The style has to
    // match the window's own, or the client area comes out the wrong size.
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(Hwnd(window), nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
        {640, 360, "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"}, // UTF-8 from project.json
        {123, 77, "caf\xE9"},                               // not UTF-8: widened byte by byte
    };
    for (const auto& item : cases) {
        Window window;
        std::string windowError;
        ASSERT_TRUE(window.Create(item.width, item.height, item.title, windowError))
            << item.title << " " << windowError;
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
        std::string windowError;
        ASSERT_TRUE(window.Create(200, 100, "close test", windowError)) << windowError;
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
    std::string windowError;
    ASSERT_TRUE(window.Create(200, 100, "key test", windowError)) << windowError;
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
    std::string windowError;
    ASSERT_TRUE(window.Create(160, 120, "renderer test", windowError)) << windowError;
    window.PumpMessages();
    Renderer renderer;
    renderer.Initialize(window);
    const Color background{18, 20, 26};
    const Color red{200, 30, 40};
    const Color blue{10, 20, 250};
    renderer.Clear(background);
    renderer.DrawRects({
        RectCommand{10.7f, 20.0f, 5.5f, 4.0f, red},    // columns 10..15, rows 20..23
        RectCommand{40.0f, 40.0f, -10.0f, 10.0f, red}, // inverted: nothing
        RectCommand{-0.5f, 100.0f, 3.0f, 3.0f, blue},  // columns 0..1: -0.5 and 2.5 truncate
        RectCommand{12.0f, 22.0f, 1.0f, 1.0f, blue},   // later covers earlier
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

TEST(Win32Window, SetTitleTakesUtf8)
{
    Window unopened;
    unopened.SetTitle("nothing to retitle"); // before Create: does nothing

    Window window;
    std::string windowError;
    ASSERT_TRUE(window.Create(200, 100, "first", windowError)) << windowError;
    const std::string titles[] = {"Score 10 | Lives 3",
                                  "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", ""};
    for (const std::string& title : titles) {
        window.SetTitle(title);
        EXPECT_EQ(TitleOf(Hwnd(window)), Win32::WidenUtf8(title)) << title;
    }
    EXPECT_EQ(Win32::WidenUtf8("\xF0\x9F\x98\x80"), L"\xD83D\xDE00");
}

TEST(Win32Window, ResizingChangesTheClientSizeButNotTheRequestedOne)
{
    Window window;
    std::string windowError;
    ASSERT_TRUE(window.Create(200, 100, "resize test", windowError)) << windowError;
    window.PumpMessages();
    EXPECT_EQ(window.ClientWidth(), 200);
    EXPECT_EQ(window.ClientHeight(), 100);

    ResizeClient(window, 260, 190);
    EXPECT_TRUE(window.PumpMessages());
    EXPECT_EQ(window.ClientWidth(), 260);
    EXPECT_EQ(window.ClientHeight(), 190);
    EXPECT_EQ(window.Width(), 200);
    EXPECT_EQ(window.Height(), 100);

    // The frame's buffer follows: the clear reaches the new corner.
    Renderer renderer;
    renderer.Initialize(window);
    const Color background{18, 20, 26};
    const Color green{0, 200, 100};
    renderer.Clear(background);
    renderer.DrawRect(250.0f, 180.0f, 20.0f, 20.0f, green);
    renderer.Present();
    EXPECT_EQ(PixelAt(window, 259, 189), Value(green));
    EXPECT_EQ(PixelAt(window, 249, 189), Value(background));
    EXPECT_EQ(PixelAt(window, 259, 0), Value(background));

    ResizeClient(window, 120, 80);
    window.PumpMessages();
    EXPECT_EQ(window.ClientWidth(), 120);
    renderer.Clear(green);
    renderer.Present();
    EXPECT_EQ(PixelAt(window, 119, 79), Value(green));
}

TEST(Win32Window, MouseMessagesReachTheMouseInputAndCaptureTheMouse)
{
    Window window;
    std::string windowError;
    ASSERT_TRUE(window.Create(200, 100, "mouse test", windowError)) << windowError;
    window.PumpMessages();
    const HWND hwnd = Hwnd(window);
    TakeMouseInput();

    Send(window, WM_MOUSEMOVE, 0, At(30, 40));
    MouseInput input = TakeMouseInput();
    EXPECT_EQ(input.mouseX, 30.0f);
    EXPECT_EQ(input.mouseY, 40.0f);
    EXPECT_EQ(input.buttons, 0u);

    // A drag: the capture holds while any button is down, and positions left
    // of and above the window come as negative numbers.
    Send(window, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 11));
    EXPECT_EQ(GetCapture(), hwnd);
    Send(window, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, At(10, 11));
    Send(window, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, At(-5, -7));
    input = TakeMouseInput();
    EXPECT_EQ(input.mouseX, -5.0f);
    EXPECT_EQ(input.mouseY, -7.0f);
    EXPECT_EQ(input.buttons, 3u);
    Send(window, WM_LBUTTONUP, MK_RBUTTON, At(300, 20));
    EXPECT_EQ(GetCapture(), hwnd) << "the right button is still down";
    EXPECT_EQ(TakeMouseInput().buttons, 2u);
    Send(window, WM_RBUTTONUP, 0, At(300, 20));
    EXPECT_EQ(GetCapture(), nullptr);
    input = TakeMouseInput();
    EXPECT_EQ(input.buttons, 0u);
    EXPECT_EQ(input.mouseX, 300.0f) << "button messages carry the position too";

    // A click between two frames is seen in the next one only.
    Send(window, WM_MBUTTONDOWN, MK_MBUTTON, At(1, 2));
    Send(window, WM_MBUTTONUP, 0, At(1, 2));
    EXPECT_EQ(TakeMouseInput().buttons, 4u);
    EXPECT_EQ(TakeMouseInput().buttons, 0u);

    // The button-up of a drag the window loses goes elsewhere: losing the
    // focus, or the capture to another window, releases the buttons.
    const struct {
        const char* name;
        void (*lose)(const Window&);
    } losses[] = {
        {"focus", [](const Window& w) { Send(w, WM_KILLFOCUS, 0, 0); }},
        {"capture", [](const Window&) { ReleaseCapture(); }},
    };
    for (const auto& loss : losses) {
        Send(window, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
        loss.lose(window);
        EXPECT_EQ(GetCapture(), nullptr) << loss.name;
        EXPECT_EQ(TakeMouseInput().buttons, 1u) << loss.name << ": the press is still seen once";
        EXPECT_EQ(TakeMouseInput().buttons, 0u) << loss.name;
        // The next drag captures again.
        Send(window, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
        EXPECT_EQ(GetCapture(), hwnd) << loss.name;
        Send(window, WM_LBUTTONUP, 0, At(5, 5));
        EXPECT_EQ(GetCapture(), nullptr) << loss.name;
        TakeMouseInput();
    }
}

TEST(Win32Window, WheelDeltasCountInWholeNotches)
{
    // One window for all cases (a window takes seconds to open under Wine): the
    // part of a notch left over carries from case to case, so each case ends on
    // a whole notch and the next starts from none.
    const struct {
        std::vector<short> deltas;
        std::vector<int> notchesPerFrame; // after each delta
    } cases[] = {
        {{120, 120}, {1, 1}},
        {{-120, -360}, {-1, -3}},
        {{60, 60}, {0, 1}},
        {{40, 40, 40, 40, -40}, {0, 0, 1, 0, 0}},
        {{60, -60, -60, -60}, {0, 0, 0, -1}},
        {{130, -10, -110, -10}, {1, 0, 0, -1}},
        {{-30, 300, -30}, {0, 2, 0}},
    };
    Window window;
    std::string windowError;
    ASSERT_TRUE(window.Create(100, 80, "wheel test", windowError)) << windowError;
    window.PumpMessages();
    TakeMouseInput();
    for (const auto& item : cases) {
        std::vector<int> seen;
        for (const short delta : item.deltas) {
            Send(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), At(0, 0));
            seen.push_back(TakeMouseInput().wheel);
        }
        EXPECT_EQ(seen, item.notchesPerFrame) << "first delta " << item.deltas.front();
    }
}

TEST(Win32Window, CharactersBecomeUtf8TypedText)
{
    Window window;
    std::string windowError;
    ASSERT_TRUE(window.Create(100, 80, "text test", windowError)) << windowError;
    window.PumpMessages();
    const struct {
        const char* name;
        std::vector<wchar_t> units;
        std::string text;
    } cases[] = {
        {"ASCII", {L'H', L'i', L'|'}, "Hi|"},
        {"Latin-1 and CJK", {0x00E9, 0x65E5}, "\xC3\xA9\xE6\x97\xA5"},
        {"a surrogate pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"a lone low surrogate", {L'a', 0xDE00, L'b'}, "ab"},
        {"a high surrogate without its pair", {0xD83D, L'c'}, "c"},
        {"control characters", {L'\r', L'\t', 0x1B, 0x08, 0x7F, L'x'}, "x"},
    };
    TakeMouseInput();
    for (const auto& item : cases) {
        for (const wchar_t unit : item.units)
            Send(window, WM_CHAR, unit, 1);
        EXPECT_EQ(TakeMouseInput().text, item.text) << item.name;
    }
    // A pair split by a focus change is not joined across it.
    Send(window, WM_CHAR, 0xD83D, 1);
    Send(window, WM_KILLFOCUS, 0, 0);
    Send(window, WM_CHAR, 0xDE00, 1);
    EXPECT_EQ(TakeMouseInput().text, "");
}

TEST(Win32Renderer, OpacityBlendsWithWhatIsUnder)
{
    Window window;
    std::string windowError;
    ASSERT_TRUE(window.Create(256, 40, "alpha test", windowError)) << windowError;
    window.PumpMessages();
    Renderer renderer;
    renderer.Initialize(window);
    const struct {
        Color under;
        Color over;
        int top;
    } pairs[] = {
        {{18, 20, 26}, {200, 30, 240}, 0},
        {{255, 255, 255}, {0, 0, 0}, 10},
        {{0, 128, 255}, {255, 127, 1}, 20},
    };
    renderer.Clear(Color{1, 2, 3});
    std::vector<RectCommand> commands;
    for (const auto& pair : pairs) {
        commands.push_back(RectCommand{0.0f, static_cast<float>(pair.top), 256.0f, 10.0f, pair.under});
        for (int alpha = 0; alpha < 256; ++alpha) {
            Color over = pair.over;
            over.a = static_cast<std::uint8_t>(alpha);
            commands.push_back(
                RectCommand{static_cast<float>(alpha), static_cast<float>(pair.top), 1.0f, 10.0f, over});
        }
    }
    // Two fills over each other: the second blends with the first's result.
    commands.push_back(RectCommand{0.0f, 30.0f, 10.0f, 10.0f, Color{250, 10, 20, 128}});
    commands.push_back(RectCommand{5.0f, 30.0f, 10.0f, 10.0f, Color{10, 20, 250, 64}});
    renderer.DrawRects(commands);
    renderer.DrawRect(20.0f, 30.0f, 5.0f, 5.0f, Color{9, 9, 9, 100}); // one by one, as DrawRects
    renderer.Present();

    for (const auto& pair : pairs) {
        for (int alpha = 0; alpha < 256; ++alpha) {
            const auto a = static_cast<std::uint8_t>(alpha);
            const Color expected{Blend(pair.over.r, pair.under.r, a), Blend(pair.over.g, pair.under.g, a),
                                 Blend(pair.over.b, pair.under.b, a)};
            EXPECT_EQ(PixelAt(window, alpha, pair.top + 5), Value(expected))
                << "alpha " << alpha << " row " << pair.top;
        }
    }
    const Color base{1, 2, 3};
    const Color first{Blend(250, base.r, 128), Blend(10, base.g, 128), Blend(20, base.b, 128)};
    const Color both{Blend(10, first.r, 64), Blend(20, first.g, 64), Blend(250, first.b, 64)};
    const Color second{Blend(10, base.r, 64), Blend(20, base.g, 64), Blend(250, base.b, 64)};
    EXPECT_EQ(PixelAt(window, 2, 35), Value(first));
    EXPECT_EQ(PixelAt(window, 7, 35), Value(both));
    EXPECT_EQ(PixelAt(window, 12, 35), Value(second));
    EXPECT_EQ(PixelAt(window, 22, 32), Value(Color{Blend(9, 1, 100), Blend(9, 2, 100), Blend(9, 3, 100)}));
}

TEST(Win32Renderer, PaintShowsTheLastFrameAgain)
{
    Window window;
    std::string windowError;
    ASSERT_TRUE(window.Create(120, 80, "paint test", windowError)) << windowError;
    window.PumpMessages();
    // Before any frame, a paint only validates (a handler that did not would
    // be sent WM_PAINT forever, and the pump would never return).
    InvalidateRect(Hwnd(window), nullptr, FALSE);
    EXPECT_TRUE(window.PumpMessages());
    EXPECT_FALSE(GetUpdateRect(Hwnd(window), nullptr, FALSE));

    Renderer renderer;
    renderer.Initialize(window);
    const Color background{18, 20, 26};
    const Color red{250, 10, 20};
    renderer.Clear(background);
    renderer.DrawRect(10.0f, 10.0f, 20.0f, 20.0f, red);
    renderer.Present();
    EXPECT_EQ(PixelAt(window, 15, 15), Value(red));

    // Something else draws over the window, and the system asks for a repaint
    // (as when a covering window goes away): the frame comes back, unerased.
    const HDC dc = GetDC(Hwnd(window));
    const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RECT all{0, 0, 120, 80};
    FillRect(dc, &all, white);
    ReleaseDC(Hwnd(window), dc);
    ASSERT_EQ(PixelAt(window, 15, 15), RGB(255, 255, 255));
    InvalidateRect(Hwnd(window), nullptr, TRUE);
    EXPECT_TRUE(window.PumpMessages());
    EXPECT_FALSE(GetUpdateRect(Hwnd(window), nullptr, FALSE));
    EXPECT_EQ(PixelAt(window, 15, 15), Value(red));
    EXPECT_EQ(PixelAt(window, 5, 5), Value(background));
    EXPECT_EQ(PixelAt(window, 119, 79), Value(background));
}
