// The SDL window and renderer as a game sees them, on the X display of the
// test command: fills with opacity on screen, and the mouse, wheel, typed
// text and resizes that xdotool makes, as input/Mouse.h and the window report
// them. Moves the pointer and takes the keyboard focus of its own display.
#include "platform/Window.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "platform/Renderer.h"
#include "render/DrawList.h"
#include "render/PixelMath.h"
#include "tests/sdl/X11Helpers.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Vantorel;
using namespace std::chrono_literals;

namespace {

// Where the tests put the window on the screen, so that the pointer can be
// sent beyond its edges.
constexpr int kLeft = 200;
constexpr int kTop = 150;
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Runs a command and returns what it wrote; a failing command fails the test.
std::string Output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return text;
    }
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, count);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return text;
}

void Shell(const std::string& command)
{
    Output(command);
}

struct Shot {
    int width = 0;
    int height = 0;
    std::string rgb;

    Color At(int x, int y) const
    {
        const auto offset = static_cast<std::size_t>((y * width + x) * 3);
        return Color{static_cast<std::uint8_t>(rgb[offset]), static_cast<std::uint8_t>(rgb[offset + 1]),
                     static_cast<std::uint8_t>(rgb[offset + 2])};
    }
};

class SdlWindow : public testing::Test {
  protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display != nullptr && *display != '\0') << "these tests need an X display (DISPLAY)";
        std::string windowError;
        ASSERT_TRUE(window.Create(kWidth, kHeight, "vantorel-sdl-window-test", windowError)) << windowError;
        renderer.Initialize(window);
        id = X11WindowId(static_cast<SDL_Window*>(window.Handle()));
        ASSERT_FALSE(id.empty()) << "not an X11 window: " << SDL_GetError();
        Shell("xdotool windowmove --sync " + id + " " + std::to_string(kLeft) + " " + std::to_string(kTop));
        Shell("xdotool windowfocus --sync " + id);
        Pump(200ms);
        TakeMouseInput();
        TakeFrameKeys();
    }

    void TearDown() override { std::system("xdotool mouseup 1 >/dev/null 2>&1"); }

    // Pumps the window's events for a while.
    void Pump(std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        do {
            window.PumpMessages();
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < end);
    }

    // Pumps and takes a frame's input until done says so (at most 5 s).
    MouseInput PumpUntil(const std::function<bool(const MouseInput&)>& done)
    {
        const auto end = std::chrono::steady_clock::now() + 5s;
        MouseInput input;
        do {
            window.PumpMessages();
            input = TakeMouseInput();
            if (done(input))
                return input;
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < end);
        ADD_FAILURE() << "timed out; last input: mouse " << input.mouseX << "," << input.mouseY << " buttons "
                      << input.buttons << " wheel " << input.wheel << " text '" << input.text << "'";
        return input;
    }

    // Runs an xdotool command, lets the X server deliver what it made, then
    // takes all of it in one pump: one frame's input.
    MouseInput OneFrameAfter(const std::string& arguments)
    {
        Shell("xdotool " + arguments);
        std::this_thread::sleep_for(150ms);
        window.PumpMessages();
        return TakeMouseInput();
    }

    Shot Screenshot()
    {
        const std::string data = Output("import -window " + id + " -depth 8 ppm:-");
        // "P6 <width> <height> <maximum>" and one white-space byte, then the rows.
        Shot shot;
        int maximum = 0;
        int headerLength = 0;
        if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &shot.width, &shot.height, &maximum, &headerLength) !=
                3 ||
            maximum != 255) {
            ADD_FAILURE() << "not an 8-bit PPM screenshot";
            return Shot{};
        }
        shot.rgb = data.substr(static_cast<std::size_t>(headerLength) + 1);
        EXPECT_EQ(shot.rgb.size(), static_cast<std::size_t>(shot.width * shot.height * 3));
        return shot;
    }

    Window window;
    Renderer renderer;
    std::string id;
};

void ExpectNear(Color actual, Color expected, const std::string& where)
{
    EXPECT_NEAR(actual.r, expected.r, 1) << where;
    EXPECT_NEAR(actual.g, expected.g, 1) << where;
    EXPECT_NEAR(actual.b, expected.b, 1) << where;
}

Color Over(Color source, Color destination)
{
    return Color{Blend(source.r, destination.r, source.a), Blend(source.g, destination.g, source.a),
                 Blend(source.b, destination.b, source.a)};
}

