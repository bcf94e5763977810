#include "input/Mouse.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vantorel;

class MouseTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        ReleaseAllMouseButtons();
        SetMousePosition(0, 0);
        TakeMouseInput();
    }
};

TEST_F(MouseTest, AClickShorterThanAFrameIsSeenInOneFrame)
{
    SetMouseButton(MouseButtonBit::Left, true);
    SetMouseButton(MouseButtonBit::Left, false);
    EXPECT_EQ(TakeMouseInput().buttons, 1u);
    EXPECT_EQ(TakeMouseInput().buttons, 0u);

    SetMouseButton(MouseButtonBit::Right, true);
    SetMouseButton(MouseButtonBit::Middle, true);
    EXPECT_EQ(TakeMouseInput().buttons, 6u);
    EXPECT_EQ(TakeMouseInput().buttons, 6u); // held
    ReleaseAllMouseButtons();                // the focus went elsewhere
    EXPECT_EQ(TakeMouseInput().buttons, 0u);
}

TEST_F(MouseTest, PositionStaysWheelAndTextAreTakenOnce)
{
    SetMousePosition(10.5f, -4.0f);
    AddMouseWheel(2);
    AddMouseWheel(-3);
    AddTypedText("ab");
    AddTypedText("\xC3\xA9");
    MouseInput first = TakeMouseInput();
    EXPECT_EQ(first.mouseX, 10.5f);
    EXPECT_EQ(first.mouseY, -4.0f);
    EXPECT_EQ(first.wheel, -1);
    EXPECT_EQ(first.text, "ab\xC3\xA9");
    MouseInput second = TakeMouseInput();
    EXPECT_EQ(second.mouseX, 10.5f);
    EXPECT_EQ(second.wheel, 0);
    EXPECT_EQ(second.text, "");
}

TEST_F(MouseTest, TypedTextKeepsWholeCharactersAndNoControls)
{
    struct Case {
        const char* name;
        std::string typed;
        std::string kept;
    };
    const Case cases[] = {
        {"controls are keys",
         "a\r\n\tb\x1b\x7f"
         "c\x08",
         "abc"},
        {"C1 controls too", "x\xC2\x85y\xC2\xA0", "xy\xC2\xA0"},
        {"bars are text", "a|b", "a|b"},
        {"a cut sequence is dropped", "ok\xE2\x82", "ok"},
        {"stray continuation bytes", "\x80\xBFz", "z"},
        {"four-byte characters", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"overlong forms are not UTF-8", "\xC0\xAFq", "q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddTypedText(c.typed);
        EXPECT_EQ(TakeMouseInput().text, c.kept);
    }
}

TEST_F(MouseTest, AFrameKeepsAtMostItsLimitOfTextInWholeCharacters)
{
    const std::string e = "\xC3\xA9"; // two bytes
    std::string typed;
    for (std::size_t i = 0; i < kMaxTypedTextBytes; ++i)
        typed += e;
    AddTypedText("a"); // odd, so the limit falls inside a character
    AddTypedText(typed);
    const std::string text = TakeMouseInput().text;
    EXPECT_EQ(text.size(), kMaxTypedTextBytes - 1);
    EXPECT_EQ(text.substr(0, 3), "a" + e);
}

TEST_F(MouseTest, TheWheelSaturates)
{
    AddMouseWheel(2147483647);
    AddMouseWheel(5);
    EXPECT_EQ(TakeMouseInput().wheel, 2147483647);
}
