// Text on the SDL renderer, read back from the window's surface under the X
// display of the test command: where the pixels go, how they blend, what is
// clipped, what draws nothing, and the font that is loaded (or not).
#include "platform/Renderer.h"
#include "platform/Window.h"
#include "platform/freetype/Font.h"
#include "render/DrawList.h"
#include "render/PixelMath.h"
#include "text/BuiltinFont.h"
#include "text/TextLayout.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Vantorel;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const Color kBackground{10, 20, 200};

bool operator==(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// VANTOREL_FONT as a test wants it while it lives, as it was afterwards.
class FontVariable {
  public:
    explicit FontVariable(const char* value)
    {
        if (const char* old = std::getenv("VANTOREL_FONT"))
            saved = old, hadValue = true;
        if (value != nullptr)
            setenv("VANTOREL_FONT", value, 1);
        else
            unsetenv("VANTOREL_FONT");
    }
    ~FontVariable()
    {
        if (hadValue)
            setenv("VANTOREL_FONT", saved.c_str(), 1);
        else
            unsetenv("VANTOREL_FONT");
    }
    FontVariable(const FontVariable&) = delete;
    FontVariable& operator=(const FontVariable&) = delete;

  private:
    std::string saved;
    bool hadValue = false;
};

// What the process writes to standard error while it lives.
class StderrCapture {
  public:
    StderrCapture() : file(std::tmpfile())
    {
        std::fflush(stderr);
        saved = dup(2);
        dup2(fileno(file), 2);
    }
    ~StderrCapture()
    {
        Restore();
        std::fclose(file);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string Text()
    {
        Restore();
        std::string text;
        std::rewind(file);
        char buffer[1024];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, count);
        return text;
    }

  private:
    void Restore()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
    }
    std::FILE* file;
    int saved = -1;
};

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;

    Color At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool operator==(const Surface& other) const
    {
        if (width != other.width || height != other.height)
            return false;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            if (!(pixels[i] == other.pixels[i]))
                return false;
        }
        return true;
    }
    // The pixels that differ from the colour.
    std::vector<std::pair<int, int>> Other(Color color) const
    {
        std::vector<std::pair<int, int>> found;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (!(At(x, y) == color))
                    found.emplace_back(x, y);
            }
        }
        return found;
    }
};

class SdlText : public testing::Test {
  protected:
    // The font variable is unset unless a test sets it, so the test run's
    // environment does not choose the font.
    void Open(const char* fontVariable = nullptr)
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display != nullptr && *display != '\0') << "these tests need an X display (DISPLAY)";
        FontVariable variable(fontVariable);
        std::string windowError;
        ASSERT_TRUE(window.Create(kWidth, kHeight, "vantorel-sdl-text-test", windowError)) << windowError;
        renderer.Initialize(window);
        window.PumpMessages();
    }
    void SetUp() override { Open(); }

    Surface Read()
    {
        Surface read;
        SDL_Surface* surface = SDL_GetWindowSurface(static_cast<SDL_Window*>(window.Handle()));
        if (surface == nullptr) {
            ADD_FAILURE() << "no window surface";
            return read;
        }
        read.width = surface->w;
        read.height = surface->h;
        SDL_LockSurface(surface);
        const int bytes = surface->format->BytesPerPixel;
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
            for (int x = 0; x < surface->w; ++x) {
                Uint32 value = 0;
                std::memcpy(&value, row + x * bytes, static_cast<std::size_t>(bytes));
                Color color;
                SDL_GetRGB(value, surface->format, &color.r, &color.g, &color.b);
                read.pixels.push_back(color);
            }
        }
        SDL_UnlockSurface(surface);
        return read;
    }

    Surface Drawn(float x, float y, float size, Color color, const std::string& text,
                  Color background = kBackground)
    {
        renderer.Clear(background);
        renderer.DrawText(x, y, size, color, text);
        return Read();
    }

    PixelRect Box(float x, float y, float size, const std::string& text)
    {
        return ToPixelRect(x, y, TextWidth(AdvanceSum(renderer.Font(), text), size), size);
    }

    Window window;
    Renderer renderer;
};

