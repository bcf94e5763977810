#pragma once

// The lines the engine writes to the script host (FRAME, INPUT, FONT and
// ADVANCES, the offer of the second level) and the answer to the offer.
#include "input/Mouse.h"
#include "text/TextLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vantorel {

// The protocol's second level is made of features, each offered by the engine
// and taken up by the script host on its own. A new feature is one row here.
enum class Feature : unsigned {
    Quit = 1u << 0,   // the host may end the game: QUIT
    Input = 1u << 1,  // the engine sends the mouse, typed text and window size: INPUT
    Alpha = 1u << 2,  // the host may fill with opacity: FILL
    Window = 1u << 3, // the host may set the window title: TITLE
    Text = 1u << 4,   // the engine sends its font's advances (FONT, ADVANCES); the host may draw TEXT
    Image = 1u << 5,  // the host may load, free and draw images: IMAGE, IMAGE_FREE, SPRITE
    Sound = 1u << 6,  // the host may load and play sounds: SOUND, PLAY, STOP, VOLUME, MASTER, SOUND_FREE
    Keys = 1u << 7,   // the engine sends each key's presses and auto-repeats since the last frame: KEYS
    Draw = 1u << 8,   // the host may set a transform, clip and blend mode and draw shapes (see "Drawing")
};

struct FeatureName {
    Feature feature;
    std::string_view name;
};

inline constexpr FeatureName kFeatureNames[] = {
    {Feature::Quit, "quit"},     {Feature::Input, "input"}, {Feature::Alpha, "alpha"},
    {Feature::Window, "window"}, {Feature::Text, "text"},   {Feature::Image, "image"},
    {Feature::Sound, "sound"},   {Feature::Keys, "keys"},   {Feature::Draw, "draw"},
};

using FeatureSet = unsigned;

constexpr FeatureSet Bit(Feature feature)
{
    return static_cast<FeatureSet>(feature);
}

// Every feature this engine knows: what it offers each script host.
inline constexpr FeatureSet kEngineFeatures =
    Bit(Feature::Quit) | Bit(Feature::Input) | Bit(Feature::Alpha) | Bit(Feature::Window) |
    Bit(Feature::Text) | Bit(Feature::Image) | Bit(Feature::Sound) | Bit(Feature::Keys) | Bit(Feature::Draw);

// The environment variable that carries the offer, and its value for a set:
// "2:" and the feature names joined by commas ("2:quit").
inline constexpr std::string_view kProtocolVariable = "VANTOREL_PROTOCOL";
std::string FormatProtocolOffer(FeatureSet offered);

// The host's answer "PROTOCOL|2|<names>" (names joined by commas, possibly
// none): the named features that were offered, unknown names ignored. Empty
// when the line is not such an answer (another level, a missing field).
std::optional<FeatureSet> ParseProtocolAnswer(std::string_view line, FeatureSet offered);

// The lines that tell a host the font's advances: "FONT|<fallback>|<name>",
// then "ADVANCES|<first>|<a>,<a>,..." for each run of at most 256
// consecutive codepoints; each line ends with a line feed.
std::string FormatFontLines(const FontAdvances& font);

// "INPUT|x|y|buttons|wheel|width|height|text" without the line feed: the
// pointer as FRAME writes its delta, the rest in decimal, the text last.
std::string FormatInputLine(const MouseInput& input, std::int32_t width, std::int32_t height);

// "FRAME|<delta>|<keys>" without the line feed; the delta as printf("%g")
// writes it in the C locale (0.0166667, 0.25, 1e-05, 2).
std::string FormatFrameLine(float delta, std::string_view keys);

// The delta alone, in the same format.
std::string FormatDelta(float delta);

} // namespace Vantorel
