/*
 * Checks the benchmark result record: its reset values, the frame rates derived from frame times,
 * the score and rounding helpers, and the equality that finds duplicates. The expected numbers are
 * worked out by hand from small inputs, and most float checks are exact, so a changed order of
 * arithmetic in the tested code can show up here. SampleEntry supplies the filled record where a
 * test needs one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BenchEntry.h"
#include "BrowserTestSupport.h"

namespace browser {
namespace {

TEST(BenchEntry, ResetGivesTheDocumentedDefaultsAndKeepsDatabaseFields) {
    CBenchEntry e = test::SampleEntry();
    e.ID = 8004;
    e.Index = 3;
    e.IsNew = true;
    // ID, Index and IsNew are set beforehand to values a reset would not produce by chance, so the
    // last three checks prove they survive it.
    e.Reset();
    EXPECT_EQ(e.Settings.Screen_X_Size, -1);
    EXPECT_EQ(e.Settings.Screen_Y_Size, -1);
    EXPECT_EQ(e.Settings.Screen_Bitdepth, -1);
    EXPECT_EQ(e.Settings.Shadows, 0);
    EXPECT_EQ(e.Settings.ActSceneName, "N/A");
    EXPECT_EQ(e.SystemInfo.ClockMHz, -1);
    EXPECT_EQ(e.SystemInfo.MemoryMB, -1);
    EXPECT_EQ(e.SystemInfo.HasSSE, 0);
    EXPECT_EQ(e.SystemInfo.CpuName, "N/A");
    EXPECT_EQ(e.SystemInfo.L2Cache, CCacheInfo({-1, -1, 0, 0, -1}));
    EXPECT_EQ(e.SystemInfo.Descriptors[31], -1);
    EXPECT_EQ(e.Comment, "N/A");
    EXPECT_EQ(e.Date, "N/A");
    EXPECT_EQ(e.AvgFPS, 0.0f);
    EXPECT_EQ(e.FramesRendered, 0);
    EXPECT_EQ(e.FrameTimes[0], 0.0f);
    EXPECT_EQ(e.SubStageTimes[1][0], 0.0f);
    EXPECT_EQ(e.ID, 8004);
    EXPECT_EQ(e.Index, 3);
    EXPECT_TRUE(e.IsNew);
}

TEST(BenchEntry, MinMaxFramesAndFrameRates) {
    CBenchEntry e;
    // The shortest and the longest time each occur twice, and the first of the pair must win:
    // index 1 for 9.5 and index 3 for 20. The average is 71 / 5 = 14.2 ms a frame, about 70.4
    // frames a second.
    const float times[] = {12.0f, 9.5f, 9.5f, 20.0f, 20.0f};
    e.FramesRendered = 5;
    for (int i = 0; i < 5; ++i) e.FrameTimes[i] = times[i];
    e.AllFrameTime = 71.0f;
    ASSERT_TRUE(e.CalcFrameRates());
    EXPECT_EQ(e.MinFrameIndex, 1);
    EXPECT_EQ(e.MaxFrameIndex, 3);
    EXPECT_EQ(e.MaxFPS, 1000.0f / 9.5f);
    EXPECT_EQ(e.MinFPS, 50.0f);
    EXPECT_EQ(e.AvgFPS, 1000.0f / (71.0f / 5.0f));

    // With frame times of zero no rate can be formed, so the call reports false and leaves AvgFPS
    // at 0 even though the total time is set.
    CBenchEntry zeros;
    zeros.FramesRendered = 3;
    zeros.AllFrameTime = 10.0f;
    EXPECT_FALSE(zeros.CalcFrameRates());
    EXPECT_EQ(zeros.MaxFrameIndex, 0);
    EXPECT_EQ(zeros.AvgFPS, 0.0f);

    CBenchEntry noFrames;
    noFrames.AllFrameTime = 10.0f;
    EXPECT_FALSE(noFrames.CalcFrameRates());

    // NaN never wins; a count beyond the table stops at its end.
    CBenchEntry odd;
    odd.FramesRendered = 20000;
    odd.FrameTimes[0] = std::nanf("");
    odd.FrameTimes[1] = 5.0f;
    odd.FrameTimes[9999] = 7.0f;
    odd.FindMinMaxFrames();
    // The count of 20000 is cut to the table, whose last index is 9999. The NaN at 0 is passed
    // over, 5.0 at 1 is beaten by the first zero at 2, and 7.0 at 9999 is the largest.
    EXPECT_EQ(odd.MinFrameIndex, 2);  // the zeros after frame 1
    EXPECT_EQ(odd.MaxFrameIndex, 9999);
}

TEST(BenchEntry, ScoreAndRounding) {
    // The score is pixels times frame rate over 1000: 307200 * 25 / 1000 = 7680. NaN gives 0 and
    // infinity stops at the largest int32_t.
    EXPECT_EQ(CalcGlintpoints(640, 480, 25.0f), 7680);
    EXPECT_EQ(CalcGlintpoints(-1, -1, 25.0f), 0);  // 0.025 rounds to 0
    EXPECT_EQ(CalcGlintpoints(640, 480, std::nanf("")), 0);
    EXPECT_EQ(CalcGlintpoints(1600, 1200, std::numeric_limits<float>::infinity()), INT32_MAX);
    EXPECT_EQ(RoundDecimals(12.345f, 2), 12.35);
    EXPECT_EQ(RoundDecimals(2.5f, 0), 3.0);
    // A last digit of 5 goes up, as 1235 to 1240, while -1 must come back unchanged and not become
    // 0.
    const struct {
        int32_t in, out;
    } tens[] = {{1995, 2000}, {1994, 1990}, {-1, -1},     {1234, 1230},
                {1235, 1240}, {1794, 1790}, {1795, 1800}, {0, 0}};
    for (const auto& t : tens) EXPECT_EQ(RoundToTens(t.in), t.out) << t.in;
    EXPECT_EQ(MinOfThree(3, -2, 5), -2);
    EXPECT_EQ(MaxOfThree(3, -2, 5), 5);
    EXPECT_EQ(GrowRect({10, 10, 20, 20}, 2), BrowserRect({8, 8, 22, 22}));
    // The union takes the smallest left and top and the largest right and bottom, here each from
    // whichever rectangle holds it.
    EXPECT_EQ(UnionRect({0, 5, 10, 10}, {2, 1, 4, 12}, {-1, 3, 3, 3}),
              BrowserRect({-1, 1, 10, 12}));
    EXPECT_EQ(YesNoText(2), "Yes");
    EXPECT_EQ(YesNoText(0), "No");
}

TEST(BenchEntry, DuplicateTestComparesResultsNotTheSystemCommentOrDate) {
    const CBenchEntry a = test::SampleEntry();
    struct Case {
        const char* name;
        void (*change)(CBenchEntry&);
        bool equal;
    };
    // Frame 500 lies beyond the sample's four frames and holds 0, so -0.0f tests that values and
    // not bytes are compared. Frame 9999 is just as unused, yet a difference there still counts. A
    // NaN makes the records unequal.
    const Case cases[] = {
        {"comment", [](CBenchEntry& e) { e.Comment = "other"; }, true},
        {"date", [](CBenchEntry& e) { e.Date = "other"; }, true},
        {"clock", [](CBenchEntry& e) { e.SystemInfo.ClockMHz = 1; }, true},
        {"frame indices", [](CBenchEntry& e) { e.MaxFrameIndex = 77; }, true},
        {"database fields",
         [](CBenchEntry& e) {
             e.ID = 9;
             e.IsNew = true;
         },
         true},
        {"minus zero", [](CBenchEntry& e) { e.FrameTimes[500] = -0.0f; }, true},
        {"a result", [](CBenchEntry& e) { e.VolumetricMirror += 1; }, false},
        {"frames", [](CBenchEntry& e) { e.FramesRendered += 1; }, false},
        {"score", [](CBenchEntry& e) { e.Glintpoints += 1; }, false},
        {"scene", [](CBenchEntry& e) { e.Settings.ActSceneName = "Demo"; }, false},
        {"depth", [](CBenchEntry& e) { e.Settings.Screen_Bitdepth = 16; }, false},
        {"sub-stage", [](CBenchEntry& e) { e.SubStageTimes[13][19] = 9; }, false},
        {"time beyond count", [](CBenchEntry& e) { e.FrameTimes[9999] = 1; }, false},
        {"NaN result", [](CBenchEntry& e) { e.AllVGATime = std::nanf(""); }, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so one change cannot hide another.
        CBenchEntry b = a;
        c.change(b);
        EXPECT_EQ(a == b, c.equal) << c.name;
    }
    CBenchEntry copy;
    copy.ID = 8123;
    // CopyData takes the results and the comment but leaves the target's own ID alone.
    copy.CopyData(a);
    EXPECT_TRUE(copy == a);
    EXPECT_EQ(copy.ID, 8123);
    EXPECT_EQ(copy.Comment, "comment");
}

}  // namespace
}  // namespace browser
