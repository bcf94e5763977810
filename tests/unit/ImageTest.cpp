/*
 * Follows images from a script's text line to the draw list: the line parsers, the protocol
 * handler that queues loads and records sprites, the decoder and the store with its limits.
 * HandleLine only queues an IMAGE request; PerformImageRequests later reads the file, and a sprite
 * line that comes before that finds no image. Files are written to a temporary folder, many of
 * them just a header, so that size limits are met without large data. Failures are checked by
 * their exact text, as returned by the store and as logged.
 */
#include "image/ImageDecoder.h"
#include "image/ImageStore.h"
#include "scripting/ImageLines.h"
#include "scripting/Protocol.h"

#include "PngFile.h"
#include "StreamCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace Vantorel;

namespace {

// A 2x2 RGBA image: opaque red, half-transparent green, clear blue, opaque white.
const std::vector<std::uint8_t> kQuad = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};

std::string QuadPng()
{
    return PngFile::Encode(2, 2, kQuad);
}

// The state after a handshake that agreed on images and text, so HandleLine takes these lines as
// commands and not as log output. Text is included because the drawing order test mixes both
// kinds.
ProtocolState AgreedState()
{
    ProtocolState state;
    state.offered = kEngineFeatures;
    state.answered = true;
    state.agreed = Bit(Feature::Image) | Bit(Feature::Text);
    return state;
}

// An image built without a decoder, opaque black unless told otherwise. The sides are widened to
// size_t before they are multiplied, and MarkOpaqueRows runs last, once size and pixels are in
// place.
ImageRef SolidImage(std::int32_t width, std::int32_t height, std::uint32_t pixel = 0xFF000000u)
{
    auto image = std::make_shared<Image>();
    image->width = width;
    image->height = height;
    image->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), pixel);
    image->MarkOpaqueRows();
    return image;
}

} // namespace