TEST_F(SdlText, FontTableIsDejaVuSized)
{
    const FontAdvances& font = renderer.Font();
    EXPECT_FALSE(font.name.empty());
    EXPECT_NE(font.name, "built-in") << "no font file loaded";
    EXPECT_GT(font.Size(), 2000u);
    EXPECT_GT(font.Advance('W'), font.Advance('i'));
    EXPECT_GT(font.Advance(' '), 0);
    EXPECT_LT(font.fallback, FontAdvances::kNone);
    EXPECT_NE(font.Find('A'), FontAdvances::kNone);
    // Control characters are in a font's map but never drawn; a private-use
    // codepoint DejaVu lacks takes the fallback.
    EXPECT_EQ(font.Find(0x10FFFD), FontAdvances::kNone);
}

// Every drawn pixel lies in the measured box, the text spans it, and
// different strings draw differently.
TEST_F(SdlText, PixelsLieInTheMeasuredBox)
{
    const Color red{250, 30, 30};
    const struct {
        float x, y, size;
        std::string text;
    } cases[] = {
        {20.5f, 30.25f, 24.0f, "Hello, World"},
        {20.5f, 30.25f, 24.0f, "jgpqy|"}, // a hook left of the pen, descenders
        {3.75f, 100.6f, 40.0f, "WAVE fij"},
        {0.0f, 0.0f, 17.3f, "tab\there\rcr"},
        {50.0f, 150.0f, 30.0f, "caf\xC3\xA9 \xE2\x82\xAC 5"},
    };
    std::vector<Surface> shots;
    for (const auto& item : cases) {
        const Surface shot = Drawn(item.x, item.y, item.size, red, item.text);
        const PixelRect box = Box(item.x, item.y, item.size, item.text);
        const auto pixels = shot.Other(kBackground);
        ASSERT_FALSE(pixels.empty()) << item.text;
        int leftmost = kWidth;
        int rightmost = -1;
        for (const auto& [x, y] : pixels) {
            EXPECT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom)
                << item.text << ": pixel " << x << "," << y << " outside " << box.left << "," << box.top
                << " - " << box.right << "," << box.bottom;
            leftmost = std::min(leftmost, x);
            rightmost = std::max(rightmost, x);
        }
        // Laid out with the table: the ink starts near the box's left edge and
        // ends near its right one.
        EXPECT_LE(leftmost - box.left, static_cast<int>(item.size / 2)) << item.text;
        EXPECT_LE(box.right - 1 - rightmost, static_cast<int>(item.size / 2)) << item.text;
        for (const Surface& earlier : shots)
            EXPECT_FALSE(earlier == shot) << item.text;
        shots.push_back(shot);
    }
    // '\t' and '\r' neither draw nor advance.
    EXPECT_TRUE(Drawn(0, 0, 17.3f, red, "tab\there\rcr") == Drawn(0, 0, 17.3f, red, "tabherecr"));
}

// White on black shows each pixel's coverage; every other colour and opacity
// must blend by exactly that coverage: Blend with opacity a * c / 255.
TEST_F(SdlText, BlendsByCoverage)
{
    const std::string text = "Il@g";
    const Surface coverage = Drawn(10.25f, 10.5f, 150.0f, Color{255, 255, 255}, text, Color{0, 0, 0});
    int full = 0;
    int partial = 0;
    for (const Color& pixel : coverage.pixels) {
        ASSERT_TRUE(pixel.r == pixel.g && pixel.g == pixel.b);
        full += pixel.r == 255;
        partial += pixel.r > 0 && pixel.r < 255;
    }
    ASSERT_GT(full, 1000);
    ASSERT_GT(partial, 100);
    const Color background{40, 160, 90};
    for (const Color color : {Color{200, 100, 50, 255}, Color{200, 100, 50, 128}, Color{0, 255, 7, 1},
                              Color{255, 255, 255, 254}}) {
        const Surface shot = Drawn(10.25f, 10.5f, 150.0f, color, text, background);
        int wrong = 0;
        for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
            const unsigned c = coverage.pixels[i].r;
            const auto alpha = static_cast<std::uint8_t>((color.a * c + 127) / 255);
            const Color expected{Blend(color.r, background.r, alpha), Blend(color.g, background.g, alpha),
                                 Blend(color.b, background.b, alpha)};
            const Color actual = shot.pixels[i];
            wrong += std::abs(actual.r - expected.r) > 1 || std::abs(actual.g - expected.g) > 1 ||
                     std::abs(actual.b - expected.b) > 1;
            if (c == 255 && color.a == 255)
                wrong += !(actual == Color{color.r, color.g, color.b});
        }
        EXPECT_EQ(wrong, 0) << "alpha " << int{color.a};
    }
}

