// Text on the Win32 backend: the coverage blend on plain memory, GDI's text
// state on its own (cache budget, no GDI object left behind), and the
// Renderer's DrawText on a real window read back from the screen.
#include "platform/Renderer.h"
#include "platform/Window.h"
#include "platform/win32/GdiText.h"
#include "platform/win32/GlyphBlend.h"
#include "platform/win32/Win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

// <windows.h> names the wide DrawTextW DrawText.
#undef DrawText

using namespace Vantorel;
using Win32::PixelOf;

namespace {

// Tests text drawing at three levels: the blend arithmetic on plain buffers, the text object
// drawing into plain memory, and the path from a Renderer to a window. The window tests share one
// route: a Canvas draws a frame and captures it as a Screen, Count sorts the changed pixels into
// inside and outside, and BoxOf supplies the rectangle the text may touch. Pixels are compared as
// 0x00RRGGBB numbers, which PixelOf makes from a Color and ColorOf splits again. The two tests on
// the text object need no window, so they can look at its cache and its GDI handles directly.
Color ColorOf(std::uint32_t pixel)
{
    return Color{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                 static_cast<std::uint8_t>(pixel)};
}

// The window's client area as the screen shows it, 0x00RRGGBB, top row first.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const
    {
        // There is no range check, so callers keep x below width and y below height. In a 320 wide
        // capture, (5, 2) is index 2 * 320 + 5 = 645.
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// Blits the client area into a bitmap of its own and then has GetDIBits convert that to 32-bit
// pixels, so the result has one layout whatever colour format the display uses.
Screen Capture(const Window& window)
{
    Screen screen;
    screen.width = window.ClientWidth();
    screen.height = window.ClientHeight();
    // GetDIBits writes straight into this storage, so it must have its full size first. Rows of
    // 32-bit pixels need no padding, which lets the vector be indexed by width alone.
    screen.pixels.assign(static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height), 0);
    const HWND hwnd = static_cast<HWND>(window.Handle());
    const HDC dc = GetDC(hwnd);
    const HDC memory = CreateCompatibleDC(dc);
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, screen.width, screen.height);
    const HGDIOBJ before = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, screen.width, screen.height, dc, 0, 0, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so the old one
    // goes back before the read. It also lets DeleteObject free the bitmap later.
    SelectObject(memory, before);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = screen.width;
    // A negative height asks for the top row first, which is the order At relies on. A positive
    // one would give the picture upside down.
    info.bmiHeader.biHeight = -screen.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(screen.height), screen.pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(hwnd, dc);
    // The high byte of a 32-bit BI_RGB pixel carries no colour and may hold anything. Clearing it
    // lets pixels be compared with PixelOf as whole numbers.
    for (std::uint32_t& pixel : screen.pixels)
        pixel &= 0xFFFFFF;
    return screen;
}

// A window and its renderer; each Frame clears, draws and shows, and gives
// back what the screen shows.
struct Canvas {
    static constexpr Color kBackground{18, 20, 26};
    // Declared before the renderer, so it is built first and destroyed last: the renderer never
    // outlives the window it was initialised with.
    Window window;
    Renderer renderer;

    Canvas(int width, int height, const char* title)
    {
        std::string windowError;
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // open is recorded here and the test goes on.
        EXPECT_TRUE(window.Create(width, height, title, windowError)) << windowError;
        window.PumpMessages();
        renderer.Initialize(window);
    }
    template <typename DrawFrame>
    Screen Frame(DrawFrame draw, Color background = kBackground)
    {
        renderer.Clear(background);
        draw(renderer);
        renderer.Present();
        // GDI may hold drawing calls back in a batch for the thread. Flushing makes sure the frame
        // is carried out before Capture reads it.
        GdiFlush();
        return Capture(window);
    }
};

// The pixels that differ from the background, and whether any lies outside
// the rectangle.
struct Changed {
    int inside = 0;
    int outside = 0;
};

