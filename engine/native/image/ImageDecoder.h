#pragma once

#include "render/Image.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Vantorel {

// An image is refused when either side is longer than this.
inline constexpr std::int32_t kMaxImageSide = 8192;

// The width and height a file's header gives.
struct ImageSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The size from the header of a PNG, JPEG, BMP, GIF or TGA file in memory,
// read without decoding a pixel. Nothing when the bytes are none of these.
std::optional<ImageSize> ReadImageSize(const std::uint8_t* data, std::size_t size);

enum class DecodeError { None, NotAnImage, OutOfMemory };

// Decodes the file in memory (the first frame of a GIF) into out: 32-bit
// 0xAARRGGBB pixels, each colour channel premultiplied by its alpha as
// (c * a + 127) / 255, and the opaque rows marked. The caller has checked the
// size against its limits with ReadImageSize first. On failure out is left
// empty.
DecodeError DecodeImage(const std::uint8_t* data, std::size_t size, Image& out);

} // namespace Vantorel
