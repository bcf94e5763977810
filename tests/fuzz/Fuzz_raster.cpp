// The shape and sprite rasterisers against their slow references on shapes
// made from any bytes: a polygon (or circle, outline, line) through a
// transform into a clip, filled with and without antialiasing, and a turned
// sprite in every blend mode. Antialiased coverage stays within two levels of
// the reference wherever the reference finds one winding value besides 0
// (and full where it finds no 0); hard edges and sprites are exact (hard
// edges but for centres a rounding away from an edge). Any float the bytes
// make, NaN and 1e30 included, goes to the painter's calls too: nothing may
// crash or hang.
#include "render/raster/Painter.h"
#include "render/raster/Reference.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace Vantorel;
using namespace Vantorel::Raster;

constexpr int kWidth = 48;
constexpr int kHeight = 40;

// Reads past the end give 0, so an input of any length describes a complete case and a short one
// simply ends in zeros.
class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // -64 .. 64 in steps of 1/16, or now and then any float at all.
    float Coordinate(float spread = 1.0f)
    {
        // The kind byte is taken before any value bytes. Only 255 leads to a raw float, which is
        // returned without the spread.
        const std::uint8_t kind = Byte();
        if (kind == 255) {
            float any = 0;
            std::uint8_t raw[4] = {Byte(), Byte(), Byte(), Byte()};
            std::memcpy(&any, raw, 4);
            return any;
        }
        const auto value = static_cast<std::int16_t>(Byte() | Byte() << 8);
        // The remainder keeps its sign, so a value of -40 gives -2.5, and the range before the
        // spread is -127.9375 to 127.9375.
        return static_cast<float>(value % 2048) / 16.0f * spread;
    }
    bool Done() const { return at_ >= size_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Owns the pixels that a Surface from Make points into, so it must outlive that Surface and the
// vector must not be resized meanwhile. Make is const yet hands out a writable view.
struct Canvas {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, 0);
    Surface Make(ChannelOrder order) const
    {
        return MakeSurface(reinterpret_cast<std::uint8_t*>(const_cast<std::uint32_t*>(pixels.data())),
                           kWidth * 4, kWidth, kHeight, order);
    }
};

