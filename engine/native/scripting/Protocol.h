#pragma once

// The front of the script host protocol: what the lines received so far have
// told the engine, and the one function every received line goes through.
// The headers of each group of lines come with it.
#include "app/Log.h"
#include "image/ImageStore.h"
#include "render/DrawList.h"
#include "scripting/DrawLines.h"
#include "scripting/EngineLines.h"
#include "scripting/Fields.h"
#include "scripting/ImageLines.h"
#include "scripting/RectLine.h"
#include "scripting/ShapeLines.h"
#include "scripting/SoundLines.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantorel {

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

// A window title is cut to this many bytes, at a character boundary.
inline constexpr std::size_t kMaxTitleBytes = 1024;

// How a line kind is told from others: a line that is its keyword alone
// ("READY"), or its keyword, a bar and fields ("RECT|...").
enum class LineForm { Token, Fields };

// One kind of line the host may send. Every kind is one row of the table
// HandleLine dispatches through; a new line kind is a new row.
struct LineKind {
    std::string_view keyword;
    LineForm form;
    FeatureSet needs; // the features both sides must have agreed on; 0 for a base-level line
    // Acts on the line. False when the line is to be handled as any other
    // line (a PROTOCOL answer after READY, a NOTICE from a host that did not
    // answer the offer).
    bool (*handle)(ProtocolState& state, std::string_view line, unsigned detail);
    unsigned detail = 0; // for a handler shared by several keywords: which one
};

// The row whose keyword and form the line has, or null. No line has two.
const LineKind* FindLineKind(std::string_view line);

} // namespace Vantorel
