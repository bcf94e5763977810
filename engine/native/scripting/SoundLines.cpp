/*
 * Parses sound lines into requests and queues them in the protocol state until they are taken for
 * playing. The shared line table ties each keyword to a handler and a detail number, which here is
 * the request kind. A caller with only the text has the kind looked up in that table first, while
 * HandleSoundLine is given it and goes straight to parsing.
 */
#include "scripting/SoundLines.h"

#include "scripting/Fields.h"
#include "scripting/Protocol.h"

namespace Vantorel {
namespace {

// The sound rows of the line table, which tell the kind of each keyword.
const LineKind* FindSoundKind(std::string_view line)
{
    // A row counts as a sound row by its handler, not its keyword, so a sound keyword added to the
    // table is recognised without a change here.
    const LineKind* kind = FindLineKind(line);
    return kind != nullptr && kind->handle == HandleSoundLine ? kind : nullptr;
}

} // namespace

bool IsSoundLine(std::string_view line)
{
    return FindSoundKind(line) != nullptr;
}

std::optional<SoundRequest> ParseSoundLine(std::string_view line)
{
    const LineKind* kind = FindSoundKind(line);
    if (kind == nullptr)
        return std::nullopt;
    return ParseSoundLine(static_cast<SoundRequest::Kind>(kind->detail), line);
}

std::optional<SoundRequest> ParseSoundLine(SoundRequest::Kind kind, std::string_view line)
{
    using Kind = SoundRequest::Kind;
    // Fields that a kind does not carry keep their defaults: a Stop request still has volume 1 and
    // pan 0.
    SoundRequest request;
    request.kind = kind;
    std::string_view fields[4];
    std::optional<std::uint32_t> id;
    switch (kind) {
    case Kind::Load:
        // The path is the rest of the line and may hold bars itself: "SOUND|3|a|b.wav" gives id 3
        // and path "a|b.wav".
        if (!SplitFieldsAndRest(line, fields, 2) || !(id = ParseIdField(fields[0])))
            return std::nullopt;
        request.path = std::string(fields[1]);
        break;
    case Kind::Play: {
        if (!SplitFields(line, fields, 4) || !(id = ParseIdField(fields[0])))
            return std::nullopt;
        // Out of range is not malformed: a volume of 9 becomes 4 and a pan of -3 becomes -1.
        const std::optional<float> volume = ParseClampedField(fields[1], 0.0f, kMaxSoundVolume);
        const std::optional<float> pan = ParseClampedField(fields[2], -1.0f, 1.0f);
        const std::optional<std::int32_t> loop = ParseIntField(fields[3]);
        if (!volume || !pan || !loop)
            return std::nullopt;
        request.volume = *volume;
        request.pan = *pan;
        // Only 1 loops; another integer, such as 2, is accepted and plays without looping.
        request.loop = *loop == 1;
        break;
    }
    case Kind::Volume: {
        if (!SplitFields(line, fields, 2) || !(id = ParseIdField(fields[0])))
            return std::nullopt;
        const std::optional<float> volume = ParseClampedField(fields[1], 0.0f, kMaxSoundVolume);
        if (!volume)
            return std::nullopt;
        request.volume = *volume;
        break;
    }
    case Kind::Master: {
        if (!SplitFields(line, fields, 1))
            return std::nullopt;
        const std::optional<float> volume = ParseClampedField(fields[0], 0.0f, kMaxSoundVolume);
        if (!volume)
            return std::nullopt;
        request.volume = *volume;
        // Master has no id, so it must return before the shared ending, which dereferences id.
        return request;
    }
    case Kind::Stop:
    case Kind::Free:
        if (!SplitFields(line, fields, 1) || !(id = ParseIdField(fields[0])))
            return std::nullopt;
        break;
    }
    request.id = static_cast<std::int32_t>(*id);
    return request;
}

bool HandleSoundLine(ProtocolState& state, std::string_view line, unsigned kind)
{
    // When the queue is full the newest request is lost and the waiting ones stay, whatever their
    // kinds.
    if (auto request = ParseSoundLine(static_cast<SoundRequest::Kind>(kind), line);
        request && state.soundRequests.size() < kMaxPendingSoundRequests)
        state.soundRequests.push_back(std::move(*request));
    return true;
}

} // namespace Vantorel