// True for a path with no points, which is why the caller tests for emptiness separately.
bool Finite(const Path& path)
{
    for (const Point& p : path.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    return true;
}

// How close the pixel centre's row line passes an edge's crossing near x.
double NearestCrossing(const Path& path, double x, double y)
{
    // A row that crosses no edge returns this huge distance, so a mismatch there is never excused
    // as rounding.
    double nearest = 1e300;
    for (const auto& [at, w] : Reference::Crossings(path, y))
        nearest = std::min(nearest, std::fabs(at - x));
    return nearest;
}

// Draws one shape through the painter, then fills the path the painter built with the reference on
// a second canvas and compares the two pixel by pixel.
void CheckShape(Bytes& in)
{
    Canvas fast;
    const std::uint8_t setup = in.Byte();
    const bool antialias = (setup & 1) != 0;
    // The shape number shares bits with the flags tested below. A setup of 0x36 means hard edges,
    // shape 27 % 6 = 3 (a circle outline), a clip and an unmirrored transform.
    const int shape = (setup >> 1) % 6;
    Surface surface = fast.Make(ChannelOrder::Xrgb);
    Painter painter(surface);
    painter.SetAntialias(antialias);
    if ((setup & 0x10) != 0) {
        // Right and bottom are exclusive and may reach the canvas size. They are drawn
        // independently of left and top, so empty clips occur too.
        const PixelRect clip{in.Byte() % kWidth, in.Byte() % kHeight, in.Byte() % (kWidth + 1),
                             in.Byte() % (kHeight + 1)};
        painter.SetClip(clip);
    }
    if ((setup & 0x20) != 0) {
        const double angle = in.Byte() / 40.0;
        // The scale runs from 0.25 to about 4.23 and is never zero. Bit 0x40 negates it for y,
        // which mirrors the shape and reverses its winding.
        const double scale = 0.25 + in.Byte() / 64.0;
        painter.SetTransform(Affine::Rotation(angle)
                                 .Then(Affine::Scaling(scale, (setup & 0x40) != 0 ? -scale : scale))
                                 .Then(Affine::Translation(in.Coordinate(), in.Coordinate())));
    }
    // Opaque white on a zeroed canvas leaves the coverage itself in every colour channel, so the
    // low byte read below is a coverage from 0 to 255.
    const Color white{255, 255, 255, 255};
    DrawRefusal refusal = DrawRefusal::None;
    switch (shape) {
    case 0:
    case 1: {
        std::vector<Point> points;
        // Gives 3 to 16 points. The offsets of 24 and 20 used for most shapes move them to the
        // middle of the 48 by 40 canvas.
        const int count = 3 + in.Byte() % 14;
        for (int i = 0; i < count; ++i)
            points.push_back({in.Coordinate() + 24, in.Coordinate() + 20});
        if (shape == 0)
            refusal = painter.FillPolygon(points, white);
        else
            refusal = painter.DrawPolygon(points, white, in.Coordinate(0.1f));
        break;
    }
    case 2:
        // The radius is signed, so zero and negative radii reach the painter as well.
        refusal = painter.FillCircle(in.Coordinate() + 24, in.Coordinate() + 20, in.Coordinate(0.5f), white);
        break;
    case 3:
        refusal = painter.DrawCircle(in.Coordinate() + 24, in.Coordinate() + 20, in.Coordinate(0.5f), white,
                                     in.Coordinate(0.1f));
        break;
    case 4:
        refusal = painter.DrawLine(in.Coordinate() + 24, in.Coordinate() + 20, in.Coordinate() + 24,
                                   in.Coordinate() + 20, white, in.Coordinate(0.1f));
        break;
    default:
        refusal = painter.DrawRect(in.Coordinate() + 10, in.Coordinate() + 10, in.Coordinate(),
                                   in.Coordinate(), white, in.Coordinate(0.1f));
        break;
    }
    // The path is already in window coordinates: the reference fills it without being given the
    // transform.
    const Path& path = painter.LastPath();
    if (refusal != DrawRefusal::None) {
        for (const std::uint32_t p : fast.pixels)
            if (p != 0)
                __builtin_trap(); // a refused call drew
        return;
    }
    if (path.points.empty() || !Finite(path))
        return; // nothing built (no length, outside the clip) or the hairline
    Canvas slow;
    Surface reference = slow.Make(ChannelOrder::Xrgb);
    reference.clip = painter.Clip();
    Reference::Fill(reference, path, MakeFillPaint(white, BlendMode::Alpha, ChannelOrder::Xrgb), antialias);
    const PixelRect all{0, 0, kWidth, kHeight};
    // Covers the whole canvas rather than the clip, so the same index i serves both the pixels and
    // the coverage. It stays empty for hard edges, which never read it.
    const auto coverage =
        antialias ? Reference::Coverage(path, all) : std::vector<Reference::PixelCoverage>{};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto i = static_cast<std::size_t>(y * kWidth + x);
            const int got = static_cast<int>(fast.pixels[i] & 0xFF);
            const int want = static_cast<int>(slow.pixels[i] & 0xFF);
            const PixelRect& clip = painter.Clip();
            const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            if (!inside) {
                if (fast.pixels[i] != 0)
                    __builtin_trap(); // drawn outside the clip
                continue;
            }
            if (!antialias) {
                // Hard edges depend on which side of an edge the pixel centre lies. A crossing at
                // 10.5000001 is within 1e-6 of the centre of pixel 10, so either answer is
                // accepted there.
                if (got != want && NearestCrossing(path, x + 0.5 + 0.0, y + 0.5) > 1e-6)
                    __builtin_trap();
                continue;
            }
            const Reference::PixelCoverage& c = coverage[i];
            // With 128 wanted, 126 to 130 pass. Pixels where different nonzero windings meet are
            // left out of this comparison.
            if (c.Simple() && std::abs(got - want) > 2)
                __builtin_trap();
            // Winding that is nowhere 0 in the pixel means it is fully covered, so no tolerance
            // applies, even where windings 1 and 2 mix. Both signs are tested because a shape may
            // run either way round.
            if ((c.lowestWinding > 0 || c.highestWinding < 0) && got != 255)
                __builtin_trap();
        }
    }
}

