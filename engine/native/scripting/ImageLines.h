#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Vantorel {

struct ProtocolState;

// "IMAGE|<id>|<path>": the id (see ParseIdField) and the path, everything
// after the second bar.
struct ImageLine {
    std::uint32_t id = 0;
    std::string_view path; // a part of the parsed line
};
std::optional<ImageLine> ParseImageLine(std::string_view line);

// "IMAGE_FREE|<id>" (a trailing bar allowed): the id.
std::optional<std::uint32_t> ParseImageFreeLine(std::string_view line);

// What an IMAGE or IMAGE_FREE line asks of the image store, queued by
// HandleLine (which reads no file) for PerformImageRequests.
struct ImageRequest {
    std::uint32_t id = 0;
    bool load = false; // else free
    std::string path;
};

// IMAGE and IMAGE_FREE lines: each queues its request; a malformed line is
// dropped. True: the line is taken.
bool HandleImageLoadLine(ProtocolState& state, std::string_view line, unsigned detail);
bool HandleImageFreeLine(ProtocolState& state, std::string_view line, unsigned detail);

// Carries out the queued requests in order: loads (paths relative to root)
// and frees in the state's image store; each failed load logs its one error
// line through the state's log.
void PerformImageRequests(ProtocolState& state, const std::filesystem::path& root);

} // namespace Vantorel
