/*
 * Dispatches each line from the script host. HandleLine finds the row for the line's keyword in
 * kLineKinds, checks that the features the row needs were agreed, and calls the row's handler,
 * which records the outcome in the shared ProtocolState. A line with no row, without its features
 * or refused by its handler is logged as ordinary host output. The PROTOCOL answer has to arrive
 * before READY, since it sets the agreed features that the optional rows depend on.
 */
#include "scripting/Protocol.h"

#include "app/Log.h"

namespace Vantorel {
namespace {

bool HandleReady(ProtocolState& state, std::string_view, unsigned)
{
    // This also closes two windows: later errors are no longer kept as startup errors, and a
    // PROTOCOL answer is no longer accepted.
    state.ready = true;
    return true;
}

bool HandleStarted(ProtocolState& state, std::string_view, unsigned)
{
    state.started = true;
    return true;
}

bool HandleEndFrame(ProtocolState& state, std::string_view, unsigned)
{
    state.frameEnded = true;
    return true;
}

// "LOG|<level>|<message>" and "NOTICE|<level>|<message>": nothing without the
// second bar; the level exact and case-sensitive, anything else is Info.
// Notices are the host's own events, never folded as repeats.
void WriteLogLine(RepeatedLines& log, std::string_view line, bool notice)
{
    // The message is the rest of the line, so its own bars survive: "LOG|Warn|a|b" logs "a|b" as a
    // warning.
    std::string_view fields[2];
    if (!SplitFieldsAndRest(line, fields))
        return;
    const LogLevel level = fields[0] == "Warn"    ? LogLevel::Warn
                           : fields[0] == "Error" ? LogLevel::Error
                                                  : LogLevel::Info;
    const std::string message(fields[1]);
    if (notice)
        log.WriteEvent(level, message);
    else
        log.Write(level, message);
}

bool HandleLog(ProtocolState& state, std::string_view line, unsigned)
{
    // The line counts as taken even when WriteLogLine drops it, so a LOG line without its second
    // bar leaves no trace in the log.
    WriteLogLine(state.log, line, false);
    return true;
}

bool HandleNotice(ProtocolState& state, std::string_view line, unsigned)
{
    // NOTICE has no feature bit of its own; what it needs is an accepted answer, even one that
    // names no feature. Before that the line is logged as plain output.
    if (!state.answered)
        return false;
    WriteLogLine(state.log, line, true);
    return true;
}

bool HandleError(ProtocolState& state, std::string_view line, unsigned)
{
    // FindLineKind has already made sure that a bar follows the keyword, so find succeeds and the
    // message is everything after that bar, further bars included.
    state.lastError.assign(line.substr(line.find('|') + 1));
    ++state.errors;
    // The startup list is bounded both in entries and in bytes per entry, while lastError and the
    // log get the full text.
    if (!state.ready && state.startupErrors.size() < kMaxStartupErrors)
        state.startupErrors.emplace_back(CutAtCharacter(state.lastError, kMaxStartupErrorBytes));
    state.log.Write(LogLevel::Error, state.lastError);
    return true;
}

// Counts only once, before READY, as the answer to an offer.
bool HandleProtocolAnswer(ProtocolState& state, std::string_view line, unsigned)
{
    if (state.ready || state.answered || state.offered == 0)
        return false;
    const std::optional<FeatureSet> agreed = ParseProtocolAnswer(line, state.offered);
    // A malformed answer leaves `answered` unset, so a well-formed one may still follow before
    // READY.
    if (!agreed)
        return false;
    state.answered = true;
    // ParseProtocolAnswer has masked this with the offer, so the host cannot switch on a feature
    // it was not offered.
    state.agreed = *agreed;
    return true;
}

bool HandleQuit(ProtocolState& state, std::string_view, unsigned)
{
    state.quitRequested = true;
    return true;
}

bool HandleTitle(ProtocolState& state, std::string_view line, unsigned)
{
    // The cut falls on a character boundary, so a long title does not end in a broken UTF-8
    // sequence.
    state.title = std::string(CutAtCharacter(line.substr(line.find('|') + 1), kMaxTitleBytes));
    return true;
}

// The table stores the kind as a plain unsigned `detail`, which HandleLine passes on; this lets
// one handler serve all the sound rows.
constexpr unsigned SoundKind(SoundRequest::Kind kind)
{
    return static_cast<unsigned>(kind);
}

// The same for shapes: HandleShapeLine learns from this number which keyword matched.
constexpr unsigned ShapeDetail(ShapeKind kind)
{
    return static_cast<unsigned>(kind);
}

// With no bits needed, the test in HandleLine is true whatever was agreed, so these rows work even
// for a host that never answers the offer.
constexpr FeatureSet kBase = 0;
constexpr FeatureSet kDraw = Bit(Feature::Draw);
using Form = LineForm;
using Sound = SoundRequest::Kind;

// Every line the host may send. RECT lines are nearly all the traffic, then
// sprites, fills and texts, so those rows come first; no line matches two
// rows, so the order changes no outcome.
constexpr LineKind kLineKinds[] = {
    {"RECT", Form::Fields, kBase, HandleRectLine},
    {"SPRITE", Form::Fields, Bit(Feature::Image), HandleSpriteLine},
    {"FILL", Form::Fields, Bit(Feature::Alpha), HandleFillLine},
    {"TEXT", Form::Fields, Bit(Feature::Text), HandleTextLine},
    {"SPRITE_EX", Form::Fields, kDraw | Bit(Feature::Image), HandleShapeLine,
     ShapeDetail(ShapeKind::SpriteEx)},
    {"LINE", Form::Fields, kDraw, HandleShapeLine, ShapeDetail(ShapeKind::Line)},
    {"TRANSFORM", Form::Fields, kDraw, HandleShapeLine, ShapeDetail(ShapeKind::Transform)},
    {"CIRCLE", Form::Fields, kDraw, HandleShapeLine, ShapeDetail(ShapeKind::Circle)},
    {"OUTLINE", Form::Fields, kDraw, HandleShapeLine, ShapeDetail(ShapeKind::Outline)},
    {"POLYGON", Form::Fields, kDraw, HandleShapeLine, ShapeDetail(ShapeKind::Polygon)},
    {"CLIP", Form::Fields, kDraw, HandleShapeLine, ShapeDetail(ShapeKind::Clip)},
    {"BLEND", Form::Fields, kDraw, HandleShapeLine, ShapeDetail(ShapeKind::Blend)},
    {"ANTIALIAS", Form::Fields, kDraw, HandleShapeLine, ShapeDetail(ShapeKind::Antialias)},
    {"CLEAR", Form::Fields, kDraw, HandleShapeLine, ShapeDetail(ShapeKind::Clear)},
    {"END_FRAME", Form::Token, kBase, HandleEndFrame},
    {"READY", Form::Token, kBase, HandleReady},
    {"STARTED", Form::Token, kBase, HandleStarted},
    {"LOG", Form::Fields, kBase, HandleLog},
    {"ERROR", Form::Fields, kBase, HandleError},
    {"PROTOCOL", Form::Fields, kBase, HandleProtocolAnswer},
    {"NOTICE", Form::Fields, kBase, HandleNotice},
    {"QUIT", Form::Token, Bit(Feature::Quit), HandleQuit},
    {"TITLE", Form::Fields, Bit(Feature::Window), HandleTitle},
    {"IMAGE", Form::Fields, Bit(Feature::Image), HandleImageLoadLine},
    {"IMAGE_FREE", Form::Fields, Bit(Feature::Image), HandleImageFreeLine},
    {"SOUND", Form::Fields, Bit(Feature::Sound), HandleSoundLine, SoundKind(Sound::Load)},
    {"PLAY", Form::Fields, Bit(Feature::Sound), HandleSoundLine, SoundKind(Sound::Play)},
    {"STOP", Form::Fields, Bit(Feature::Sound), HandleSoundLine, SoundKind(Sound::Stop)},
    {"VOLUME", Form::Fields, Bit(Feature::Sound), HandleSoundLine, SoundKind(Sound::Volume)},
    {"MASTER", Form::Fields, Bit(Feature::Sound), HandleSoundLine, SoundKind(Sound::Master)},
    {"SOUND_FREE", Form::Fields, Bit(Feature::Sound), HandleSoundLine, SoundKind(Sound::Free)},
};

// Byte by byte: keywords are a few bytes long, shorter than a call to memcmp.
bool Matches(const LineKind& kind, std::string_view line)
{
    const std::size_t length = kind.keyword.size();
    // A token must be the whole line, so "READY|" is not READY. Other keywords need a bar directly
    // after them, which keeps SPRITE from matching a SPRITE_EX line. The size is tested first, so
    // line[length] is never read out of bounds.
    if (kind.form == Form::Token ? line.size() != length : line.size() <= length || line[length] != '|')
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (line[i] != kind.keyword[i])
            return false;
    }
    return true;
}

} // namespace

// The result points into the constant table, so it stays valid for the whole run; null means that
// no keyword matched.
const LineKind* FindLineKind(std::string_view line)
{
    for (const LineKind& kind : kLineKinds) {
        if (Matches(kind, line))
            return &kind;
    }
    return nullptr;
}

void HandleLine(ProtocolState& state, std::string_view line)
{
    // A row's needed bits must all be agreed: SPRITE_EX needs both Draw and Image, so Image alone
    // is not enough. The handler is called last in the condition, so it changes no state for a
    // line whose features were not agreed.
    const LineKind* kind = FindLineKind(line);
    // A second-level line that was not agreed is another line.
    if (kind != nullptr && (state.agreed & kind->needs) == kind->needs &&
        kind->handle(state, line, kind->detail))
        return;
    // Empty lines are dropped here; other unclaimed lines are logged with a prefix that marks them
    // as the host's own output.
    if (!line.empty())
        state.log.Write(LogLevel::Info, "[ScriptHost] " + std::string(line));
}

} // namespace Vantorel
