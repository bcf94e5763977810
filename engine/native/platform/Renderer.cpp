#include "platform/Renderer.h"

#include "render/DrawOrder.h"
#include "render/PixelMath.h"
#include "render/raster/Painter.h"
#include "text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vantorel {
namespace {

// Where floats stop holding every whole pixel: a draw line with a mapped
// point beyond it draws nothing.
constexpr double kMaxMapped = 16777216.0;

// The state lines' effect, and the painter working in the backend's buffer.
class ShapePass {
  public:
    ShapePass(Renderer& renderer, const DrawList& list, const Raster::Surface& surface)
        : renderer_(renderer), list_(list), surface_(surface), painter_(surface)
    {
    }

    void Rects(const RectCommand* first, std::size_t count)
    {
        if (Plain()) {
            renderer_.DrawRects(first, count);
            return;
        }
        for (const RectCommand* rect = first; rect != first + count; ++rect)
            Box(*rect);
    }

    void Text(const TextCommand& text)
    {
        if (Plain()) {
            renderer_.DrawText(text.x, text.y, text.size, text.color, list_.TextOf(text));
            return;
        }
        if (flat_)
            return;
        // Under a uniform scale the text is drawn at the mapped corner, scaled.
        const Raster::Affine& t = transform_;
        if (t.AxisAligned() && t.a == t.d && t.a > 0.0) {
            const auto x = static_cast<float>(t.a * text.x + t.e);
            const auto y = static_cast<float>(t.d * text.y + t.f);
            if (Reachable({{x, y}}))
                ClippedText(x, y, static_cast<float>(text.size * t.a), text.color, list_.TextOf(text));
        }
    }

    void Sprite(const SpriteCommand& command)
    {
        if (command.image)
            DrawSprite(*command.image, command.sprite);
    }

    void Shape(const ShapeCommand& command)
    {
        const float* v = command.values;
        switch (command.kind) {
        case ShapeKind::Transform:
            transform_ = Raster::Affine{v[0], v[1], v[2], v[3], v[4], v[5]};
            painter_.SetTransform(transform_);
            flat_ = transform_.a * transform_.d - transform_.b * transform_.c == 0.0;
            identity_ =
                v[0] == 1.0f && v[1] == 0.0f && v[2] == 0.0f && v[3] == 1.0f && v[4] == 0.0f && v[5] == 0.0f;
            return;
        case ShapeKind::Clip:
            SetClip(v[0], v[1], v[2], v[3]);
            return;
        case ShapeKind::NoClip:
            clipped_ = false;
            painter_.SetClip(surface_.clip);
            return;
        case ShapeKind::Blend:
            mode_ = static_cast<Raster::BlendMode>(command.mode);
            painter_.SetBlendMode(mode_);
            return;
        case ShapeKind::Antialias:
            painter_.SetAntialias(command.mode != 0);
            return;
        case ShapeKind::Clear:
            Clear(command.color);
            return;
        default:
            break;
        }
        if (flat_)
            return;
        switch (command.kind) {
        case ShapeKind::Line:
            Line(v[0], v[1], v[2], v[3], v[4], command.color);
            return;
        case ShapeKind::Outline:
            if (Reachable(
                    {{v[0], v[1]}, {v[0] + v[2], v[1]}, {v[0], v[1] + v[3]}, {v[0] + v[2], v[1] + v[3]}}))
                painter_.DrawRect(v[0], v[1], v[2], v[3], command.color, v[4]);
            return;
        case ShapeKind::Circle: {
            const double r = v[2];
            if (!Reachable(
                    {{v[0] - r, v[1] - r}, {v[0] + r, v[1] - r}, {v[0] - r, v[1] + r}, {v[0] + r, v[1] + r}}))
                return;
            if (v[3] == 0.0f || v[3] >= v[2])
                painter_.FillCircle(v[0], v[1], v[2], command.color);
            else
                painter_.DrawCircle(v[0], v[1], v[2], command.color, v[3]);
            return;
        }
        case ShapeKind::Polygon:
            Polygon(command);
            return;
        case ShapeKind::SpriteEx:
            if (command.image)
                TurnedSprite(*command.image, command);
            return;
        default:
            return;
        }
    }

  private:
    // The state as at the frame's start: drawn by the backend's own paths.
    bool Plain() const { return identity_ && !clipped_ && mode_ == Raster::BlendMode::Alpha; }

