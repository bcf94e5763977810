// The image loader on any bytes as a file's content: headers that claim
// huge sizes, truncated and corrupt data of every format the decoder reads.
// Whatever comes in, the result is an image within the limits, or one error
// line, and memory stays bounded (the size is checked before decoding).
#include "image/ImageDecoder.h"
#include "image/ImageStore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Vantorel::ImageStore store;
    const auto error = store.LoadBytes(1, "fuzz.png", data, size);
    const Vantorel::ImageRef image = store.Find(1);
    if (error.has_value() == (image != nullptr))
        __builtin_trap();
    if (image) {
        if (image->width <= 0 || image->height <= 0 || image->width > Vantorel::kMaxImageSide ||
            image->height > Vantorel::kMaxImageSide ||
            image->pixels.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) ||
            image->opaqueRows.size() != static_cast<std::size_t>(image->height))
            __builtin_trap();
        // Premultiplied: no colour channel above its alpha.
        for (const std::uint32_t pixel : image->pixels) {
            const std::uint32_t a = pixel >> 24;
            if (((pixel >> 16) & 0xFF) > a || ((pixel >> 8) & 0xFF) > a || (pixel & 0xFF) > a)
                __builtin_trap();
        }
    }
    return 0;
}