// Draws one sprite on a patterned canvas and requires the reference to turn an identical canvas
// into exactly the same pixels.
void CheckSprite(Bytes& in)
{
    Image image;
    image.width = 1 + in.Byte() % 9;
    image.height = 1 + in.Byte() % 7;
    for (int i = 0; i < image.width * image.height; ++i) {
        const std::uint32_t a = in.Byte();
        // The remainder by a + 1 keeps each channel at or below its alpha, as premultiplied pixels
        // must be. Alpha 0 uses up no bytes for its channels.
        const auto channel = [&] { return a == 0 ? 0u : in.Byte() % (a + 1); };
        image.pixels.push_back(a << 24 | channel() << 16 | channel() << 8 | channel());
    }
    // Has to follow the pixel loop, since it describes the finished rows.
    image.MarkOpaqueRows();
    const std::uint8_t setup = in.Byte();
    // The low two bits pick the mode and the higher ones are flags. A setup of 0x2D gives mode 1,
    // Xbgr order, a source rectangle and a clip, but no tint.
    const auto mode = static_cast<BlendMode>(setup % 4);
    const ChannelOrder order = (setup & 4) != 0 ? ChannelOrder::Xbgr : ChannelOrder::Xrgb;
    DrawOptions options;
    options.rotation = in.Coordinate(0.1f);
    options.scaleX = in.Coordinate(0.1f);
    options.scaleY = in.Coordinate(0.1f);
    options.originX = in.Coordinate(0.1f);
    options.originY = in.Coordinate(0.1f);
    if ((setup & 8) != 0)
        options.source =
            SourceRect{in.Coordinate(0.1f), in.Coordinate(0.1f), in.Coordinate(0.1f), in.Coordinate(0.1f)};
    if ((setup & 16) != 0)
        options.tint = Color{in.Byte(), in.Byte(), in.Byte(), in.Byte()};
    const float x = in.Coordinate() + 24;
    const float y = in.Coordinate() + 20;
    Canvas fast;
    Canvas slow;
    // A varied background makes blending with the destination and stray writes visible. The
    // product wraps to 32 bits, so pixel 1 holds 2654435761 and pixel 2 holds 1013904226.
    for (std::size_t i = 0; i < fast.pixels.size(); ++i)
        fast.pixels[i] = slow.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u);
    Surface surface = fast.Make(order);
    Painter painter(surface);
    painter.SetBlendMode(mode);
    if ((setup & 32) != 0)
        painter.SetClip(PixelRect{in.Byte() % kWidth, in.Byte() % kHeight, in.Byte() % (kWidth + 1),
                                  in.Byte() % (kHeight + 1)});
    const DrawRefusal refusal = painter.DrawSprite(image, x, y, options);
    if (refusal != DrawRefusal::None) {
        // The slow canvas is still untouched here, so equality means the refused call drew
        // nothing.
        if (fast.pixels != slow.pixels)
            __builtin_trap();
        return;
    }
    SourceRect source = options.source;
    // A source with zero width and height stands for the whole image, and the reference needs that
    // spelled out.
    if (source.width == 0 && source.height == 0)
        source = SourceRect{0, 0, static_cast<float>(image.width), static_cast<float>(image.height)};
    const Affine toWindow = Painter::SpriteTransform(Affine{}, x, y, options);
    if (mode == BlendMode::Alpha && toWindow.AxisAligned() && toWindow.a > 0 && toWindow.d > 0)
        return; // SpriteBlit's, held to its own reference by its tests
    Surface reference = slow.Make(order);
    reference.clip = painter.Clip();
    Reference::Sprite(reference, image, source, toWindow, options.tint, mode);
    // Compares the entire canvas, so a write outside the clip is caught too.
    if (fast.pixels != slow.pixels)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0; // the references are slow; longer inputs add nothing
    Bytes in(data, size);
    // An empty input lands here with zeros throughout: a hard-edged triangle whose three points
    // all sit at (24, 20).
    if ((in.Byte() & 1) == 0)
        CheckShape(in);
    else
        CheckSprite(in);
    return 0;
}
