// Sprites on the SDL renderer, read back from the window's surface under the X
// display of the test command: images decoded from PNG bytes by the engine's
// store, scaled, cut from a sheet, blended, tinted and drawn in order with
// rectangles and text; a sheet cell at fractional places and scales shows
// only its own pixels.
#include "image/ImageStore.h"
#include "platform/Renderer.h"
#include "platform/Window.h"
#include "render/DrawList.h"

#include "tests/unit/PngFile.h"
#include "tests/unit/SpriteCells.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Vantorel;

namespace {

// Each test gets a fresh window and renderer from the fixture, turns colours it lists itself into
// an image through Load, clears, draws, and then reads pixels back from the window's SDL surface.
// The expected values are worked out from the same colours, so the image store and the renderer
// are checked together. Clearing has to come before each draw, because leftovers of an earlier
// case would otherwise count as its result. Copies are compared exactly, while blended colours go
// through Near.
constexpr int kWidth = 200;
constexpr int kHeight = 150;
const Color kBackground{10, 20, 200};

// Channels are ints, so a failed comparison prints them as numbers; eight-bit values would be
// streamed as characters.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Allows one step per channel, since the renderer may round a blend differently from the
// floating-point sum in the test.
bool Near(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

// RGBA bytes of a width x height image where pixel (x, y) is colours[...].
std::vector<std::uint8_t> Rgba(const std::vector<Color>& colours)
{
    // The caller must list width times height colours, row by row from the top; nothing here
    // checks the count.
    std::vector<std::uint8_t> bytes;
    for (const Color& c : colours)
        bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
    return bytes;
}

class SdlSprite : public testing::Test {
  protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        // A fatal failure in SetUp makes gtest skip the test body, so no test draws without a
        // window. An empty DISPLAY counts as unset.
        ASSERT_TRUE(display != nullptr && *display != '\0') << "these tests need an X display (DISPLAY)";
        std::string windowError;
        ASSERT_TRUE(window.Create(kWidth, kHeight, "vantorel-sdl-sprite-test", windowError)) << windowError;
        renderer.Initialize(window);
        window.PumpMessages();
    }

    ImageRef Load(std::uint32_t width, std::uint32_t height, const std::vector<Color>& colours)
    {
        const std::string png = PngFile::Encode(width, height, Rgba(colours));
        const auto error =
            store.LoadBytes(1, "test.png", reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
        // The message is evaluated only when the expectation fails, so the error is dereferenced
        // only if there is one. ASSERT cannot be used in a function that returns a value, which is
        // why callers check the returned image themselves.
        EXPECT_FALSE(error) << *error;
        return store.Find(1);
    }

    Rgb At(int x, int y)
    {
        SDL_Surface* surface = SDL_GetWindowSurface(static_cast<SDL_Window*>(window.Handle()));
        if (surface == nullptr) {
            // The black returned below could equal an expected black pixel, so the failure is
            // recorded here.
            ADD_FAILURE() << "no window surface";
            return {};
        }
        SDL_LockSurface(surface);
        const int bytes = surface->format->BytesPerPixel;
        // Starts at zero because the copy fills only as many bytes as the format has per pixel.
        Uint32 value = 0;
        // Rows are pitch bytes apart, which can be more than width times pixel size. The
        // coordinates are not checked and must lie inside the window.
        std::memcpy(&value,
                    static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * bytes,
                    static_cast<std::size_t>(bytes));
        Uint8 r = 0;
        Uint8 g = 0;
        Uint8 b = 0;
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        SDL_UnlockSurface(surface);
        return {r, g, b};
    }

    // Members are destroyed in reverse order, so the renderer goes before the window it was
    // initialized with.
    Window window;
    Renderer renderer;
    ImageStore store;
};

const Rgb kGround{kBackground.r, kBackground.g, kBackground.b};

} // namespace

TEST_F(SdlSprite, FourByFourScaledEightTimesLandsWhereDrawn)
{
    // All sixteen colours differ, so a flipped, transposed or shifted image cannot pass.
    std::vector<Color> pattern;
    for (int i = 0; i < 16; ++i)
        pattern.push_back(Color{static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16),
                                static_cast<std::uint8_t>(i % 2 ? 255 : 0), 255});
    const ImageRef image = Load(4, 4, pattern);
    ASSERT_TRUE(image);
    renderer.Clear(kBackground);
    // The first four numbers are the source rectangle, the next four the target: 4 pixels become
    // 32, an 8 x 8 block each.
    renderer.DrawSprite(*image, {0, 0, 4, 4, 30, 20, 32, 32, Color{255, 255, 255, 255}});
    renderer.Present();
    for (int y = 10; y < 60; ++y) {
        for (int x = 20; x < 70; ++x) {
            Rgb want = kGround;
            if (x >= 30 && x < 62 && y >= 20 && y < 52) {
                // For example (45, 37) is row 17 / 8 = 2 and column 15 / 8 = 1, so index 9: red
                // 144, green 111, blue 255.
                const Color& source = pattern[static_cast<std::size_t>(((y - 20) / 8) * 4 + (x - 30) / 8)];
                want = Rgb{source.r, source.g, source.b};
            }
            // Stops at the first wrong pixel instead of reporting up to 2500 of them.
            ASSERT_EQ(At(x, y), want) << x << "," << y;
        }
    }
}

