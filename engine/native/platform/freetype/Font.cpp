// FreeType faces are opened from memory: the file is read here first, after
// checking it is a regular file of a sane size, so a FIFO, a device or a huge
// file never reaches FreeType (which would block on or read them).
#include "platform/freetype/Font.h"

#include "app/Log.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantorel::FreeType {
namespace {

// The error text in ReadFontFile spells this limit out as 64 MiB, so the two must change together.
constexpr off_t kMaxFontBytes = off_t{64} << 20;
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Past this many pixels a side a glyph is not rendered (a broken outline).
constexpr FT_Pos kMaxGlyphSide = 4096;
// What one cache entry costs besides its pixels, counted in the budget.
constexpr std::size_t kEntryCost = 64;

std::string Reason(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "no such file";
    case EACCES:
        return "permission denied";
    default:
        return std::strerror(error);
    }
}

// The type and size checks use fstat on the open descriptor, so they describe the very file that
// is then read, even if the path is replaced meanwhile. On false, error is set and data may be
// partly filled.
bool ReadFontFile(const std::string& path, std::vector<unsigned char>& data, std::string& error)
{
    // O_NONBLOCK: opening a FIFO without a writer must not wait for one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    struct stat info {};
    bool ok = false;
    if (fstat(fd, &info) != 0) {
        error = Reason(errno);
    } else if (S_ISDIR(info.st_mode)) {
        error = "a directory, not a font file";
    } else if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
    } else if (info.st_size > kMaxFontBytes) {
        error = "larger than 64 MiB, not read";
    } else if (info.st_size < 12) {
        error = "not a font file";
    } else {
        data.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        // read may return fewer bytes than asked or be interrupted by a signal, so it repeats
        // until the size from fstat is reached. A file that shrank meanwhile returns 0 early, and
        // done then falls short of data.size(), which is reported as a failure.
        while (done < data.size()) {
            const ssize_t count = read(fd, data.data() + done, data.size() - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            done += static_cast<std::size_t>(count);
        }
        ok = done == data.size();
        if (!ok)
            error = "could not be read";
    }
    close(fd);
    return ok;
}

struct Candidate {
    std::string path;
    long index = 0;
};

// fontconfig's best regular sans-serif, or false with the reason.
bool FontconfigMatch(Candidate& candidate, std::string& error)
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        error = "no configuration";
        return false;
    }
    bool found = false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (pattern != nullptr) {
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // fontconfig requires both substitutions before FcFontMatch: the first applies the user's
        // configuration rules, the second fills in whatever the pattern still leaves open.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
                // The string belongs to match, so it is copied into the candidate before
                // FcPatternDestroy frees it.
                candidate.path = reinterpret_cast<const char*>(file);
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                    candidate.index = index;
                found = true;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    if (!found)
        error = "no sans-serif font";
    return found;
}

} // namespace

// Owns the FreeType objects together with the bytes they read. The destructor body runs before the
// members are destroyed, so data is still alive while the face is closed, and the face is closed
// before its library. Either pointer may be null after a Load that stopped halfway.
struct TextFont::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<unsigned char> data; // FreeType reads the face from here

    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

TextFont::TextFont() = default;
TextFont::~TextFont() = default;

