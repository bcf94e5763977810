// Sprites on the Win32 backend: images decoded from PNG bytes by the
// engine's store, drawn by the Renderer into its DIB back buffer on a real
// window and read back from the screen: scaled, cut from a sheet, blended,
// tinted and in order with rectangles; a sheet cell at fractional places and
// scales shows only its own pixels.
#include "image/ImageStore.h"
#include "platform/Renderer.h"
#include "platform/Window.h"
#include "platform/win32/Win32.h"

#include "tests/unit/PngFile.h"
#include "tests/unit/SpriteCells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Vantorel;

namespace {

// The three channels differ, so a red and blue mix-up in the readback shows even on bare ground.
constexpr Color kBackground{18, 20, 26};

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
};

// GoogleTest prints a mismatched colour through this; it must share the namespace of Rgb to be
// found there.
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

const Rgb kGround{kBackground.r, kBackground.g, kBackground.b};

// The window's client area as the screen shows it.
std::vector<std::uint32_t> Capture(const Window& window)
{
    const int width = window.ClientWidth();
    const int height = window.ClientHeight();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const HWND hwnd = static_cast<HWND>(window.Handle());
    const HDC dc = GetDC(hwnd);
    const HDC memory = CreateCompatibleDC(dc);
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    const HGDIOBJ before = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    // GetDIBits needs a bitmap that is not selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, before);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height asks for rows from the top down; a positive one would return the picture
    // upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, so they fill the vector exactly.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(hwnd, dc);
    return pixels;
}

class Win32Sprite : public testing::Test {
  protected:
    // One window and renderer for the suite (a window takes seconds to open
    // under Wine); each frame clears the whole window first.
    struct Shared {
        // Declared before the renderer, so it is destroyed after it.
        Window window;
        Renderer renderer;
        bool ready = false;
        std::string error; // why the window did not open
    };

    // Runs before the first fixture is constructed, which the references to the shared window and
    // renderer rely on. A failed Create still leaves the Shared object in place, with its error
    // for SetUp to report.
    static void SetUpTestSuite()
    {
        shared = std::make_unique<Shared>();
        shared->ready = shared->window.Create(200, 150, "vantorel-win32-sprite-test", shared->error);
        shared->window.PumpMessages();
        if (shared->ready)
            shared->renderer.Initialize(shared->window);
    }

    static void TearDownTestSuite() { shared.reset(); }

    // A fatal failure here keeps the test body from running, so no test draws without a window.
    void SetUp() override { ASSERT_TRUE(shared->ready) << "the window did not open: " << shared->error; }

    // Encodes the colours, given row by row from the top left, as a PNG and decodes them through
    // the store under id 1. A failed load is only recorded here, since ASSERT cannot be used in a
    // function that returns a value; callers check the returned image themselves.
    ImageRef Load(std::uint32_t width, std::uint32_t height, const std::vector<Color>& colours)
    {
        std::vector<std::uint8_t> rgba;
        for (const Color& c : colours)
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        const std::string png = PngFile::Encode(width, height, rgba);
        const auto error =
            store.LoadBytes(1, "test.png", reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
        EXPECT_FALSE(error) << *error;
        return store.Find(1);
    }

    // Draws one whole frame and keeps its capture in screen, which At reads until the next Frame
    // replaces it.
    template <typename Draw> void Frame(Draw draw)
    {
        renderer.Clear(kBackground);
        draw();
        renderer.Present();
        // GDI may batch calls; this completes the pending ones before the screen is read.
        GdiFlush();
        screen = Capture(window);
    }

    Rgb At(int x, int y) const
    {
        // The row stride is the 200 pixels asked of Create, so the client area must really be that
        // wide: At(30, 10) reads index 2030.
        const std::uint32_t pixel = screen[static_cast<std::size_t>(y) * 200 + static_cast<std::size_t>(x)];
        return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                static_cast<int>(pixel & 0xFF)};
    }

    static inline std::unique_ptr<Shared> shared;
    // Bound anew for each test, while the objects behind them last for the suite; the store and
    // the capture below start empty in each test.
    Window& window = shared->window;
    Renderer& renderer = shared->renderer;
    ImageStore store;
    std::vector<std::uint32_t> screen;
};

} // namespace