TEST_F(SdlWindow, FillsWithOpacityBlendOnScreen)
{
    const Color background{40, 80, 200};
    const Color half{250, 10, 30, 128};
    const Color faint{255, 255, 255, 1};
    const Color almost{0, 255, 0, 254};
    const Color quarter{0, 0, 0, 64};
    const Color opaque{9, 99, 199, 255};
    const std::vector<RectCommand> commands = {
        {10, 10, 20, 20, half},
        {40, 10, 20, 20, faint},
        {70, 10, 20, 20, almost},
        {100, 10, 20, 20, Color{255, 0, 0, 0}}, // draws nothing
        {130, 10, 20, 20, opaque},
        // Drawn in order: the second covers part of the first.
        {10, 50, 30, 30, half},
        {25, 50, 30, 30, quarter},
        // Partly outside the client area: the rest is still blended.
        {-10, 100, 30, 30, half},
        {140, 100, 40, 40, quarter},
    };
    renderer.Clear(background);
    renderer.DrawRects(commands);
    renderer.DrawRect(70, 50, 20, 20, Color{255, 255, 0, 100});
    renderer.Present();
    Pump(100ms);

    const Shot shot = Screenshot();
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    const Color halfOver = Over(half, background);
    const struct {
        int x, y;
        Color expected;
    } cases[] = {
        {15, 15, halfOver},
        {29, 29, halfOver},
        {30, 30, background}, // just beyond the first fill
        {45, 15, Over(faint, background)},
        {75, 15, Over(almost, background)},
        {105, 15, background},
        {135, 15, Color{9, 99, 199}},
        {15, 55, halfOver},
        {30, 60, Over(quarter, halfOver)},
        {50, 60, Over(quarter, background)},
        {75, 55, Over(Color{255, 255, 0, 100}, background)},
        {0, 110, halfOver},
        {19, 119, halfOver},
        {20, 110, background},
        {159, 119, Over(quarter, background)},
        {139, 110, background},
    };
    for (const auto& c : cases)
        ExpectNear(shot.At(c.x, c.y), c.expected, "pixel " + std::to_string(c.x) + "," + std::to_string(c.y));
}

