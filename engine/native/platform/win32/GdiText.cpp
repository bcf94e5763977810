/*
 * Draws one line of text at a time into a caller's 32-bit pixel buffer, using GDI only to measure
 * and rasterize glyphs. Load has to succeed first: it picks a face, measures it once at a cell
 * height of 1000 and fills the advance table that layout scales to the requested size. Draw then
 * lays out the line, takes glyph metrics from Find, has Rasterize produce coverage when a glyph
 * first becomes visible, and blends it. The methods share one device context, and selectedHeight
 * records which font is selected in it.
 */
#include "platform/win32/GdiText.h"

#include "app/Log.h"
#include "platform/win32/GlyphBlend.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vantorel::Win32 {

namespace {

// The cell height of the font the advance table is measured with: advances
// in its pixels are thousandths of the line height.
constexpr LONG kReferenceHeight = 1000;

// Bookkeeping per cached glyph beyond its coverage, counted against the budget.
constexpr std::size_t kGlyphOverhead = 64;

// FIXED stores the fraction before the whole part, so {0, 1} is 1.0 and the outlines come back
// unscaled and unrotated.
const MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

LOGFONTW FaceAt(const wchar_t* name, LONG height)
{
    LOGFONTW face{};
    face.lfHeight = height; // positive: the cell height (ascent + descent)
    face.lfWeight = FW_NORMAL;
    face.lfCharSet = DEFAULT_CHARSET;
    face.lfOutPrecision = OUT_TT_PRECIS;
    face.lfQuality = ANTIALIASED_QUALITY; // grey antialiasing, never ClearType
    if (name != nullptr)
        lstrcpynW(face.lfFaceName, name, LF_FACESIZE);
    return face;
}

std::wstring FaceNameOf(HDC dc)
{
    wchar_t name[LF_FACESIZE] = {};
    const int length = GetTextFaceW(dc, LF_FACESIZE, name);
    return length > 0 ? std::wstring(name) : std::wstring();
}

} // namespace

// GDI does not delete a font that is still selected, so the context's original font goes back in
// before the sized and reference fonts are deleted. The context itself goes last.
GdiText::~GdiText()
{
    if (dc != nullptr && previousFont != nullptr)
        SelectObject(dc, previousFont);
    for (SizedFont& entry : sized)
        if (entry.font != nullptr)
            DeleteObject(entry.font);
    if (reference != nullptr)
        DeleteObject(reference);
    if (dc != nullptr)
        DeleteDC(dc);
}

bool GdiText::Load()
{
    dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        LogError(
            "No font could be loaded for text (the system gave no drawing context); text will not be drawn.");
        return false;
    }
    // The first face GDI really has; CreateFont maps a missing one to
    // another, so the name it ends up with tells.
    const auto tryFace = [&](const LOGFONTW& wanted, bool anyFace) {
        const HFONT font = CreateFontIndirectW(&wanted);
        if (font == nullptr)
            return false;
        const HGDIOBJ before = SelectObject(dc, font);
        if (before == nullptr || (!anyFace && lstrcmpiW(FaceNameOf(dc).c_str(), wanted.lfFaceName) != 0)) {
            // The rejected candidate must leave the context before DeleteObject, otherwise its
            // handle would leak.
            if (before != nullptr)
                SelectObject(dc, before);
            DeleteObject(font);
            return false;
        }
        // This is the font that was in the context before ours; the destructor selects it again.
        previousFont = before;
        reference = font;
        face = wanted;
        return true;
    };
    bool found = tryFace(FaceAt(L"Segoe UI", kReferenceHeight), false) ||
                 tryFace(FaceAt(L"Arial", kReferenceHeight), false);
    if (!found) {
        LOGFONTW gui = FaceAt(nullptr, kReferenceHeight);
        LOGFONTW stock{};
        if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(stock), &stock) == sizeof(stock))
            lstrcpynW(gui.lfFaceName, stock.lfFaceName, LF_FACESIZE);
        found = tryFace(gui, true);
    }
    if (!found) {
        LogError(
            "No font could be loaded for text (Segoe UI, Arial and the default GUI font all failed); text "
            "will not be drawn.");
        // A null dc makes Draw return at once and keeps the destructor from deleting the context a
        // second time.
        DeleteDC(dc);
        dc = nullptr;
        return false;
    }
    const std::wstring name = FaceNameOf(dc);
    lstrcpynW(face.lfFaceName, name.c_str(), LF_FACESIZE); // the sized fonts take the same face
    advances.name = NarrowToUtf8(name);
    // The reference font is still selected here, and SelectSize relies on this field matching the
    // context.
    selectedHeight = kReferenceHeight;

    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics)) {
        // Like the advances, the ascent is in thousandths of the line height: 800 puts the
        // baseline 16 pixels below y at size 20.
        ascent = static_cast<double>(metrics.tmAscent);
        defaultChar = metrics.tmDefaultChar;
    }

    // kNone marks a character the face lacks, so a measured width is held to at most kNone - 1 and
    // cannot be mistaken for it.
    const auto capped = [](INT width) {
        return static_cast<std::uint16_t>(std::clamp<INT>(width, 0, FontAdvances::kNone - 1));
    };
    // The first call only returns the byte count, because a GLYPHSET ends in an array of ranges
    // whose length depends on the font.
    if (const DWORD bytes = GetFontUnicodeRanges(dc, nullptr); bytes >= sizeof(GLYPHSET)) {
        std::vector<std::uint8_t> buffer(bytes);
        auto* set = reinterpret_cast<GLYPHSET*>(buffer.data());
        set->cbThis = bytes;
        if (GetFontUnicodeRanges(dc, set) != 0) {
            std::vector<INT> widths;
            for (DWORD i = 0; i < set->cRanges; ++i) {
                const UINT first = set->ranges[i].wcLow;
                const UINT count = set->ranges[i].cGlyphs;
                // A count of zero would make the last character come out as first - 1, and the
                // ranges cover only 16-bit characters.
                if (count == 0 || first + count - 1 > 0xFFFF)
                    continue;
                widths.assign(count, 0);
                if (!GetCharWidth32W(dc, first, first + count - 1, widths.data()))
                    continue;
                for (UINT k = 0; k < count; ++k)
                    advances.Set(static_cast<char32_t>(first + k), capped(widths[k]));
            }
        }
    }
    // Draw substitutes defaultChar for characters missing from the table, so the fallback advance
    // is that glyph's own width.
    INT fallback = 0;
    if (GetCharWidth32W(dc, defaultChar, defaultChar, &fallback))
        advances.fallback = capped(fallback);
    return true;
}

