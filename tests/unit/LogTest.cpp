#include "app/Log.h"

#include "StreamCapture.h"

#include <gtest/gtest.h>

using namespace Vantorel;

TEST(Log, EachLevelWritesItsPrefixToItsStream)
{
    StreamCapture capture;
    LogInfo("Running project: BasicGame");
    LogWarn("disk low");
    LogError("project.json must define mainClass.");

    // Warnings share standard output with info lines; only errors go to stderr.
    EXPECT_EQ(capture.Out(), "[Info] Running project: BasicGame\n[Warn] disk low\n");
    EXPECT_EQ(capture.Err(), "[Error] project.json must define mainClass.\n");
}

TEST(Log, EveryLineIsFlushedAtOnce)
{
    StreamCapture capture;
    LogInfo("a");
    EXPECT_EQ(capture.OutFlushes(), 1);
    LogWarn("b");
    EXPECT_EQ(capture.OutFlushes(), 2);
    LogError("c");
    // std::cerr flushes after every insertion anyway; what counts is at least one.
    EXPECT_GE(capture.ErrFlushes(), 1);
}

TEST(Log, MessageIsWrittenUnchanged)
{
    StreamCapture capture;
    LogWarn("");
    LogInfo("two\nlines");
    LogInfo(std::string("nul\0byte", 8));
    LogInfo("  padded  |bars|");
    const std::string expected =
        std::string("[Warn] \n[Info] two\nlines\n[Info] nul") + '\0' + "byte\n[Info]   padded  |bars|\n";
    EXPECT_EQ(capture.Out(), expected);
}

// Runs of identical lines, with the times pinned: what reaches the streams.
class RepeatedLinesTest : public ::testing::Test {
protected:
    using Clock = RepeatedLines::Clock;
    Clock::time_point At(int milliseconds) const { return t0 + std::chrono::milliseconds(milliseconds); }
    const Clock::time_point t0 = Clock::now();
    RepeatedLines lines;
};

TEST_F(RepeatedLinesTest, CopiesWithinASecondAreCountedAndToldOnceASecond)
{
    StreamCapture capture;
    // 600 copies a second for 2.5 s: the line at 0 ms, copies from 1 ms on.
    for (int i = 0; i < 1500; ++i)
        lines.Write(LogLevel::Error, "Game.Update threw", At(i * 5 / 3));
    const std::string twoSeconds = "[Error] Game.Update threw\n"
                                   "[Error] (the last message repeated 600 times)\n"
                                   "[Error] (the last message repeated 600 times)\n";
    EXPECT_EQ(capture.Err(), twoSeconds);
    lines.Flush(At(2500)); // not yet a second since the last count
    EXPECT_EQ(capture.Err(), twoSeconds);
    lines.Flush(At(3100)); // the run has stopped: its rest is still told
    EXPECT_EQ(capture.Err(), twoSeconds + "[Error] (the last message repeated 299 times)\n");
    lines.Flush(At(5000));
    lines.End(At(5000));
    EXPECT_EQ(capture.Err(), twoSeconds + "[Error] (the last message repeated 299 times)\n");
    EXPECT_EQ(capture.Out(), "");
}

TEST_F(RepeatedLinesTest, ADifferentLineEndsTheRunAfterItsCount)
{
    StreamCapture capture;
    lines.Write(LogLevel::Info, "tick", At(10));
    lines.Write(LogLevel::Info, "tick", At(20));
    lines.Write(LogLevel::Info, "tick", At(30));
    lines.Write(LogLevel::Info, "tock", At(40));
    lines.Write(LogLevel::Info, "tick", At(50)); // a new run: written again
    lines.Write(LogLevel::Warn, "tick", At(60)); // another level is another line
    lines.Write(LogLevel::Warn, "tick", At(70));
    lines.Write(LogLevel::Error, "tick", At(80)); // and on the other stream
    lines.Write(LogLevel::Error, "tick", At(90));
    lines.End(At(100));
    EXPECT_EQ(capture.Out(), "[Info] tick\n"
                             "[Info] (the last message repeated 2 times)\n"
                             "[Info] tock\n"
                             "[Info] tick\n"
                             "[Warn] tick\n"
                             "[Warn] (the last message repeated 1 time)\n");
    EXPECT_EQ(capture.Err(), "[Error] tick\n[Error] (the last message repeated 1 time)\n");
}

TEST_F(RepeatedLinesTest, ACopyMoreThanASecondAfterThePreviousIsWrittenAgain)
{
    StreamCapture capture;
    lines.Write(LogLevel::Warn, "slow", At(0));
    lines.Write(LogLevel::Warn, "slow", At(1500));
    lines.Write(LogLevel::Warn, "slow", At(3000));
    lines.End(At(3000));
    EXPECT_EQ(capture.Out(), "[Warn] slow\n[Warn] slow\n[Warn] slow\n");
}

TEST_F(RepeatedLinesTest, EventsAreNeverFoldedAndEndARun)
{
    StreamCapture capture;
    lines.Write(LogLevel::Info, "tick", At(0));
    lines.Write(LogLevel::Info, "tick", At(10));
    // Two reloads a millisecond apart with the same text are two events.
    lines.WriteEvent(LogLevel::Info, "Reloaded Game in 1 ms.", At(20));
    lines.WriteEvent(LogLevel::Info, "Reloaded Game in 1 ms.", At(21));
    // A game line that repeats an event's text starts a run of its own.
    lines.Write(LogLevel::Info, "Reloaded Game in 1 ms.", At(30));
    lines.Write(LogLevel::Info, "Reloaded Game in 1 ms.", At(40));
    lines.End(At(50));
    EXPECT_EQ(capture.Out(), "[Info] tick\n"
                             "[Info] (the last message repeated 1 time)\n"
                             "[Info] Reloaded Game in 1 ms.\n"
                             "[Info] Reloaded Game in 1 ms.\n"
                             "[Info] Reloaded Game in 1 ms.\n"
                             "[Info] (the last message repeated 1 time)\n");
}
