/*
 * Turns one text line from the host into a SoundRequest, or into nothing when a part of it is
 * malformed. The table kKeywords serves both public functions and gives the kind and the field
 * count a line must have. SOUND leaves early through its own branch, because its path may contain
 * bars; the other lines are cut into fields, counted, then read in the order id, volume, pan,
 * loop, as far as the kind has them. No state is kept between calls.
 */
#include "scripting/SoundLines.h"

#include "scripting/Protocol.h"

#include <cmath>
#include <vector>

namespace Vantorel {
namespace {

struct Keyword {
    std::string_view prefix; // with its bar
    SoundRequest::Kind kind;
    std::size_t fields; // after the keyword
};

// Since each prefix ends in its bar, SOUND_FREE|7 cannot match SOUND| and the order of the rows
// does not matter.
constexpr Keyword kKeywords[] = {
    {"SOUND|", SoundRequest::Kind::Load, 2},    {"PLAY|", SoundRequest::Kind::Play, 4},
    {"STOP|", SoundRequest::Kind::Stop, 1},     {"VOLUME|", SoundRequest::Kind::Volume, 2},
    {"MASTER|", SoundRequest::Kind::Master, 1}, {"SOUND_FREE|", SoundRequest::Kind::Free, 1},
};

const Keyword* FindKeyword(std::string_view line)
{
    for (const Keyword& keyword : kKeywords) {
        if (line.substr(0, keyword.prefix.size()) == keyword.prefix)
            return &keyword;
    }
    return nullptr;
}

// Decimal digits only, 1 to 2147483647.
std::optional<std::int32_t> ParseId(std::string_view text)
{
    // Ten digits at most keep the sum below 10^10, well inside 64 bits. Leading zeros count
    // towards the ten.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// A float as RECT reads it, finite, clamped to [low, high].
std::optional<float> ParseClamped(std::string_view text, float low, float high)
{
    const std::optional<float> value = ParseFloatField(text);
    // NaN has to go before the clamp: both comparisons are false for it, so it would come back
    // unchanged.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return *value < low ? low : *value > high ? high : *value;
}

} // namespace

bool IsSoundLine(std::string_view line)
{
    return FindKeyword(line) != nullptr;
}

std::optional<SoundRequest> ParseSoundLine(std::string_view line)
{
    const Keyword* keyword = FindKeyword(line);
    if (keyword == nullptr)
        return std::nullopt;
    std::string_view rest = line.substr(keyword->prefix.size());
    SoundRequest request;
    request.kind = keyword->kind;

    if (keyword->kind == SoundRequest::Kind::Load) {
        // Only the first bar splits: SOUND|3|a|b.wav gives id 3 and the path a|b.wav. An empty
        // path is accepted.
        const std::size_t bar = rest.find('|');
        if (bar == std::string_view::npos)
            return std::nullopt;
        const std::optional<std::int32_t> id = ParseId(rest.substr(0, bar));
        if (!id)
            return std::nullopt;
        request.id = *id;
        request.path = std::string(rest.substr(bar + 1));
        return request;
    }

    // The fields, a bar at the very end taking no field of its own.
    if (!rest.empty() && rest.back() == '|')
        rest.remove_suffix(1);
    std::string_view fields[4];
    std::size_t count = 0;
    for (;;) {
        const std::size_t bar = rest.find('|');
        // Checked before the write, which keeps count within the four slots. STOP|5|| loses one
        // bar above, stores 5, then stops here at its empty second field.
        if (count == keyword->fields)
            return std::nullopt; // more fields
        fields[count++] = rest.substr(0, bar);
        if (bar == std::string_view::npos)
            break;
        rest.remove_prefix(bar + 1);
    }
    if (count != keyword->fields)
        return std::nullopt;

    std::size_t next = 0;
    if (keyword->kind != SoundRequest::Kind::Master) {
        const std::optional<std::int32_t> id = ParseId(fields[next++]);
        if (!id)
            return std::nullopt;
        request.id = *id;
    }
    if (keyword->kind == SoundRequest::Kind::Play || keyword->kind == SoundRequest::Kind::Volume ||
        keyword->kind == SoundRequest::Kind::Master) {
        const std::optional<float> volume = ParseClamped(fields[next++], 0.0f, kMaxSoundVolume);
        if (!volume)
            return std::nullopt;
        request.volume = *volume;
    }
    if (keyword->kind == SoundRequest::Kind::Play) {
        const std::optional<float> pan = ParseClamped(fields[next++], -1.0f, 1.0f);
        const std::optional<std::int32_t> loop = ParseIntField(fields[next++]);
        if (!pan || !loop)
            return std::nullopt;
        request.pan = *pan;
        // Any integer that parses is accepted, but 1 alone turns looping on.
        request.loop = *loop == 1;
    }
    return request;
}

} // namespace Vantorel
