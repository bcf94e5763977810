// The one translation unit that compiles stb_image (Debian's libstb-dev):
// from memory only, and only the formats games use. Built without the
// engine's warning flags, as third-party code.
//
// Its allocations are capped: a PNG's data chunks say their own length and
// stb_image grows its buffer to it before reading, so a file of a few dozen
// bytes could otherwise ask for gigabytes. The cap is the most any image
// within 8192 x 8192 needs (16-bit RGBA before conversion, with a margin).
#include <cstddef>
#include <cstdlib>

namespace {

constexpr std::size_t kMaxStbAllocation = (std::size_t{8192} * 8192 * 8) + (std::size_t{1} << 20);

void* CappedMalloc(std::size_t size)
{
    return size > kMaxStbAllocation ? nullptr : std::malloc(size);
}

void* CappedRealloc(void* pointer, std::size_t size)
{
    return size > kMaxStbAllocation ? nullptr : std::realloc(pointer, size);
}

} // namespace

#define STBI_MALLOC(size) CappedMalloc(size)
#define STBI_REALLOC(pointer, size) CappedRealloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_PSD
#define STBI_NO_PIC
#define STBI_NO_PNM
#include <stb_image.h>