TEST_F(SdlSprite, DrawsTheChosenSheetCell)
{
    // A 2 x 2 sheet of 3 x 3 cells, each one colour.
    const Color cells[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}, {0, 0, 0, 255}};
    std::vector<Color> sheet;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            sheet.push_back(cells[(y / 3) * 2 + x / 3]);
    const ImageRef image = Load(6, 6, sheet);
    ASSERT_TRUE(image);
    for (int cell = 0; cell < 4; ++cell) {
        SCOPED_TRACE(cell);
        renderer.Clear(kBackground);
        renderer.DrawSprite(*image, {static_cast<float>(cell % 2 * 3), static_cast<float>(cell / 2 * 3), 3, 3,
                                     100, 50, 30, 30, Color{255, 255, 255, 255}});
        const Rgb want{cells[cell].r, cells[cell].g, cells[cell].b};
        // The middle and three corners; the last column is 100 + 30 - 1 = 129 and the last row 79.
        for (const auto& [x, y] : {std::pair{100, 50}, {129, 79}, {115, 65}, {100, 79}})
            EXPECT_EQ(At(x, y), want) << x << "," << y;
        // One pixel beyond the left, right, top and bottom edges, to catch a target that is one
        // too large or misplaced.
        for (const auto& [x, y] : {std::pair{99, 50}, {130, 50}, {100, 49}, {100, 80}})
            EXPECT_EQ(At(x, y), kGround) << x << "," << y;
    }
}

