/*
 * Turns counter readings into stamps and durations through a replaceable clock, and supplies a
 * replaceable calendar date. FixTimerUnit has to run before the first stamp and again after a
 * change of clock, since ReadTimestamp scales by the frequency and unit stored in Startup, not by
 * those of the current clock. StartTimer and StopTimer build on it: two stamps, then
 * DurationHundredths, then the split into the slot's fields.
 */
#include "Timer.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "EngineGlobals.h"

namespace {

int64_t SystemCounter() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kSystemCounterFrequency + now.tv_nsec;
}

CalendarDate SystemDate() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
}

PerformanceClock g_clock{SystemCounter, kSystemCounterFrequency};
std::function<CalendarDate()> g_dateSource = SystemDate;

constexpr int64_t kFastCounterLimit = 10'000'000;
constexpr int64_t kFastTimerUnit = 100'000;
constexpr uint64_t kHundredthsPerSecond = 100'000;

}  // namespace

void SetPerformanceClock(PerformanceClock clock) {
    // Calling an empty std::function throws, so the system counter takes its place; the frequency
    // passed in is kept.
    if (!clock.counter) clock.counter = SystemCounter;
    g_clock = std::move(clock);
}

void UseSystemClock() {
    g_clock = {SystemCounter, kSystemCounterFrequency};
}

int64_t ReadPerformanceCounter() {
    return g_clock.counter();
}

int64_t PerformanceFrequency() {
    return g_clock.frequency;
}

int64_t ComputeTimerUnit(int64_t frequency) {
    if (frequency < 1) return 1;
    return frequency > kFastCounterLimit ? kFastTimerUnit : frequency;
}

void FixTimerUnit() {
    Startup.TimerFrequency = PerformanceFrequency();
    Startup.TimerUnit = ComputeTimerUnit(Startup.TimerFrequency);
}

uint64_t ReadTimestamp() {
    int64_t unit = Startup.TimerUnit < 1 ? 1 : Startup.TimerUnit;
    // At 1,000,000,000 Hz and unit 100,000 the divisor is 10,000, so one stamp unit is 10
    // microseconds.
    int64_t divisor = Startup.TimerFrequency / unit;
    if (divisor < 1) divisor = 1;
    int64_t counter = ReadPerformanceCounter();
    return counter < 0 ? 0 : static_cast<uint64_t>(counter / divisor);
}

uint64_t DurationHundredths(uint64_t start, uint64_t end, int64_t timerUnit) {
    if (end <= start) return 0;
    uint64_t unit = timerUnit < 1 ? 1 : static_cast<uint64_t>(timerUnit);
    // With unit 1,000,000 and delta 2,500,000 the whole seconds give 200,000 and the remainder
    // 50,000, together 250,000 hundredths or 2,500 ms.
    uint64_t delta = end - start;
    // Split so the product cannot overflow for any realistic delta.
    return (delta / unit) * kHundredthsPerSecond + (delta % unit) * kHundredthsPerSecond / unit;
}

SplitDuration SplitHundredths(uint64_t hundredths) {
    return {static_cast<uint32_t>(hundredths / 100), static_cast<uint32_t>(hundredths % 100)};
}

void StartTimer(TimerSlot& slot) {
    slot.start = ReadTimestamp();
}

void StopTimer(TimerSlot& slot) {
    slot.end = ReadTimestamp();
    SplitDuration split =
        SplitHundredths(DurationHundredths(slot.start, slot.end, Startup.TimerUnit));
    slot.ms = split.ms;
    slot.hundredths = split.hundredths;
}

void SetDateSource(std::function<CalendarDate()> source) {
    g_dateSource = source ? std::move(source) : SystemDate;
}

void UseSystemDate() {
    g_dateSource = SystemDate;
}

CalendarDate CurrentDate() {
    return g_dateSource();
}

bool UseDateSetting(const char* text) {
    if (!text) return false;
    CalendarDate date;
    char rest = 0;
    // The extra %c catches trailing text: a letter after the day is a fourth converted item and
    // fails the test for exactly three.
    if (std::sscanf(text, "%4d-%2d-%2d%c", &date.year, &date.month, &date.day, &rest) != 3) {
        return false;
    }
    if (date.year < 1900 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) {
        return false;
    }
    SetDateSource([date] { return date; });
    return true;
}
