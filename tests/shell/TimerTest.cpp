/*
 * Checks the path from raw counter ticks to timer units, and from two timestamps to a duration in
 * milliseconds and hundredths. Constructing a fake clock also sets the frequency and unit in the
 * shared startup state, so timestamps read afterwards use its scale.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EngineGlobals.h"
#include "FakeClock.h"
#include "Timer.h"

namespace {

class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngineState(); }
    // The clock and date sources outlast a test, so both go back to the system's here.
    void TearDown() override {
        UseSystemClock();
        UseSystemDate();
    }
};

TEST_F(TimerTest, TimerUnitFollowsTheCounterFrequency) {
    struct Case {
        int64_t frequency;
        int64_t unit;
    };
    // Above 10 MHz the unit is fixed at 100,000 a second; up to and including it, the unit is the
    // frequency itself. A frequency of 0 gives 1, so the unit is not zero.
    const std::vector<Case> cases = {
        {1'000'000'000, 100'000}, {10'000'001, 100'000},       {10'000'000, 10'000'000},
        {3'579'545, 3'579'545},   {int64_t{1} << 33, 100'000}, {0, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ComputeTimerUnit(c.frequency), c.unit) << c.frequency;
}

TEST_F(TimerTest, TimestampsCountTimerUnits) {
    FakeClock clock;
    EXPECT_EQ(Startup.TimerFrequency, 1'000'000'000);
    EXPECT_EQ(Startup.TimerUnit, 100'000);
    clock.Set(1'230'000);  // 1.23 ms: 123 steps of 10 us
    EXPECT_EQ(ReadTimestamp(), 123u);

    FakeClock slow(3'579'545);
    EXPECT_EQ(Startup.TimerUnit, 3'579'545);
    // Here the unit equals the frequency, so ticks pass through unscaled.
    slow.Set(12345);
    EXPECT_EQ(ReadTimestamp(), 12345u);
}

TEST_F(TimerTest, DurationsAreExactHundredthsAndNeverNegative) {
    EXPECT_EQ(DurationHundredths(100, 1334, 100'000), 1234u);
    EXPECT_EQ(DurationHundredths(0, 3'579'545, 3'579'545), 100'000u);
    // One tick is about 0.03 hundredths, which rounds down to 0.
    EXPECT_EQ(DurationHundredths(0, 1, 3'579'545), 0u);
    // Across what used to be a 32-bit wrap.
    EXPECT_EQ(DurationHundredths(0xFFFF'FFF0u, 0x1'0000'0010u, 100'000), 32u);
    EXPECT_EQ(DurationHundredths(500, 400, 100'000), 0u);
    // Multiplying this difference by 100,000 first would overflow 64 bits, yet the result must be
    // exact.
    EXPECT_EQ(DurationHundredths(0, uint64_t{1} << 62, 100'000), uint64_t{1} << 62);

    SplitDuration split = SplitHundredths(1234);
    EXPECT_EQ(split.ms, 12u);
    EXPECT_EQ(split.hundredths, 34u);
}

TEST_F(TimerTest, SlotsKeepMillisecondsAndHundredths) {
    FakeClock clock;
    TimerSlot slot;
    // Starting away from zero shows that the slot keeps a difference: the timestamps are 500 and
    // 1734 units, 1234 apart.
    clock.Set(5 * kTicksPerMs);
    StartTimer(slot);
    clock.Advance(12'345'678);  // 12.345678 ms
    StopTimer(slot);
    EXPECT_EQ(slot.ms, 12u);
    EXPECT_EQ(slot.hundredths, 34u);
    EXPECT_EQ(slot.TotalHundredths(), 1234u);
}

TEST_F(TimerTest, DateComesFromTheReplaceableSource) {
    CalendarDate now = CurrentDate();
    // Reads the host's real date, so this needs a system clock set to 2024 or later.
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    SetDateSource([] { return CalendarDate{2003, 6, 21}; });
    EXPECT_EQ(CurrentDate(), (CalendarDate{2003, 6, 21}));
}

}  // namespace
