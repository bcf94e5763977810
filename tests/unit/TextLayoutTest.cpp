/*
 * Tests the path of text from bytes to drawn glyphs: decoding UTF-8, looking up advances, summing
 * them into widths and pen positions, and wrapping lines. It then covers the protocol side, where
 * a TEXT line is parsed, cut to its limits and stored in the draw list, and where a font's table
 * is written out as lines. Most layout tests share SmallFont, whose round advances let the
 * expected widths be worked out by hand.
 */
#include "text/TextLayout.h"
#include "scripting/Protocol.h"

#include "StreamCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Vantorel;

namespace {

// A font where every drawn ASCII letter is 500 wide, the space 250 and 'W' 900.
FontAdvances SmallFont()
{
    FontAdvances font;
    font.name = "Test Sans";
    // Unlike any advance set below, so a width reveals when the fallback was used.
    font.fallback = 700;
    for (char32_t c = 0x21; c < 0x7F; ++c)
        font.Set(c, 500);
    font.Set(U' ', 250);
    // Must come after the loop, which has already given 'W' 500.
    font.Set(U'W', 900);
    return font;
}

// NextCodepoint moves `at` past what it read, and the loop ends only because each call goes
// forward, by a single byte when that byte is bad.
std::vector<char32_t> Decode(std::string_view text)
{
    std::vector<char32_t> out;
    for (std::size_t at = 0; at < text.size();)
        out.push_back(NextCodepoint(text, at));
    return out;
}

} // namespace

TEST(Utf8, DecodesWellFormedTextAndReplacesEachBadByte)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<char32_t> expected;
    };
    // Each byte of a bad sequence gives its own U+FFFD, so the four bytes of a character past
    // U+10FFFF give four. The nul case passes its length, since a string built from the bare
    // literal would stop at the nul.
    const Case cases[] = {
        {"ascii", "Ab", {U'A', U'b'}},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}},
        {"a lone continuation byte", "a\x80z", {U'a', 0xFFFD, U'z'}},
        {"overlong", "\xC0\xAF", {0xFFFD, 0xFFFD}},
        {"overlong three bytes", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"a surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"cut short at the end", "a\xE2\x82", {U'a', 0xFFFD, 0xFFFD}},
        {"a sequence broken by ASCII", "\xE2x\x82", {0xFFFD, U'x', 0xFFFD}},
        {"nul is a character", std::string("a\0b", 3), {U'a', 0, U'b'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.text), c.expected) << c.name;
}

TEST(FontAdvances, SetFindAndRunsInOrder)
{
    FontAdvances font;
    // Find reports a missing character as kNone, while Advance puts the fallback in its place.
    EXPECT_EQ(font.Find(U'a'), FontAdvances::kNone);
    EXPECT_EQ(font.Advance(U'a'), 500); // the fallback of an empty table
    font.Set(U'a', 10);
    font.Set(U'b', 11);
    font.Set(0xFF, 12);  // the last of a page...
    font.Set(0x100, 13); // ...and the first of the next: separate runs
    font.Set(0x10FFFF, 14);
    font.Set(0x110000, 15); // past Unicode: ignored
    // Setting kNone means "no entry": here nothing is added, so the size stays 5, and for 'b'
    // below it removes the entry and brings the size to 4.
    font.Set(U'c', FontAdvances::kNone);
    EXPECT_EQ(font.Size(), 5u);
    EXPECT_EQ(font.Find(U'b'), 11);
    font.Set(U'b', FontAdvances::kNone);
    EXPECT_EQ(font.Size(), 4u);
    EXPECT_EQ(font.Find(U'b'), FontAdvances::kNone);

    std::vector<std::pair<char32_t, std::vector<std::uint16_t>>> runs;
    // The callback gets a pointer and a count, so each run is copied before being compared.
    font.ForEachRun([&](char32_t first, const std::uint16_t* advances, std::size_t count) {
        runs.emplace_back(first, std::vector<std::uint16_t>(advances, advances + count));
    });
    const std::vector<std::pair<char32_t, std::vector<std::uint16_t>>> expected = {
        {U'a', {10}}, {0xFF, {12}}, {0x100, {13}}, {0x10FFFF, {14}}};
    EXPECT_EQ(runs, expected);
}

