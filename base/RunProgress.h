#pragma once
// Frame numbering of a run and the per-frame run statistics that the
// benchmark log reports.

#include <cstdint>

#include "EngineGlobals.h"

// What the next frame number depends on.
struct FrameAdvance {
    int32_t frameNumber = 0;  // the frame just rendered
    int32_t framestep = 0;    // the run loop's local copy; 0 = from the elapsed time
    int32_t editor = 0;
    float framespeed = 40.0f;
    double elapsedMs = 0.0;  // since the run started
    int32_t loop = 0;
    int32_t lengthframe = 1;
    float framePosition = 0.0f;
};

struct NextFrame {
    int32_t frameNumber = 0;
    float framePosition = 0.0f;  // changed only when the number comes from the time
};

// The next frame number: + framestep, or elapsed / (1000 / framespeed)
// truncated, or held still in the editor. The number is not wrapped at
// 10,000 (tables use FrameSlot), so a run of 10,000 frames or more still
// reaches its end; with loop= it is reduced modulo lengthframe and never does.
NextFrame NextFrameNumber(const FrameAdvance& in);

// Milliseconds between two stamps, in floating point.
double ElapsedMs(uint64_t stamp, uint64_t runStart, int64_t timerUnit);

// The end test: the run is complete when the frame number reaches
// lengthframe (never with loop=).
bool RunReachedEnd(int32_t frameNumber, int32_t lengthframe, int32_t loop);

// The animation frame rendered: startFrame + frameNumber modulo lengthframe.
int32_t ComputeFrameIndex(int32_t startFrame, int32_t frameNumber, int32_t lengthframe);

// Counts a rendered frame into the timeline and the frame-time figures while
// the timeline has room (the log's results cover exactly those frames).
// Returns whether the frame was counted.
bool CountRenderedFrame(RunState& run, const TimerSlot& renderSlot,
                        const std::array<uint64_t, kStageBlockCount + 1>& stageTimes);
// Adds the presentation time of a counted frame.
void CountPresentTime(RunState& run, const TimerSlot& presentSlot, bool counted);
