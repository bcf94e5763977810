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

} // namespace

std::optional<ImageSize> ReadImageSize(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr || !FitsStb(size))
        return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) == 0 || width <= 0 ||
        height <= 0)
        return std::nullopt;
    return ImageSize{width, height};
}

DecodeError DecodeImage(const std::uint8_t* data, std::size_t size, Image& out)
{
    out = Image();
    if (data == nullptr || !FitsStb(size))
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