// The box is half open: left and top belong to it, right and bottom do not. With an empty box
// every changed pixel counts as outside, which the bad input test uses to prove that nothing was
// drawn.
Changed Count(const Screen& screen, PixelRect box, Color background)
{
    Changed changed;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (screen.At(x, y) != PixelOf(background)) {
                const bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                (in ? changed.inside : changed.outside) += 1;
            }
    return changed;
}

// Works out the box from the font's advances and the size, not from drawn pixels, so it is an
// independent limit for what DrawText may touch.
PixelRect BoxOf(const Renderer& renderer, float x, float y, float size, const std::string& text)
{
    return ToPixelRect(x, y, TextWidth(AdvanceSum(renderer.Font(), text), size), size);
}

} // namespace

TEST(Win32GlyphBlend, CoverageAndOpacityBlendAsBlendDoes)
{
    // Gray levels run from 0 to 64 and are stretched to 0 to 255. The middle shows the rounding:
    // 32 * 255 / 64 is 127.5, and 128 is expected.
    EXPECT_EQ(Win32::CoverageOfGrayLevel(0), 0);
    EXPECT_EQ(Win32::CoverageOfGrayLevel(32), 128);
    EXPECT_EQ(Win32::CoverageOfGrayLevel(64), 255);
    // One row of every coverage, blended at every opacity over a background
    // whose channels differ, so a mixed-up channel shows.
    std::vector<std::uint8_t> coverage(256);
    for (int c = 0; c < 256; ++c)
        coverage[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
    const Color under{10, 140, 250};
    int wrong = 0;
    // Together with the 256 coverages in the row, this tries all 65,536 pairs of opacity and
    // coverage.
    for (int a = 0; a < 256; ++a) {
        const Color over{240, 7, 100, static_cast<std::uint8_t>(a)};
        // The blend works in place, so each opacity needs a fresh row of background. Otherwise it
        // would blend over the previous result.
        std::vector<std::uint32_t> row(256, PixelOf(under));
        Win32::BlendCoverage(row.data(), 256, PixelRect{0, 0, 256, 1}, Win32::CoverageBitmap{coverage.data(), 256, 1},
                             0, 0, over);
        for (int c = 0; c < 256; ++c) {
            // The colour's opacity is scaled by the coverage and rounded to nearest. For a = 128
            // and c = 128 this is (16384 + 127) / 255 = 64, and with c = 255 it gives back a
            // itself.
            const auto opacity = static_cast<std::uint8_t>((a * c + 127) / 255);
            const Color expected{Blend(over.r, under.r, opacity), Blend(over.g, under.g, opacity),
                                 Blend(over.b, under.b, opacity)};
            // Mismatches are summed and checked once after the loops, so a broken blend gives one
            // failure and not thousands.
            wrong += row[static_cast<std::size_t>(c)] != PixelOf(expected);
        }
    }
    EXPECT_EQ(wrong, 0);

    // A 3x3 bitmap placed partly outside the clip touches only the clip.
    const std::uint8_t full[9] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    std::vector<std::uint32_t> buffer(16, 0);
    // At (-1, 2) the bitmap covers columns -1 to 1 and rows 2 to 4, while the half-open clip
    // allows columns 1 to 2 and rows 1 to 3. They share column 1 in rows 2 and 3, the two pixels
    // expected below. Row 4 would already lie past the end of the 4x4 buffer.
    Win32::BlendCoverage(buffer.data(), 4, PixelRect{1, 1, 3, 4}, Win32::CoverageBitmap{full, 3, 3}, -1, 2,
                         Color{1, 2, 3, 255});
    const std::vector<std::uint32_t> expected{0, 0,             0, 0, //
                                              0, 0,             0, 0, //
                                              0, PixelOf({1, 2, 3}), 0, 0, //
                                              0, PixelOf({1, 2, 3}), 0, 0};
    EXPECT_EQ(buffer, expected);
}

TEST(Win32Text, TheFontTableIsSane)
{
    Canvas canvas(100, 60, "font table test");
    const FontAdvances& font = canvas.renderer.Font();
    EXPECT_FALSE(font.name.empty());
    EXPECT_GE(font.Size(), 200u) << font.name;
    // A wide and a narrow letter must differ, which a table filled with one default width would
    // fail.
    EXPECT_GT(font.Advance(U'W'), font.Advance(U'i'));
    EXPECT_NE(font.Find(U'A'), FontAdvances::kNone);
    EXPECT_GT(font.Advance(U'A'), 100u);
    EXPECT_LT(font.Advance(U'A'), 2000u);
    // kNone marks a missing entry, so the fallback and each measured advance must stay below it to
    // be told apart from "not found".
    EXPECT_LT(font.fallback, FontAdvances::kNone);
    std::size_t seen = 0;
    font.ForEachRun([&](char32_t first, const std::uint16_t* advances, std::size_t count) {
        EXPECT_LE(first + count - 1, 0xFFFFu) << "only the BMP is measured";
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_LT(advances[i], FontAdvances::kNone);
        seen += count;
    });
    // The run lengths must add up to the table's size, so walking the runs reaches as many entries
    // as the table says it has.
    EXPECT_EQ(seen, font.Size());
}

TEST(Win32Text, PixelsStayInTheBoxAndDependOnTheText)
{
    Canvas canvas(320, 120, "text box test");
    const Color white{255, 255, 255};
    // The cases mix fractional positions and sizes, accented capitals, descenders and text that
    // starts or ends beyond the window. The edge checks below pick the last two by index, so their
    // places in the table matter.
    const struct {
        float x, y, size;
        std::string text;
    } cases[] = {
        {10.5f, 20.25f, 24.0f, "Hello, Wj\xC3\x84gy|!"},
        {3.0f, 60.0f, 17.6f, "\xC3\x85\xC3\x89 qypj (fractional size)"},
        {0.0f, 0.0f, 9.0f, "tiny"},
        {-7.5f, -6.0f, 30.0f, "Edge cut"},    // the window's top-left edge
        {280.0f, 100.0f, 40.0f, "Right off"}, // its bottom-right edge
    };
    std::vector<Screen> screens;
    for (const auto& item : cases) {
        const Screen screen = canvas.Frame([&](Renderer& r) { r.DrawText(item.x, item.y, item.size, white, item.text); });
        const Changed changed = Count(screen, BoxOf(canvas.renderer, item.x, item.y, item.size, item.text),
                                      Canvas::kBackground);
        // The lower limit matters as much as the zero outside: a frame with no text at all would
        // otherwise pass.
        EXPECT_GT(changed.inside, 20) << item.text;
        EXPECT_EQ(changed.outside, 0) << item.text;
        screens.push_back(screen);
    }
    // The edges cut glyphs, not whole lines: the pixels next to them are drawn.
    int atTop = 0;
    int atBottom = 0;
    // Rows 0 and 119 are the first and last of the 120 pixel high window. Case 3 starts above the
    // top and case 4 runs past the bottom, so each must leave pixels in its edge row.
    for (int x = 0; x < 320; ++x) {
        atTop += screens[3].At(x, 0) != PixelOf(Canvas::kBackground);
        atBottom += screens[4].At(x, 119) != PixelOf(Canvas::kBackground);
    }
    EXPECT_GT(atTop, 0);
    EXPECT_GT(atBottom, 0);

    // Another string at the same place draws other pixels; the same one the same.
    const auto draw = [&](const std::string& text) {
        return canvas.Frame([&](Renderer& r) { r.DrawText(10.0f, 10.0f, 20.0f, white, text); }).pixels;
    };
    // One changed letter must show, and so must an inserted space, which draws nothing itself but
    // moves the letters after it.
    EXPECT_NE(draw("Hello"), draw("Hallo"));
    EXPECT_NE(draw("Hello"), draw("Hel lo"));
    EXPECT_EQ(draw("Hello"), draw("Hello"));
    EXPECT_EQ(draw("He\tl\rlo"), draw("Hello")) << "control characters neither draw nor advance";
}

TEST(Win32Text, OpaqueAndHalfTransparentTextBlendWithItsCoverage)
{
    Canvas canvas(260, 50, "text blend test");
    const std::string text = "Blend Me @#%& Wg";
    // White on black shows each pixel's coverage as its value.
    const Screen coverage =
        canvas.Frame([&](Renderer& r) { r.DrawText(4.0f, 6.0f, 28.0f, Color{255, 255, 255}, text); }, Color{0, 0, 0});
    const Color background{40, 200, 90};
    const Color opaque{200, 30, 160, 255};
    const Color half{200, 30, 160, 128};
    const Screen solid = canvas.Frame([&](Renderer& r) { r.DrawText(4.0f, 6.0f, 28.0f, opaque, text); }, background);
    const Screen blended = canvas.Frame([&](Renderer& r) { r.DrawText(4.0f, 6.0f, 28.0f, half, text); }, background);
    int full = 0;
    int partial = 0;
    int wrong = 0;
    for (std::size_t i = 0; i < coverage.pixels.size(); ++i) {
        const std::uint32_t value = coverage.pixels[i];
        const auto c = static_cast<std::uint8_t>(value & 0xFF);
        // The checks below read coverage from the lowest channel alone, which holds only if all
        // three are equal. Subpixel antialiasing would make them differ, so the test stops here.
        ASSERT_TRUE(((value >> 16) & 0xFF) == c && ((value >> 8) & 0xFF) == c) << "grey antialiasing only";
        full += c == 255;
        partial += c > 0 && c < 255;
        // Pairs each colour with a pointer to its frame, so the captured pixels are not copied for
        // each pass.
        for (const auto& [color, screen] : {std::pair{opaque, &solid}, std::pair{half, &blended}}) {
            // Same rounding as in the blend test. Half opacity at coverage 100 gives (12800 + 127)
            // / 255 = 50, and at coverage 255 it gives 128.
            const auto opacity = static_cast<std::uint8_t>((color.a * c + 127) / 255);
            const Color want{Blend(color.r, background.r, opacity), Blend(color.g, background.g, opacity),
                             Blend(color.b, background.b, opacity)};
            const Color got = ColorOf(screen->pixels[i]);
            // Each channel may be off by one level. The subtraction is done in int, so a darker
            // result gives a negative difference and does not wrap around.
            wrong += std::abs(got.r - want.r) > 1 || std::abs(got.g - want.g) > 1 || std::abs(got.b - want.b) > 1;
        }
    }
    EXPECT_GT(full, 50) << "fully covered pixels take the colour itself";
    EXPECT_GT(partial, 50) << "edges are antialiased";
    EXPECT_EQ(wrong, 0);
}

TEST(Win32Text, BadSizesOpacityAndTextDrawNothingOrStayInTheBox)
{
    Canvas canvas(200, 100, "text bad input test");
    const Color white{255, 255, 255};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each entry must leave the frame untouched. Size 1024.5 lies just above the largest size that
    // the second table still draws, and the bytes C2 85 are U+0085, a control character beyond
    // ASCII.
    const struct {
        const char* name;
        float x, y, size;
        Color color;
        std::string text;
    } nothing[] = {
        {"size 0", 5, 5, 0.0f, white, "Hello"},
        {"size NaN", 5, 5, nan, white, "Hello"},
        {"size 2000", 5, 5, 2000.0f, white, "Hello"},
        {"size 1024.5", 5, 5, 1024.5f, white, "Hello"},
        {"negative size", 5, 5, -20.0f, white, "Hello"},
        {"infinite size", 5, 5, inf, white, "Hello"},
        {"a = 0", 5, 5, 20.0f, Color{255, 255, 255, 0}, "Hello"},
        {"empty", 5, 5, 20.0f, white, ""},
        {"only control characters", 5, 5, 20.0f, white, "\t\r\x01\x7F\xC2\x85"},
        {"x NaN", nan, 5, 20.0f, white, "Hello"},
        {"y infinite", 5, -inf, 20.0f, white, "Hello"},
        {"far off", 1e9f, 5, 20.0f, white, "Hello"},
    };
    for (const auto& item : nothing) {
        const Screen screen =
            canvas.Frame([&](Renderer& r) { r.DrawText(item.x, item.y, item.size, item.color, item.text); });
        // The default box has no area, so any changed pixel is counted as outside.
        EXPECT_EQ(Count(screen, PixelRect{}, Canvas::kBackground).outside, 0) << item.name;
    }

    // Ill-formed UTF-8 and a 4096-byte line at the largest size draw without
    // leaving their box.
    std::string longLine;
    // Each three rounds add a three-byte euro sign and two letters, five bytes in all. After 819
    // such groups there are 4095 bytes, so one more euro sign takes the string to 4098.
    for (int i = 0; longLine.size() < 4096; ++i)
        longLine += i % 3 == 0 ? std::string("\xE2\x82\xAC") : std::string(1, static_cast<char>('A' + i % 26));
    // Cuts that last euro sign after its first byte, so the long line also ends in an incomplete
    // sequence.
    longLine.resize(4096);
    // The ill-formed line holds bytes that cannot start a character, an encoded surrogate, a value
    // above U+10FFFF and a cut-off sequence. Its literal is split because a hex escape takes in
    // each hex digit that follows, so "\xAF" and "B" would run together.
    const struct {
        const char* name;
        float x, y, size;
        std::string text;
    } drawn[] = {
        {"ill-formed UTF-8", 5, 5, 30.0f, "A\xFF\xC0\xAF" "B\xED\xA0\x80" "C\xF4\x90\x80\x80\xE2\x82"},
        {"4096 bytes at 1024", -300.0f, -200.0f, 1024.0f, longLine},
        {"4096 bytes at 12", 0.0f, 50.0f, 12.0f, longLine},
    };
    for (const auto& item : drawn) {
        const Screen screen =
            canvas.Frame([&](Renderer& r) { r.DrawText(item.x, item.y, item.size, white, item.text); });
        const Changed changed =
            Count(screen, BoxOf(canvas.renderer, item.x, item.y, item.size, item.text), Canvas::kBackground);
        EXPECT_GT(changed.inside, 0) << item.name;
        EXPECT_EQ(changed.outside, 0) << item.name;
    }
}

TEST(Win32Text, TextIsDrawnInOrderWithRectangles)
{
    Canvas canvas(200, 60, "text order test");
    const Color red{220, 20, 30};
    const Color white{255, 255, 255};
    DrawList list;
    // Rectangles go straight into the list's vector while text goes through AddText, so Draw has
    // to restore the order across both kinds.
    list.rects.push_back(RectCommand{0, 0, 100, 60, red});
    list.AddText(5.0f, 10.0f, 30.0f, white, "Over"); // over the red
    list.AddText(105.0f, 10.0f, 30.0f, white, "Hid"); // then covered
    list.rects.push_back(RectCommand{100, 0, 100, 60, red});
    const Screen screen = canvas.Frame([&](Renderer& r) { r.Draw(list); });
    int whiteLeft = 0;
    int notRedRight = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            // Partly covered edge pixels are mixed with red and do not match, so this counts
            // pixels of pure white.
            whiteLeft += x < 100 && screen.At(x, y) == PixelOf(white);
            // Any trace of "Hid" left on the right would make a pixel differ from pure red.
            notRedRight += x >= 100 && screen.At(x, y) != PixelOf(red);
        }
    EXPECT_GT(whiteLeft, 20) << "the text after a rectangle covers it";
    EXPECT_EQ(notRedRight, 0) << "a rectangle after the text covers it";
}

