#include "app/FrameClock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Vantorel;
using namespace std::chrono_literals;

TEST(FrameClock, ConvertsNanosecondsInFloatArithmetic)
{
    // The count is rounded to float first and divided in float: for these
    // values a division in double would give a different float.
    const std::int64_t cases[] = {0, 1, 16'666'667, 1'000'000'000, 123'456'789'123, -5'000'000};
    for (const std::int64_t ns : cases) {
        const float expected = static_cast<float>(ns) / 1e9f;
        EXPECT_EQ(NanosecondsToSeconds(ns), expected) << ns;
    }
    EXPECT_FLOAT_EQ(NanosecondsToSeconds(16'666'667), 0.016666667f);
    EXPECT_EQ(NanosecondsToSeconds(250'000'000), 0.25f);
}

TEST(FrameClock, TickMeasuresFromThePreviousResetOrTick)
{
    FrameClock clock;
    clock.Reset();
    EXPECT_EQ(clock.LastDelta(), 0.0f);

    const auto start = FrameClock::Clock::now();
    clock.Reset();
    // TickAt uses the given time, so exact deltas can be checked.
    const float first = clock.TickAt(start + 20ms + 5s);
    EXPECT_GE(first, 5.0f);
    EXPECT_LT(first, 5.5f);
    const float second = clock.TickAt(start + 20ms + 5s + 250ms);
    EXPECT_EQ(second, 0.25f);
    EXPECT_EQ(clock.LastDelta(), 0.25f);
}

TEST(FrameClock, RealTickSeesTheSleep)
{
    FrameClock clock;
    clock.Reset();
    std::this_thread::sleep_for(30ms);
    const float delta = clock.Tick();
    EXPECT_GE(delta, 0.030f);
    EXPECT_LT(delta, 5.0f);
    // A tick right after the previous one measures only the gap between them.
    EXPECT_LT(clock.Tick(), delta);
}
