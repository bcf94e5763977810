#pragma once

#include "render/Image.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Vantorel {

// At most this many images are loaded at a time, and this many bytes of
// their pixels (4 a pixel).
inline constexpr std::size_t kMaxImages = 65536;
inline constexpr std::size_t kMaxImageBytes = std::size_t{1} << 30;

// An image file larger than this is not read: no image within the size limit
// needs as much (an uncompressed 8192 x 8192 one is 256 MiB).
inline constexpr std::size_t kMaxImageFileBytes = std::size_t{288} << 20;

// The images a game has loaded, by the id it chose for each.
class ImageStore {
  public:
    // Loads the file as image `id`, replacing what the id held: path is UTF-8,
    // relative to root or absolute. Nothing on success; else the id holds no
    // image and the text of the error line to log:
    //   Cannot load image "<path>": <reason>.
    // with the reason "not found", "not a file", "not an image",
    // "too large (<w>x<h>, the limit is 8192x8192)" or "out of image memory"
    // (beyond kMaxImages or kMaxImageBytes). The size is read from the header
    // and checked before anything is decoded.
    std::optional<std::string> Load(std::uint32_t id, std::string_view path,
                                    const std::filesystem::path& root);

    // Load from bytes already in memory; the same checks and messages.
    std::optional<std::string> LoadBytes(std::uint32_t id, std::string_view path, const std::uint8_t* data,
                                         std::size_t size);

    // Takes the decoded image as `id`, replacing what the id held; false (the
    // id then holds nothing) when it would pass either limit.
    bool Insert(std::uint32_t id, ImageRef image);

    // Frees the id's image (sprites already given it still draw it).
    void Free(std::uint32_t id);

    // The id's image, or null.
    ImageRef Find(std::uint32_t id) const
    {
        const auto found = images.find(id);
        return found == images.end() ? nullptr : found->second;
    }

    std::size_t Count() const { return images.size(); }
    std::size_t Bytes() const { return bytes; }

  private:
    std::unordered_map<std::uint32_t, ImageRef> images;
    std::size_t bytes = 0; // the pixels of the images held
};

} // namespace Vantorel
