#pragma once
// Timing of the engine: the performance counter (the monotonic clock, reported
// at 1,000,000,000 Hz), timestamps in timer units, exact durations in
// hundredths of a millisecond, timer slots, and the start date.
// Counter and date sources can be replaced, so tests run on a fake clock.

#include <cstdint>
#include <functional>

constexpr int64_t kSystemCounterFrequency = 1'000'000'000;

// A counter source and its frequency in Hz.
struct PerformanceClock {
    std::function<int64_t()> counter;
    int64_t frequency = kSystemCounterFrequency;
};

void SetPerformanceClock(PerformanceClock clock);
// Back to clock_gettime(CLOCK_MONOTONIC).
void UseSystemClock();
int64_t ReadPerformanceCounter();
int64_t PerformanceFrequency();

// 100,000 when the frequency is above 10,000,000 Hz, else the frequency
// itself (one unit per tick). A frequency below 1 counts as 1.
int64_t ComputeTimerUnit(int64_t frequency);

// Reads the counter frequency into Startup.TimerFrequency and fixes
// Startup.TimerUnit.
void FixTimerUnit();

// The counter divided by (frequency / TimerUnit). Stamps are 64-bit, so a
// duration never wraps.
uint64_t ReadTimestamp();

// Duration between two stamps in hundredths of a millisecond, exact:
// trunc((end - start) * 100,000 / unit). An end before the start gives 0.
uint64_t DurationHundredths(uint64_t start, uint64_t end, int64_t timerUnit);

// A duration as whole milliseconds and the hundredths beyond them.
struct SplitDuration {
    uint32_t ms = 0;
    uint32_t hundredths = 0;
};
SplitDuration SplitHundredths(uint64_t hundredths);

// One timer slot: start and end stamps and the duration between them.
struct TimerSlot {
    uint64_t start = 0;
    uint64_t end = 0;
    uint32_t ms = 0;
    uint32_t hundredths = 0;
    // ms * 100 + hundredths: the duration in hundredths of a millisecond.
    uint64_t TotalHundredths() const { return uint64_t{ms} * 100 + hundredths; }
};

void StartTimer(TimerSlot& slot);
// Takes the end stamp and computes the duration with Startup.TimerUnit.
void StopTimer(TimerSlot& slot);

// A calendar date in UTC.
struct CalendarDate {
    int32_t year = 1970;
    int32_t month = 1;
    int32_t day = 1;
    bool operator==(const CalendarDate&) const = default;
};

void SetDateSource(std::function<CalendarDate()> source);
// Back to the system clock in UTC.
void UseSystemDate();
CalendarDate CurrentDate();
// Fixes the date to `text` ("YYYY-MM-DD") for unattended runs that must not
// depend on the day they run; null or anything else keeps the clock.
// Returns whether the date was fixed.
bool UseDateSetting(const char* text);
