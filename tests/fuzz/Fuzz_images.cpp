// The image lines on any bytes: each line of the input goes through the
// IMAGE, IMAGE_FREE and SPRITE parsers and through HandleLine with images
// agreed, and every sprite kept is drawn by the blitter into a small buffer,
// so the arithmetic of any floats a host can send is exercised.
#include "render/raster/SpriteBlit.h"
#include "scripting/ImageLines.h"
#include "scripting/Protocol.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Claims every character as written, so the streams that use it do not go into a failed state.
struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Builds 15 pixels whose alpha is i * 37 modulo 256, as the shift drops the higher bits; odd ones
// also get a colour. Pixel 7 has alpha 259 - 256 = 3, so its channels 0x10, 0x20 and 0x30 are all
// cut to 3. No alpha reaches 255.
Vantorel::ImageRef TestImage()
{
    auto image = std::make_shared<Vantorel::Image>();
    image->width = 5;
    image->height = 3;
    for (std::uint32_t i = 0; i < 15; ++i)
        image->pixels.push_back((i * 37u) << 24 | 0x00102030u * (i % 2));
    for (std::uint32_t& pixel : image->pixels) {
        // Premultiplied: no channel above the alpha.
        const std::uint32_t a = pixel >> 24;
        pixel = a << 24 | std::min((pixel >> 16) & 0xFF, a) << 16 | std::min((pixel >> 8) & 0xFF, a) << 8 |
                std::min(pixel & 0xFF, a);
    }
    image->MarkOpaqueRows();
    return image;
}

// The text between a line's first bar and the next (or the line's end).
std::string_view FirstField(std::string_view line)
{
    const std::size_t bar = line.find('|');
    if (bar == std::string_view::npos)
        return {};
    const std::string_view rest = line.substr(bar + 1);
    return rest.substr(0, rest.find('|'));
}

// An id that was taken is its decimal digits exactly: no sign, blank,
// leading zero or trailing text slipped through.
void CheckIdText(std::string_view line, std::uint32_t id)
{
    if (id == 0 || id > 2147483647u || FirstField(line) != std::to_string(id))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static NullBuffer sink;
    static const bool silenced = [] {
        std::cout.rdbuf(&sink);
        std::cerr.rdbuf(&sink);
        return true;
    }();
    (void)silenced;
    static const Vantorel::ImageRef image = TestImage();

    Vantorel::ProtocolState state;
    state.offered = Vantorel::kEngineFeatures;
    state.answered = true;
    state.agreed = Vantorel::Bit(Vantorel::Feature::Image);
    state.images.Insert(1, image);

    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);

        if (const auto parsed = Vantorel::ParseSpriteLine(line)) {
            const Vantorel::Sprite& s = parsed->sprite;
            for (const float value : {s.sx, s.sy, s.sw, s.sh, s.x, s.y, s.w, s.h})
                if (!std::isfinite(value))
                    __builtin_trap();
            CheckIdText(line, parsed->id);
        }
        if (const auto load = Vantorel::ParseImageLine(line))
            CheckIdText(line, load->id);
        if (const auto id = Vantorel::ParseImageFreeLine(line))
            CheckIdText(line, *id);
        Vantorel::HandleLine(state, line);
        // No file is read here: the requests only queue.
        if (state.imageRequests.size() > 4096)
            state.imageRequests.clear();
    }

    std::vector<std::uint32_t> pixels(40 * 30, 0x11223344u);
    Vantorel::SpriteBlit::Target target;
    target.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    target.pitch = 40 * 4;
    target.width = 40;
    target.height = 30;
    std::vector<std::int32_t> columns;
    for (const Vantorel::SpriteCommand& command : state.drawList.sprites) {
        const Vantorel::Sprite& s = command.sprite;
        if (command.image != image || !(s.w > 0 && s.h > 0 && s.sw > 0 && s.sh > 0) || s.tint.a == 0)
            __builtin_trap();
        target.order = (s.tint.r & 1) != 0 ? Vantorel::SpriteBlit::ChannelOrder::Xbgr
                                           : Vantorel::SpriteBlit::ChannelOrder::Xrgb;
        Vantorel::SpriteBlit::Draw(target, *command.image, s, columns);
    }
    return 0;
}
