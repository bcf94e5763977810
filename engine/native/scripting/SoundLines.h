#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vantorel {

struct ProtocolState;

// One sound line from the host, parsed: SOUND, PLAY, STOP, VOLUME, MASTER,
// SOUND_FREE. Volumes are clamped to [0, 4] and pans to [-1, 1].
struct SoundRequest {
    enum class Kind : std::uint8_t { Load, Play, Stop, Volume, Master, Free };
    Kind kind = Kind::Stop;
    std::int32_t id = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    bool loop = false;
    std::string path; // Load: everything after the second bar
};

inline constexpr float kMaxSoundVolume = 4.0f;

// At most this many sound lines wait to be acted on; later ones are dropped.
inline constexpr std::size_t kMaxPendingSoundRequests = 4096;

// True when the line starts with one of the six sound keywords and its bar.
bool IsSoundLine(std::string_view line);

// The request, or nothing for a malformed line: another field count, an id
// that is not one (see ParseIdField), a number that does not convert, NaN
// or an infinity. A bar at the very end adds no empty field (except after
// SOUND's path, which is the rest of the line).
std::optional<SoundRequest> ParseSoundLine(std::string_view line);

// The same for a line known to be of the kind (its keyword is not looked at).
std::optional<SoundRequest> ParseSoundLine(SoundRequest::Kind kind, std::string_view line);

// Queues the line's request, of the kind `kind` (a SoundRequest::Kind), for
// the owner of the audio; a malformed line is dropped. True: the line is taken.
bool HandleSoundLine(ProtocolState& state, std::string_view line, unsigned kind);

} // namespace Vantorel
