/*
 * Picks the number of the next frame, converts it to an animation frame, tests for the end of the
 * run and adds up frame times. Within a frame CountRenderedFrame has to come before
 * CountPresentTime, because its result tells the latter whether to add anything. The sums
 * therefore cover the same frames.
 */
#include "RunProgress.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFramePositionWrap = 10'000.0;
// Far above any lengthframe (at most 99,999), far below the int32 limit.
constexpr double kFrameNumberCeiling = 1'000'000'000.0;

// A divisor below 1 gives 0 instead of a division by zero. A C++ remainder takes the sign of the
// value, so -1 modulo 100 is raised from -1 to 99.
int32_t Modulo(int64_t value, int32_t divisor) {
    if (divisor < 1) return 0;
    int64_t r = value % divisor;
    return static_cast<int32_t>(r < 0 ? r + divisor : r);
}

}  // namespace

NextFrame NextFrameNumber(const FrameAdvance& in) {
    NextFrame out{in.frameNumber, in.framePosition};
    double next = in.frameNumber;
    if (in.framestep != 0) {
        next = static_cast<double>(in.frameNumber) + in.framestep;
    } else if (in.editor == 0) {
        // At framespeed 40 a frame lasts 25 ms, so 1,010 ms gives p = 40.4 and frame 40.
        double p = in.elapsedMs / (1000.0 / static_cast<double>(in.framespeed));
        if (!(p >= 0.0)) p = 0.0;
        next = std::floor(p);
        out.framePosition =
            static_cast<float>(p - kFramePositionWrap * std::floor(p / kFramePositionWrap));
    }
    if (in.loop != 0 && in.lengthframe >= 1) next = std::fmod(next, in.lengthframe);
    // Limits the double before the cast, which is undefined for values outside int32.
    next = std::clamp(next, -kFrameNumberCeiling, kFrameNumberCeiling);
    out.frameNumber = static_cast<int32_t>(next);
    if (in.loop != 0) out.frameNumber = Modulo(out.frameNumber, in.lengthframe);
    return out;
}

double ElapsedMs(uint64_t stamp, uint64_t runStart, int64_t timerUnit) {
    // The stamps are unsigned, so without this test an earlier stamp would wrap to a huge
    // difference.
    if (stamp <= runStart || timerUnit < 1) return 0.0;
    return static_cast<double>(stamp - runStart) * 1000.0 / static_cast<double>(timerUnit);
}

bool RunReachedEnd(int32_t frameNumber, int32_t lengthframe, int32_t loop) {
    return loop == 0 && frameNumber >= lengthframe;
}

int32_t ComputeFrameIndex(int32_t startFrame, int32_t frameNumber, int32_t lengthframe) {
    return startFrame + Modulo(frameNumber, lengthframe);
}

bool CountRenderedFrame(RunState& run, const TimerSlot& renderSlot,
                        const std::array<uint64_t, kStageBlockCount + 1>& stageTimes) {
    if (run.FrameTimelineCount >= kTimelineCapacity) return false;
    run.FrameTimeline[run.FrameTimelineCount++] =
        static_cast<uint32_t>(renderSlot.TotalHundredths());
    run.SumFrameTime += renderSlot.ms;
    run.MinFrameTime = std::min(run.MinFrameTime, renderSlot.ms);
    run.MaxFrameTime = std::max(run.MaxFrameTime, renderSlot.ms);
    // Entry 0 is left out of the sums.
    for (size_t k = 1; k < stageTimes.size(); ++k) run.TimelineStageTimes[k] += stageTimes[k];
    return true;
}

void CountPresentTime(RunState& run, const TimerSlot& presentSlot, bool counted) {
    if (counted) run.SumVgaTime += presentSlot.ms;
}