TEST_F(SdlSprite, BlendsAlphaAndTint)
{
    // Half-transparent orange, opaque white, clear, opaque grey.
    const ImageRef image =
        Load(4, 1, {{255, 128, 0, 128}, {255, 255, 255, 255}, {9, 9, 9, 0}, {100, 100, 100, 255}});
    ASSERT_TRUE(image);
    struct Case {
        const char* name;
        Color tint;
        Rgb expected[4];
    };
    // Source-over blending on the background: orange at 128 / 255 gives red 255 * 0.502 + 10 *
    // 0.498, rounded to 133, and in full (133, 74, 100).
    const auto over = [](double r, double g, double b, double a) {
        const auto one = [a](double s, int d) { return static_cast<int>(std::lround(s * a + d * (1 - a))); };
        return Rgb{one(r, kBackground.r), one(g, kBackground.g), one(b, kBackground.b)};
    };
    const double half = 128.0 / 255.0;
    // The tint multiplies each channel, so grey 100 under blue 128 becomes 100 * 128 / 255, about
    // 50. Its alpha multiplies the pixel's own. The clear pixel must leave the background alone
    // under every tint.
    const Case cases[] = {
        {"untinted",
         {255, 255, 255, 255},
         {over(255, 128, 0, half), {255, 255, 255}, kGround, {100, 100, 100}}},
        {"tinted", {255, 0, 128, 255}, {over(255, 0, 0, half), {255, 0, 128}, kGround, {100, 0, 50}}},
        {"tint opacity",
         {255, 255, 255, 64},
         {over(255, 128, 0, half * 64 / 255), over(255, 255, 255, 64.0 / 255), kGround,
          over(100, 100, 100, 64.0 / 255)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.Clear(kBackground);
        renderer.DrawSprite(*image, {0, 0, 4, 1, 10, 10, 40, 10, c.tint});
        for (int i = 0; i < 4; ++i) {
            // Samples the middle of each 10-pixel block, away from the borders between colours.
            const Rgb got = At(10 + i * 10 + 5, 15);
            EXPECT_TRUE(Near(got, c.expected[i]))
                << "pixel " << i << ": " << got << " instead of " << c.expected[i];
        }
    }
}

TEST_F(SdlSprite, DrawsInOrderWithRectanglesAndText)
{
    const ImageRef image = Load(1, 1, {{0, 255, 0, 255}});
    ASSERT_TRUE(image);
    // Rectangles go straight into their own vector while sprites and texts are added through
    // methods, yet drawing must follow the order of these calls.
    DrawList list;
    list.rects.push_back(RectCommand{0, 0, 100, 100, Color{255, 0, 0, 255}});
    list.AddSprite(SpriteCommand{image, {0, 0, 1, 1, 10, 10, 50, 50}}); // over the red
    list.AddText(0, 0, 0, Color{}, "");                                 // a text between, drawing nothing
    list.rects.push_back(RectCommand{30, 30, 10, 10, Color{0, 0, 255, 255}}); // over the sprite
    list.AddSprite(SpriteCommand{image, {0, 0, 1, 1, 35, 35, 2, 2}});         // over that rectangle
    renderer.Clear(kBackground);
    renderer.Draw(list);
    EXPECT_EQ(At(5, 5), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(20, 20), (Rgb{0, 255, 0}));
    EXPECT_EQ(At(31, 31), (Rgb{0, 0, 255}));
    EXPECT_EQ(At(35, 35), (Rgb{0, 255, 0}));
    // The large sprite covers 10 to 59, so red shows again from 60.
    EXPECT_EQ(At(60, 60), (Rgb{255, 0, 0}));
}

TEST_F(SdlSprite, ASheetCellShowsOnlyItsOwnPixelsAtFractionsAndScales)
{
    for (const bool alpha : {false, true}) {
        // The second round loads its sheet under the same id, and Find must then return the new
        // one.
        const ImageRef sheet =
            Load(SpriteCells::kSheetWidth, SpriteCells::kSheetHeight, SpriteCells::Sheet(alpha));
        ASSERT_TRUE(sheet);
        for (const SpriteCells::Case& c : SpriteCells::Cases(20, 16)) {
            SCOPED_TRACE(c.name + (alpha ? ", neighbours with alpha" : ""));
            renderer.Clear(kBackground);
            renderer.DrawSprite(*sheet, c.sprite);
            SDL_Surface* surface = SDL_GetWindowSurface(static_cast<SDL_Window*>(window.Handle()));
            ASSERT_NE(surface, nullptr);
            // One lock spans the whole check, as the callback reads many pixels; no fatal
            // assertion may leave the loop before the unlock.
            SDL_LockSurface(surface);
            const std::string wrong =
                SpriteCells::Check(c.sprite, 0, 0, 96, 96, kBackground, [&](int x, int y) {
                    const int bytes = surface->format->BytesPerPixel;
                    Uint32 value = 0;
                    std::memcpy(&value,
                                static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch +
                                    x * bytes,
                                static_cast<std::size_t>(bytes));
                    Uint8 r = 0;
                    Uint8 g = 0;
                    Uint8 b = 0;
                    SDL_GetRGB(value, surface->format, &r, &g, &b);
                    // Packs the pixel as 0xRRGGBB, so the background reads as 0x0A14C8.
                    return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
                });
            SDL_UnlockSurface(surface);
            EXPECT_EQ(wrong, "");
        }
    }
}