// Text cut by the window's edges is the same text, only cut: at size 125 the
// pen positions are exact in float, so a whole-pixel shift moves every pixel.
TEST_F(SdlText, WindowEdgesCutWithoutChangingTheRest)
{
    const Color ink{255, 220, 0, 200};
    const std::string text = "jWg";
    const Surface whole = Drawn(60.0f, 50.0f, 125.0f, ink, text);
    const PixelRect box = Box(60.0f, 50.0f, 125.0f, text);
    ASSERT_LE(box.right, kWidth);
    ASSERT_LE(box.bottom, kHeight);
    for (const auto& [dx, dy] : {std::pair{-100, -80}, std::pair{190, 120}, std::pair{-90, 130}}) {
        const Surface cut =
            Drawn(60.0f + static_cast<float>(dx), 50.0f + static_cast<float>(dy), 125.0f, ink, text);
        ASSERT_FALSE(cut.Other(kBackground).empty()) << dx << "," << dy;
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const int fromX = x - dx;
                const int fromY = y - dy;
                const bool inside = fromX >= 0 && fromX < kWidth && fromY >= 0 && fromY < kHeight;
                wrong += !(cut.At(x, y) == (inside ? whole.At(fromX, fromY) : kBackground));
            }
        }
        EXPECT_EQ(wrong, 0) << dx << "," << dy;
    }
}

// The box cuts glyphs that reach past it: with the line moved by a fraction
// its box starts at a column the 'j' hook would cover.
TEST_F(SdlText, BoxCutsGlyphsReachingPastIt)
{
    const Color ink{255, 255, 255};
    for (const float x : {40.0f, 40.3f, 40.7f, 40.99f}) {
        const std::string text = "jy";
        const PixelRect box = Box(x, 40.0f, 90.0f, text);
        const Surface shot = Drawn(x, 40.0f, 90.0f, ink, text);
        for (const auto& [px, py] : shot.Other(kBackground))
            ASSERT_TRUE(px >= box.left && px < box.right && py >= box.top && py < box.bottom)
                << "x " << x << ": " << px << "," << py;
        // The hook is cut at the box's left column, so it has ink there.
        bool inkAtLeft = false;
        for (int y = box.top; y < box.bottom; ++y)
            inkAtLeft = inkAtLeft || !(shot.At(box.left, y) == kBackground);
        EXPECT_TRUE(inkAtLeft) << x;
    }
}

TEST_F(SdlText, BadSizesAndInvisibleTextDrawNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float x, y, size;
        Color color;
        std::string text;
    } cases[] = {
        {10, 10, 0.0f, Color{}, "zero"},
        {10, 10, -5.0f, Color{}, "negative"},
        {10, 10, nan, Color{}, "NaN"},
        {10, 10, infinity, Color{}, "infinite"},
        {10, 10, 1024.5f, Color{}, "too big"},
        {10, 10, 2000.0f, Color{}, "too big"},
        {10, 10, 20.0f, Color{255, 255, 255, 0}, "transparent"},
        {10, 10, 20.0f, Color{}, ""},
        {10, 10, 20.0f, Color{}, "\t\r\n\x7F"},
        {nan, 10, 20.0f, Color{}, "x NaN"},
        {10, nan, 20.0f, Color{}, "y NaN"},
        {-infinity, 10, 20.0f, Color{}, "x -inf"},
        {-1e30f, 10, 20.0f, Color{}, "far left"},
        {1e30f, 10, 20.0f, Color{}, "far right"},
        {10, 5000, 20.0f, Color{}, "below"},
    };
    for (const auto& item : cases) {
        const Surface shot = Drawn(item.x, item.y, item.size, item.color, item.text);
        EXPECT_TRUE(shot.Other(kBackground).empty()) << item.text;
    }
    // The largest size draws.
    EXPECT_FALSE(Drawn(-100, -300, 1024.0f, Color{}, "M").Other(kBackground).empty());
}

