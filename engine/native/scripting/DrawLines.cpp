/*
 * Turns FILL, TEXT and SPRITE lines into entries of the draw list held in ProtocolState. Each
 * handler passes its line to a parser that touches no shared state, then checks the frame's limits
 * and appends. Sprite lines try a single-pass reader before the one that splits fields, and their
 * id is looked up as the line arrives, so the image has to be loaded by then. A dropped line still
 * returns true.
 */
#include "scripting/DrawLines.h"

#include "scripting/Fields.h"
#include "scripting/Protocol.h"
#include "scripting/RectLine.h"

#include <cmath>

namespace Vantorel {
namespace {

using Fields::ReadShortFloat;
using Fields::ReadShortInt;

// The shape a host writes, read in one pass: the id, then each number in its
// short form. False for any other line, which the general reader then reads
// (alike for these shapes).
bool ReadQuickSprite(std::string_view line, SpriteLine& parsed)
{
    constexpr std::string_view keyword = "SPRITE|";
    if (line.substr(0, keyword.size()) != keyword)
        return false;
    // From here p moves forward through the line as each reader consumes its part, and every
    // number has to be preceded by exactly one bar.
    const char* p = line.data() + keyword.size();
    const char* const end = line.data() + line.size();
    if (!Fields::ReadId(p, end, parsed.id))
        return false;
    Sprite& sprite = parsed.sprite;
    float* const numbers[8] = {&sprite.sx, &sprite.sy, &sprite.sw, &sprite.sh,
                               &sprite.x,  &sprite.y,  &sprite.w,  &sprite.h};
    for (float* number : numbers) {
        if (p == end || *p != '|')
            return false;
        ++p;
        if (!ReadShortFloat(p, end, *number))
            return false;
    }
    std::int32_t channels[4];
    for (std::int32_t& channel : channels) {
        if (p == end || *p != '|')
            return false;
        ++p;
        if (!ReadShortInt(p, end, channel))
            return false;
    }
    // The line may end after the fourth channel or after one more bar: "...|255" and "...|255|"
    // pass, while "...|255||" or a further field goes to the general reader.
    if (p != end && !(p + 1 == end && *p == '|'))
        return false;
    // Channels are read as full integers and cut here, so 256 becomes 0 and 257 becomes 1.
    sprite.tint =
        Color{LowByte(channels[0]), LowByte(channels[1]), LowByte(channels[2]), LowByte(channels[3])};
    return true;
}

} // namespace

std::optional<RectCommand> ParseFillLine(std::string_view line)
{
    return RectLine::ReadWithOpacity(line);
}

std::optional<TextLine> ParseTextLine(std::string_view line)
{
    // Seven fields and the rest: bars after the eighth belong to the text, so
    // "TEXT|1|2|16|255|255|255|255|a|b" gives the text "a|b".
    std::string_view fields[8];
    if (!SplitFieldsAndRest(line, fields))
        return std::nullopt;
    float numbers[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<float> value = ParseFloatField(fields[i]);
        if (!value)
            return std::nullopt;
        numbers[i] = *value;
    }
    std::uint8_t channels[4];
    for (int i = 0; i < 4; ++i) {
        const std::optional<std::uint8_t> value = ParseChannelField(fields[3 + i]);
        if (!value)
            return std::nullopt;
        channels[i] = *value;
    }
    const float size = numbers[2];
    // Written so that NaN fails it too.
    if (!(size >= 0.0f && size <= kMaxTextSize))
        return std::nullopt;
    // The text remains a view into line, so the result must not outlive the line's buffer.
    return TextLine{numbers[0], numbers[1], size, Color{channels[0], channels[1], channels[2], channels[3]},
                    CutAtCharacter(fields[7], kMaxTextBytes)};
}

std::optional<SpriteLine> ParseSpriteLine(std::string_view line)
{
    // A failed quick read may leave its result partly filled, so the general reader below starts
    // from a fresh SpriteLine.
    if (SpriteLine quick; ReadQuickSprite(line, quick))
        return quick;
    // The id is field 0, the eight floats are fields 1 to 8 and the channels fields 9 to 12.
    std::string_view fields[13];
    if (!SplitFields(line, fields))
        return std::nullopt;
    SpriteLine parsed;
    const std::optional<std::uint32_t> id = ParseIdField(fields[0]);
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
        const std::optional<std::uint8_t> value = ParseChannelField(fields[9 + i]);
        if (!value)
            return std::nullopt;
        channels[i] = *value;
    }
    sprite.tint = Color{channels[0], channels[1], channels[2], channels[3]};
    return parsed;
}

bool HandleFillLine(ProtocolState& state, std::string_view line, unsigned)
{
    if (const auto command = ParseFillLine(line); command && state.drawList.rects.size() < kMaxFrameRects)
        state.drawList.rects.push_back(*command);
    return true;
}

bool HandleTextLine(ProtocolState& state, std::string_view line, unsigned)
{
    const std::optional<TextLine> text = ParseTextLine(line);
    DrawList& list = state.drawList;
    // The byte limit counts the text after its cut. A text that would pass it is dropped alone:
    // with 16777000 of the 16777216 bytes used, one of 300 bytes is refused and a later one of 200
    // still fits.
    if (text && list.texts.size() < kMaxFrameTexts &&
        list.text.size() + text->text.size() <= kMaxFrameTextBytes)
        list.AddText(text->x, text->y, text->size, text->color, text->text);
    return true;
}

bool HandleSpriteLine(ProtocolState& state, std::string_view line, unsigned)
{
    const std::optional<SpriteLine> parsed = ParseSpriteLine(line);
    DrawList& list = state.drawList;
    if (!parsed || list.sprites.size() >= kMaxFrameSprites)
        return true;
    // The id is resolved to an image reference now, and the command carries that reference instead
    // of the id. Sprites dropped here take no place in the frame's count.
    ImageRef image = state.images.Find(parsed->id);
    if (!image || !parsed->sprite.Visible())
        return true;
    list.AddSprite(SpriteCommand{std::move(image), parsed->sprite});
    return true;
}

} // namespace Vantorel
