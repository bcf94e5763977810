#include "input/Keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vantorel;

class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ReleaseAllKeys();
        TakeFrameKeys();
        TakeKeyCounts();
    }
    void TearDown() override
    {
        ReleaseAllKeys();
        TakeFrameKeys();
        TakeKeyCounts();
    }
};

TEST_F(KeyboardTest, FormatListsDownKeysInCodeOrder)
{
    EXPECT_EQ(FormatPressedKeys(), "");
    SetKeyDown(65, true);
    SetKeyDown(37, true); // pressed after 65, listed before it
    EXPECT_EQ(FormatPressedKeys(), "37,65");
    SetKeyDown(65, false);
    EXPECT_EQ(FormatPressedKeys(), "37");
    SetKeyDown(0, true);
    SetKeyDown(255, true);
    SetKeyDown(9, true);
    SetKeyDown(100, true);
    EXPECT_EQ(FormatPressedKeys(), "0,9,37,100,255");
}

TEST_F(KeyboardTest, EveryKeyDownAtOnce)
{
    std::string expected;
    for (std::uint32_t code = 0; code < 256; ++code) {
        SetKeyDown(code, true);
        // Builds "0,1,2,...,255"; code 0 is first and gets no comma.
        expected += (code ? "," : "") + std::to_string(code);
    }
    EXPECT_EQ(FormatPressedKeys(), expected);
}

TEST_F(KeyboardTest, RepeatedDownKeepsOneFlagAndOneUpClearsIt)
{
    for (int i = 0; i < 5; ++i)
        SetKeyDown(39, true);
    EXPECT_TRUE(IsKeyDown(39));
    EXPECT_EQ(FormatPressedKeys(), "39");
    SetKeyDown(39, false);
    EXPECT_FALSE(IsKeyDown(39));
    EXPECT_EQ(FormatPressedKeys(), "");
}

TEST_F(KeyboardTest, CodesOf256AndAboveAreIgnored)
{
    // Cut to 8 bits these codes would become 0, 1, 65 and 255, so the empty list below shows that
    // none of them was narrowed onto a real key.
    for (const std::uint32_t code : {256u, 257u, 65536u + 65u, 0xFFFFFFFFu}) {
        SetKeyDown(code, true);
        EXPECT_FALSE(IsKeyDown(code)) << code;
    }
    EXPECT_EQ(FormatPressedKeys(), ""); // 65536 + 65 does not wrap onto 65
    EXPECT_FALSE(IsKeyDown(65));
}

TEST_F(KeyboardTest, ReleaseAllKeysClearsTheTable)
{
    SetKeyDown(37, true);
    SetKeyDown(16, true);
    ReleaseAllKeys();
    EXPECT_FALSE(IsKeyDown(37));
    EXPECT_FALSE(IsKeyDown(16));
    EXPECT_EQ(FormatPressedKeys(), "");
}

// Each row: what happens to key 65 between two FRAME lines, then what the
// next two FRAME lines carry.
TEST_F(KeyboardTest, FrameKeysReportEveryPressOnce)
{
    struct Case {
        const char* name;
        std::vector<bool> events; // SetKeyDown(65, event) in order
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"nothing", {}, "", ""},
        {"held", {true}, "65", "65"},
        {"tapped between two frames", {true, false}, "65", ""},
        {"tapped twice", {true, false, true, false}, "65", ""},
        {"released after being held", {false}, "", ""},
        {"tapped, then held", {true, false, true}, "65", "65"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool down : c.events)
            SetKeyDown(65, down);
        EXPECT_EQ(TakeFrameKeys(), c.first);
        EXPECT_EQ(TakeFrameKeys(), c.second);
        // The rows share one table. Without this release and the take after it, the "held" row
        // would leave 65 down for the next row.
        SetKeyDown(65, false);
        TakeFrameKeys();
    }
}

TEST_F(KeyboardTest, TappedKeysJoinHeldOnesInCodeOrder)
{
    // The pressing order 37, 90, 16 differs from code order, so the joined list must be sorted by
    // code and not by time.
    SetKeyDown(37, true);
    SetKeyDown(90, true);
    SetKeyDown(90, false);
    SetKeyDown(16, true);
    SetKeyDown(16, false);
    EXPECT_EQ(FormatPressedKeys(), "37"); // what is down now, taps aside
    EXPECT_EQ(TakeFrameKeys(), "16,37,90");
    EXPECT_EQ(TakeFrameKeys(), "37");
}

