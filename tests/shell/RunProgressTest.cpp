/*
 * Checks how a run picks its next frame, when it ends, and what its statistics gather. The frame
 * number comes from a fixed step or from elapsed time, and the editor case holds it still. The
 * helpers repeat the cycle of using a frame, advancing it and testing for the end, so number and
 * end rule are tested together. The last test feeds the result of counting a frame into the count
 * of its present time, the order the two calls need.
 */
#include <gtest/gtest.h>

#include <vector>

#include "RunProgress.h"

namespace {

// Sets no elapsed time or frame speed, so the step alone moves the frame.
FrameAdvance Stepping(int32_t step, int32_t lengthframe, int32_t loop = 0) {
    FrameAdvance in;
    in.framestep = step;
    in.lengthframe = lengthframe;
    in.loop = loop;
    return in;
}

// Frames rendered by a framestep run until it reaches its end (or a cap).
std::vector<int32_t> RenderedFrames(FrameAdvance in, size_t cap = 100'000) {
    std::vector<int32_t> frames;
    // A looped run does not reach an end, so the cap is what stops it.
    while (frames.size() < cap) {
        // The frame is noted before the advance, so the number that ends the run is left out: with
        // step 5 and length 5950 the last entry is 5945.
        frames.push_back(in.frameNumber);
        in.frameNumber = NextFrameNumber(in).frameNumber;
        if (RunReachedEnd(in.frameNumber, in.lengthframe, in.loop)) break;
    }
    return frames;
}

TEST(NextFrameNumber, FramestepRunEndsAtLengthframe) {
    auto frames = RenderedFrames(Stepping(5, 5950));
    EXPECT_EQ(frames.size(), 1190u);
    EXPECT_EQ(frames.back(), 5945);
}

TEST(NextFrameNumber, LongRunsEndWithoutWrappingAtTenThousand) {
    auto frames = RenderedFrames(Stepping(1, 18700));
    EXPECT_EQ(frames.size(), 18700u);
    EXPECT_EQ(frames.back(), 18699);
    // The tables still see the frame modulo 10,000.
    EXPECT_EQ(FrameSlot(frames.back()), 8699);

    // The length need not be a multiple of the step: 1428 * 7 = 9996 is the last frame, as 10,003
    // lies past the end. With frame 0 that makes 1429.
    frames = RenderedFrames(Stepping(7, 10'000));
    EXPECT_EQ(frames.back(), 9996);
    EXPECT_EQ(frames.size(), 1429u);
}

TEST(NextFrameNumber, LoopReducesModuloLengthframeAndNeverEnds) {
    FrameAdvance in = Stepping(7, 100, 1);
    // 98 + 7 = 105, which leaves 5 modulo 100.
    in.frameNumber = 98;
    EXPECT_EQ(NextFrameNumber(in).frameNumber, 5);

    // A step larger than the run length.
    in = Stepping(12, 5, 1);
    in.frameNumber = 4;
    EXPECT_EQ(NextFrameNumber(in).frameNumber, 1);

    // From frame 0 the sum is 999, so taking the length off once would still leave 994; a true
    // modulo gives 4.
    auto frames = RenderedFrames(Stepping(999, 5, 1), 1000);
    EXPECT_EQ(frames.size(), 1000u);
    for (int32_t f : frames) {
        EXPECT_GE(f, 0);
        EXPECT_LT(f, 5);
    }
}

TEST(NextFrameNumber, TimeBasedNumberFollowsTheClock) {
    struct Case {
        double elapsedMs;
        float framespeed;
        int32_t frame;
        float position;
    };
    // The frame is the elapsed seconds times the speed, rounded down: 24.9 ms at 40 gives 0.996,
    // still frame 0. The position keeps the fraction but wraps at 10,000, so frame 12,000 has
    // position 2000.
    const std::vector<Case> cases = {
        {0.0, 40.0f, 0, 0.0f},
        {24.9, 40.0f, 0, 0.996f},
        {25.0, 40.0f, 1, 1.0f},
        {1000.0, 40.0f, 40, 40.0f},
        {300'000.0, 40.0f, 12'000, 2000.0f},
        {1000.0, 25.0f, 25, 25.0f},
    };
    for (const auto& c : cases) {
        FrameAdvance in;
        in.framespeed = c.framespeed;
        in.elapsedMs = c.elapsedMs;
        in.lengthframe = 18700;
        NextFrame next = NextFrameNumber(in);
        EXPECT_EQ(next.frameNumber, c.frame) << c.elapsedMs;
        EXPECT_NEAR(next.framePosition, c.position, 1e-3) << c.elapsedMs;
    }
    FrameAdvance looped;
    looped.elapsedMs = 300'000.0;
    looped.lengthframe = 5000;
    looped.loop = 1;
    // At 40 frames a second 300 s make 12,000 frames, and 12,000 modulo 5000 is 2000.
    EXPECT_EQ(NextFrameNumber(looped).frameNumber, 2000);
}

TEST(NextFrameNumber, EditorHoldsTheFrameUnlessStepped) {
    FrameAdvance in;
    in.editor = 1;
    in.frameNumber = 33;
    in.elapsedMs = 5000;
    in.framePosition = 1.5f;
    in.lengthframe = 100;
    NextFrame next = NextFrameNumber(in);
    EXPECT_EQ(next.frameNumber, 33);
    EXPECT_EQ(next.framePosition, 1.5f);
    // A step moves the frame even in the editor, and the 5000 ms elapsed still play no part.
    in.framestep = 2;
    EXPECT_EQ(NextFrameNumber(in).frameNumber, 35);
}

TEST(NextFrameNumber, FrameIndexAndElapsedTime) {
    EXPECT_EQ(ComputeFrameIndex(99'999, 5, 100), 100'004);
    EXPECT_EQ(FrameSlot(100'004), 4);
    // Only the second argument is reduced by the length: 105 modulo 100 is 5, added to 10. The sum
    // itself is not, as 100,004 above shows.
    EXPECT_EQ(ComputeFrameIndex(10, 105, 100), 15);
    // A negative index wraps to the top slot, where the plain C++ remainder would give -1.
    EXPECT_EQ(FrameSlot(-1), 9999);
    EXPECT_DOUBLE_EQ(ElapsedMs(1250, 250, 100'000), 10.0);
    // A clock reading before the start counts as no time.
    EXPECT_DOUBLE_EQ(ElapsedMs(100, 250, 100'000), 0.0);
}

TEST(RunStatistics, CountedFramesFillTheTimelineUpToItsCapacity) {
    auto run = std::make_unique<RunState>();
    std::array<uint64_t, kStageBlockCount + 1> stages{};
    stages[2] = 700;
    TimerSlot frame;
    frame.ms = 12;
    frame.hundredths = 34;
    TimerSlot present;
    present.ms = 3;

    bool counted = CountRenderedFrame(*run, frame, stages);
    CountPresentTime(*run, present, counted);
    EXPECT_TRUE(counted);
    // The timeline holds hundredths of a millisecond (12 * 100 + 34), while the sum, minimum and
    // maximum take whole milliseconds.
    EXPECT_EQ(run->FrameTimeline[0], 1234u);
    EXPECT_EQ(run->SumFrameTime, 12u);
    EXPECT_EQ(run->MinFrameTime, 12u);
    EXPECT_EQ(run->MaxFrameTime, 12u);
    EXPECT_EQ(run->SumVgaTime, 3u);

    // Starts at 1 because one frame is already counted, so the loop fills the timeline exactly.
    for (uint32_t i = 1; i < kTimelineCapacity; ++i) {
        CountPresentTime(*run, present, CountRenderedFrame(*run, frame, stages));
    }
    // A much longer frame, so that the maximum would show it if a full timeline still counted it.
    frame.ms = 500;
    counted = CountRenderedFrame(*run, frame, stages);
    CountPresentTime(*run, present, counted);
    EXPECT_FALSE(counted);
    EXPECT_EQ(run->FrameTimelineCount, kTimelineCapacity);
    EXPECT_EQ(run->MaxFrameTime, 12u);
    EXPECT_EQ(run->SumVgaTime, 3u * kTimelineCapacity);
    EXPECT_EQ(run->TimelineStageTimes[2], 700u * kTimelineCapacity);
}

}  // namespace
