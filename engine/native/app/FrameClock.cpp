/*
 * Turns steady-clock readings into float seconds per frame: a tick subtracts the time stored by
 * the previous tick or reset, then stores its own, so consecutive intervals leave no gap.
 */
#include "app/FrameClock.h"

namespace Vantorel {

float NanosecondsToSeconds(std::int64_t nanoseconds)
{
    return static_cast<float>(nanoseconds) / 1e9f;
}

void FrameClock::Reset()
{
    lastTick = Clock::now();
    lastDelta = 0.0f;
}

float FrameClock::Tick()
{
    return TickAt(Clock::now());
}

float FrameClock::TickAt(Clock::time_point now)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastTick);
    lastDelta = NanosecondsToSeconds(elapsed.count());
    lastTick = now;
    return lastDelta;
}

} // namespace Vantorel