// Makes the font of this height current, creating it in a slot if needed. On failure
// selectedHeight still names the font that is really selected, so a later call can trust it.
bool GdiText::SelectSize(std::int32_t pixelHeight)
{
    if (selectedHeight == pixelHeight)
        return true;
    ++uses;
    SizedFont* slot = nullptr;
    for (SizedFont& entry : sized)
        if (entry.font != nullptr && entry.height == pixelHeight)
            slot = &entry;
    if (slot == nullptr) {
        // The least recently used size gives its place.
        slot = &sized[0];
        for (SizedFont& entry : sized)
            if (entry.lastUse < slot->lastUse)
                slot = &entry;
        if (slot->font != nullptr) {
            // The font about to be deleted may be the selected one; the reference font takes its
            // place first.
            if (selectedHeight == slot->height) {
                SelectObject(dc, reference);
                selectedHeight = kReferenceHeight;
            }
            DeleteObject(slot->font);
            slot->font = nullptr;
        }
        LOGFONTW wanted = face;
        wanted.lfHeight = pixelHeight;
        slot->font = CreateFontIndirectW(&wanted);
        if (slot->font == nullptr)
            return false;
        slot->height = pixelHeight;
    }
    slot->lastUse = uses;
    if (SelectObject(dc, slot->font) == nullptr)
        return false;
    selectedHeight = pixelHeight;
    return true;
}

GdiText::Glyph* GdiText::Find(char32_t codepoint, std::int32_t pixelHeight)
{
    // The height fills the upper 32 bits and the character the lower: height 20 with U+0041 gives
    // 0x1400000041.
    const std::uint64_t key = std::uint64_t{static_cast<std::uint32_t>(pixelHeight)} << 32 | codepoint;
    if (const auto found = glyphs.find(key); found != glyphs.end())
        return &found->second;
    Glyph glyph;
    GLYPHMETRICS metrics{};
    // A glyph GDI cannot give (or a blank one) is kept as an empty bitmap,
    // so it is not asked for again.
    if (SelectSize(pixelHeight)) {
        // With no buffer the call returns just the size needed and the metrics, so a glyph that
        // ends up clipped never costs a bitmap.
        const DWORD bytes = GetGlyphOutlineW(dc, static_cast<UINT>(codepoint), GGO_GRAY8_BITMAP, &metrics, 0,
                                             nullptr, &kIdentity);
        if (bytes != GDI_ERROR && bytes > 0) {
            glyph.originX = metrics.gmptGlyphOrigin.x;
            glyph.originY = metrics.gmptGlyphOrigin.y;
            glyph.width = static_cast<std::int32_t>(metrics.gmBlackBoxX);
            glyph.height = static_cast<std::int32_t>(metrics.gmBlackBoxY);
        }
    }
    cacheBytes += kGlyphOverhead;
    return &glyphs.emplace(key, glyph).first->second;
}

