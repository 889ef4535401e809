#pragma once
// A performance counter that a test drives: it stands still unless advanced,
// or moves by a fixed step on every read. Installs itself and fixes the timer
// unit; the system clock comes back when it goes.

#include <cstdint>

#include "EngineGlobals.h"
#include "Timer.h"

class FakeClock {
  public:
    explicit FakeClock(int64_t frequency = kSystemCounterFrequency) {
        SetPerformanceClock({[this] {
                                 int64_t value = now_;
                                 now_ += stepPerRead_;
                                 return value;
                             },
                             frequency});
        FixTimerUnit();
    }
    ~FakeClock() { UseSystemClock(); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void Advance(int64_t ticks) { now_ += ticks; }
    void SetStepPerRead(int64_t ticks) { stepPerRead_ = ticks; }
    void Set(int64_t ticks) { now_ = ticks; }
    int64_t Now() const { return now_; }

  private:
    int64_t now_ = 0;
    int64_t stepPerRead_ = 0;
};

// Ticks of a 1 GHz counter.
constexpr int64_t kTicksPerMs = 1'000'000;