    // The backend's text, with the pixels of its box outside the clip put
    // back as they were.
    void ClippedText(float x, float y, float size, Color color, std::string_view text)
    {
        if (!(size > 0.0f && size <= kMaxTextSize))
            return;
        if (!clipped_) {
            renderer_.DrawText(x, y, size, color, text);
            return;
        }
        const PixelRect clip = painter_.Clip();
        PixelRect box = ToPixelRect(x, y, TextWidth(AdvanceSum(renderer_.Font(), text), size), size);
        box.left = std::max(box.left, 0);
        box.top = std::max(box.top, 0);
        box.right = std::min(box.right, surface_.width);
        box.bottom = std::min(box.bottom, surface_.height);
        if (box.left >= box.right || box.top >= box.bottom)
            return;
        if (clip.left >= box.right || clip.right <= box.left || clip.top >= box.bottom ||
            clip.bottom <= box.top || clip.left >= clip.right || clip.top >= clip.bottom)
            return;
        const auto width = static_cast<std::size_t>(box.right - box.left);
        saved_.resize(width * static_cast<std::size_t>(box.bottom - box.top));
        for (std::int32_t row = box.top; row < box.bottom; ++row)
            std::copy_n(surface_.Row(row) + box.left, width,
                        saved_.data() + static_cast<std::size_t>(row - box.top) * width);
        renderer_.DrawText(x, y, size, color, text);
        for (std::int32_t row = box.top; row < box.bottom; ++row) {
            std::uint32_t* pixels = surface_.Row(row);
            const std::uint32_t* before = saved_.data() + static_cast<std::size_t>(row - box.top) * width;
            const bool inside = row >= clip.top && row < clip.bottom;
            for (std::int32_t column = box.left; column < box.right; ++column) {
                if (!inside || column < clip.left || column >= clip.right)
                    pixels[column] = before[column - box.left];
            }
        }
    }

    // False when a point, mapped, lies beyond the range floats hold pixels in.
    bool Reachable(std::initializer_list<Raster::Point> points) const
    {
        for (const Raster::Point p : points) {
            const Raster::Point mapped = transform_.Apply(p);
            if (!(std::fabs(mapped.x) <= kMaxMapped && std::fabs(mapped.y) <= kMaxMapped))
                return false;
        }
        return true;
    }

    // The window pixels whose centres lie inside [x, x + w) x [y, y + h).
    void SetClip(float x, float y, float w, float h)
    {
        const auto edge = [](double value) {
            return static_cast<std::int32_t>(std::clamp(std::ceil(value - 0.5), -1.0, 1073741824.0));
        };
        PixelRect clip{edge(x), edge(y), edge(static_cast<double>(x) + w), edge(static_cast<double>(y) + h)};
        if (!(w > 0.0f && h > 0.0f))
            clip = PixelRect{0, 0, 0, 0};
        clipped_ = true;
        painter_.SetClip(clip);
    }

    Raster::ChannelOrder Order() const { return surface_.order; }

    // A RECT or FILL under the state: the mapped box by the rectangle rules
    // when the transform keeps axes, else the mapped quad.
    void Box(const RectCommand& rect)
    {
        if (flat_)
            return;
        const Raster::Affine& t = transform_;
        const float x1 = rect.x + rect.width;
        const float y1 = rect.y + rect.height;
        if (!Reachable({{rect.x, rect.y}, {x1, rect.y}, {rect.x, y1}, {x1, y1}}))
            return;
        if (!t.AxisAligned()) {
            painter_.FillRect(rect.x, rect.y, rect.width, rect.height, rect.color);
            return;
        }
        if (!(rect.width > 0.0f && rect.height > 0.0f))
            return;
        // In float, so that the identity gives exactly the corners of RECT.
        const auto a = static_cast<float>(t.a);
        const auto d = static_cast<float>(t.d);
        const auto e = static_cast<float>(t.e);
        const auto f = static_cast<float>(t.f);
        const float left = a * rect.x + e;
        const float right = a * x1 + e;
        const float top = d * rect.y + f;
        const float bottom = d * y1 + f;
        PixelRect box{ToPixel(std::min(left, right)), ToPixel(std::min(top, bottom)),
                      ToPixel(std::max(left, right)), ToPixel(std::max(top, bottom))};
        FillPixels(box, Raster::MakeFillPaint(rect.color, mode_, Order()), painter_.Clip());
    }

    void FillPixels(PixelRect box, const Raster::FillPaint& paint, const PixelRect& clip)
    {
        box.left = std::max(box.left, clip.left);
        box.top = std::max(box.top, clip.top);
        box.right = std::min(box.right, clip.right);
        box.bottom = std::min(box.bottom, clip.bottom);
        if (box.left >= box.right || box.top >= box.bottom || Raster::Invisible(paint))
            return;
        for (std::int32_t y = box.top; y < box.bottom; ++y)
            Raster::FillSpan(surface_.Row(y) + box.left, static_cast<std::size_t>(box.right - box.left),
                             paint);
    }

    // The whole buffer, whatever the state.
    void Clear(Color color)
    {
        const PixelRect all{0, 0, surface_.width, surface_.height};
        FillPixels(all, Raster::MakeFillPaint(color, Raster::BlendMode::Alpha, Order()), all);
    }

    void DrawSprite(const Image& image, const ::Vantorel::Sprite& sprite)
    {
        if (Plain()) {
            renderer_.DrawSprite(image, sprite);
            return;
        }
        if (flat_ || !sprite.Visible())
            return;
        const float x1 = sprite.x + sprite.w;
        const float y1 = sprite.y + sprite.h;
        if (!Reachable({{sprite.x, sprite.y}, {x1, sprite.y}, {sprite.x, y1}, {x1, y1}}))
            return;
        // From the source rectangle's own coordinates to the window.
        const Raster::Affine toWindow = Raster::Affine::Scaling(static_cast<double>(sprite.w) / sprite.sw,
                                                                static_cast<double>(sprite.h) / sprite.sh)
                                            .Then(Raster::Affine::Translation(sprite.x, sprite.y))
                                            .Then(transform_);
        Raster::Surface target = surface_;
        target.clip = painter_.Clip();
        Raster::DrawTransformedSprite(target, image,
                                      Raster::SourceRect{sprite.sx, sprite.sy, sprite.sw, sprite.sh},
                                      toWindow, sprite.tint, mode_, scratch_);
    }