std::unique_ptr<TextFont> TextFont::Load(const std::string& path, long index, std::string& error)
{
    auto loaded = std::unique_ptr<TextFont>(new TextFont());
    loaded->face = std::make_unique<Face>();
    Face& face = *loaded->face;
    // The file must be complete in face.data before FT_New_Memory_Face, which keeps a pointer to
    // the bytes instead of copying them. Resizing data later would leave the face reading freed
    // memory.
    if (!ReadFontFile(path, face.data, error))
        return nullptr;
    if (FT_Init_FreeType(&face.library) != 0) {
        error = "FreeType did not start";
        return nullptr;
    }
    if (FT_New_Memory_Face(face.library, face.data.data(), static_cast<FT_Long>(face.data.size()), index,
                           &face.face) != 0) {
        face.face = nullptr;
        error = "not a font file";
        return nullptr;
    }
    FT_Face ft = face.face;
    if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0 || ft->num_glyphs <= 0) {
        error = "not a scalable font";
        return nullptr;
    }
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);

    // The line is ascender - descender tall (hhea, else the bounding box).
    float ascender = ft->ascender;
    // The descender is normally negative, below the baseline, so subtracting it adds its depth:
    // 1900 and -500 make a line of 2400 units.
    float descender = ft->descender;
    if (ascender == 0.0f && descender == 0.0f) {
        ascender = static_cast<float>(ft->bbox.yMax);
        descender = static_cast<float>(ft->bbox.yMin);
    }
    const float lineUnits = ascender - descender;
    if (!(lineUnits > 0.0f)) {
        error = "a font without a line height";
        return nullptr;
    }
    loaded->ascender = ascender;
    loaded->lineUnits = lineUnits;
    // Both reaches are distances in font units and never negative: an xMin of -200 gives a
    // leftReach of 200, an xMin of 50 gives 0.
    if (ft->bbox.xMax > ft->bbox.xMin) {
        loaded->leftReach = static_cast<float>(std::max<FT_Pos>(0, -ft->bbox.xMin));
        loaded->rightReach = static_cast<float>(std::max<FT_Pos>(0, ft->bbox.xMax));
    } else {
        // No usable box: nothing is skipped for being out of reach.
        loaded->leftReach = loaded->rightReach = HUGE_VALF;
    }

    // Converts font units to thousandths of the line height: 1200 units in a line of 2400 become
    // 500. The clamp stops one below kNone, so a very wide glyph is never mistaken for a missing
    // one, and a negative advance becomes 0.
    const auto advanceOf = [&](FT_UInt glyph, std::uint16_t& advance) {
        FT_Fixed units = 0;
        if (FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &units) != 0)
            return false;
        const double scaled =
            std::round(static_cast<double>(units) * 1000.0 / static_cast<double>(lineUnits));
        advance = static_cast<std::uint16_t>(std::clamp(scaled, 0.0, double{FontAdvances::kNone - 1}));
        return true;
    };
    FontAdvances& advances = loaded->advances;
    advances.name = ft->family_name != nullptr ? ft->family_name : "";
    if (!advanceOf(0, advances.fallback))
        advances.fallback = 500;
    loaded->directIndex.assign(kDirect, 0);
    FT_UInt glyph = 0;
    // FreeType signals the end of the character map with glyph 0, not with a special code. A code
    // skipped in the loop enters neither the advance table nor directIndex, so GlyphIndex resolves
    // it to glyph 0.
    for (FT_ULong code = FT_Get_First_Char(ft, &glyph); glyph != 0;
         code = FT_Get_Next_Char(ft, code, &glyph)) {
        std::uint16_t advance = 0;
        if (code > FontAdvances::kLastCodepoint || !advanceOf(glyph, advance))
            continue;
        advances.Set(static_cast<char32_t>(code), advance);
        if (code < kDirect)
            loaded->directIndex[code] = glyph;
    }
    return loaded;
}

std::uint32_t TextFont::GlyphIndex(char32_t codepoint) const
{
    if (codepoint < kDirect)
        return directIndex[codepoint];
    // Only what the table lists is drawn with its own glyph.
    if (advances.Find(codepoint) == FontAdvances::kNone)
        return 0;
    return FT_Get_Char_Index(face->face, codepoint);
}

// Entries hold offsets into pixels, so both must be emptied together. The table keeps its length,
// and coverage pointers handed out earlier must no longer be used.
void TextFont::ClearCache()
{
    std::fill(entries.begin(), entries.end(), Entry{});
    used = 0;
    pixels.clear();
    cachedBytes = 0;
}

namespace {

// A 64-bit mix, so keys differing only in their high bits spread over the table.
std::size_t Mix(std::uint64_t key)
{
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    return static_cast<std::size_t>(key);
}

} // namespace

