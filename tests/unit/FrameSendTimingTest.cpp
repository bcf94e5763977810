#include "app/FrameSendTiming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vantorel;
using namespace std::chrono_literals;

namespace {

// Drives the decision as the frame loop does: a frame in step reports its
// answer's wait, an overlapped frame only that it went by. Returns, per frame,
// whether the frame after it goes overlapped.
std::vector<bool> Drive(const std::vector<std::chrono::microseconds>& answers)
{
    FrameSendTiming overlap;
    std::vector<bool> after;
    for (const auto waited : answers) {
        if (overlap.Overlapped())
            overlap.FrameOverlapped();
        else
            overlap.AnsweredInStep(waited);
        after.push_back(overlap.Overlapped());
    }
    return after;
}

std::vector<std::chrono::microseconds> Repeat(std::chrono::microseconds waited, int frames)
{
    return std::vector<std::chrono::microseconds>(static_cast<std::size_t>(frames), waited);
}

} // namespace

TEST(FrameSendTiming, FastAnswersStayInStepAndSlowOnesOverlapAtOnce)
{
    struct Case {
        std::string name;
        std::chrono::microseconds waited;
        bool overlapped;
    };
    const Case cases[] = {
        {"an instant answer", 0us, false},
        {"just at the limit", 400us, false},
        {"just over it", 401us, true},
        {"a slow game", 3000us, true},
    };
    for (const Case& c : cases) {
        const std::vector<bool> after = Drive(Repeat(c.waited, 50));
        // The first answer alone decides: the loop starts with it as the average.
        EXPECT_EQ(after.front(), c.overlapped) << c.name;
        for (std::size_t frame = 0; frame < FrameSendTiming::kTrialEvery - 1u && frame < after.size();
             ++frame)
            EXPECT_EQ(after[frame], c.overlapped) << c.name << " frame " << frame;
    }
}

TEST(FrameSendTiming, OneSlowAnswerAmongFastOnesDoesNotOverlap)
{
    std::vector<std::chrono::microseconds> answers = Repeat(100us, 20);
    answers.push_back(2000us); // 100 + 1900 / 8 = 337 us on average
    answers.insert(answers.end(), 20, 100us);
    for (const bool overlapped : Drive(answers))
        EXPECT_FALSE(overlapped);

    // A game that turned slow for good overlaps within a few frames.
    std::vector<std::chrono::microseconds> slower = Repeat(100us, 20);
    slower.insert(slower.end(), 10, 2000us);
    const std::vector<bool> after = Drive(slower);
    EXPECT_FALSE(after[20]);
    EXPECT_TRUE(after[22]);
}

TEST(FrameSendTiming, ATrialFrameInStepDecidesWhetherTheOverlapGoesOn)
{
    const int every = FrameSendTiming::kTrialEvery;
    // Slow first answer, then the game turns fast: one frame overlapped
    // per report until the trial, whose fast answer ends the overlap.
    std::vector<std::chrono::microseconds> answers{3000us};
    answers.insert(answers.end(), static_cast<std::size_t>(every),
                   0us);      // overlapped frames: the wait is not looked at
    answers.push_back(100us); // the trial, in step
    answers.insert(answers.end(), 5, 100us);
    std::vector<bool> after = Drive(answers);
    EXPECT_TRUE(after[0]);
    EXPECT_TRUE(after[static_cast<std::size_t>(every) - 1]);
    EXPECT_FALSE(after[static_cast<std::size_t>(every)]) << "the trial frame goes in step";
    EXPECT_FALSE(after[static_cast<std::size_t>(every) + 1]) << "a fast trial ends the overlap";
    EXPECT_FALSE(after.back());

    // A trial that is still slow (over 250 us) overlaps again for another round.
    answers[static_cast<std::size_t>(every) + 1] = 300us;
    after = Drive(answers);
    EXPECT_FALSE(after[static_cast<std::size_t>(every)]);
    EXPECT_TRUE(after[static_cast<std::size_t>(every) + 1]);
    EXPECT_TRUE(after.back());
}
