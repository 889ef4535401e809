#include "WarmUp.h"

#include <cmath>
#include <limits>

#include "EngineGlobals.h"

namespace {

constexpr int kPassSide = 700;

// trunc(v) held within the int64 range (NaN counts as 0): the exponential
// overflows within the first pass and its conversion must not trap.
int64_t SaturatingTrunc(double v) {
    constexpr double kLimit = 9.2e18;
    if (!(v == v)) return 0;
    if (v >= kLimit) return std::numeric_limits<int64_t>::max();
    if (v <= -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// Where each pass leaves its result, so no compiler may drop the work.
volatile int64_t g_warmUpSink = 0;

}  // namespace

void WarmUpPass(WarmUpAccumulators& acc) {
    int64_t a = acc.a;
    int64_t b = acc.b;
    for (int i = 0; i < kPassSide; ++i) {
        const double root = std::sqrt(static_cast<double>(i));
        for (int j = 0; j < kPassSide; ++j) {
            a = SaturatingTrunc(static_cast<double>(a) + root);
            b = SaturatingTrunc(std::exp(static_cast<double>(a) * j) + static_cast<double>(b));
        }
    }
    acc.a = a;
    acc.b = b;
    g_warmUpSink = a ^ b;
}

int64_t SpinWarmUp(TimerSlot& slot) {
    WarmUpAccumulators acc;
    int64_t passes = 0;
    StartTimer(slot);
    do {
        WarmUpPass(acc);
        ++passes;
        StopTimer(slot);
    } while (slot.ms < kWarmUpMs);
    return passes;
}