// Opaque fills of every width from 1 to 38 at every start within a 32-byte
// block, and fills cut by the window's edges, over each kind of clear: every
// pixel on screen is what a plain pixel-by-pixel model of the same drawing
// gives, so the wide stores neither miss a pixel nor touch one beside them.
TEST_F(SdlWindow, OpaqueFillsAndClearsMatchAPlainModelPixelForPixel)
{
    struct Fill {
        int x, y, width, height;
        Color color;
    };
    std::vector<Fill> fills;
    for (int i = 0; i < 38; ++i)
        fills.push_back({1 + i % 8 + (i / 8) * 3, 2 + 3 * i, i + 1, 2,
                         Color{static_cast<std::uint8_t>(40 + 5 * i), static_cast<std::uint8_t>(200 - 3 * i),
                               static_cast<std::uint8_t>(i * 7)}});
    fills.push_back({100, 5, 60, 50, Color{255, 255, 255}}); // ends at the right edge
    fills.push_back({-7, 118, 20, 9, Color{1, 2, 3}});       // past the left and bottom edges
    fills.push_back({155, -4, 40, 10, Color{250, 0, 250}});  // past the top and right edges
    fills.push_back({120, 70, 0, 10, Color{255, 0, 0}});     // empty

    for (const Color clear : {Color{0, 0, 0}, Color{12, 34, 56}, Color{255, 255, 255}}) {
        std::vector<Color> model(static_cast<std::size_t>(kWidth * kHeight), clear);
        renderer.Clear(clear);
        for (const Fill& fill : fills) {
            renderer.DrawRect(static_cast<float>(fill.x), static_cast<float>(fill.y),
                              static_cast<float>(fill.width), static_cast<float>(fill.height), fill.color);
            for (int y = std::max(fill.y, 0); y < std::min(fill.y + fill.height, kHeight); ++y)
                for (int x = std::max(fill.x, 0); x < std::min(fill.x + fill.width, kWidth); ++x)
                    model[static_cast<std::size_t>(y * kWidth + x)] = fill.color;
        }
        renderer.Present();
        Pump(100ms);

        const Shot shot = Screenshot();
        ASSERT_EQ(shot.width, kWidth);
        ASSERT_EQ(shot.height, kHeight);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Color seen = shot.At(x, y);
                const Color expected = model[static_cast<std::size_t>(y * kWidth + x)];
                if (seen.r != expected.r || seen.g != expected.g || seen.b != expected.b) {
                    if (++wrong <= 5)
                        ADD_FAILURE() << "clear " << int{clear.r} << "," << int{clear.g} << ","
                                      << int{clear.b} << ": pixel " << x << "," << y << " is " << int{seen.r}
                                      << "," << int{seen.g} << "," << int{seen.b} << ", not "
                                      << int{expected.r} << "," << int{expected.g} << "," << int{expected.b};
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(SdlWindow, PointerPositionIsInClientPixels)
{
    const struct {
        int x, y;
    } points[] = {{37, 21}, {0, 0}, {kWidth - 1, kHeight - 1}, {80, 60}};
    for (const auto& point : points) {
        SCOPED_TRACE(std::to_string(point.x) + "," + std::to_string(point.y));
        Shell("xdotool mousemove --window " + id + " " + std::to_string(point.x) + " " +
              std::to_string(point.y));
        const MouseInput input = PumpUntil([&](const MouseInput& frame) {
            return frame.mouseX == static_cast<float>(point.x) && frame.mouseY == static_cast<float>(point.y);
        });
        EXPECT_EQ(input.buttons, 0u);
    }
}

TEST_F(SdlWindow, ClicksShorterThanAFrameShowOnceWithTheirButton)
{
    Shell("xdotool mousemove --window " + id + " 50 40");
    PumpUntil([](const MouseInput& frame) { return frame.mouseX == 50.0f; });
    const struct {
        const char* click;
        unsigned buttons;
    } cases[] = {
        {"click 1", 1},
        {"click 3", 2},
        {"click 2", 4},
        // The side buttons (X buttons 8 and 9) are left out.
        {"click 8 click 1", 1},
        {"click 9 click 3", 2},
        {"click 1 click 3", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click);
        const MouseInput frame = OneFrameAfter(c.click);
        EXPECT_EQ(frame.buttons, c.buttons);
        EXPECT_EQ(frame.mouseX, 50.0f);
        EXPECT_EQ(frame.mouseY, 40.0f);
        EXPECT_EQ(frame.wheel, 0);
        window.PumpMessages();
        EXPECT_EQ(TakeMouseInput().buttons, 0u) << "the next frame";
    }
}

TEST_F(SdlWindow, HeldButtonFollowsThePointerOutsideTheWindow)
{
    Shell("xdotool mousemove --window " + id + " 10 10 mousedown 1");
    EXPECT_EQ(PumpUntil([](const MouseInput& frame) { return frame.buttons == 1; }).buttons, 1u);
    // Dragged to the screen's corner, above and left of the window.
    Shell("xdotool mousemove 5 7");
    const MouseInput outside = PumpUntil([](const MouseInput& frame) { return frame.mouseX < 0.0f; });
    EXPECT_EQ(outside.mouseX, static_cast<float>(5 - kLeft));
    EXPECT_EQ(outside.mouseY, static_cast<float>(7 - kTop));
    EXPECT_EQ(outside.buttons, 1u) << "still held";
    Shell("xdotool mouseup 1");
    EXPECT_EQ(PumpUntil([](const MouseInput& frame) { return frame.buttons == 0; }).buttons, 0u);
}

TEST_F(SdlWindow, LosingTheFocusReleasesHeldButtons)
{
    SDL_Window* other = SDL_CreateWindow("vantorel-sdl-other", 0, 0, 50, 50, SDL_WINDOW_SHOWN);
    ASSERT_NE(other, nullptr) << SDL_GetError();
    const std::string otherId = X11WindowId(other);
    ASSERT_FALSE(otherId.empty());
    Pump(100ms);
    Shell("xdotool windowfocus --sync " + id);
    Shell("xdotool mousemove --window " + id + " 30 30 mousedown 1");
    ASSERT_EQ(PumpUntil([](const MouseInput& frame) { return frame.buttons == 1; }).buttons, 1u);
    window.PumpMessages();
    ASSERT_EQ(TakeMouseInput().buttons, 1u) << "held";
    Shell("xdotool windowfocus --sync " + otherId);
    EXPECT_EQ(PumpUntil([](const MouseInput& frame) { return frame.buttons == 0; }).buttons, 0u);
    Shell("xdotool mouseup 1");
    SDL_DestroyWindow(other);
}

TEST_F(SdlWindow, WheelNotchesArePositiveAwayFromTheUser)
{
    Shell("xdotool mousemove --window " + id + " 60 60");
    PumpUntil([](const MouseInput& frame) { return frame.mouseX == 60.0f; });
    const struct {
        const char* clicks;
        std::int32_t wheel;
    } cases[] = {
        {"click 4", 1},
        {"click 5", -1},
        {"click --repeat 3 --delay 1 4", 3},
        {"click 4 click 5 click 5", -1},
        // Sideways (6 and 7) is not the wheel.
        {"click 6 click 7 click 4", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicks);
        const MouseInput frame = OneFrameAfter(c.clicks);
        EXPECT_EQ(frame.wheel, c.wheel);
        EXPECT_EQ(frame.buttons, 0u) << "the wheel is no button";
        window.PumpMessages();
        EXPECT_EQ(TakeMouseInput().wheel, 0) << "the next frame";
    }
}

TEST_F(SdlWindow, TypedTextArrivesWholeAndKeysStillWork)
{
    // A keymap with the letter, as a French or Spanish layout has.
    const ExtraKey eacute("eacute");
    ASSERT_TRUE(eacute.Bound());
    Pump(100ms);
    std::string text;
    Shell("xdotool type --delay 20 'h\xC3\xA9llo|'");
    PumpUntil([&](const MouseInput& frame) {
        text += frame.text;
        return text.find('|') != std::string::npos;
    });
    EXPECT_EQ(text, "h\xC3\xA9llo|");

    // Keys that are not text give none, and a letter is both a key and text.
    std::string keys;
    text.clear();
    Shell("xdotool key --delay 20 Return Tab BackSpace Escape Delete a");
    PumpUntil([&](const MouseInput& frame) {
        keys += TakeFrameKeys() + ";";
        text += frame.text;
        return !text.empty();
    });
    Pump(100ms);
    text += TakeMouseInput().text;
    EXPECT_EQ(text, "a");
    EXPECT_NE(keys.find("65"), std::string::npos) << keys;
}

TEST_F(SdlWindow, ClientSizeFollowsAResize)
{
    Shell("xdotool windowsize --sync " + id + " 320 200");
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (window.ClientWidth() != 320 && std::chrono::steady_clock::now() < end) {
        window.PumpMessages();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(window.ClientWidth(), 320);
    EXPECT_EQ(window.ClientHeight(), 200);
    EXPECT_EQ(window.Width(), kWidth) << "the requested size stays as given";

    // The frame covers the new area.
    renderer.Clear(Color{12, 34, 56});
    renderer.DrawRect(300, 180, 100, 100, Color{255, 255, 255, 128});
    renderer.Present();
    Pump(100ms);
    const Shot shot = Screenshot();
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    ExpectNear(shot.At(299, 199), Color{12, 34, 56}, "corner");
    ExpectNear(shot.At(319, 199), Over(Color{255, 255, 255, 128}, Color{12, 34, 56}),
               "beyond the first size");
}

std::string WindowName(const std::string& id)
{
    return Output("xprop -id " + id + " _NET_WM_NAME");
}

std::string Named(const std::string& title)
{
    return "_NET_WM_NAME(UTF8_STRING) = \"" + title + "\"\n";
}

// Titles beyond Latin-1 too (an em dash, Cyrillic), whatever the locale.
const char* const kTitles[] = {"Score | 12", "Score | 12 \xE2\x80\x94 na\xC3\xAFve",
                               "\xD0\x94\xD0\xB0 \xE2\x82\xAC"};

TEST_F(SdlWindow, SetTitleChangesTheWindowsName)
{
    for (const char* title : kTitles) {
        window.SetTitle(title);
        Pump(20ms);
        EXPECT_EQ(WindowName(id), Named(title));
    }
}

TEST(SdlWindowTitle, TheFirstTitleIsTheWindowsName)
{
    for (const char* title : kTitles) {
        Window window;
        std::string windowError;
        ASSERT_TRUE(window.Create(100, 80, title, windowError)) << windowError;
        const std::string id = X11WindowId(static_cast<SDL_Window*>(window.Handle()));
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(WindowName(id), Named(title));
    }
}

} // namespace