TEST(ImageLines, SpriteLines)
{
    // After the id a line holds the source rectangle (sx, sy, sw, sh), the target rectangle (x, y,
    // w, h) and the tint. One value of each pair is enough to show a shifted field.
    struct Case {
        const char* line;
        bool parses;
        std::uint32_t id = 0;
        float sx = 0, sw = 0, x = 0, h = 0;
        Color tint{};
    };
    // Tint values keep their low byte: 300 becomes 300 - 256 = 44, -1 becomes 255, 256 becomes 0
    // and 511 becomes 255. One bar at the end of the line is accepted, a second one is not.
    // Numbers may start with a space, ids may not, and the highest id accepted is 2147483647. A
    // source height of 0 still parses; dropping such a sprite is left to HandleLine.
    const Case cases[] = {
        {"SPRITE|1|0|0|16|16|10|20|32|32|255|255|255|255", true, 1, 0, 16, 10, 32, {255, 255, 255, 255}},
        {"SPRITE|7|1.5|2|3|4|-5.25|6|7|8|1|2|3|4|", true, 7, 1.5f, 3, -5.25f, 8, {1, 2, 3, 4}},
        {"SPRITE|2147483647|0|0|1|1|0|0|1|1|300|-1|256|511",
         true,
         2147483647u,
         0,
         1,
         0,
         1,
         {44, 255, 0, 255}},
        {"SPRITE|3| 1e1|0|2|0|0|0|1|1|0|0|0|0", true, 3, 10, 2, 0, 1, {0, 0, 0, 0}},
        {"SPRITE| 3|0|0|1|1|0|0|1|1|255|255|255|255", false},         // an id is digits only
        {"SPRITE|0|0|0|1|1|0|0|1|1|255|255|255|255", false},          // id 0
        {"SPRITE|-4|0|0|1|1|0|0|1|1|255|255|255|255", false},         // negative id
        {"SPRITE|2147483648|0|0|1|1|0|0|1|1|255|255|255|255", false}, // past 32 bits
        {"SPRITE|1|0|0|1|1|0|0|1|1|255|255|255", false},              // one field short
        {"SPRITE|1|0|0|1|1|0|0|1|1|255|255|255|255|9", false},        // one too many
        {"SPRITE|1|0|0|1|1|0|0|1|1|255|255|255|255||", false},        // an empty field at the end
        {"SPRITE|1|nan|0|1|1|0|0|1|1|255|255|255|255", false},        // not finite
        {"SPRITE|1|0|0|inf|1|0|0|1|1|255|255|255|255", false},
        {"SPRITE|1|0|0|1|1|0|0|1|1e39|255|255|255|255", false}, // out of float range
        {"SPRITE|1|x|0|1|1|0|0|1|1|255|255|255|255", false},    // no number
        {"SPRITE|1|0|0|1|1|0|0|1|1|255|255|255|a", false},
        {"SPRITE|", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<SpriteLine> sprite = ParseSpriteLine(c.line);
        // Asserted before the value is used, so a wrong result stops the test here and an empty
        // optional is never dereferenced below.
        ASSERT_EQ(sprite.has_value(), c.parses);
        if (!sprite)
            continue;
        EXPECT_EQ(sprite->id, c.id);
        EXPECT_EQ(sprite->sprite.sx, c.sx);
        EXPECT_EQ(sprite->sprite.sw, c.sw);
        EXPECT_EQ(sprite->sprite.x, c.x);
        EXPECT_EQ(sprite->sprite.h, c.h);
        EXPECT_EQ(sprite->sprite.tint.r, c.tint.r);
        EXPECT_EQ(sprite->sprite.tint.g, c.tint.g);
        EXPECT_EQ(sprite->sprite.tint.b, c.tint.b);
        EXPECT_EQ(sprite->sprite.tint.a, c.tint.a);
    }
}

TEST(ImageLines, ImageAndFreeLines)
{
    struct Case {
        const char* line;
        bool parses;
        std::uint32_t id = 0;
        const char* path = "";
    };
    // Only the first two bars separate fields; what follows is the path, taken byte for byte. An
    // empty path parses, and it is the load that turns it down.
    const Case images[] = {
        {"IMAGE|1|sprites/hero.png", true, 1, "sprites/hero.png"},
        {"IMAGE|12|a|b|c.png", true, 12, "a|b|c.png"}, // bars belong to the path
        {"IMAGE|3|", true, 3, ""},
        {"IMAGE|9|/abs/\xC3\xA9.png", true, 9, "/abs/\xC3\xA9.png"},
        {"IMAGE|0|x.png", false},
        {"IMAGE|x|x.png", false},
        {"IMAGE|5", false}, // no second bar
    };
    for (const Case& c : images) {
        SCOPED_TRACE(c.line);
        const std::optional<ImageLine> image = ParseImageLine(c.line);
        ASSERT_EQ(image.has_value(), c.parses);
        if (image) {
            EXPECT_EQ(image->id, c.id);
            EXPECT_EQ(image->path, c.path);
        }
    }
    // As with sprites, one closing bar is tolerated, but a further field is refused.
    const Case frees[] = {
        {"IMAGE_FREE|4", true, 4}, {"IMAGE_FREE|4|", true, 4}, {"IMAGE_FREE|0", false},
        {"IMAGE_FREE|", false},    {"IMAGE_FREE|4|5", false},
    };
    for (const Case& c : frees) {
        SCOPED_TRACE(c.line);
        const std::optional<std::uint32_t> id = ParseImageFreeLine(c.line);
        ASSERT_EQ(id.has_value(), c.parses);
        if (id) {
            EXPECT_EQ(*id, c.id);
        }
    }
}

TEST(ImageLines, AreOtherLinesUntilAgreed)
{
    // Once with nothing agreed and once with other features agreed: only the Image bit may turn
    // these lines into commands, even though the engine offered it and the game answered.
    for (const FeatureSet agreed : {FeatureSet{0}, Bit(Feature::Text) | Bit(Feature::Alpha)}) {
        ProtocolState state;
        state.offered = kEngineFeatures;
        state.answered = true;
        state.agreed = agreed;
        // Image 1 is present, so an empty sprite list below can't be put down to a missing image.
        state.images.Insert(1, SolidImage(1, 1));
        StreamCapture capture;
        HandleLine(state, "IMAGE|1|a.png");
        HandleLine(state, "SPRITE|1|0|0|1|1|0|0|1|1|255|255|255|255");
        HandleLine(state, "IMAGE_FREE|1");
        state.log.End();
        EXPECT_EQ(capture.Out(), "[Info] [ScriptHost] IMAGE|1|a.png\n"
                                 "[Info] [ScriptHost] SPRITE|1|0|0|1|1|0|0|1|1|255|255|255|255\n"
                                 "[Info] [ScriptHost] IMAGE_FREE|1\n");
        EXPECT_TRUE(state.imageRequests.empty());
        EXPECT_TRUE(state.drawList.sprites.empty());
    }
}

TEST(ImageLines, SpritesTakeTheImageLoadedWhenTheyArrive)
{
    TempDir folder;
    folder.Write("quad.png", QuadPng());
    folder.Write("other.png", PngFile::Encode(1, 1, {0, 0, 0, 255}));
    ProtocolState state = AgreedState();
    StreamCapture capture;
    // Loads right after each line, so the next line already sees the result. With HandleLine alone
    // the requests would stay queued and none of the sprites would find its image.
    const auto handle = [&](std::string_view line) {
        HandleLine(state, line);
        PerformImageRequests(state, folder.Path());
    };
    handle("SPRITE|1|0|0|2|2|0|0|2|2|255|255|255|255"); // not loaded yet: nothing
    handle("IMAGE|1|quad.png");
    handle("RECT|0|0|1|1|1|2|3");
    handle("SPRITE|1|0|0|2|2|0|0|2|2|255|255|255|255");
    handle("TEXT|0|0|10|255|255|255|255|hi");
    handle("IMAGE|1|other.png"); // replaced: the sprite above keeps the old image
    handle("SPRITE|1|0|0|1|1|0|0|1|1|255|255|255|255");
    handle("IMAGE_FREE|1");
    handle("SPRITE|1|0|0|1|1|0|0|1|1|255|255|255|255"); // freed: nothing
    handle("SPRITE|2|0|0|1|1|0|0|1|1|255|255|255|255"); // never loaded
    state.log.End();

    const DrawList& list = state.drawList;
    ASSERT_EQ(list.sprites.size(), 2u);
    // Each sprite holds on to the image it was recorded with. The first still has the 2x2 one
    // although the id was loaded again and then freed.
    EXPECT_EQ(list.sprites[0].image->width, 2);
    EXPECT_EQ(list.sprites[1].image->width, 1);
    // These counters keep the order between the separate lists. Rectangles are counted apart;
    // sprites and texts share othersBefore, which therefore runs 0 for the first sprite, 1 for the
    // text and 2 for the second sprite.
    EXPECT_EQ(list.sprites[0].rectsBefore, 1u);
    EXPECT_EQ(list.sprites[0].othersBefore, 0u);
    ASSERT_EQ(list.texts.size(), 1u);
    EXPECT_EQ(list.texts[0].othersBefore, 1u);
    EXPECT_EQ(list.sprites[1].othersBefore, 2u);
    // The store counts what it holds under an id, not the images that recorded sprites still keep
    // alive.
    EXPECT_EQ(state.images.Count(), 0u);
    EXPECT_EQ(state.images.Bytes(), 0u);
    EXPECT_EQ(capture.Err(), "");
}

TEST(ImageLines, DroppedSpritesAndTheFrameLimit)
{
    ProtocolState state = AgreedState();
    state.images.Insert(1, SolidImage(1, 1));
    // In turn: no source width, a negative target width, a tint with alpha 0, and a line cut
    // short. The first three are well formed and are dropped because they would draw nothing.
    for (const char* line :
         {"SPRITE|1|0|0|0|1|0|0|1|1|255|255|255|255", "SPRITE|1|0|0|1|1|0|0|-1|1|255|255|255|255",
          "SPRITE|1|0|0|1|1|0|0|1|1|255|255|255|0", "SPRITE|1|0|0|1"})
        HandleLine(state, line);
    EXPECT_TRUE(state.drawList.sprites.empty());
    // Five sprites past the limit are ignored, and those recorded before them stay.
    for (std::size_t i = 0; i < kMaxFrameSprites + 5; ++i)
        HandleLine(state, "SPRITE|1|0|0|1|1|0|0|1|1|255|255|255|255");
    EXPECT_EQ(state.drawList.sprites.size(), kMaxFrameSprites);
}

TEST(ImageLoading, DecodesPremultipliedPixels)
{
    const std::string png = QuadPng();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.data());
    const std::optional<ImageSize> size = ReadImageSize(bytes, png.size());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 2);
    EXPECT_EQ(size->height, 2);
    Image image;
    ASSERT_EQ(DecodeImage(bytes, png.size(), image), DecodeError::None);
    ASSERT_EQ(image.pixels.size(), 4u);
    // Pixels are 0xAARRGGBB with the colour already multiplied by alpha, while the source bytes
    // run red, green, blue, alpha.
    EXPECT_EQ(image.pixels[0], 0xFFFF0000u);
    EXPECT_EQ(image.pixels[1], 0x80008000u); // 255 * 128 / 255 = 128
    EXPECT_EQ(image.pixels[2], 0x00000000u); // clear: no colour left
    EXPECT_EQ(image.pixels[3], 0xFFFFFFFFu);
    // Neither row counts as opaque: the first has the half-transparent green, the second the clear
    // blue.
    EXPECT_EQ(image.opaqueRows, (std::vector<std::uint8_t>{0, 0}));

    // A BMP (24-bit, bottom-up) of one opaque pixel.
    std::string bmp = "BM";
    // Appends a value with its low byte first, as BMP headers store it.
    const auto put = [&](std::uint32_t value, int bytesCount) {
        for (int i = 0; i < bytesCount; ++i)
            bmp += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // File size 58 = 14 bytes of file header + 40 of info header + 4 of pixels, so the pixels
    // start at 54. Then come the info header's size, width 1, height 1, one plane and 24 bits per
    // pixel.
    put(58, 4), put(0, 4), put(54, 4), put(40, 4), put(1, 4), put(1, 4), put(1, 2), put(24, 2);
    put(0, 4), put(4, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
    bmp += std::string("\x10\x20\x30\x00", 4); // blue, green, red, padding
    Image fromBmp;
    ASSERT_EQ(DecodeImage(reinterpret_cast<const std::uint8_t*>(bmp.data()), bmp.size(), fromBmp),
              DecodeError::None);
    // The bytes 10 20 30 are blue, green and red, which makes 0x302010, and a 24-bit pixel has no
    // alpha, so it gets 0xFF.
    EXPECT_EQ(fromBmp.pixels, (std::vector<std::uint32_t>{0xFF302010u}));
    EXPECT_EQ(fromBmp.opaqueRows, (std::vector<std::uint8_t>{1}));
}

TEST(ImageLoading, ErrorLinesNameTheFileAndWhy)
{
    TempDir folder;
    folder.Write("good.png", QuadPng());
    folder.Write("text.png", "this is not an image at all");
    folder.Write("empty.png", "");
    // A 60000 x 60000 header in a file of a few dozen bytes.
    folder.Write("huge.png", PngFile::Encode(60000, 60000, {}));
    // Only one side is over the limit, by a single pixel: each side is checked, not the area.
    folder.Write("wide.png", PngFile::Encode(8193, 1, {}));
    // Headers of other formats that claim more than the limit.
    folder.Write("huge.gif", std::string("GIF89a\xFF\xFF\x0A\x00\x00\x00\x00", 13));
    // The width stands at offset 18 = 2 + 16: 0x2328 is 9000. The height 0xFFFFDCD8 is -9000,
    // where the sign means rows from the top down, and the message must give it as 9000.
    std::string bmp = "BM" + std::string(16, '\0') + std::string("\x28\x23\x00\x00\xD8\xDC\xFF\xFF", 8) +
                      std::string("\x01\x00\x20\x00", 4) + std::string(40, '\0');
    folder.Write("huge.bmp", bmp); // 9000 wide, 9000 high top-down
    folder.Write("huge.jpg",
                 std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x23\x28\x00\x10"
                             "\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01",
                             27)); // 16 wide, 9000 high
    // A Huffman table of 16 x 255 codes, far more than the 256 it has room for.
    folder.Write("overlong.jpg", std::string("\xFF\xD8\xFF\xC4\x01\x13\x00", 7) + std::string(16, '\xFF') +
                                     std::string(300, '\x01'));
    std::string truncated = QuadPng();
    // Takes off the closing 12-byte chunk and the end of the one before it, so the start of the
    // file still looks like a valid PNG.
    truncated.resize(truncated.size() - 30);
    folder.Write("truncated.png", truncated);
    std::filesystem::create_directory(folder.Path() / "folder.png");
    const std::string absolute = (folder.Path() / "good.png").string();
    struct Case {
        std::string path;
        std::string reason; // empty: loads
    };
    // The name with a NUL inside must not be cut there, or it would load good.png.
    std::vector<Case> cases = {
        {"good.png", ""},
        {absolute, ""},
        {"missing.png", "not found"},
        {"no/such/folder.png", "not found"},
        {std::string("good.png\0x", 10), "not found"},
        {"folder.png", "not a file"},
        {"", "not a file"}, // the project folder itself
        {"text.png", "not an image"},
        {"empty.png", "not an image"},
        {"truncated.png", "not an image"},
        {"overlong.jpg", "not an image"},
        {"huge.png", "too large (60000x60000, the limit is 8192x8192)"},
        {"wide.png", "too large (8193x1, the limit is 8192x8192)"},
        {"huge.gif", "too large (65535x10, the limit is 8192x8192)"},
        {"huge.bmp", "too large (9000x9000, the limit is 8192x8192)"},
        {"huge.jpg", "too large (16x9000, the limit is 8192x8192)"},
    };
#ifndef _WIN32
    // Opening a FIFO to read waits for a writer, and /dev/zero has no end, so the kind of file has
    // to be checked before reading.
    ASSERT_EQ(mkfifo((folder.Path() / "fifo.png").c_str(), 0600), 0);
    cases.push_back({"fifo.png", "not a file"}); // no writer: must not block
    cases.push_back({"/dev/zero", "not a file"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ImageStore store;
        // Its 3 * 3 * 4 = 36 bytes must be gone in both outcomes: a load leaves the 2 * 2 * 4 = 16
        // bytes of the new image, a failure leaves 0.
        store.Insert(5, SolidImage(3, 3)); // the id held an image before
        // Load returns nothing on success and the finished message on failure.
        const std::optional<std::string> error = store.Load(5, c.path, folder.Path());
        if (c.reason.empty()) {
            EXPECT_FALSE(error) << *error;
            ASSERT_TRUE(store.Find(5));
            EXPECT_EQ(store.Find(5)->width, 2);
            EXPECT_EQ(store.Bytes(), 16u);
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(*error, "Cannot load image \"" + c.path + "\": " + c.reason + ".");
            EXPECT_FALSE(store.Find(5)) << "a failed load leaves the id empty";
            EXPECT_EQ(store.Bytes(), 0u);
        }
    }
}

TEST(ImageStore, CountAndMemoryLimits)
{
    TempDir folder;
    folder.Write("quad.png", QuadPng());
    ImageStore store;
    for (std::uint32_t id = 1; id <= kMaxImages; ++id)
        ASSERT_TRUE(store.Insert(id, SolidImage(1, 1)));
    EXPECT_FALSE(store.Insert(kMaxImages + 1, SolidImage(1, 1)));
    EXPECT_EQ(*store.Load(kMaxImages + 1, "quad.png", folder.Path()),
              "Cannot load image \"quad.png\": out of image memory.");
    // Replacing a held id is no new image.
    EXPECT_FALSE(store.Load(1, "quad.png", folder.Path()));
    EXPECT_EQ(store.Count(), kMaxImages);
    // Freeing any one id makes room for a new one, whatever its number.
    store.Free(2);
    EXPECT_FALSE(store.Load(kMaxImages + 1, "quad.png", folder.Path()));

    // The pixel budget, counted from each image's size (the pixels are not
    // needed to count them, so these are left out).
    ImageStore bytes;
    const auto claim = [](std::int32_t width, std::int32_t height) {
        auto image = std::make_shared<Image>();
        image->width = width;
        image->height = height;
        return image;
    };
    // 8192 * 2048 * 4 bytes are 64 MiB, and sixteen of them reach the budget exactly. That is
    // still allowed; the next load, of just 16 bytes, is not.
    for (std::uint32_t id = 1; id <= 16; ++id)
        ASSERT_TRUE(bytes.Insert(id, claim(8192, 2048))); // 64 MiB each
    EXPECT_EQ(bytes.Bytes(), kMaxImageBytes);
    EXPECT_EQ(*bytes.Load(99, "quad.png", folder.Path()),
              "Cannot load image \"quad.png\": out of image memory.");
    bytes.Free(3);
    EXPECT_FALSE(bytes.Load(99, "quad.png", folder.Path()));
    // One claim of 64 MiB went and the 16 bytes of the small image came in.
    EXPECT_EQ(bytes.Bytes(), kMaxImageBytes - (std::size_t{64} << 20) + 16);
}

TEST(ImageLines, FailedLoadsLogOneErrorLineEach)
{
    TempDir folder;
    ProtocolState state = AgreedState();
    StreamCapture capture;
    HandleLine(state, "IMAGE|1|gone.png");
    HandleLine(state, "IMAGE|2|also gone.png");
    EXPECT_EQ(state.imageRequests.size(), 2u);
    EXPECT_EQ(capture.Err(), "") << "HandleLine reads no file";
    // A failed load doesn't stop the ones queued behind it, and its request is removed too, so it
    // isn't tried again.
    PerformImageRequests(state, folder.Path());
    state.log.End();
    EXPECT_TRUE(state.imageRequests.empty());
    EXPECT_EQ(capture.Err(), "[Error] Cannot load image \"gone.png\": not found.\n"
                             "[Error] Cannot load image \"also gone.png\": not found.\n");
}