TEST_F(Win32Sprite, FourByFourScaledEightTimesLandsWhereDrawn)
{
    std::vector<Color> pattern;
    // Sixteen different opaque colours, so a swapped, mirrored or shifted cell cannot pass. The
    // largest step, 15 * 16 = 240, still fits a byte.
    for (int i = 0; i < 16; ++i)
        pattern.push_back(Color{static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16),
                                static_cast<std::uint8_t>(i % 2 ? 255 : 0), 255});
    const ImageRef image = Load(4, 4, pattern);
    ASSERT_TRUE(image);
    Frame([&] { renderer.DrawSprite(*image, {0, 0, 4, 4, 30, 20, 32, 32, Color{255, 255, 255, 255}}); });
    // The scan goes past the sprite on all four sides, so a spill over its edges fails too.
    for (int y = 10; y < 60; ++y) {
        for (int x = 20; x < 70; ++x) {
            Rgb want = kGround;
            if (x >= 30 && x < 62 && y >= 20 && y < 52) {
                // Each source pixel covers 8 by 8 on screen: (45, 37) gives row 2, column 1, so
                // pattern[9], which is (144, 111, 255).
                const Color& source = pattern[static_cast<std::size_t>(((y - 20) / 8) * 4 + (x - 30) / 8)];
                want = Rgb{source.r, source.g, source.b};
            }
            ASSERT_EQ(At(x, y), want) << x << "," << y;
        }
    }
}

TEST_F(Win32Sprite, CellsBlendTintAndOrder)
{
    // A red cell, a half-transparent white one.
    const ImageRef image = Load(2, 1, {{255, 0, 0, 255}, {255, 255, 255, 128}});
    ASSERT_TRUE(image);
    DrawList list;
    list.rects.push_back(RectCommand{0, 0, 60, 60, Color{0, 0, 200, 255}});
    list.AddSprite(SpriteCommand{image, {0, 0, 1, 1, 0, 0, 20, 20}});  // red
    list.AddSprite(SpriteCommand{image, {1, 0, 1, 1, 20, 0, 20, 20}}); // half white
    list.AddSprite(SpriteCommand{image, {0, 0, 1, 1, 40, 0, 20, 20, Color{255, 255, 255, 128}}}); // half red
    list.AddSprite(SpriteCommand{image, {0, 0, 1, 1, 0, 20, 20, 20, Color{0, 255, 255, 255}}});   // black
    // Added last and expected on top, though rectangles and sprites are added by different calls.
    list.rects.push_back(RectCommand{5, 5, 5, 5, Color{0, 255, 0, 255}}); // over the red
    Frame([&] { renderer.Draw(list); });
    // Blends may round either way, so they get one step of tolerance; opaque results are compared
    // exactly.
    const auto similar = [](Rgb a, Rgb b) {
        return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
    };
    EXPECT_EQ(At(15, 15), (Rgb{255, 0, 0}));
    // White at alpha 128 over blue 200: 255 * 128/255 = 128 in each channel, plus 200 * 127/255,
    // about 100, in blue, so 228.
    EXPECT_TRUE(similar(At(30, 10), Rgb{128, 128, 228})) << At(30, 10);
    // The tint's alpha alone makes the opaque red half transparent: red 128, and about 100 left of
    // the blue.
    EXPECT_TRUE(similar(At(50, 10), Rgb{128, 0, 100})) << At(50, 10);
    // The tint multiplies each channel: red 255 times 0 is 0, and green and blue were 0 already.
    // Alpha stays full, so no blue shows through.
    EXPECT_EQ(At(10, 30), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(7, 7), (Rgb{0, 255, 0}));
    EXPECT_EQ(At(30, 30), (Rgb{0, 0, 200}));
    EXPECT_EQ(At(70, 70), kGround);
}

TEST_F(Win32Sprite, ASheetCellShowsOnlyItsOwnPixelsAtFractionsAndScales)
{
    for (const bool alpha : {false, true}) {
        const ImageRef sheet =
            Load(SpriteCells::kSheetWidth, SpriteCells::kSheetHeight, SpriteCells::Sheet(alpha));
        ASSERT_TRUE(sheet);
        for (const SpriteCells::Case& c : SpriteCells::Cases(20, 16)) {
            SCOPED_TRACE(c.name + (alpha ? ", neighbours with alpha" : ""));
            Frame([&] { renderer.DrawSprite(*sheet, c.sprite); });
            // An empty text means that the cell passed; otherwise the text itself appears in the
            // failure.
            EXPECT_EQ(SpriteCells::Check(c.sprite, 0, 0, 96, 96, kBackground,
                                         [&](int x, int y) {
                                             const Rgb pixel = At(x, y);
                                             // Packed as 0xRRGGBB, so the background reads as
                                             // 0x12141A.
                                             return static_cast<std::uint32_t>(pixel.r << 16 | pixel.g << 8 |
                                                                               pixel.b);
                                         }),
                      "");
        }
    }
}
