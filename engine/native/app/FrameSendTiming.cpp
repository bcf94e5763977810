#include "app/FrameSendTiming.h"

namespace Vantorel {

void FrameSendTiming::AnsweredInStep(Duration waited)
{
    if (trial) {
        trial = false;
        if (waited < kStepBelow) {
            average = waited;
            averaged = true;
        } else {
            overlapped = true;
        }
        return;
    }
    // One slow answer among fast ones (a collection, a first call) moves the
    // average by an eighth of itself.
    average = averaged ? average + (waited - average) / 8 : waited;
    averaged = true;
    if (average > kOverlapAbove) {
        overlapped = true;
        framesOverlapped = 0;
    }
}

void FrameSendTiming::FrameOverlapped()
{
    if (!overlapped)
        return;
    if (++framesOverlapped >= kTrialEvery) {
        overlapped = false;
        trial = true;
        framesOverlapped = 0;
    }
}

} // namespace Vantorel
