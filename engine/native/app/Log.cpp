/*
 * Prints tagged lines to the standard streams and folds runs of identical ones. Write either
 * counts a line against the remembered one or logs it; every path that tells a pending count goes
 * through WriteCount, which logs at the remembered level and zeroes the count.
 */
#include "app/Log.h"

#include <iostream>

namespace Vantorel {
namespace {

constexpr RepeatedLines::Clock::duration kRepeatWindow = std::chrono::seconds(1);

} // namespace

void LogInfo(const std::string& message)
{
    std::cout << "[Info] " << message << std::endl;
}

void LogWarn(const std::string& message)
{
    // Warnings go to standard output on purpose: only errors use standard error.
    std::cout << "[Warn] " << message << std::endl;
}

void LogError(const std::string& message)
{
    std::cerr << "[Error] " << message << std::endl;
}

void Log(LogLevel level, const std::string& message)
{
    switch (level) {
    case LogLevel::Info:
        LogInfo(message);
        break;
    case LogLevel::Warn:
        LogWarn(message);
        break;
    case LogLevel::Error:
        LogError(message);
        break;
    }
}

void RepeatedLines::Write(LogLevel lineLevel, const std::string& line, Clock::time_point now)
{
    if (any && lineLevel == level && line == message && now - lastSeen < kRepeatWindow) {
        ++count;
        lastSeen = now;
        // Copies at 0.4, 0.8 and 1.2 s after a line written at 0 give "repeated 3 times" at 1.2 s.
        if (now - lastWritten >= kRepeatWindow)
            WriteCount(now);
        return;
    }
    // Must precede the assignments below: the count belongs to the old level.
    WriteCount(now);
    Log(lineLevel, line);
    any = true;
    level = lineLevel;
    message = line;
    lastSeen = now;
    lastWritten = now;
}

void RepeatedLines::WriteEvent(LogLevel lineLevel, const std::string& line, Clock::time_point now)
{
    WriteCount(now);
    Log(lineLevel, line);
    // The old text stays in message, but without this flag no line can match it.
    any = false;
}

void RepeatedLines::Flush(Clock::time_point now)
{
    // The run stays open, so a later copy can still be counted.
    if (count > 0 && now - lastWritten >= kRepeatWindow)
        WriteCount(now);
}

void RepeatedLines::End(Clock::time_point now)
{
    WriteCount(now);
}

void RepeatedLines::WriteCount(Clock::time_point now)
{
    if (count == 0)
        return;
    Log(level, "(the last message repeated " + std::to_string(count) + (count == 1 ? " time)" : " times)"));
    count = 0;
    lastWritten = now;
}

} // namespace Vantorel
