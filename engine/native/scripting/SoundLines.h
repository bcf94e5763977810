#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vantorel {

// One sound line from the host, parsed: SOUND, PLAY, STOP, VOLUME, MASTER,
// SOUND_FREE. Volumes are clamped to [0, 4] and pans to [-1, 1].
struct SoundRequest {
    enum class Kind { Load, Play, Stop, Volume, Master, Free };
    Kind kind = Kind::Stop;
    std::int32_t id = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    bool loop = false;
    std::string path; // Load: everything after the second bar
};

inline constexpr float kMaxSoundVolume = 4.0f;

// True when the line starts with one of the six sound keywords and its bar.
bool IsSoundLine(std::string_view line);

// The request, or nothing for a malformed line: another field count, an id
// that is not decimal 1 to 2147483647, a number that does not convert, NaN
// or an infinity. A bar at the very end adds no empty field (except after
// SOUND's path, which is the rest of the line).
std::optional<SoundRequest> ParseSoundLine(std::string_view line);

} // namespace Vantorel
