/*
 * Loads image files into a table keyed by id and keeps the image count and the total of pixel
 * bytes within fixed limits. Load turns a path into bytes for LoadBytes, which checks the size in
 * the header, decodes, and hands the result to Insert. The table and the byte total change only in
 * Insert and Free, which keep the two in step. Loading and inserting both free the id first, so a
 * failure leaves it empty instead of holding the old image.
 */
#include "image/ImageStore.h"

#include "image/ImageDecoder.h"
#include "platform/FileRead.h"

#include <memory>
#include <new>
#include <vector>

namespace Vantorel {
namespace {

std::size_t PixelBytes(std::int64_t width, std::int64_t height)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

std::string Failure(std::string_view path, const std::string& reason)
{
    return "Cannot load image \"" + std::string(path) + "\": " + reason + ".";
}

const char* const kOutOfMemory = "out of image memory";

} // namespace

std::optional<std::string> ImageStore::Load(std::uint32_t id, std::string_view path,
                                            const std::filesystem::path& root)
{
    Free(id);
    // A NUL would end the name early at the system call: no such file.
    if (path.find('\0') != std::string_view::npos)
        return Failure(path, "not found");
    if (images.size() >= kMaxImages)
        return Failure(path, kOutOfMemory);
    // Going through u8string makes the path read as UTF-8 whatever the platform's narrow encoding
    // is.
    std::filesystem::path file(std::u8string(path.begin(), path.end()));
    if (file.is_relative())
        file = root / file;
    std::vector<std::uint8_t> data;
    FileReadError error = FileReadError::None;
    ReadWholeFile(file, kMaxImageFileBytes, data, error);
    switch (error) {
    case FileReadError::None:
        break;
    case FileReadError::NotFound:
    case FileReadError::Unreadable:
        return Failure(path, "not found");
    case FileReadError::NotAFile:
        return Failure(path, "not a file");
    case FileReadError::TooLarge:
        return Failure(path, kOutOfMemory);
    }
    return LoadBytes(id, path, data.data(), data.size());
}

std::optional<std::string> ImageStore::LoadBytes(std::uint32_t id, std::string_view path,
                                                 const std::uint8_t* data, std::size_t size)
{
    Free(id);
    const std::optional<ImageSize> header = ReadImageSize(data, size);
    if (!header)
        return Failure(path, "not an image");
    if (header->width > kMaxImageSide || header->height > kMaxImageSide)
        return Failure(path, "too large (" + std::to_string(header->width) + "x" +
                                 std::to_string(header->height) + ", the limit is 8192x8192)");
    // Tested before decoding, so an image over budget costs no pixel memory. Four 8192 x 8192
    // images of 268435456 bytes each reach the limit exactly and fit; one more pixel is refused.
    if (images.size() >= kMaxImages || bytes + PixelBytes(header->width, header->height) > kMaxImageBytes)
        return Failure(path, kOutOfMemory);
    try {
        auto image = std::make_shared<Image>();
        switch (DecodeImage(data, size, *image)) {
        case DecodeError::None:
            break;
        case DecodeError::NotAnImage:
            return Failure(path, "not an image");
        case DecodeError::OutOfMemory:
            return Failure(path, kOutOfMemory);
        }
        // The header and the decoder agree for every file seen; this keeps
        // the limit if one ever does not.
        if (image->width > kMaxImageSide || image->height > kMaxImageSide)
            return Failure(path, "too large (" + std::to_string(image->width) + "x" +
                                     std::to_string(image->height) + ", the limit is 8192x8192)");
        if (!Insert(id, std::move(image)))
            return Failure(path, kOutOfMemory);
    } catch (const std::bad_alloc&) {
        return Failure(path, kOutOfMemory);
    }
    return std::nullopt;
}

bool ImageStore::Insert(std::uint32_t id, ImageRef image)
{
    // Freeing first takes the old image out of both limits, so a replacement is measured only
    // against the other ids.
    Free(id);
    if (!image)
        return true;
    const std::size_t size = PixelBytes(image->width, image->height);
    if (images.size() >= kMaxImages || bytes + size > kMaxImageBytes)
        return false;
    // The total grows only after emplace, which can throw for lack of memory; bytes then still
    // matches the table.
    images.emplace(id, std::move(image));
    bytes += size;
    return true;
}

void ImageStore::Free(std::uint32_t id)
{
    const auto found = images.find(id);
    if (found == images.end())
        return;
    // The size is worked out again from the image, so its width and height must not change while
    // it is held. This comes before erase, which invalidates found.
    bytes -= PixelBytes(found->second->width, found->second->height);
    images.erase(found);
}

} // namespace Vantorel
