// The shading curves at points worked out by hand from their definitions
// (x = (i - 2048 + 0.5) / 2048, theta = acos x, c = cos theta, o = |pi - theta|,
// k = 1.999), written here as literal values: indices 0, 410, 1024, 1700 and
// 2047, all on the side where the cosine is negative.

#include <gtest/gtest.h>

#include <cmath>

#include "EngineGlobals.h"
#include "MathTables.h"
#include "RenderBuffers.h"

namespace {

constexpr int kIndices[5] = {0, 410, 1024, 1700, 2047};

struct CurveRow {
    int curve;
    float values[5];
};

// clang-format off
const CurveRow kCurves[] = {
        {0, {1.995099f, 0.3339056f, 0.007778144f, 1.373446e-06f, 2.523093e-29f}},
        {1, {1.998978f, 1.528932f, 0.6302881f, 0.1240833f, 0.03707719f}},
        {2, {1.943846f, 0.8004511f, 0.3607276f, 0.0975247f, 0.0001280919f}},
        {3, {1.61251f, 0.4549152f, 0.206466f, 0.05791061f, 7.781881e-05f}},
        {4, {1.938113f, 0.1335707f, 0.001402194f, 6.693898e-08f, 1.615131e-33f}},
        {5, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
        {6, {1.998024f, 1.277955f, 0.4992621f, 0.05755228f, 1.191497e-07f}},
        {7, {1.997049f, 0.8169928f, 0.1246937f, 0.001656961f, 7.101875e-15f}},
        {8, {1.98731f, 0.2820736f, 0.003881474f, 1.066216e-06f, 2.523092e-29f}},
        {9, {1.964005f, 0.1426694f, 0.003904252f, 2.819751e-07f, 2.523088e-29f}},
        {10, {1.985447f, 1.271196f, 0.6662514f, 0.1880955f, 0.0002441786f}},
        {11, {0.9859322f, 0.5898684f, 0.3331538f, 0.1085453f, 0.0001553896f}},
        {12, {1.997512f, 1.597322f, 0.998012f, 0.3381858f, -0.0005119629f}},
        {13, {0.04315855f, 0.9589287f, 0.8643104f, 0.3332674f, -0.0005120096f}},
        {14, {1.998756f, 1.787469f, 1.413161f, 0.8234272f, 0.03123438f}},
        {15, {1.083092f, 0.9859437f, 0.3790369f, 0.3979013f, 0.0005697059f}},
        {16, {1.498756f, 1.298661f, 0.999006f, 0.6690929f, 0.499744f}},
};
// clang-format on

class ShadeCurvesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineState();
        ASSERT_TRUE(AllocRenderBuffers(64, 48, 64, 48));
        ASSERT_TRUE(InitMathTables());
    }
    void TearDown() override { ResetEngineState(); }
};

TEST_F(ShadeCurvesTest, EveryCurveHoldsItsHandWorkedValues) {
    ASSERT_EQ(std::size(kCurves), static_cast<size_t>(kShadeCurveCount));
    for (const CurveRow& row : kCurves) {
        for (int p = 0; p < 5; ++p) {
            const float expected = row.values[p];
            const float actual = Buffers.ShadeCurves[row.curve][kIndices[p]];
            EXPECT_NEAR(actual, expected, 2e-6f + 2e-5f * std::fabs(expected))
                << "curve " << row.curve << " at " << kIndices[p];
        }
    }
}

// The renderer reads the curves around their centre: entry -1638 of the
// centre pointer is table entry 410.
TEST_F(ShadeCurvesTest, TheCentresAddressTheSameValues) {
    for (const CurveRow& row : kCurves) {
        EXPECT_EQ(Lookup.ShadeCurveCentres[row.curve][410 - 2048],
                  Buffers.ShadeCurves[row.curve][410])
            << row.curve;
        EXPECT_NEAR(Lookup.ShadeCurveCentres[row.curve][410 - 2048], row.values[1],
                    2e-6f + 2e-5f * std::fabs(row.values[1]))
            << row.curve;
        EXPECT_EQ(Lookup.ShadeCurveCentres[row.curve][0], 0.0f) << row.curve;
    }
}

}  // namespace
