#pragma once

#include "app/Log.h"
#include "image/ImageStore.h"
#include "input/Mouse.h"
#include "render/DrawList.h"
#include "scripting/ImageLines.h"
#include "scripting/SoundLines.h"
#include "text/TextLayout.h"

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
    Text = 1u << 4,   // the engine sends its font's advances (FONT, ADVANCES); the host may draw TEXT
    Image = 1u << 5,  // the host may load, free and draw images: IMAGE, IMAGE_FREE, SPRITE
    Sound = 1u << 6,  // the host may load and play sounds: SOUND, PLAY, STOP, VOLUME, MASTER, SOUND_FREE
    Keys = 1u << 7,   // the engine sends each key's presses and auto-repeats since the last frame: KEYS
};

struct FeatureName {
    Feature feature;
    std::string_view name;
};

inline constexpr FeatureName kFeatureNames[] = {
    {Feature::Quit, "quit"},     {Feature::Input, "input"}, {Feature::Alpha, "alpha"},
    {Feature::Window, "window"}, {Feature::Text, "text"},   {Feature::Image, "image"},
    {Feature::Sound, "sound"},   {Feature::Keys, "keys"},
};

using FeatureSet = unsigned;

constexpr FeatureSet Bit(Feature feature)
{
    return static_cast<FeatureSet>(feature);
}

// Every feature this engine knows: what it offers each script host.
inline constexpr FeatureSet kEngineFeatures = Bit(Feature::Quit) | Bit(Feature::Input) | Bit(Feature::Alpha) |
                                              Bit(Feature::Window) | Bit(Feature::Text) |
                                              Bit(Feature::Image) | Bit(Feature::Sound) | Bit(Feature::Keys);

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

// A frame holds at most this many TEXT lines and this much of their text.
inline constexpr std::size_t kMaxFrameTexts = std::size_t{1} << 16;
inline constexpr std::size_t kMaxFrameTextBytes = std::size_t{16} << 20;

// The text of one TEXT line is cut to this many bytes, at a character boundary.
inline constexpr std::size_t kMaxTextBytes = 4096;

// At most this many sound lines wait to be acted on; later ones are dropped.
inline constexpr std::size_t kMaxPendingSoundRequests = 4096;

// The ERROR lines before READY kept for the window (the first ones, each cut),
// so a failed start shows what the host said went wrong.
inline constexpr std::size_t kMaxStartupErrors = 8;
inline constexpr std::size_t kMaxStartupErrorBytes = 1024;

// At most this many load failures wait to be shown in the window.
inline constexpr std::size_t kMaxPendingFileErrors = 64;

// A file the game asked for that could not be loaded, and the line logged.
struct FileError {
    std::string path;
    std::string message;
};

// What the lines received from the script host have told the engine so far.
struct ProtocolState {
    bool ready = false;      // "READY" seen; never cleared
    bool started = false;    // "STARTED" seen; never cleared
    bool frameEnded = false; // "END_FRAME" seen since the last FRAME was sent
    DrawList drawList;       // this frame's drawing, in arrival order

    FeatureSet offered = 0;           // the second-level features offered to the host
    bool answered = false;            // its PROTOCOL answer arrived (before READY)
    FeatureSet agreed = 0;            // what it took up: only these lines are understood
    bool quitRequested = false;       // "QUIT" seen, with the quit feature agreed
    std::optional<std::string> title; // the last "TITLE|" text not yet applied

    ImageStore images;                       // the images loaded so far, by id
    std::vector<ImageRequest> imageRequests; // IMAGE / IMAGE_FREE lines not yet carried out

    // Sound lines not yet acted on; the owner of the audio takes them as each
    // line is handled, so they act at once rather than at the frame's end.
    std::vector<SoundRequest> soundRequests;

    std::uint64_t errors = 0;               // "ERROR|" lines seen
    std::string lastError;                  // the text of the last of them
    std::vector<std::string> startupErrors; // those before READY (see kMaxStartupErrors)
    std::vector<FileError> fileErrors;      // image loads that failed, not yet taken

    // What the host says goes out through here, so a line it repeats in
    // every frame is counted rather than printed each time.
    RepeatedLines log;

    bool Agreed(Feature feature) const { return (agreed & Bit(feature)) != 0; }
};

// Acts on one received line (line feed and one carriage return already
// removed): sets a flag, appends a drawing command, logs a LOG/ERROR line, or logs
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

// "TEXT|x|y|size|r|g|b|a|text": three floats and four channels as in FILL,
// then everything after the eighth bar as the text. Nothing for fewer fields,
// a number that does not convert, or a size that is not within
// [0, kMaxTextSize]. The text is cut to kMaxTextBytes.
struct TextLine {
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    Color color;
    std::string_view text; // a part of the parsed line
};
std::optional<TextLine> ParseTextLine(std::string_view line);

// The longest start of the text of at most `limit` bytes that ends at a
// character boundary (a UTF-8 sequence is never split).
std::string_view CutAtCharacter(std::string_view text, std::size_t limit);

// The lines that tell a host the font's advances: "FONT|<fallback>|<name>",
// then "ADVANCES|<first>|<a>,<a>,..." for each run of at most 256
// consecutive codepoints; each line ends with a line feed.
std::string FormatFontLines(const FontAdvances& font);

// A window title is cut to this many bytes, at a character boundary.
inline constexpr std::size_t kMaxTitleBytes = 1024;

// "INPUT|x|y|buttons|wheel|width|height|text" without the line feed: the
// pointer as FRAME writes its delta, the rest in decimal, the text last.
std::string FormatInputLine(const MouseInput& input, std::int32_t width, std::int32_t height);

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