// An ill-formed byte is U+FFFD; a character the font lacks is its missing
// glyph, the same for every such character.
TEST_F(SdlText, InvalidTextDrawsReplacementAndMissingGlyphs)
{
    const Color ink{250, 250, 250};
    const Surface replacement = Drawn(20, 20, 40, ink, "\xEF\xBF\xBD");
    ASSERT_FALSE(replacement.Other(kBackground).empty());
    for (const std::string bad : {"\xFF", "\xC0", "\xE2\x82", "\xED\xA0\x80"}) {
        const Surface shot = Drawn(20, 20, 40, ink, bad);
        if (bad == "\xED\xA0\x80") // three ill-formed bytes, three U+FFFD
            EXPECT_TRUE(shot == Drawn(20, 20, 40, ink, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"));
        else if (bad == "\xE2\x82")
            EXPECT_TRUE(shot == Drawn(20, 20, 40, ink, "\xEF\xBF\xBD\xEF\xBF\xBD"));
        else
            EXPECT_TRUE(shot == replacement) << "byte " << int{static_cast<unsigned char>(bad[0])};
    }
    ASSERT_EQ(renderer.Font().Find(0x10FFFD), FontAdvances::kNone);
    const Surface missing = Drawn(20, 20, 40, ink, "\xF4\x8F\xBF\xBD"); // U+10FFFD
    EXPECT_FALSE(missing.Other(kBackground).empty());
    EXPECT_TRUE(missing == Drawn(20, 20, 40, ink, "\xF3\xB0\x80\x81")); // U+F0001
    EXPECT_FALSE(missing == replacement);
}

// The longest line a TEXT command carries, at the largest size, mostly off
// the window: drawn, quickly, within the window.
TEST_F(SdlText, LongestLineAtLargestSize)
{
    std::string text;
    while (text.size() < 4096)
        text += "The quick brown fox \xE2\x80\x94 jumps! ";
    text.resize(4096);
    const Surface shot = Drawn(-300.5f, -200.0f, 1024.0f, Color{0, 0, 0, 200}, text);
    EXPECT_FALSE(shot.Other(kBackground).empty());
}

// However many sizes and glyphs are drawn, the cache stays in its budget.
TEST(SdlTextFont, GlyphCacheStaysInItsBudget)
{
    std::string error;
    auto font = FreeType::TextFont::Load(kDejaVu, 0, error);
    ASSERT_TRUE(font) << error;
    std::size_t most = 0;
    for (char32_t codepoint = 'A'; codepoint < 'A' + 60; ++codepoint) {
        for (const float size : {1024.0f, 1000.0f, 700.5f}) {
            const FreeType::GlyphImage glyph = font->Glyph(codepoint, size);
            EXPECT_LE(glyph.height, static_cast<int>(size) * 2);
            most = std::max(most, font->CachedBytes());
        }
    }
    EXPECT_LE(most, FreeType::TextFont::kCacheBudget);
    EXPECT_GT(most, FreeType::TextFont::kCacheBudget / 2) << "the glyphs should have filled most of it";
}

// A path that is not a loadable font: one error line that names it, and null.
TEST(SdlTextFont, UnloadableFontsGiveOneErrorLine)
{
    char folder[] = "/tmp/vantorel-font-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string root = folder;
    const std::string fifo = root + "/fifo.ttf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = root + "/text.ttf";
    std::FILE* file = std::fopen(text.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("this is not a font, only some words in a file\n", file);
    std::fclose(file);
    const std::string empty = root + "/empty.ttf";
    std::fclose(std::fopen(empty.c_str(), "w"));
    const std::string huge = root + "/huge.ttf";
    const int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{1} << 34), 0); // sparse: takes no disk
    close(fd);

    const struct {
        std::string path, reason;
    } cases[] = {
        {"/nonexistent/font.ttf", "no such file"},
        {fifo, "not a regular file"},
        {root, "a directory"},
        {text, "not a font file"},
        {empty, "not a font file"},
        {huge, "larger than 64 MiB"},
        {"/dev/zero", "not a regular file"},
    };
    for (const auto& item : cases) {
        StderrCapture capture;
        const auto font = FreeType::LoadTextFont(item.path.c_str());
        const std::string output = capture.Text();
        EXPECT_EQ(font, nullptr) << item.path;
        const std::string start =
            "[Error] Could not load a font for text (tried VANTOREL_FONT=" + item.path + ": ";
        EXPECT_EQ(output.rfind(start, 0), 0u) << output;
        EXPECT_NE(output.find(item.reason), std::string::npos) << output;
        EXPECT_NE(output.find("text is drawn with the built-in font"), std::string::npos) << output;
        EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
    }
    for (const std::string& path : {fifo, text, empty, huge})
        unlink(path.c_str());
    rmdir(folder);

    StderrCapture capture;
    EXPECT_NE(FreeType::LoadTextFont(kDejaVu), nullptr);
    EXPECT_NE(FreeType::LoadTextFont(""), nullptr) << "an empty variable is no choice";
    EXPECT_EQ(capture.Text(), "");
}

class SdlBuiltinText : public SdlText {
  protected:
    void SetUp() override
    {
        StderrCapture capture;
        Open("/nonexistent/font.ttf");
        log = capture.Text();
    }
    std::string log;
};

// Without a font file the built-in font draws, cell pixels as whole blocks.
TEST_F(SdlBuiltinText, DrawsAsciiAndMissingBoxes)
{
    EXPECT_EQ(
        log.rfind("[Error] Could not load a font for text (tried VANTOREL_FONT=/nonexistent/font.ttf: ", 0),
        0u)
        << log;
    EXPECT_EQ(renderer.Font().name, "built-in");
    EXPECT_EQ(renderer.Font().Advance('W'), 750);
    const Color ink{255, 0, 128};
    // At size 16 each cell pixel is 2x2: 'H' is two stems joined at row 3.
    const Surface shot = Drawn(30, 40, 16, ink, "H\xE2\x82\xAC");
    const auto cell = [&](int column, int row) {
        const Color a = shot.At(30 + 2 * column, 40 + 2 * row);
        const Color b = shot.At(31 + 2 * column, 41 + 2 * row);
        EXPECT_TRUE(a == b) << column << "," << row;
        return a == ink;
    };
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 6; ++column) {
            const bool h = row < 7 && (column == 0 || column == 4 || (row == 3 && column < 5));
            EXPECT_EQ(cell(column, row), h) << "H " << column << "," << row;
            // The euro sign, not in the font: the hollow box, one cell on.
            const bool box = row < 7 && column < 5 && (row == 0 || row == 6 || column == 0 || column == 4);
            EXPECT_EQ(cell(column + 6, row), box) << "box " << column << "," << row;
        }
    }
    for (const auto& [x, y] : shot.Other(kBackground)) {
        EXPECT_GE(x, 30);
        EXPECT_LT(x, 30 + 24);
        EXPECT_GE(y, 40);
        EXPECT_LT(y, 56);
    }
    // Half transparent: every drawn pixel is the blend of a full fill.
    const Surface half = Drawn(30, 40, 16, Color{255, 0, 128, 128}, "H");
    const Color blended{Blend(255, kBackground.r, 128), Blend(0, kBackground.g, 128),
                        Blend(128, kBackground.b, 128)};
    for (const auto& [x, y] : half.Other(kBackground))
        EXPECT_TRUE(half.At(x, y) == blended);
    // Cut by the box and the window like any font.
    for (const auto& [x, y] : Drawn(-5.5f, 230.0f, 33.0f, ink, "gj!").Other(kBackground))
        EXPECT_LT(x, ToPixel(-5.5f + TextWidth(3 * 750, 33.0f)));
}

TEST_F(SdlBuiltinText, FifoFontFallsBackToo)
{
    char folder[] = "/tmp/vantorel-font-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/font";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Window other;
    Renderer fallback;
    StderrCapture capture;
    {
        FontVariable variable(fifo.c_str());
        std::string otherError;
        ASSERT_TRUE(other.Create(100, 50, "vantorel-sdl-text-fifo", otherError)) << otherError;
        fallback.Initialize(other);
    }
    const std::string output = capture.Text();
    unlink(fifo.c_str());
    rmdir(folder);
    EXPECT_EQ(output.rfind("[Error] Could not load a font for text (tried VANTOREL_FONT=" + fifo + ": ", 0),
              0u)
        << output;
    EXPECT_EQ(fallback.Font().name, "built-in");
}

} // namespace