TEST_F(KeyboardTest, APressSurvivesLosingTheFocus)
{
    SetKeyDown(32, true);
    // Clears the down flag, but the press is still owed to the next frame, once.
    ReleaseAllKeys();
    EXPECT_FALSE(IsKeyDown(32));
    EXPECT_EQ(TakeFrameKeys(), "32");
    EXPECT_EQ(TakeFrameKeys(), "");
}

// Each row: what happens to key 8 between two frames (D down, U up, R the
// OS's auto-repeat, F focus lost), then what the next two frames count.
TEST_F(KeyboardTest, KeyCountsCountPressesAndRepeatsOnce)
{
    struct Case {
        const char* name;
        const char* events;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"nothing", "", "", ""},
        {"held", "D", "8:1:0", ""},
        {"released", "DU", "8:1:0", ""},
        {"tapped three times", "DUDUDU", "8:3:0", ""},
        {"held and repeated", "DRRR", "8:1:3", ""},
        {"repeated, released, pressed again", "DRRUD", "8:2:2", ""},
        {"a second key-down of a held key", "DD", "8:1:0", ""},
        {"a repeat of a key the table holds as up is a press", "R", "8:1:0", ""},
        {"a repeat after the focus left is a press", "DFR", "8:2:0", ""},
        {"pressed again after the focus left", "DFD", "8:2:0", ""},
        {"a key-up alone", "U", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* event = c.events; *event != '\0'; ++event) {
            switch (*event) {
            case 'D':
                SetKeyDown(8, true);
                break;
            case 'U':
                SetKeyDown(8, false);
                break;
            case 'R':
                RepeatKey(8);
                break;
            default:
                ReleaseAllKeys();
                break;
            }
        }
        EXPECT_EQ(TakeKeyCounts(), c.first);
        EXPECT_EQ(TakeKeyCounts(), c.second);
        SetKeyDown(8, false);
        ReleaseAllKeys();
        TakeFrameKeys();
        TakeKeyCounts();
    }
}

TEST_F(KeyboardTest, RepeatsBetweenFramesNeitherCountOnNorChangeTheFrameKeys)
{
    SetKeyDown(65, true);
    EXPECT_EQ(TakeKeyCounts(), "65:1:0");
    EXPECT_EQ(TakeFrameKeys(), "65");
    RepeatKey(65);
    RepeatKey(65);
    EXPECT_EQ(TakeKeyCounts(), "65:0:2");
    EXPECT_EQ(TakeFrameKeys(), "65");
    RepeatKey(65);
    SetKeyDown(65, false);
    // A key-down seen since the last FRAME, as before repeats were told apart.
    EXPECT_EQ(TakeFrameKeys(), "65");
    EXPECT_EQ(TakeKeyCounts(), "65:0:1");
    EXPECT_EQ(TakeFrameKeys(), "");
    EXPECT_EQ(TakeKeyCounts(), "");
}

TEST_F(KeyboardTest, KeyCountsAreInCodeOrderAndStopAt255)
{
    SetKeyDown(200, true);
    for (int i = 0; i < 1000; ++i)
        RepeatKey(200);
    for (int i = 0; i < 300; ++i) {
        SetKeyDown(7, true);
        SetKeyDown(7, false);
    }
    SetKeyDown(0, true);
    SetKeyDown(65, true);
    RepeatKey(65);
    EXPECT_EQ(TakeKeyCounts(), "0:1:0,7:255:0,65:1:1,200:1:255");
    for (const std::uint32_t code : {256u, 65536u + 8u, 0xFFFFFFFFu})
        RepeatKey(code);
    EXPECT_EQ(TakeKeyCounts(), ""); // 65536 + 8 does not wrap onto 8
}

TEST_F(KeyboardTest, EveryKeyAtItsLimitStaysWithinTheBound)
{
    std::string expected;
    for (std::uint32_t code = 0; code < 256; ++code) {
        for (std::uint32_t i = 0; i < kMaxKeyCount + 1; ++i) {
            SetKeyDown(code, false);
            SetKeyDown(code, true);
            RepeatKey(code);
        }
        expected += (code ? "," : "") + std::to_string(code) + ":255:255";
    }
    const std::string counts = TakeKeyCounts();
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(5 + counts.size(), 2966u); // the longest KEYS line
}
