#pragma once

#include <chrono>

namespace Vantorel {

// When the frame loop sends each FRAME.
//
// In step, a frame sends its FRAME right after taking the window's events and
// waits for the answer before drawing it: the answer is on screen in the frame
// whose keys it saw. That wait is on every frame's critical path, which is
// nothing for a game that answers in a few hundred microseconds.
//
// Overlapped, the next FRAME goes out just before this frame's present, so the
// game computes and its lines are read during the present and the pause: a
// slow answer no longer lengthens the frame, but it reaches the screen one
// present and one pause later.
//
// The loop starts in step and overlaps once answers take long; every so often
// one frame goes in step again to see whether they still do.
class FrameSendTiming {
  public:
    using Duration = std::chrono::steady_clock::duration;

    // Answers slower than this, on average, are overlapped.
    static constexpr Duration kOverlapAbove = std::chrono::microseconds(400);
    // A trial frame in step answered faster than this ends the overlap.
    static constexpr Duration kStepBelow = std::chrono::microseconds(250);
    // Overlapped frames between two trial frames in step.
    static constexpr int kTrialEvery = 120;

    bool Overlapped() const { return overlapped; }

    // A FRAME sent in step was answered after waiting this long.
    void AnsweredInStep(Duration waited);
    // A frame went by overlapped.
    void FrameOverlapped();

  private:
    bool overlapped = false;
    bool trial = false;       // the frame in step now is a trial
    bool averaged = false;    // average holds at least one answer
    Duration average{};       // of the answers in step, weighted to the recent
    int framesOverlapped = 0; // since the last trial
};

} // namespace Vantorel