bool GdiText::Rasterize(Glyph& glyph, char32_t codepoint, std::int32_t pixelHeight)
{
    // Set before the attempt, so a failure is not retried; the zeroed width and height then make
    // Draw skip the glyph.
    glyph.rasterized = true;
    // GDI pads each row to a multiple of four bytes: a width of 5 gives (5 + 3) & ~3 = 8.
    const auto pitch = static_cast<std::size_t>((glyph.width + 3) & ~3);
    const std::size_t rows = static_cast<std::size_t>(glyph.height);
    GLYPHMETRICS metrics{};
    scratch.assign(pitch * rows, 0);
    // The buffer was sized from the metrics Find stored, so a bitmap with other dimensions is
    // rejected.
    if (!SelectSize(pixelHeight) ||
        GetGlyphOutlineW(dc, static_cast<UINT>(codepoint), GGO_GRAY8_BITMAP, &metrics,
                         static_cast<DWORD>(scratch.size()), scratch.data(), &kIdentity) == GDI_ERROR ||
        static_cast<std::int32_t>(metrics.gmBlackBoxX) != glyph.width ||
        static_cast<std::int32_t>(metrics.gmBlackBoxY) != glyph.height) {
        glyph.width = 0;
        glyph.height = 0;
        return false;
    }
    // An offset is kept, not a pointer, because growing coverage for later glyphs can move its
    // storage.
    glyph.offset = coverage.size();
    const auto width = static_cast<std::size_t>(glyph.width);
    coverage.resize(coverage.size() + width * rows);
    std::uint8_t* out = coverage.data() + glyph.offset;
    // Copies the rows without their padding. GGO_GRAY8_BITMAP yields levels 0 to 64, so each byte
    // is converted on the way.
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < width; ++x)
            *out++ = CoverageOfGrayLevel(scratch[y * pitch + x]);
    cacheBytes += width * rows;
    return true;
}

// Glyphs and coverage are emptied together, since each stored offset points into coverage. The
// sized fonts stay.
void GdiText::Drop()
{
    glyphs.clear();
    coverage.clear();
    cacheBytes = 0;
}

void GdiText::Draw(std::uint32_t* pixels, std::int32_t width, std::int32_t height, float x, float y,
                   float size, Color color, std::string_view text)
{
    // Written as a negated range so that a NaN size is refused too.
    if (dc == nullptr || pixels == nullptr || !(size > 0.0f && size <= kMaxTextSize) || color.a == 0 ||
        text.empty())
        return;
    const PixelRect box = ToPixelRect(x, y, TextWidth(AdvanceSum(advances, text), size), size);
    const PixelRect clip{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, width),
                         std::min(box.bottom, height)};
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        return;
    // The budget is checked only here, before any glyph pointer is taken, so one call may run past
    // it and the next one clears the cache.
    if (cacheBytes > kCacheBudget)
        Drop();
    // Sizes below one half would round to 0, which GDI takes as a request for its default height.
    const auto pixelHeight = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(size)));
    // A non-empty box means y is well inside the 32-bit range.
    const auto baseline = static_cast<std::int64_t>(
        std::llround(static_cast<double>(y) + ascent * static_cast<double>(size) / 1000.0));
    // Glyphs whose pen is this far from the box cannot reach it, so they are
    // never measured or rasterized (a long line at a large size is mostly out).
    const double reach = 4.0 * pixelHeight;
    const CoverageBitmap none{};
    LayOutLine(advances, text, x, size, [&](char32_t codepoint, float penX) {
        const double pen = static_cast<double>(penX);
        if (!(pen < clip.right + reach && pen > clip.left - reach))
            return;
        const char32_t drawn = advances.Find(codepoint) == FontAdvances::kNone ? defaultChar : codepoint;
        Glyph* glyph = Find(drawn, pixelHeight);
        if (glyph->width == 0 || glyph->height == 0)
            return;
        // Each pen position is rounded by itself, so rounding errors do not add up along the line.
        // The glyph's origin is measured upward from the baseline, hence the subtraction: baseline
        // 36 and originY 12 give top 24.
        const std::int64_t left = static_cast<std::int64_t>(std::llround(pen)) + glyph->originX;
        const std::int64_t top = baseline - glyph->originY;
        if (left >= clip.right || top >= clip.bottom || left + glyph->width <= clip.left ||
            top + glyph->height <= clip.top)
            return;
        if (!glyph->rasterized && !Rasterize(*glyph, drawn, pixelHeight))
            return;
        CoverageBitmap bitmap = none;
        // The address is taken only after Rasterize, which may have moved the storage.
        bitmap.coverage = coverage.data() + glyph->offset;
        bitmap.width = glyph->width;
        bitmap.height = glyph->height;
        BlendCoverage(pixels, width, clip, bitmap, left, top, color);
    });
}

} // namespace Vantorel::Win32
