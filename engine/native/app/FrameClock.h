#pragma once

#include <chrono>
#include <cstdint>

namespace Vantorel {

// Seconds between frames, from the steady clock. Neither clamped nor smoothed:
// a long pause gives one large delta.
class FrameClock {
  public:
    using Clock = std::chrono::steady_clock;

    // Starts measuring from now; the next Tick measures from here.
    void Reset();
    // Seconds since the previous Reset or Tick.
    float Tick();
    // The same, with the current time given (lets tests pin the arithmetic).
    float TickAt(Clock::time_point now);

    float LastDelta() const { return lastDelta; }

  private:
    Clock::time_point lastTick{};
    float lastDelta = 0.0f;
};

// A nanosecond count as float seconds: the count rounded to float, then
// divided by 1e9 in float arithmetic.
float NanosecondsToSeconds(std::int64_t nanoseconds);

} // namespace Vantorel
