// UTF-8 to UTF-16 for window titles and the main class, and back.
#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

using namespace Vantorel::Win32;

// Each pair is checked in both directions. The emoji turns four bytes into two UTF-16 units, and
// the strings with a null in the middle are built with a length, since a plain literal would end
// at the null.
TEST(WidenUtf8, ValidUtf8IsDecoded)
{
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"Vantorel", L"Vantorel"},
        {"\xC3\xA9t\xC3\xA9", L"\u00e9t\u00e9"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", L"\u65e5\u672c"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},  // a surrogate pair
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(WidenUtf8(item.utf8), item.wide) << item.utf8;
        EXPECT_EQ(NarrowToUtf8(item.wide), item.utf8) << item.utf8;
    }
}

// One bad byte makes the whole string fall back, the valid part included: "caf\xE9" becomes four
// units, the last 0x00E9.
TEST(WidenUtf8, InvalidUtf8IsWidenedByteByByte)
{
    const std::string cases[] = {
        "caf\xE9",             // Latin-1 text
        "\xC3",                // a cut sequence
        "\xC0\xAF",            // an over-long form
        "\xED\xA0\x80",        // an encoded surrogate
        "ok \xFF\xFE end",
    };
    for (const std::string& text : cases) {
        const std::wstring wide = WidenUtf8(text);
        // The loop below indexes both strings with the same i, so their sizes must agree.
        ASSERT_EQ(wide.size(), text.size()) << text;
        // A plain char may be signed; going through unsigned char keeps 0xE9 from being
        // sign-extended.
        for (std::size_t i = 0; i < text.size(); ++i)
            EXPECT_EQ(static_cast<unsigned>(wide[i]), static_cast<unsigned char>(text[i])) << text << " at " << i;
    }
}

// The expected bytes are U+FFFD in UTF-8.
TEST(NarrowToUtf8, UnpairedSurrogateBecomesReplacement)
{
    EXPECT_EQ(NarrowToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}
