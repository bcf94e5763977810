#pragma once

#include "app/Log.h"
#include "platform/Drawing.h"
#include "platform/Pointer.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantorel {

// The protocol's second level is made of features, each offered by the engine
// and taken up by the script host on its own. A new feature is one row here.
enum class Feature : unsigned {
    Quit = 1u << 0,   // the host may end the game: QUIT
    Input = 1u << 1,  // the engine sends the mouse, typed text and window size: INPUT
    Alpha = 1u << 2,  // the host may fill with opacity: FILL
    Window = 1u << 3, // the host may set the window title: TITLE
};

struct FeatureName {
    Feature feature;
    std::string_view name;
};

inline constexpr FeatureName kFeatureNames[] = {
    {Feature::Quit, "quit"},
    {Feature::Input, "input"},
    {Feature::Alpha, "alpha"},
    {Feature::Window, "window"},
};

using FeatureSet = unsigned;

constexpr FeatureSet Bit(Feature feature)
{
    return static_cast<FeatureSet>(feature);
}

// Every feature this engine knows: what it offers each script host.
inline constexpr FeatureSet kEngineFeatures =
    Bit(Feature::Quit) | Bit(Feature::Input) | Bit(Feature::Alpha) | Bit(Feature::Window);

// The environment variable that carries the offer, and its value for a set:
// "2:" and the feature names joined by commas ("2:quit").
inline constexpr std::string_view kProtocolVariable = "VANTOREL_PROTOCOL";
std::string FormatProtocolOffer(FeatureSet offered);

// The host's answer "PROTOCOL|2|<names>" (names joined by commas, possibly
// none): the named features that were offered, unknown names ignored. Empty
// when the line is not such an answer (another level, a missing field).
std::optional<FeatureSet> ParseProtocolAnswer(std::string_view line, FeatureSet offered);

// A frame holds at most this many rectangles; later ones are dropped, so a
// host that floods a frame that never ends cannot take unbounded memory.
inline constexpr std::size_t kMaxFrameRects = std::size_t{1} << 20;

// What the lines received from the script host have told the engine so far.
struct ProtocolState {
    bool ready = false;                // "READY" seen; never cleared
    bool started = false;              // "STARTED" seen; never cleared
    bool frameEnded = false;           // "END_FRAME" seen since the last FRAME was sent
    std::vector<RectCommand> drawList; // this frame's rectangles, in arrival order

    FeatureSet offered = 0;           // the second-level features offered to the host
    bool answered = false;            // its PROTOCOL answer arrived (before READY)
    FeatureSet agreed = 0;            // what it took up: only these lines are understood
    bool quitRequested = false;       // "QUIT" seen, with the quit feature agreed
    std::optional<std::string> title; // the last "TITLE|" text not yet applied

    // What the host says goes out through here, so a line it repeats in
    // every frame is counted rather than printed each time.
    RepeatedLines log;

    bool Agreed(Feature feature) const { return (agreed & Bit(feature)) != 0; }
};

// Acts on one received line (line feed and one carriage return already
// removed): sets a flag, appends a rectangle, logs a LOG/ERROR line, or logs
// any other non-empty line as "[ScriptHost] <line>". Malformed LOG and RECT
// lines are dropped silently. Second-level lines count only where they were
// negotiated: the PROTOCOL answer before READY to an offer, QUIT once agreed;
// anywhere else they are other lines. Never throws (short of memory
// exhaustion).
void HandleLine(ProtocolState& state, std::string_view line);

// "RECT|x|y|w|h|r|g|b" (a trailing bar allowed) into a command: floats and
// base-10 integers read as in the classic locale whatever the process locale,
// channels reduced to their low 8 bits. Nothing when the line has another
// number of fields or a field does not convert (no number, out of range).
std::optional<RectCommand> ParseRectLine(std::string_view line);

// "FILL|x|y|w|h|r|g|b|a": RECT's fields and rules with an opacity channel.
std::optional<RectCommand> ParseFillLine(std::string_view line);

// A window title is cut to this many bytes, at a character boundary.
inline constexpr std::size_t kMaxTitleBytes = 1024;

// "INPUT|x|y|buttons|wheel|width|height|text" without the line feed: the
// pointer as FRAME writes its delta, the rest in decimal, the text last.
std::string FormatInputLine(const FrameInput& input, std::int32_t width, std::int32_t height);

// Number conversions of RECT fields: leading white space skipped, the longest
// leading number taken, the rest ignored. Empty when no number starts the text
// or it is out of range (float magnitude, or 32-bit signed for integers).
std::optional<float> ParseFloatField(std::string_view text);
std::optional<std::int32_t> ParseIntField(std::string_view text);

// "FRAME|<delta>|<keys>" without the line feed; the delta as printf("%g")
// writes it in the C locale (0.0166667, 0.25, 1e-05, 2).
std::string FormatFrameLine(float delta, std::string_view keys);

// The delta alone, in the same format.
std::string FormatDelta(float delta);

} // namespace Vantorel
