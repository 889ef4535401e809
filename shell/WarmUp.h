#pragma once
// The warm-up before the first frame: a fixed computation spun for at least
// five seconds, so that the processor and the display settle before timing
// starts. Measured on the engine's clock, so a test clock shortens it.

#include <cstdint>

#include "Timer.h"

constexpr uint32_t kWarmUpMs = 5'000;

// One pass of the computation over accumulators that persist across passes.
struct WarmUpAccumulators {
    int64_t a = 0;
    int64_t b = 0;
};
void WarmUpPass(WarmUpAccumulators& acc);

// Runs passes, checking the clock after each, until `slot` (started here)
// spans at least kWarmUpMs; returns the passes run.
int64_t SpinWarmUp(TimerSlot& slot);
