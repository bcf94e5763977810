#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Vantorel {

// One line per call: "[Info] " / "[Warn] " on standard output, "[Error] " on
// standard error, the message unchanged, flushed before the call returns.
void LogInfo(const std::string& message);
void LogWarn(const std::string& message);
void LogError(const std::string& message);

enum class LogLevel { Info, Warn, Error };

// The three calls above by level.
void Log(LogLevel level, const std::string& message);

// Logs the lines of one source (the script host) with runs of identical lines
// folded: a line that repeats the previous one (same level, same text) within
// a second of it is counted instead of written, and the count comes out as one
// "(the last message repeated N times)" line at the same level, at most once a
// second while the run goes on, and at once when a different line ends it.
// Nothing is lost but the copies. Not thread-safe: one owner.
class RepeatedLines {
  public:
    using Clock = std::chrono::steady_clock;

    void Write(LogLevel level, const std::string& message, Clock::time_point now = Clock::now());

    // An event of the engine's own (a reload, the game answering again): ends
    // the run, is written at once, and starts none, so two events with the
    // same text, however close, both come out.
    void WriteEvent(LogLevel level, const std::string& message, Clock::time_point now = Clock::now());

    // Tells the count of a run once a second has passed since the last line
    // written; called once a frame, so a run that stops is still told.
    void Flush(Clock::time_point now = Clock::now());

    // Tells the count of a run now, whatever the time.
    void End(Clock::time_point now = Clock::now());

  private:
    void WriteCount(Clock::time_point now);

    bool any = false;
    LogLevel level = LogLevel::Info;
    std::string message;
    std::uint64_t count = 0;    // copies not written since lastWritten
    Clock::time_point lastSeen; // the last copy, written or counted
    Clock::time_point lastWritten;
};

} // namespace Vantorel