TEST(Win32GdiText, TheCacheKeepsToItsBudgetAndDrawsTheSameAfterADrop)
{
    Win32::GdiText text;
    ASSERT_TRUE(text.Load());
    const int width = 1024;
    const int height = 1024;
    std::vector<std::uint32_t> first(static_cast<std::size_t>(width * height), 0);
    // The first draw fills the cache. The second must add no glyph and give identical pixels,
    // which shows that cached glyphs are drawn as the fresh ones were.
    text.Draw(first.data(), width, height, 0.0f, 0.0f, 40.0f, Color{255, 255, 255}, "Cache me");
    const std::size_t glyphs = text.CachedGlyphs();
    EXPECT_GT(glyphs, 0u);
    std::vector<std::uint32_t> again(first.size(), 0);
    text.Draw(again.data(), width, height, 0.0f, 0.0f, 40.0f, Color{255, 255, 255}, "Cache me");
    EXPECT_EQ(text.CachedGlyphs(), glyphs) << "drawn from the cache";
    EXPECT_EQ(again, first);

    // Large glyphs of many sizes overflow the budget; the cache empties and
    // fills again, never holding much more than the budget.
    std::vector<std::uint32_t> scratch(first.size(), 0);
    bool dropped = false;
    std::size_t most = 0;
    // Up to 107 sizes of three glyphs each are tried, and the loop ends at the first drop.
    for (int size = 600; size <= 1024 && !dropped; size += 4) {
        const std::size_t before = text.CachedBytes();
        text.Draw(scratch.data(), width, height, 0.0f, 0.0f, static_cast<float>(size), Color{255, 255, 255},
                  "WM@");
        // A drop shows as a byte count that is lower after one Draw than before it.
        dropped = text.CachedBytes() < before;
        most = std::max(most, text.CachedBytes());
    }
    EXPECT_TRUE(dropped);
    // Allows 8 MiB above the budget, as the count is read after a Draw that may have passed it.
    EXPECT_LT(most, Win32::GdiText::kCacheBudget + (std::size_t{8} << 20));
    // Draw blends into what the buffer holds, so it is zeroed to make the result comparable with
    // the first one.
    std::fill(again.begin(), again.end(), 0u);
    text.Draw(again.data(), width, height, 0.0f, 0.0f, 40.0f, Color{255, 255, 255}, "Cache me");
    EXPECT_EQ(again, first);
}

