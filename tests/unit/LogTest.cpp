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