TEST(TextLayout, WidthsAndPenPositionsUseTheSameSums)
{
    const FontAdvances font = SmallFont();
    // Controls neither draw nor advance; an unknown character takes the fallback.
    EXPECT_EQ(AdvanceSum(font, "ab"), 1000u);
    EXPECT_EQ(AdvanceSum(font, "a\tb\r"), 1000u);
    // U+00E9 is not in the table and takes the fallback, 700.
    EXPECT_EQ(AdvanceSum(font, "W \xC3\xA9"), 900u + 250u + 700u);
    EXPECT_EQ(AdvanceSum(font, "\xFF"), 700u); // a bad byte is U+FFFD, not in the table
    EXPECT_EQ(TextWidth(1000, 16.0f), 16.0f);
    // The double formula, not a float one: 0.1 * 3 is not exact in float.
    EXPECT_EQ(TextWidth(333, 13.3f), static_cast<float>(333.0 * static_cast<double>(13.3f) / 1000.0));

    std::vector<std::pair<char32_t, float>> glyphs;
    // Starts at x 10 with size 20: 'a' moves the pen 500 * 20 / 1000 = 10, 'W' 18 and the space 5.
    // The newline gets no callback and moves nothing.
    LayOutLine(font, "a\nW b", 10.0f, 20.0f, [&](char32_t c, float x) { glyphs.emplace_back(c, x); });
    const std::vector<std::pair<char32_t, float>> expected = {
        {U'a', 10.0f}, {U'W', 20.0f}, {U' ', 38.0f}, {U'b', 43.0f}};
    EXPECT_EQ(glyphs, expected);
}