TEST(Win32GdiText, LeavesNoGdiObjectBehind)
{
    // GDI has a fixed number of object handles: take all but a few, so any
    // object the text code leaves behind soon makes its fonts fail, and the
    // number that can still be made shows the leak exactly.
    std::vector<HFONT> hoard;
    LOGFONTW face{};
    face.lfHeight = 12;
    // The count is tested before a font is created, so reaching the cap leaves no font outside the
    // vector. The cap ends the loop where no handle limit is met.
    for (HFONT font; hoard.size() < 200000 && (font = CreateFontIndirectW(&face)) != nullptr;)
        hoard.push_back(font);
    constexpr std::size_t kFree = 300;
    ASSERT_GT(hoard.size(), kFree);
    for (std::size_t i = 0; i < kFree; ++i) {
        DeleteObject(hoard.back());
        hoard.pop_back();
    }
    // Makes fonts until GDI refuses, deletes them all and returns how many there were. The limit
    // of 600 is twice the handles set free, so a change in either direction can show.
    const auto freeHandles = [&]() {
        std::vector<HFONT> probe;
        for (HFONT font; probe.size() < 2 * kFree && (font = CreateFontIndirectW(&face)) != nullptr;)
            probe.push_back(font);
        for (HFONT font : probe)
            DeleteObject(font);
        return probe.size();
    };
    const std::size_t before = freeHandles();
    std::vector<std::uint32_t> pixels(200 * 100, 0);
    // Each round builds and destroys a text object and draws 11 sizes, 8 to 38. Losing just two
    // handles a round would use up the 300 free ones by the end.
    for (int round = 0; round < 150; ++round) {
        Win32::GdiText text;
        ASSERT_TRUE(text.Load()) << "round " << round;
        for (int size = 8; size < 40; size += 3) // more sizes than it keeps fonts for
            text.Draw(pixels.data(), 200, 100, 0.0f, 0.0f, static_cast<float>(size), Color{255, 255, 255},
                      "Leak?");
    }
    EXPECT_EQ(freeHandles(), before);
    // Draws once more while handles are still scarce, into a cleared buffer, so the pixels found
    // below can come from this draw alone.
    std::fill(pixels.begin(), pixels.end(), 0u);
    {
        Win32::GdiText text;
        ASSERT_TRUE(text.Load());
        text.Draw(pixels.data(), 200, 100, 0.0f, 0.0f, 30.0f, Color{255, 255, 255}, "Still");
    }
    for (HFONT font : hoard)
        DeleteObject(font);
    // Fewer zero pixels than the buffer's size means that something was drawn.
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), 0u), static_cast<std::ptrdiff_t>(pixels.size()));
}
