#pragma once

// The text font of the SDL backend: a scalable font file loaded with FreeType,
// its advance table and a cache of its rendered glyphs.
#include "text/TextLayout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vantorel::FreeType {

// A glyph's antialiased coverage (0..255), `pitch` bytes a row (`width` of
// them the glyph's, the rest, up to a multiple of 4, zero so whole groups of
// four pixels can be blended), placed with its left column `left` pixels
// right of the pen and its top row `top` pixels above the baseline.
struct GlyphImage {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;
    const std::uint8_t* coverage = nullptr;
};

class TextFont {
  public:
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    // The face `index` of a font file; null, with the reason in `error`
    // ("not a font file"), when it is not a readable scalable font. Never
    // blocks on a FIFO or device and never reads a file past 64 MiB.
    static std::unique_ptr<TextFont> Load(const std::string& path, long index, std::string& error);

    const FontAdvances& Advances() const { return advances; }

    // The baseline's distance below the top of a line of height `size`.
    float Ascent(float size) const { return ascender * size / lineUnits; }

    // How far left of its pen (and right of it) any glyph of the font reaches
    // at line height `size`, in pixels, from the font's bounding box (with
    // room for the pixel hinting and rounding may add).
    float LeftReach(float size) const { return leftReach * size / lineUnits + 2.0f; }
    float RightReach(float size) const { return rightReach * size / lineUnits + 2.0f; }

    // The image of the character's glyph (its missing glyph when it has none)
    // at line height `size` (0 < size <= kMaxTextSize), from the cache or
    // rendered now. Valid until the next call.
    GlyphImage Glyph(char32_t codepoint, float size);

    // Bytes the cache holds; it starts again from nothing past kCacheBudget.
    std::size_t CachedBytes() const { return cachedBytes; }
    static constexpr std::size_t kCacheBudget = std::size_t{32} << 20;

  private:
    struct Face;
    struct Entry {
        std::uint64_t key = 0; // glyph index << 32 | size bits; 0 is no entry
        GlyphImage image;      // coverage as an offset into `pixels`
        std::size_t offset = 0;
    };

    TextFont();
    std::uint32_t GlyphIndex(char32_t codepoint) const;
    Entry& Insert(std::uint64_t key);
    void Render(std::uint32_t glyph, float size, Entry& entry);
    void ClearCache();

    std::unique_ptr<Face> face;
    FontAdvances advances;
    float ascender = 0.0f;  // font units above the baseline
    float lineUnits = 1.0f; // ascender - descender
    float leftReach = 0.0f;
    float rightReach = 0.0f;
    float currentSize = 0.0f; // the size the FreeType face is set to
    static constexpr std::size_t kDirect = 0x800;
    std::vector<std::uint32_t> directIndex; // glyph indices of U+0000..U+07FF

    // Open addressing, linear probing, a power-of-two table at most half full.
    std::vector<Entry> entries;
    std::size_t used = 0;
    std::vector<std::uint8_t> pixels;
    std::size_t cachedBytes = 0;
};

// Loads the font text is drawn with: the file `override` names when it is not
// null or empty, else fontconfig's regular sans-serif, else DejaVu Sans. When
// none loads, logs one error line naming what was tried and returns null: the
// built-in font is used.
std::unique_ptr<TextFont> LoadTextFont(const char* override);

} // namespace Vantorel::FreeType
