/*
 * Holds the process-wide state groups and puts them back to their start values between runs.
 */
#include "EngineGlobals.h"

#include "DataPools.h"
#include "Random.h"
#include "RenderBuffers.h"

StartupState Startup;
RunState RunVars;
TimingState Timing;
FrameValues FrameVars;

double StageTimeTenths(const TimingState& timing, int entry) {
    if (entry < 1 || entry > kStageBlockCount) return 0.0;
    return static_cast<double>(timing.StageTimeTable[static_cast<size_t>(entry)]) / 10.0;
}

void ResetEngineState() {
    FreeRenderBuffers();
    ReleasePools();
    // Only after ReleasePools: the fresh value drops the raw picture and file pointers, which
    // nothing could free afterwards.
    Pools = PoolState{};
    Config = ConfigSettings{};
    Startup = StartupState{};
    FixTimerUnit();
    RunVars = RunState{};
    Timing = TimingState{};
    FrameVars = FrameValues{};
    SeedRand15(1);
}