// Adds a key that must be nonzero and not yet present, probing linearly from its hashed slot. The
// length starts at 1024 and doubles, staying a power of two as the mask needs. At most half the
// slots are used, so every probe meets an empty one: the 513th key makes 1026 > 1024 and grows the
// table to 2048. The returned reference lasts until the next growth.
TextFont::Entry& TextFont::Insert(std::uint64_t key)
{
    if ((used + 1) * 2 > entries.size()) {
        std::vector<Entry> old(std::max<std::size_t>(entries.size() * 2, 1024));
        // After the swap, old holds the previous entries and entries is the larger empty table;
        // each key is hashed again because its slot depends on the mask.
        old.swap(entries);
        const std::size_t mask = entries.size() - 1;
        for (const Entry& entry : old) {
            if (entry.key == 0)
                continue;
            std::size_t slot = Mix(entry.key) & mask;
            while (entries[slot].key != 0)
                slot = (slot + 1) & mask;
            entries[slot] = entry;
        }
    }
    const std::size_t mask = entries.size() - 1;
    std::size_t slot = Mix(key) & mask;
    while (entries[slot].key != 0)
        slot = (slot + 1) & mask;
    ++used;
    entries[slot].key = key;
    return entries[slot];
}

// Renders the glyph into the slot of the face; its bitmap is empty when the
// glyph cannot be loaded or is absurdly large.
void TextFont::Render(std::uint32_t glyph, float size, Entry& entry)
{
    entry.image = GlyphImage{};
    FT_Face ft = face->face;
    if (size != currentSize) {
        // The em that makes ascender - descender `size` pixels, in 26.6.
        const double em = static_cast<double>(size) * ft->units_per_EM / static_cast<double>(lineUnits);
        // At 72 dpi a point is one pixel. Size 24 with 2048 units per em and a line of 2400 units
        // gives an em of 20.48 pixels, or 1311 in 26.6.
        const auto height = static_cast<FT_F26Dot6>(std::lround(em * 64.0));
        if (FT_Set_Char_Size(ft, 0, std::max<FT_F26Dot6>(height, 1), 72, 72) != 0)
            return;
        currentSize = size;
    }
    // A glyph that fails to load is replaced by glyph 0, unless it was glyph 0 that failed.
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0 &&
        (glyph == 0 || FT_Load_Glyph(ft, 0, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0))
        return;
    FT_GlyphSlot slot = ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return;
    FT_BBox box{};
    FT_Outline_Get_CBox(&slot->outline, &box);
    // Checked on the outline, before FT_Render_Glyph would allocate a bitmap of that size.
    // Dividing by 64 turns 26.6 units into whole pixels.
    if ((box.xMax - box.xMin) / 64 > kMaxGlyphSide || (box.yMax - box.yMin) / 64 > kMaxGlyphSide)
        return;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0)
        return;
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays >= 2;
    if ((!gray && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) || bitmap.width == 0 || bitmap.rows == 0 ||
        bitmap.buffer == nullptr)
        return;
    const std::size_t width = bitmap.width;
    // Rows are padded to a multiple of four bytes, so a width of 5 takes 8; the resize below
    // zeroes the padding.
    const std::size_t pitch = (width + 3) & ~std::size_t{3};
    const std::size_t rows = bitmap.rows;
    // Has to come before the offset is taken, since clearing restarts pixels at 0.
    if (cachedBytes + pitch * rows + kEntryCost > kCacheBudget)
        ClearCache();
    entry.offset = pixels.size();
    pixels.resize(pixels.size() + pitch * rows, 0);
    std::uint8_t* out = pixels.data() + entry.offset;
    const std::size_t stride = static_cast<std::size_t>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    const unsigned maximum = bitmap.num_grays - 1u;
    for (std::size_t row = 0; row < rows; ++row, out += pitch) {
        // A negative pitch: the rows are stored bottom first.
        const unsigned char* in = bitmap.buffer + (bitmap.pitch < 0 ? rows - 1 - row : row) * stride;
        for (std::size_t column = 0; column < width; ++column) {
            // All formats become coverage from 0 to 255. In mono bitmaps the leftmost pixel is the
            // highest bit, so column 10 is bit 5 of byte 1. Other gray depths are rescaled with
            // rounding: 8 of a maximum of 16 gives 128.
            unsigned value = 0;
            if (!gray)
                value = ((unsigned{in[column / 8]} >> (7u - column % 8u)) & 1u) != 0 ? 255u : 0u;
            else if (maximum == 255)
                value = in[column];
            else
                value = (std::min<unsigned>(in[column], maximum) * 255u + maximum / 2) / maximum;
            out[column] = static_cast<std::uint8_t>(value);
        }
    }
    entry.image.left = slot->bitmap_left;
    entry.image.top = slot->bitmap_top;
    entry.image.width = static_cast<std::int32_t>(width);
    entry.image.height = static_cast<std::int32_t>(rows);
    entry.image.pitch = static_cast<std::int32_t>(pitch);
}

