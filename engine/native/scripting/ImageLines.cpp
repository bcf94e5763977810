#include "scripting/ImageLines.h"

#include "scripting/Protocol.h"

#include <cmath>

namespace Vantorel {
namespace {

// Fields of a line after its first bar; a bar at the very end adds no empty
// field, as in RECT. False when there are not exactly `count` of them.
template <std::size_t N> bool SplitFields(std::string_view line, std::string_view (&fields)[N])
{
    std::size_t bar = line.find('|');
    if (bar == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(bar + 1);
    if (!rest.empty() && rest.back() == '|')
        rest.remove_suffix(1);
    for (std::size_t i = 0; i < N; ++i) {
        bar = rest.find('|');
        if ((bar == std::string_view::npos) != (i + 1 == N))
            return false;
        fields[i] = rest.substr(0, bar);
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    return true;
}

std::optional<std::uint32_t> ReadId(std::string_view field)
{
    const std::optional<std::int32_t> id = ParseIntField(field);
    if (!id || *id < 1)
        return std::nullopt;
    return static_cast<std::uint32_t>(*id);
}

std::uint8_t Channel(std::int32_t value)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The shapes a host normally writes, read in one pass: -?digits(.digits)?
// with at most seven digits for a float (exact in float, so one division
// rounds as strtof does), -?digits with at most nine for an integer, each
// ending at a bar or the line's end. Any other shape returns false and the
// line takes the general path, which reads these shapes alike.
bool ReadQuickFloat(const char*& p, const char* end, float& value)
{
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    const bool negative = p < end && *p == '-';
    const char* q = p + (negative ? 1 : 0);
    std::uint32_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    for (; q < end && IsDigit(*q) && digits < 8; ++q, ++digits)
        mantissa = mantissa * 10 + static_cast<std::uint32_t>(*q - '0');
    if (digits == 0)
        return false;
    if (q < end && *q == '.') {
        for (++q; q < end && IsDigit(*q) && digits < 8; ++q, ++digits, ++fraction)
            mantissa = mantissa * 10 + static_cast<std::uint32_t>(*q - '0');
    }
    if (digits > 7 || (q < end && *q != '|'))
        return false;
    const float magnitude = static_cast<float>(mantissa) / kPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    p = q;
    return true;
}

bool ReadQuickInt(const char*& p, const char* end, std::int32_t& value)
{
    const bool negative = p < end && *p == '-';
    const char* q = p + (negative ? 1 : 0);
    const char* const digitsStart = q;
    std::int32_t magnitude = 0;
    for (; q < end && IsDigit(*q) && q - digitsStart < 9; ++q)
        magnitude = magnitude * 10 + (*q - '0');
    if (q == digitsStart || (q < end && *q != '|'))
        return false;
    value = negative ? -magnitude : magnitude;
    p = q;
    return true;
}

bool ReadQuickSprite(std::string_view line, SpriteLine& parsed)
{
    const char* p = line.data() + 7; // after "SPRITE|"
    const char* const end = line.data() + line.size();
    std::int32_t id = 0;
    if (!ReadQuickInt(p, end, id) || id < 1)
        return false;
    parsed.id = static_cast<std::uint32_t>(id);
    Sprite& sprite = parsed.sprite;
    float* const numbers[8] = {&sprite.sx, &sprite.sy, &sprite.sw, &sprite.sh,
                               &sprite.x,  &sprite.y,  &sprite.w,  &sprite.h};
    for (float* number : numbers) {
        if (p == end || *p != '|')
            return false;
        ++p;
        if (!ReadQuickFloat(p, end, *number))
            return false;
    }
    std::int32_t channels[4];
    for (std::int32_t& channel : channels) {
        if (p == end || *p != '|')
            return false;
        ++p;
        if (!ReadQuickInt(p, end, channel))
            return false;
    }
    if (p != end && !(p + 1 == end && *p == '|'))
        return false;
    sprite.tint =
        Color{Channel(channels[0]), Channel(channels[1]), Channel(channels[2]), Channel(channels[3])};
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::optional<ImageLine> ParseImageLine(std::string_view line)
{
    const std::size_t first = line.find('|');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = line.find('|', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::uint32_t> id = ReadId(line.substr(first + 1, second - first - 1));
    if (!id)
        return std::nullopt;
    return ImageLine{*id, line.substr(second + 1)};
}

std::optional<std::uint32_t> ParseImageFreeLine(std::string_view line)
{
    std::string_view fields[1];
    if (!SplitFields(line, fields))
        return std::nullopt;
    return ReadId(fields[0]);
}

std::optional<SpriteLine> ParseSpriteLine(std::string_view line)
{
    if (SpriteLine quick; StartsWith(line, "SPRITE|") && ReadQuickSprite(line, quick))
        return quick;
    std::string_view fields[13];
    if (!SplitFields(line, fields))
        return std::nullopt;
    SpriteLine parsed;
    const std::optional<std::uint32_t> id = ReadId(fields[0]);
    if (!id)
        return std::nullopt;
    parsed.id = *id;
    Sprite& sprite = parsed.sprite;
    float* const numbers[8] = {&sprite.sx, &sprite.sy, &sprite.sw, &sprite.sh,
                               &sprite.x,  &sprite.y,  &sprite.w,  &sprite.h};
    for (std::size_t i = 0; i < 8; ++i) {
        const std::optional<float> value = ParseFloatField(fields[1 + i]);
        if (!value || !std::isfinite(*value))
            return std::nullopt;
        *numbers[i] = *value;
    }
    std::uint8_t channels[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<std::int32_t> value = ParseIntField(fields[9 + i]);
        if (!value)
            return std::nullopt;
        channels[i] = Channel(*value);
    }
    sprite.tint = Color{channels[0], channels[1], channels[2], channels[3]};
    return parsed;
}

bool HandleImageLine(ProtocolState& state, std::string_view line)
{
    if (!state.Agreed(Feature::Image))
        return false;
    if (StartsWith(line, "SPRITE|")) {
        const std::optional<SpriteLine> parsed = ParseSpriteLine(line);
        DrawList& list = state.drawList;
        if (!parsed || list.sprites.size() >= kMaxFrameSprites)
            return true;
        // An id not loaded, or a sprite that would draw nothing: not kept.
        ImageRef image = state.images.Find(parsed->id);
        if (!image || !parsed->sprite.Visible())
            return true;
        list.AddSprite(SpriteCommand{std::move(image), parsed->sprite});
        return true;
    }
    if (StartsWith(line, "IMAGE|")) {
        if (const std::optional<ImageLine> image = ParseImageLine(line))
            state.imageRequests.push_back(ImageRequest{image->id, true, std::string(image->path)});
        return true;
    }
    if (StartsWith(line, "IMAGE_FREE|")) {
        if (const std::optional<std::uint32_t> id = ParseImageFreeLine(line))
            state.imageRequests.push_back(ImageRequest{*id, false, {}});
        return true;
    }
    return false;
}

void PerformImageRequests(ProtocolState& state, const std::filesystem::path& root)
{
    for (const ImageRequest& request : state.imageRequests) {
        if (!request.load) {
            state.images.Free(request.id);
        } else if (const std::optional<std::string> error =
                       state.images.Load(request.id, request.path, root)) {
            state.log.Write(LogLevel::Error, *error);
            if (state.fileErrors.size() < kMaxPendingFileErrors)
                state.fileErrors.push_back(FileError{request.path, *error});
        }
    }
    state.imageRequests.clear();
}

} // namespace Vantorel
