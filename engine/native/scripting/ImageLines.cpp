/*
 * Parses the image lines and queues what they ask in the protocol state, where
 * PerformImageRequests later carries it out. Loads and frees share one queue, so a free followed
 * by a load of the same id takes effect in the order the lines arrived.
 */
#include "scripting/ImageLines.h"

#include "scripting/Fields.h"
#include "scripting/Protocol.h"

namespace Vantorel {

std::optional<ImageLine> ParseImageLine(std::string_view line)
{
    std::string_view fields[2];
    if (!SplitFieldsAndRest(line, fields))
        return std::nullopt;
    const std::optional<std::uint32_t> id = ParseIdField(fields[0]);
    if (!id)
        return std::nullopt;
    return ImageLine{*id, fields[1]};
}

std::optional<std::uint32_t> ParseImageFreeLine(std::string_view line)
{
    std::string_view fields[1];
    if (!SplitFields(line, fields))
        return std::nullopt;
    return ParseIdField(fields[0]);
}

bool HandleImageLoadLine(ProtocolState& state, std::string_view line, unsigned)
{
    // The path is copied because ImageLine only views the line. A malformed line still returns
    // true, which keeps HandleLine from logging it as ordinary output.
    if (const std::optional<ImageLine> image = ParseImageLine(line))
        state.imageRequests.push_back(ImageRequest{image->id, true, std::string(image->path)});
    return true;
}

bool HandleImageFreeLine(ProtocolState& state, std::string_view line, unsigned)
{
    if (const std::optional<std::uint32_t> id = ParseImageFreeLine(line))
        state.imageRequests.push_back(ImageRequest{*id, false, {}});
    return true;
}

void PerformImageRequests(ProtocolState& state, const std::filesystem::path& root)
{
    for (const ImageRequest& request : state.imageRequests) {
        if (!request.load) {
            state.images.Free(request.id);
        } else if (const std::optional<std::string> error =
                       state.images.Load(request.id, request.path, root)) {
            // Each failure is logged, but fileErrors stops growing at its limit and later entries
            // are left out.
            state.log.Write(LogLevel::Error, *error);
            if (state.fileErrors.size() < kMaxPendingFileErrors)
                state.fileErrors.push_back(FileError{request.path, *error});
        }
    }
    // Cleared only after the loop, which holds references into this vector.
    state.imageRequests.clear();
}

} // namespace Vantorel