    void TurnedSprite(const Image& image, const ShapeCommand& command)
    {
        const float* v = command.values;
        // Not turned, scaled or moved about an origin: exactly a SPRITE.
        if (v[6] == 0.0f && v[7] == 1.0f && v[8] == 1.0f && v[9] == 0.0f && v[10] == 0.0f) {
            DrawSprite(image,
                       ::Vantorel::Sprite{v[0], v[1], v[2], v[3], v[4], v[5], v[2], v[3], command.color});
            return;
        }
        Raster::DrawOptions options;
        options.rotation = v[6];
        options.scaleX = v[7];
        options.scaleY = v[8];
        options.originX = v[9];
        options.originY = v[10];
        options.source = Raster::SourceRect{v[0], v[1], v[2], v[3]};
        options.tint = command.color;
        const Raster::Affine toWindow = Raster::Painter::SpriteTransform(transform_, v[4], v[5], options);
        const double w = v[2];
        const double h = v[3];
        for (const Raster::Point corner :
             {Raster::Point{0, 0}, Raster::Point{w, 0}, Raster::Point{0, h}, Raster::Point{w, h}}) {
            const Raster::Point p = toWindow.Apply(corner);
            if (!(std::fabs(p.x) <= kMaxMapped && std::fabs(p.y) <= kMaxMapped))
                return;
        }
        painter_.DrawSprite(image, v[4], v[5], options);
    }

    // The rectangle of the segment widened by half the width on each side,
    // its ends square, as one quad.
    void Line(double x1, double y1, double x2, double y2, double width, Color color)
    {
        if (!Reachable({{x1, y1}, {x2, y2}}))
            return;
        const double length = std::hypot(x2 - x1, y2 - y1);
        const double nx = -(y2 - y1) / length * width / 2.0;
        const double ny = (x2 - x1) / length * width / 2.0;
        const Raster::Point quad[4] = {
            {x1 + nx, y1 + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x1 - nx, y1 - ny}};
        painter_.FillPolygon(quad, color);
    }

    void Polygon(const ShapeCommand& command)
    {
        points_.resize(command.pointCount);
        const float* from = list_.points.data() + command.pointsBegin;
        for (std::size_t i = 0; i < command.pointCount; ++i) {
            points_[i] = Raster::Point{from[2 * i], from[2 * i + 1]};
            const Raster::Point mapped = transform_.Apply(points_[i]);
            if (!(std::fabs(mapped.x) <= kMaxMapped && std::fabs(mapped.y) <= kMaxMapped))
                return;
        }
        if (command.values[0] == 0.0f)
            painter_.FillPolygon(points_, command.color);
        else
            painter_.DrawPolygon(points_, command.color, command.values[0]);
    }

    Renderer& renderer_;
    const DrawList& list_;
    Raster::Surface surface_;
    Raster::Painter painter_;
    Raster::Affine transform_;
    Raster::BlendMode mode_ = Raster::BlendMode::Alpha;
    bool identity_ = true;
    bool flat_ = false;
    bool clipped_ = false;
    std::vector<Raster::Point> points_;
    std::vector<std::uint32_t> saved_; // the pixels under a clipped text's box
    Raster::SpriteScratch scratch_;
};

} // namespace

void Renderer::DrawRects(const std::vector<RectCommand>& commands)
{
    DrawRects(commands.data(), commands.size());
}

void Renderer::Draw(const DrawList& list)
{
    if (!list.shapes.empty()) {
        PixelBuffer buffer;
        if (LockBuffer(buffer)) {
            DrawWithShapes(list, buffer);
            UnlockBuffer();
            return;
        }
    }
    struct Backend {
        Renderer& renderer;
        const DrawList& list;
        void Rects(const RectCommand* first, std::size_t count) { renderer.DrawRects(first, count); }
        void Text(const TextCommand& text)
        {
            renderer.DrawText(text.x, text.y, text.size, text.color, list.TextOf(text));
        }
        void Sprite(const SpriteCommand& sprite)
        {
            if (sprite.image)
                renderer.DrawSprite(*sprite.image, sprite.sprite);
        }
    };
    ForEachInDrawOrder(list, Backend{*this, list});
}

void Renderer::DrawWithShapes(const DrawList& list, const PixelBuffer& buffer)
{
    const Raster::Surface surface =
        Raster::MakeSurface(buffer.pixels, buffer.pitch, buffer.width, buffer.height,
                            buffer.bgr ? Raster::ChannelOrder::Xbgr : Raster::ChannelOrder::Xrgb);
    ShapePass pass(*this, list, surface);
    ForEachInDrawOrder(list, pass);
}

} // namespace Vantorel
