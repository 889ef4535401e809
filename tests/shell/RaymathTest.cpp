/*
 * Exercises the small maths, memory and pixel helpers, plus the 15-bit random generator, with
 * inputs whose results can be worked out by hand. The fixture builds the lookup tables first,
 * since the angle and cosine helpers read them through Lookup. The pixel and memory tests fill
 * their arrays with a marker or a known pattern so that writes outside the intended area show as
 * well. Rounding mode and random state outlive a single call, so the tests that change them set
 * them explicitly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <vector>

#include "EngineGlobals.h"
#include "Random.h"
#include "RenderBuffers.h"
#include "raymath.h"

namespace {

constexpr float kPi = 3.14159265f;

class RaymathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineState();
        ASSERT_TRUE(AllocRenderBuffers(16, 16, 16, 16));
        ASSERT_TRUE(InitMathTables());
    }
    void TearDown() override { ResetEngineState(); }
};

TEST_F(RaymathTest, AngleLookupCoversTheFullTurn) {
    // Within the table's own precision (its slopes drift by up to 0.01).
    EXPECT_NEAR(AngleTableLookup(1, 1), kPi / 4, 0.01);
    // The table covers only half a turn, so the signs select an offset: half a turn when the
    // second argument is negative, a full turn when only the first is. Here -1 / -1 = 1 reads
    // entry 200, and half a turn is added.
    EXPECT_NEAR(AngleTableLookup(-1, -1), 5 * kPi / 4, 0.01);
    EXPECT_NEAR(AngleTableLookup(0, -1), kPi, 0.01);
    EXPECT_NEAR(AngleTableLookup(-1, 1), 2 * kPi - kPi / 4, 0.01);
    EXPECT_EQ(AngleTableLookup(1, 1), Lookup.AtanCentre[200]);
    EXPECT_EQ(AngleTableLookup(-1, -1), Lookup.AtanCentre[200] + 3.14159274f);
    // The index is the first argument over the second, times 200: 0.5 / 2 * 200 = 50.
    EXPECT_EQ(AngleTableLookup(0.5f, 2.0f), Lookup.AtanCentre[50]);
    EXPECT_EQ(AngleTableLookup(0, 0), Lookup.AtanCentre[0]);
    // Slopes beyond +-150 read the ends of the table.
    EXPECT_EQ(AngleTableLookup(1000, 1), Lookup.AtanCentre[29'999]);
    EXPECT_EQ(AngleTableLookup(-1000, 1), Lookup.AtanCentre[-30'000] + 6.28318548f);
    // A zero second argument reads the centre entry, so the result is near 0 and not a quarter
    // turn.
    EXPECT_EQ(AngleTableLookup(1, 0), Lookup.AtanCentre[0]);

    int32_t code = AngleCodeLookup(-1, 1);
    // Only ranges are checked, but they do not overlap, so a wrong choice of quadrant offset would
    // fail.
    EXPECT_GE(code, 97);
    EXPECT_LE(code, 128);
    code = AngleCodeLookup(1, -1);
    EXPECT_GE(code, 33);
    EXPECT_LE(code, 95);
}

TEST_F(RaymathTest, CosineLookupStaysInsideItsTable) {
    const float* centre = Lookup.AcosCentre;
    // The lengths are divided out, so {2, 0, 0} counts as cosine 1. That would scale to index
    // 8192, one past the last entry, and is held at 8191; cosine -1 fits at -8192.
    EXPECT_EQ(CosTableLookup({1, 0, 0}, {2, 0, 0}, centre), centre[8191]);
    EXPECT_EQ(CosTableLookup({1, 0, 0}, {-3, 0, 0}, centre), centre[-8192]);
    EXPECT_EQ(CosTableLookup({1, 0, 0}, {0, 5, 0}, centre), centre[0]);
    // A zero vector has no direction and is treated as cosine 0, which avoids a division by zero.
    EXPECT_EQ(CosTableLookup({0, 0, 0}, {0, 5, 0}, centre), centre[0]);
    EXPECT_NEAR(VectorCosAngle({1, 1, 0}, {1, 0, 0}), std::sqrt(0.5f), 1e-6);
    EXPECT_EQ(VectorCosAngle({0, 0, 0}, {1, 0, 0}), 0.0f);
}

TEST_F(RaymathTest, RoundingIsNearestTiesToEvenDuringAFrame) {
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2, and 0.5 gives 0.
    const std::vector<std::pair<float, int32_t>> cases = {
        {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {2.4f, 2}, {-2.6f, -3}};
    for (auto [value, expected] : cases) EXPECT_EQ(RoundToInt(value), expected) << value;
    EXPECT_EQ(RoundToInt(3.5), 4);

    // Plays the part of a caller with its own rounding mode, which SetFpuRounding must save and
    // RestoreFpuControl must bring back.
    ASSERT_EQ(std::fesetround(FE_DOWNWARD), 0);
    SetFpuRounding();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(RoundToInt(2.7f), 3);
    RestoreFpuControl();
    EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
    // The mode belongs to the thread, so it would otherwise carry over into the following tests.
    std::fesetround(FE_TONEAREST);
}

TEST_F(RaymathTest, MoveToFrontShiftsTheHead) {
    std::array<int32_t, 5> list = {10, 11, 12, 13, 14};
    // The entry at index 3 moves to the front, entries 0 to 2 each shift up by one, and index 4
    // stays put.
    MoveToFront(3, list.data());
    EXPECT_EQ(list, (std::array<int32_t, 5>{13, 10, 11, 12, 14}));
    MoveToFront(0, list.data());
    EXPECT_EQ(list, (std::array<int32_t, 5>{13, 10, 11, 12, 14}));
}

TEST_F(RaymathTest, ClearRectRoundsRowsUpToWords) {
    std::array<uint8_t, 40> rows;
    rows.fill(0xAA);
    ClearRect(3, 5, 12, rows.data());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Five bytes per row round up to 8, and the three rows start 12 bytes apart. Bytes 8 to 11
        // of each row and those from 36 on must keep the marker.
        bool cleared = i < 36 && (i % 12) < 8;
        EXPECT_EQ(rows[i], cleared ? 0 : 0xAA) << i;
    }
}

TEST_F(RaymathTest, ClearBlockEntriesLeavesWordThree) {
    std::array<int32_t, 16> words;
    words.fill(7);
    ClearBlockEntries(0, 4, words.data(), 16);
    // Words 1 to 3 and 5 to 7 are cleared, while words 0 and 4 and everything from 8 on keep their
    // 7.
    EXPECT_EQ(words, (std::array<int32_t, 16>{7, 0, 0, 0, 7, 0, 0, 0, 7, 7, 7, 7, 7, 7, 7, 7}));
}

TEST_F(RaymathTest, GradientSaturatesEachChannel) {
    std::array<uint32_t, 8> frame;
    frame.fill(0x00FA0A80);  // red 250, green 10, blue 128
    GradientSpan g;
    // Channel sums carry 8 fraction bits, so 10 * 256 adds 10 to a channel.
    g.left = {10 * 256, 20 * 256, -200 * 256};
    g.right = {10 * 256, 20 * 256, -200 * 256};
    g.leftStep = {256, 0, 0};
    g.rightStep = {256, 0, 0};
    AddGradientSpan(frame.data(), 4, 0, 2, 4, 2, 0, g);
    // Red is 250 + 10 and stops at 255, green is 10 + 20 = 30 (0x1E), and blue is 128 - 200 and
    // stops at 0.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(frame[i], 0x00FF1E00u) << i;
    // The span is advanced in place by one step per row, 10 + 2 rows = 12, so a following call can
    // carry on from it.
    EXPECT_EQ(g.left[0], 12 * 256);
    EXPECT_EQ(g.right[0], 12 * 256);

    // A rising gradient across the row.
    std::array<uint32_t, 4> row{};
    GradientSpan ramp;
    ramp.left = {0, 0, 0};
    ramp.right = {4 * 256, 0, 0};
    AddGradientSpan(row.data(), 4, 0, 2, 4, 1, 0, ramp);
    // The step is 1024 >> 2 = 256 per pixel, so the right-hand value 4 lies one pixel past the end
    // and is not reached.
    EXPECT_EQ(row, (std::array<uint32_t, 4>{0x000000, 0x010000, 0x020000, 0x030000}));
}

// Every pixel of a span is its old channel plus the running sum at that
// pixel, clamped, whatever the span's width (a multiple of four or not) and
// however far the sums run past either end of a channel.
TEST_F(RaymathTest, GradientMatchesItsSumAtEachPixel) {
    struct Case {
        std::array<int32_t, 3> left, right, leftStep, rightStep;
    };
    // The last case starts from 0x7FFF00 and -0x800000, which are 32767 and -32768 once the
    // fraction is dropped, the ends of the signed 16-bit range.
    const Case kCases[] = {
        {{0, 256, -256}, {8 * 256, -8 * 256, 300 * 256}, {100, -100, 0}, {-7, 13, 256}},
        {{-300 * 256, 255 * 256, 1}, {300 * 256, -255 * 256, 127}, {999, -999, 3}, {1, 2, -3}},
        {{0x7FFF00, -0x800000, 12345}, {-0x800000, 0x7FFF00, -54321}, {-1, 1, 0}, {0, 0, 0}}};
    const int32_t kWidths[] = {1, 2, 3, 4, 5, 8, 13, 16};
    const uint32_t kOld[] = {0x00000000, 0x00FFFFFF, 0x00FA0A80, 0xFF123456};
    for (const Case& c : kCases) {
        for (int32_t width : kWidths) {
            // Finds the smallest power of two that is not below the width. Width 5 gives shift 3,
            // so the step is an eighth of the difference and the span ends short of the right-hand
            // value.
            int32_t shift = 0;
            while ((1 << shift) < width) ++shift;
            // The widest span covers pixels 2 to 17 of 20, which leaves two untouched pixels on
            // both sides to check.
            constexpr int32_t kRows = 3, kPitch = 20, kX = 2;
            std::vector<uint32_t> frame(kRows * kPitch);
            for (size_t i = 0; i < frame.size(); ++i) frame[i] = kOld[i % 4];
            const std::vector<uint32_t> before = frame;
            GradientSpan g{c.left, c.right, c.leftStep, c.rightStep};
            AddGradientSpan(frame.data(), kPitch, 0, shift, width, kRows, kX, g);
            std::array<int32_t, 3> left = c.left, right = c.right;
            for (int32_t row = 0; row < kRows; ++row) {
                for (int32_t i = 0; i < kPitch; ++i) {
                    const size_t at = static_cast<size_t>(row * kPitch + i);
                    uint32_t expected = before[at];
                    if (i >= kX && i < kX + width) {
                        // Starting from zero drops the top byte, so 0xFF123456 loses its 0xFF
                        // inside the span but keeps it outside.
                        expected = 0;
                        for (int ch = 0; ch < 3; ++ch) {
                            // The shift discards the remainder: a difference of 126 over 4 pixels
                            // gives 31, not 31.5.
                            const int32_t step = (right[ch] - left[ch]) >> shift;
                            // Adding 128 rounds to the nearest whole value when the 8 fraction
                            // bits are shifted out. The unsigned arithmetic wraps, where signed
                            // overflow would be undefined.
                            const int32_t sum = static_cast<int32_t>(
                                static_cast<uint32_t>(left[ch] + 128) +
                                static_cast<uint32_t>(i - kX) * static_cast<uint32_t>(step));
                            const int channelShift = 16 - 8 * ch;
                            const int32_t old =
                                static_cast<int32_t>((before[at] >> channelShift) & 0xFF);
                            expected |= static_cast<uint32_t>(std::clamp(old + (sum >> 8), 0, 255))
                                        << channelShift;
                        }
                    }
                    ASSERT_EQ(frame[at], expected)
                        << "width " << width << " row " << row << " pixel " << i;
                }
                for (int ch = 0; ch < 3; ++ch) {
                    left[ch] += c.leftStep[ch];
                    right[ch] += c.rightStep[ch];
                }
            }
            // The steps are applied after the last row too, so the span comes back advanced by all
            // three rows.
            EXPECT_EQ(g.left, left);
            EXPECT_EQ(g.right, right);
        }
    }
}

TEST_F(RaymathTest, Rgb565To555MovesRedAndGreenDown) {
    std::array<uint16_t, 4> pixels = {0xFFFF, 0x07E0, 0xF800, 0x001F};
    Rgb565To555(pixels.data(), 4, 1, 8);
    // Green loses its lowest bit and moves down with red, while blue stays: 0x07E0 becomes 0x03E0
    // and 0xF800 becomes 0x7C00. The top bit ends up clear.
    EXPECT_EQ(pixels, (std::array<uint16_t, 4>{0x7FFF, 0x03E0, 0x7C00, 0x001F}));
}

TEST(Random, FifteenBitSequenceRepeatsFromItsSeed) {
    SeedRand15(1);
    EXPECT_EQ(Rand15(), 16838);
    EXPECT_EQ(Rand15(), 5758);
    EXPECT_EQ(Rand15(), 10113);
    SeedRand15(1);
    EXPECT_EQ(Rand15(), 16838);
    // Each bound starts at the opposite extreme, so the first draw replaces it.
    int32_t low = kRand15Max, high = 0;
    for (int i = 0; i < 100'000; ++i) {
        int32_t v = Rand15();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // The seed is fixed, so reaching both exact ends within 100,000 draws is repeatable and not a
    // matter of chance.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, kRand15Max);
    ResetEngineState();
    // A reset leaves the generator in the same state as seed 1.
    EXPECT_EQ(Rand15(), 16838);
}

}  // namespace
