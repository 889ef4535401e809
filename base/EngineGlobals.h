#pragma once
// The engine's process-wide state, grouped so that a test can reset it and
// run several runs in one process: start-up facts, run state, timing.
// The settings (Config.h), the per-frame values (FrameValues.h) and the work
// buffers (RenderBuffers.h) are the other groups; ResetEngineState resets all.

#include <array>
#include <cstdint>

#include "Config.h"
#include "FrameValues.h"
#include "Timer.h"

// Frame numbers index per-frame tables of this many entries.
constexpr int32_t kMaxFrames = 10'000;
// The timeline holds the frame times of at most this many frames; the log's
// results describe exactly these frames.
constexpr uint32_t kTimelineCapacity = 10'000;
// Every per-frame table is indexed through this (startframe reaches 99,999).
constexpr int32_t FrameSlot(int64_t frame) {
    int64_t slot = frame % kMaxFrames;
    return static_cast<int32_t>(slot < 0 ? slot + kMaxFrames : slot);
}

constexpr int kCheckedScreenModes = 7;

// Facts fixed at start-up (before the run loop) for the whole process.
struct StartupState {
    int32_t ScreenMode = -1;
    int32_t ScreenWidth = 0;
    int32_t ScreenHeight = 0;
    CalendarDate StartDate;
    int32_t DisplayWidth = 0;
    int32_t DisplayHeight = 0;
    int32_t DisplayPitch = 0;  // in 16-bit pixels
    int32_t DisplayPixelFormat = 16;
    int64_t TimerFrequency = 0;
    int64_t TimerUnit = 0;
    std::array<int32_t, kCheckedScreenModes> ScreenModeFlags{};
};

// Timer slots of the run loop (the stage blocks keep their own stamps).
enum TimerSlotId : int {
    kSlotFrameToFrame = 0,
    kSlotEffects = 6,
    kSlotDoubleAndBlur = 8,
    kSlotSecondOverlay = 9,
    kSlotRenderFrame = 18,
    kSlotPresent = 19,
};
constexpr int kTimerSlotCount = 30;

// Blocks of the frame driver; entries 1..15 of the stage time table.
constexpr int kStageBlockCount = 15;

struct TimingState {
    std::array<TimerSlot, kTimerSlotCount> RunTimerSlots{};
    // Per block entry (1..15, entry 0 unused) the summed time of the run in
    // hundredths of a millisecond; the 0.1 ms figures derive from these.
    std::array<uint64_t, kStageBlockCount + 1> StageTimeTable{};
    // The last frame's time per block entry, hundredths of a millisecond.
    std::array<uint64_t, kStageBlockCount + 1> FrameStageTimes{};
    // The last frame's total and the sum of all entries after it.
    uint64_t FrameTotal = 0;
    uint64_t GrandTotal = 0;
};

// Entry k of the stage time table in its 0.1 ms units.
double StageTimeTenths(const TimingState& timing, int entry);

struct RunState {
    int32_t FrameNumber = 0;
    float FramePosition = 0.0f;
    int32_t FrameIndex = 0;
    int32_t StartFrame = 0;
    int32_t LocalFramestep = 0;
    uint64_t RunStart = 0;
    int32_t KeyHeldFrames = 1;
    int32_t FreeLookFlag = 1;
    // Whole-millisecond RenderFrame and PresentFrame times of the frames in
    // the timeline.
    uint32_t MinFrameTime = 999'999;
    uint32_t MaxFrameTime = 0;
    uint32_t SumFrameTime = 0;
    uint32_t SumVgaTime = 0;
    // Per counted frame: milliseconds * 100 + hundredths.
    std::array<uint32_t, kTimelineCapacity> FrameTimeline{};
    uint32_t FrameTimelineCount = 0;
    // Block times (hundredths of a millisecond) summed over the frames in the
    // timeline, for the log.
    std::array<uint64_t, kStageBlockCount + 1> TimelineStageTimes{};
    int32_t BlurFrameCounter = 0;
    int32_t ShotCounter = 0;
    // Frames rendered so far, all of them (the frame-rate display's count).
    int32_t RenderedFrames = 0;
    // Half the mode width and half the band height.
    int32_t ScreenCentreX = 0;
    int32_t ScreenCentreY = 0;
};

extern StartupState Startup;
extern RunState RunVars;
extern TimingState Timing;

// Back to the state of a fresh process: default settings, no run, zero
// timing, fresh per-frame values, render buffers freed, pools closed and
// their pictures freed, random sequence reseeded. The clock and date sources are left as they are,
// and the timer unit is fixed again from the clock in force.
void ResetEngineState();
