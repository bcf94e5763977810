// The draw lines on any fields: the input's first byte picks the keyword,
// the rest (cut at line feeds) are lines of that kind, handled with every
// feature agreed. What the list keeps must hold the rules of each kind.
#include "scripting/Protocol.h"
#include "scripting/ShapeLines.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

namespace {

// Reports every write as successful, so the streams stay in a good state while their output is
// dropped.
struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

constexpr std::string_view kKeywords[] = {"TRANSFORM|", "CLIP|",    "BLEND|",  "ANTIALIAS|", "CLEAR|",
                                          "LINE|",      "OUTLINE|", "CIRCLE|", "POLYGON|",   "SPRITE_EX|"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static NullBuffer sink;
    // Runs once per process. The sink is static because the streams keep pointing at it between
    // inputs.
    static const bool silenced = [] {
        std::cout.rdbuf(&sink);
        std::cerr.rdbuf(&sink);
        return true;
    }();
    (void)silenced;
    if (size < 1)
        return 0;
    // The remainder makes every byte value valid: 23 picks entry 3, ANTIALIAS.
    const std::string_view keyword = kKeywords[data[0] % std::size(kKeywords)];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    Vantorel::ProtocolState state;
    state.offered = Vantorel::kEngineFeatures;
    state.answered = true;
    state.agreed = Vantorel::kEngineFeatures;
    state.ready = true;
    // Gives SPRITE_EX lines an image to find, under id 1 only.
    auto image = std::make_shared<Vantorel::Image>();
    image->width = 1;
    image->height = 1;
    image->pixels.assign(1, 0xFFFFFFFFu);
    state.images.Insert(1, std::move(image));

    std::size_t at = 0;
    // The <= lets an empty remainder through as one line holding just the keyword. For "a\nb" the
    // loop handles "a" and "b", then stops at 4.
    while (at <= bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        Vantorel::HandleLine(state, std::string(keyword) + std::string(bytes.substr(at, end - at)));
        at = end + 1;
    }

    const Vantorel::DrawList& list = state.drawList;
    std::size_t points = 0;
    for (const Vantorel::ShapeCommand& shape : list.shapes) {
        for (const float value : shape.values) {
            if (!std::isfinite(value))
                __builtin_trap();
        }
        // State commands are exempt because they draw nothing themselves.
        if (!shape.IsState() && shape.color.a == 0)
            __builtin_trap();
        if (shape.kind == Vantorel::ShapeKind::Polygon) {
            // pointsBegin counts floats, two per point, and polygons lie back to back: after a
            // triangle and a quadrilateral the next begins at 14.
            if (shape.pointCount < 3 || shape.pointCount > 65536 || shape.pointsBegin != points * 2)
                __builtin_trap();
            points += shape.pointCount;
        }
        if (shape.kind == Vantorel::ShapeKind::SpriteEx && !shape.image)
            __builtin_trap();
    }
    // Coordinates left behind by a dropped polygon would break this equality.
    if (points * 2 != list.points.size() || points > Vantorel::kMaxFramePolygonPoints)
        __builtin_trap();
    return 0;
}