TEST(WrapText, BreaksAtSpacesInsideWordsWhenItMustAndEndsCutTextWithAnEllipsis)
{
    const FontAdvances font = SmallFont(); // at size 10: letters 5 px, space 2.5 px
    struct Case {
        const char* name;
        std::string text;
        float width;
        std::size_t maxLines;
        std::vector<std::string> expected;
    };
    // A line exactly as wide as the limit fits: "abcd" is 20 px in 20. In the cut case the
    // ellipsis takes the fallback, 7 px, so "cd" with it is 17 px and fits in 20. At width 1 each
    // line still takes one letter, so wrapping always gets to the end.
    const Case cases[] = {
        {"fits", "ab cd", 100, 3, {"ab cd"}},
        {"breaks at the last space that fits", "ab cd ef", 30, 3, {"ab cd", "ef"}},
        {"a long word is broken", "abcdefgh", 20, 3, {"abcd", "efgh"}},
        {"spaces at a break are dropped", "ab    cd", 12, 3, {"ab", "cd"}},
        {"too long: the last line ends in an ellipsis", "ab cd ef gh", 20, 2, {"ab", "cd\xE2\x80\xA6"}},
        {"narrower than a letter still ends", "abc", 1, 5, {"a", "b", "c"}},
        {"empty", "", 50, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = WrapText(font, c.text, 10.0f, c.width, c.maxLines);
        EXPECT_EQ(lines, c.expected);
        // No line may exceed the width, ellipsis included. Widths below 5 px are exempt, because
        // there a single letter is already too wide.
        for (const std::string& line : lines)
            EXPECT_TRUE(c.width < 5.0f || TextWidth(AdvanceSum(font, line), 10.0f) <= c.width) << line;
    }
}

TEST(TextLine, ParsesFieldsAndKeepsBarsInTheText)
{
    struct Case {
        const char* name;
        std::string line;
        bool parsed;
        float size;
        Color color;
        std::string text;
    };
    // The text is everything after the eighth bar, so later bars belong to it, and an empty text
    // is accepted only if that bar is present. Channels wrap: 300 becomes 44 and -1 becomes 255.
    // Size must be between 0 and 1024, both included, which NaN and infinity fail.
    const Case cases[] = {
        {"plain", "TEXT|1|2|16|255|128|0|255|Score: 10", true, 16, {255, 128, 0, 255}, "Score: 10"},
        {"bars and UTF-8 in the text",
         "TEXT|1|2|16|1|2|3|4|a|b|\xC3\xA9",
         true,
         16,
         {1, 2, 3, 4},
         "a|b|\xC3\xA9"},
        {"empty text", "TEXT|1|2|16|1|2|3|4|", true, 16, {1, 2, 3, 4}, ""},
        {"channels keep their low 8 bits", "TEXT|1|2|16|300|-1|256|511|x", true, 16, {44, 255, 0, 255}, "x"},
        {"size 0 is taken (it draws nothing)", "TEXT|1|2|0|1|2|3|4|x", true, 0, {1, 2, 3, 4}, "x"},
        {"the largest size", "TEXT|1|2|1024|1|2|3|4|x", true, 1024, {1, 2, 3, 4}, "x"},
        {"no text field", "TEXT|1|2|16|1|2|3|4", false, 0, {}, ""},
        {"too few fields", "TEXT|1|2|16|1|2|3", false, 0, {}, ""},
        {"a number that does not convert", "TEXT|1|y|16|1|2|3|4|x", false, 0, {}, ""},
        {"size too large", "TEXT|1|2|1024.5|1|2|3|4|x", false, 0, {}, ""},
        {"negative size", "TEXT|1|2|-1|1|2|3|4|x", false, 0, {}, ""},
        {"NaN size", "TEXT|1|2|nan|1|2|3|4|x", false, 0, {}, ""},
        {"infinite size", "TEXT|1|2|inf|1|2|3|4|x", false, 0, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TextLine> text = ParseTextLine(c.line);
        // Fatal on purpose: the checks below read the value, which exists only for a parsed line.
        ASSERT_EQ(text.has_value(), c.parsed);
        if (!text)
            continue;
        EXPECT_EQ(text->x, 1.0f);
        EXPECT_EQ(text->y, 2.0f);
        EXPECT_EQ(text->size, c.size);
        // Compared as ints, so a failure prints numbers and not characters.
        EXPECT_EQ(std::vector<int>({text->color.r, text->color.g, text->color.b, text->color.a}),
                  std::vector<int>({c.color.r, c.color.g, c.color.b, c.color.a}));
        EXPECT_EQ(text->text, c.text);
    }
}

TEST(TextLine, LongTextIsCutAtACharacterBoundary)
{
    const std::string prefix = "TEXT|0|0|16|1|1|1|255|";
    const std::string exact(kMaxTextBytes, 'a');
    EXPECT_EQ(ParseTextLine(prefix + exact)->text.size(), kMaxTextBytes);
    // A four-byte character that would end past the limit is left out whole.
    const std::string straddling = std::string(kMaxTextBytes - 2, 'a') + "\xF0\x9F\x98\x80" + "tail";
    EXPECT_EQ(ParseTextLine(prefix + straddling)->text, std::string(kMaxTextBytes - 2, 'a'));
    // Byte 3 falls inside the second character, so the cut moves back to 2.
    EXPECT_EQ(CutAtCharacter("\xC3\xA9\xC3\xA9", 3), "\xC3\xA9");
    EXPECT_EQ(CutAtCharacter("abc", 3), "abc");
}

TEST(TextLine, CountsOnlyWhereAgreedAndKeepsItsPlaceAmongTheRects)
{
    ProtocolState state;
    state.agreed = Bit(Feature::Text);
    HandleLine(state, "RECT|0|0|1|1|1|1|1");
    HandleLine(state, "TEXT|5|6|16|1|2|3|255|first");
    HandleLine(state, "RECT|0|0|1|1|1|1|1");
    HandleLine(state, "RECT|0|0|1|1|1|1|1");
    HandleLine(state, "TEXT|7|8|20|1|2|3|128|second");
    const DrawList& list = state.drawList;
    ASSERT_EQ(list.texts.size(), 2u);
    // rectsBefore counts the RECT lines that came before the text, which keeps the drawing order
    // between the two lists: one before "first", three before "second".
    EXPECT_EQ(list.texts[0].rectsBefore, 1u);
    EXPECT_EQ(list.texts[1].rectsBefore, 3u);
    EXPECT_EQ(list.TextOf(list.texts[0]), "first");
    EXPECT_EQ(list.TextOf(list.texts[1]), "second");
    EXPECT_EQ(list.texts[1].size, 20.0f);

    // With another feature agreed but not Text, the same line is treated as ordinary script
    // output: it is logged and nothing is drawn. The capture has to exist before HandleLine runs
    // to see it.
    ProtocolState base;
    base.agreed = Bit(Feature::Alpha);
    StreamCapture capture;
    HandleLine(base, "TEXT|5|6|16|1|2|3|255|first");
    EXPECT_TRUE(base.drawList.Empty());
    EXPECT_EQ(capture.Out(), "[Info] [ScriptHost] TEXT|5|6|16|1|2|3|255|first\n");
}

TEST(TextLine, AFrameHoldsABoundedAmountOfText)
{
    ProtocolState state;
    state.agreed = Bit(Feature::Text);
    const std::string line = "TEXT|0|0|16|1|1|1|255|" + std::string(kMaxTextBytes, 'x');
    // The number of full-length texts that fit in a frame. The ten sent beyond it must be dropped
    // whole, not shortened.
    const std::size_t fit = kMaxFrameTextBytes / kMaxTextBytes;
    for (std::size_t i = 0; i < fit + 10; ++i)
        HandleLine(state, line);
    EXPECT_EQ(state.drawList.texts.size(), fit);
    EXPECT_LE(state.drawList.text.size(), kMaxFrameTextBytes);

    // Texts of one byte, to reach the limit on their number before the one on their bytes.
    ProtocolState many;
    many.agreed = Bit(Feature::Text);
    for (std::size_t i = 0; i < kMaxFrameTexts + 5; ++i)
        HandleLine(many, "TEXT|0|0|16|1|1|1|255|a");
    EXPECT_EQ(many.drawList.texts.size(), kMaxFrameTexts);
}

TEST(FontLines, TellTheFallbackTheNameAndEveryRun)
{
    FontAdvances font = SmallFont();
    // The newline would end the FONT line early and must become a space; the bar may stay because
    // the name is the last field.
    font.name = "Odd\nName|x";
    for (char32_t c = 0x4E00; c < 0x4E00 + 300; ++c)
        font.Set(c, 1000);
    const std::string lines = FormatFontLines(font);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), '\n');
    std::vector<std::string> split;
    // Relies on the last line ending in a newline too, so that find succeeds on every pass.
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at);
        split.push_back(lines.substr(at, end - at));
        at = end + 1;
    }
    EXPECT_EQ(split[0], "FONT|700|Odd Name|x");
    // 0x21..0x7E run in one line with the space before it.
    ASSERT_GE(split.size(), 4u);
    EXPECT_EQ(split[1].substr(0, 16), "ADVANCES|32|250,");
    // A run across pages is split at 256 codepoints.
    EXPECT_EQ(split[split.size() - 2].substr(0, 15), "ADVANCES|19968|");
    // The run of 300 starts at 0x4E00 = 19968, so its second line starts at 19968 + 256 = 20224
    // and holds the other 44.
    EXPECT_EQ(split.back().substr(0, 15), "ADVANCES|20224|");
    std::size_t advances = 0;
    // Counts the values of every line after FONT as commas plus one. The total must be 95 + 256 +
    // 44 = 395, so no advance is lost or told twice at a split.
    for (std::size_t i = 1; i < split.size(); ++i) {
        const std::string values = split[i].substr(split[i].rfind('|') + 1);
        const std::size_t count = static_cast<std::size_t>(std::count(values.begin(), values.end(), ',')) + 1;
        EXPECT_LE(count, 256u);
        advances += count;
    }
    EXPECT_EQ(advances, font.Size());
}
