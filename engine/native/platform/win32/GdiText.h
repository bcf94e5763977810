#pragma once

// The renderer's text on GDI: one font, its advance table at a cell height of
// 1000 (thousandths of the line height directly), and glyphs rasterized by GDI
// as grey coverage, cached, and blended into the back buffer by our own loop.
// GDI never lays text out here: every pen position comes from the table.
#include "platform/win32/Win32.h"
#include "render/DrawList.h"
#include "text/TextLayout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vantorel::Win32 {

class GdiText {
  public:
    // The most bytes of glyph coverage (and bookkeeping) kept; past it the
    // cache is emptied and fills again with what is drawn.
    static constexpr std::size_t kCacheBudget = std::size_t{32} << 20;

    GdiText() = default;
    GdiText(const GdiText&) = delete;
    GdiText& operator=(const GdiText&) = delete;
    ~GdiText();

    // Picks the font and makes its table. False (after one error line) when
    // no font could be made: the table stays empty and nothing is drawn.
    bool Load();

    const FontAdvances& Advances() const { return advances; }

    // Draws one line into the width x height buffer, clipped to it and to the
    // line's box. Renderer::DrawText's rules for size and opacity apply.
    void Draw(std::uint32_t* pixels, std::int32_t width, std::int32_t height, float x, float y, float size,
              Color color, std::string_view text);

    // What the cache holds now, for tests and figures.
    std::size_t CachedGlyphs() const { return glyphs.size(); }
    std::size_t CachedBytes() const { return cacheBytes; }

  private:
    struct Glyph {
        std::int32_t originX = 0; // from the pen to the bitmap's left column
        std::int32_t originY = 0; // from the baseline up to the bitmap's top row
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::size_t offset = 0; // of its coverage in `coverage`
        bool rasterized = false;
    };
    struct SizedFont {
        std::int32_t height = 0;
        HFONT font = nullptr;
        std::uint64_t lastUse = 0;
    };

    bool SelectSize(std::int32_t pixelHeight);
    Glyph* Find(char32_t codepoint, std::int32_t pixelHeight);
    bool Rasterize(Glyph& glyph, char32_t codepoint, std::int32_t pixelHeight);
    void Drop();

    HDC dc = nullptr;
    HFONT reference = nullptr;
    HGDIOBJ previousFont = nullptr;
    LOGFONTW face{}; // the chosen font, at the reference height
    FontAdvances advances;
    double ascent = 0.0;        // thousandths of the line height
    wchar_t defaultChar = L'?'; // drawn for characters the font lacks

    static constexpr std::size_t kSizedFonts = 8;
    SizedFont sized[kSizedFonts];
    std::int32_t selectedHeight = 0;
    std::uint64_t uses = 0;

    std::unordered_map<std::uint64_t, Glyph> glyphs;
    std::vector<std::uint8_t> coverage;
    std::vector<std::uint8_t> scratch; // GDI's rows, DWORD-aligned
    std::size_t cacheBytes = 0;
};

} // namespace Vantorel::Win32
