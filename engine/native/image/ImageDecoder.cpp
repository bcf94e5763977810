#include "image/ImageDecoder.h"

#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_PSD
#define STBI_NO_PIC
#define STBI_NO_PNM
#include <stb_image.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace Vantorel {
namespace {

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// stb_image takes its lengths as int.
bool FitsStb(std::size_t size)
{
    return size > 0 && size <= static_cast<std::size_t>(INT_MAX);
}

std::uint32_t BigEndian(const std::uint8_t* at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | at[i];
    return value;
}

std::uint32_t LittleEndian(const std::uint8_t* at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

std::optional<ImageSize> Claimed(std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return std::nullopt;
    return ImageSize{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

// The size a PNG, GIF, BMP or JPEG header claims, for the files stb_image
// refuses to describe because they are too large for it, so the error can
// name the size.
std::optional<ImageSize> ClaimedSize(const std::uint8_t* data, std::size_t size)
{
    if (size >= 24 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0 &&
        std::memcmp(data + 12, "IHDR", 4) == 0)
        return Claimed(BigEndian(data + 16, 4), BigEndian(data + 20, 4));
    if (size >= 10 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return Claimed(LittleEndian(data + 6, 2), LittleEndian(data + 8, 2));
    if (size >= 26 && data[0] == 'B' && data[1] == 'M') {
        // The height is negative for a top-down file.
        const auto height = static_cast<std::int32_t>(LittleEndian(data + 22, 4));
        const std::uint32_t magnitude =
            height < 0 ? 0u - static_cast<std::uint32_t>(height) : static_cast<std::uint32_t>(height);
        return Claimed(LittleEndian(data + 18, 4), magnitude);
    }
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8) {
        // Segments up to the frame header (SOF0..SOF15 but DHT, JPG and DAC).
        std::size_t at = 2;
        while (at + 4 <= size && data[at] == 0xFF) {
            const std::uint8_t marker = data[at + 1];
            if (marker == 0xFF) {
                ++at; // fill byte
                continue;
            }
            const std::size_t length = BigEndian(data + at + 2, 2);
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                if (at + 9 > size)
                    return std::nullopt;
                return Claimed(BigEndian(data + at + 7, 2), BigEndian(data + at + 5, 2));
            }
            if (length < 2)
                return std::nullopt;
            at += 2 + length;
        }
    }
    return std::nullopt;
}

// stb_image 2.27 (Debian's) builds a JPEG Huffman table from its 16 code
// counts without checking that they add up to at most 256, the table's room,
// and writes past it when they do not (2.28 checks). Every place where it
// could read such a table is looked at here first: any FF C4 in the file, as
// a marker can sit after any segment, its tables walked as stb_image walks
// them (bytes past the end read as 0, as its reader gives them).
bool HasOverlongHuffmanTable(const std::uint8_t* data, std::size_t size)
{
    // The start of image may follow any number of FF fill bytes.
    if (size < 2 || data[0] != 0xFF)
        return false;
    const auto at = [&](std::size_t i) -> std::uint32_t { return i < size ? data[i] : 0u; };
    for (std::size_t marker = 2; marker + 1 < size; ++marker) {
        if (data[marker] != 0xFF || data[marker + 1] != 0xC4)
            continue;
        std::int64_t left = static_cast<std::int64_t>(at(marker + 2) << 8 | at(marker + 3)) - 2;
        std::size_t table = marker + 4;
        while (left > 0) {
            const std::uint32_t kind = at(table);
            if ((kind >> 4) > 1 || (kind & 15) > 3)
                break; // stb_image refuses the file here
            std::uint32_t codes = 0;
            for (std::size_t i = 0; i < 16; ++i)
                codes += at(table + 1 + i);
            if (codes > 256)
                return true;
            table += 17 + codes;
            left -= 17 + static_cast<std::int64_t>(codes);
            if (table > size)
                break;
        }
    }
    return false;
}

} // namespace

std::optional<ImageSize> ReadImageSize(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr || !FitsStb(size) || HasOverlongHuffmanTable(data, size))
        return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) != 0 && width > 0 &&
        height > 0)
        return ImageSize{width, height};
    // stb_image describes no image of more than 2^30 bytes; only a size past
    // the engine's own limit is worth naming.
    const std::optional<ImageSize> claimed = ClaimedSize(data, size);
    if (claimed && (claimed->width > kMaxImageSide || claimed->height > kMaxImageSide))
        return claimed;
    return std::nullopt;
}

DecodeError DecodeImage(const std::uint8_t* data, std::size_t size, Image& out)
{
    out = Image();
    if (data == nullptr || !FitsStb(size) || HasOverlongHuffmanTable(data, size))
        return DecodeError::NotAnImage;
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<stbi_uc, StbFree> rgba(
        stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4));
    if (!rgba) {
        const char* reason = stbi_failure_reason();
        return reason != nullptr && std::strcmp(reason, "outofmem") == 0 ? DecodeError::OutOfMemory
                                                                         : DecodeError::NotAnImage;
    }
    if (width <= 0 || height <= 0)
        return DecodeError::NotAnImage;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        out.pixels.resize(count);
    } catch (const std::bad_alloc&) {
        out = Image();
        return DecodeError::OutOfMemory;
    }
    out.width = width;
    out.height = height;
    const stbi_uc* from = rgba.get();
    for (std::size_t i = 0; i < count; ++i, from += 4) {
        const std::uint32_t a = from[3];
        const auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        out.pixels[i] =
            a << 24 | premultiply(from[0]) << 16 | premultiply(from[1]) << 8 | premultiply(from[2]);
    }
    out.MarkOpaqueRows();
    return DecodeError::None;
}

} // namespace Vantorel