// Looks the glyph up by index and exact size bits, rendering it on a miss. Failed and blank glyphs
// are cached too, so they are not rendered again each time. The coverage pointer leads into
// pixels, which a later call may reallocate or clear, so use it before asking for another glyph.
GlyphImage TextFont::Glyph(char32_t codepoint, float size)
{
    const std::uint32_t glyph = GlyphIndex(codepoint);
    std::uint32_t sizeBits = 0;
    std::memcpy(&sizeBits, &size, sizeof sizeBits);
    // size > 0, so its bits are never 0 and neither is the key.
    const std::uint64_t key = (std::uint64_t{glyph} << 32) | sizeBits;
    if (!entries.empty()) {
        const std::size_t mask = entries.size() - 1;
        for (std::size_t slot = Mix(key) & mask; entries[slot].key != 0; slot = (slot + 1) & mask) {
            if (entries[slot].key == key) {
                GlyphImage image = entries[slot].image;
                image.coverage = pixels.data() + entries[slot].offset;
                return image;
            }
        }
    }
    // Rendered into a local because Render may call ClearCache, which would wipe an entry already
    // placed in the table.
    Entry rendered;
    Render(glyph, size, rendered);
    const std::size_t bytes =
        static_cast<std::size_t>(rendered.image.pitch) * static_cast<std::size_t>(rendered.image.height);
    // Render checks the budget only for glyphs with pixels. Blank ones still cost kEntryCost, so
    // without this check they could grow the table without limit. It must run before Insert, or
    // the new entry would be cleared as well.
    if (bytes == 0 && cachedBytes + kEntryCost > kCacheBudget)
        ClearCache();
    cachedBytes += bytes + kEntryCost;
    Entry& entry = Insert(key);
    entry.image = rendered.image;
    entry.offset = rendered.offset;
    GlyphImage image = entry.image;
    image.coverage = pixels.data() + entry.offset;
    return image;
}

// Returns the first candidate that loads, or null after logging every reason in one line. A
// nonempty override is the sole candidate: if it fails, no system font is tried in its place.
std::unique_ptr<TextFont> LoadTextFont(const char* override)
{
    std::vector<Candidate> candidates;
    std::string tried;
    const auto note = [&](const std::string& what, const std::string& why) {
        tried += (tried.empty() ? "" : "; ") + what + ": " + why;
    };
    const bool overridden = override != nullptr && *override != '\0';
    if (overridden) {
        candidates.push_back(Candidate{override, 0});
    } else {
        Candidate match;
        std::string error;
        if (FontconfigMatch(match, error))
            candidates.push_back(match);
        else
            note("fontconfig", error);
        // Adds the fixed path as a second choice unless fontconfig already picked it, so the same
        // file is not tried and reported twice.
        if (candidates.empty() || candidates.front().path != kDejaVuSans)
            candidates.push_back(Candidate{kDejaVuSans, 0});
    }
    for (const Candidate& candidate : candidates) {
        std::string error;
        if (auto font = TextFont::Load(candidate.path, candidate.index, error))
            return font;
        note(overridden ? "VANTOREL_FONT=" + candidate.path : candidate.path, error);
    }
    LogError("Could not load a font for text (tried " + tried + "); text is drawn with the built-in font. " +
             (overridden ? std::string("Set VANTOREL_FONT to a TrueType or OpenType file, or unset it.")
                         : std::string("Install fonts-dejavu-core for better text.")));
    return nullptr;
}

} // namespace Vantorel::FreeType
