#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vantorel {

// A decoded image as the renderers draw it: width x height pixels, the top
// row first, each a 32-bit value 0xAARRGGBB with its colour premultiplied by
// its alpha (so no channel exceeds the alpha). Made once, then only read.
struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
    // One byte a row: 1 when every pixel of the row is opaque, so a sprite
    // can copy the row instead of looking at each pixel.
    std::vector<std::uint8_t> opaqueRows;

    const std::uint32_t* Row(std::int32_t y) const
    {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }

    // Sets opaqueRows from the pixels; to be called once they are final.
    void MarkOpaqueRows()
    {
        opaqueRows.assign(static_cast<std::size_t>(height), 1);
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint32_t* row = Row(y);
            for (std::int32_t x = 0; x < width; ++x) {
                if ((row[x] >> 24) != 0xFFu) {
                    opaqueRows[static_cast<std::size_t>(y)] = 0;
                    break;
                }
            }
        }
    }
};

// Images are shared: the store keeps one while its id is loaded, and each
// sprite command keeps the one it was given, so freeing or replacing an id
// never pulls pixels from under a frame that still draws them.
using ImageRef = std::shared_ptr<const Image>;

} // namespace Vantorel
