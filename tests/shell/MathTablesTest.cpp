/*
 * Checks the numeric lookup tables and the buffers that hold them against known mathematical
 * values. Both fixtures call ResetEngineState before and after each test because Buffers, Lookup
 * and Config are global. The table tests allocate small buffers and then fill them with
 * InitMathTables, while the buffer tests allocate for themselves so that they can vary Config and
 * the sizes. Entries are read from the table start through Buffers or with signed indices through
 * the centre pointers in Lookup, and some tests tie the two views together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EngineGlobals.h"
#include "MathTables.h"
#include "RenderBuffers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class MathTablesTest : public ::testing::Test {
  protected:
    // The order matters, because InitMathTables returns false while no buffers are allocated. A
    // failed ASSERT here also keeps the test body from running on missing tables.
    void SetUp() override {
        ResetEngineState();
        ASSERT_TRUE(AllocRenderBuffers(64, 48, 64, 48));
        ASSERT_TRUE(InitMathTables());
    }
    void TearDown() override { ResetEngineState(); }
    static const RenderBuffers& B() { return Buffers; }
};

TEST_F(MathTablesTest, AnchorValues) {
    EXPECT_EQ(B().RecipTable[0], 4096);
    EXPECT_EQ(B().RecipTable[16383], 455);
    EXPECT_EQ(B().AtanIntTable[0], -31);
    EXPECT_EQ(B().AtanIntTable[kAtanTableCentre], 0);
    EXPECT_NEAR(B().AtanTable[0], std::atan(-150.0), 1e-6);
    // The slopes are accumulated in single precision and drift by up to 0.01.
    EXPECT_NEAR(B().AtanTable[kAtanTableCentre], 0.0, 0.01);
    // Slope 1 lies 200 entries above the centre, so one entry is a slope step of 0.005.
    EXPECT_NEAR(B().AtanTable[kAtanTableCentre + 200], kPi / 4, 0.01);
    // The arctangent is almost flat here: a slope error of 0.01 near 150 moves the angle by under
    // 1e-6, but near slope 0 by about 0.01. The ends can therefore be held to tighter limits than
    // the middle.
    EXPECT_NEAR(B().AtanTable[kAtanTableSize - 1], std::atan(150.0), 1e-4);
    EXPECT_NEAR(B().AcosTable[kCosTableCentre], kPi / 2, 1e-3);
    // The arccosine is steepest at its ends, so a cosine only 0.0001 away from -1 already shifts
    // the angle by about 0.014. That is why the tolerance is wider than at the centre.
    EXPECT_NEAR(B().AcosTable[0], kPi, 0.02);
    EXPECT_NEAR(B().AcosSquareTable[0], 4.0, 0.05);  // pi^2 * 4 / pi^2
    EXPECT_NEAR(B().AcosCubeTable[0], 1.0, 0.02);    // pi^3 / pi^3
    // The reciprocal root of zero is kept as infinity, so a reader of entry 0 has to cope with it.
    EXPECT_TRUE(std::isinf(B().InvSqrtTable[0]));
    EXPECT_FLOAT_EQ(B().InvSqrtTable[10000], 1.0f);
    EXPECT_FLOAT_EQ(B().GaussTable[0], 1.0f);
    // The exponent is -2 * 1.5706^2, about -4.93, so the last entry is near 0.0072.
    EXPECT_NEAR(B().GaussTable[8191], std::exp(-2.0 * std::pow(8191 * 0.0001917476, 2)), 1e-6);
}

TEST_F(MathTablesTest, CurvesVanishOnOneSideOfTheCosine) {
    for (int i = 0; i < kCosTableSize; ++i) {
        if (i < kCosTableCentre) {
            ASSERT_EQ(B().CosClampTable[i], 0.0f) << i;
        } else {
            // The comparison is strict, so the centre entry itself must already be above zero.
            ASSERT_GT(B().CosClampTable[i], 0.0f) << i;
        }
    }
    for (int c = 0; c < kShadeCurveCount; ++c) {
        // These curves are zero on the opposite side from the clamp table: from the centre
        // upwards, centre included.
        for (int i = kShadeCurveCentre; i < kShadeCurveSize; ++i) {
            ASSERT_EQ(B().ShadeCurves[c][i], 0.0f) << c << " " << i;
        }
    }
    // Facing side: the constant curve, and the steepest power near cosine -1.
    EXPECT_EQ(B().ShadeCurves[5][0], 1.0f);
    // Index 0 gives x = -(1 - 0.5 / 2048), about -0.99976. Its eighth power is 0.99805, and 1.999
    // times that is 1.9951.
    EXPECT_NEAR(B().ShadeCurves[0][0], 1.999 * std::pow(1.0 - 0.5 / 2048, 8), 1e-4);
    // Curve 16 is the mean of 1 and curve 12, here (1 + 1.997512) / 2 = 1.498756.
    EXPECT_NEAR(B().ShadeCurves[16][0], (1.0f + B().ShadeCurves[12][0]) * 0.5f, 1e-6);
    // The factor 0.49975 is 1.999 / 4, so the product is 1.943846 * 1.995099 * 0.49975 = 1.938113.
    EXPECT_NEAR(B().ShadeCurves[4][0], B().ShadeCurves[2][0] * B().ShadeCurves[0][0] * 0.49975,
                1e-5);
}

// The shading curves at points worked out by hand from their definitions
// (x = (i - 2048 + 0.5) / 2048, theta = acos x, c = cos theta, o = |pi - theta|,
// k = 1.999), written here as literal values: indices 0, 410, 1024, 1700 and
// 2047, all on the side where the cosine is negative.
constexpr int kIndices[5] = {0, 410, 1024, 1700, 2047};

// The values follow the order of kIndices, so values[1] belongs to table index 410.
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

TEST_F(MathTablesTest, EveryCurveHoldsItsHandWorkedValues) {
    // A curve added without a row here would otherwise go unchecked, since the loop walks the rows
    // and not the curves.
    ASSERT_EQ(std::size(kCurves), static_cast<size_t>(kShadeCurveCount));
    for (const CurveRow& row : kCurves) {
        for (int p = 0; p < 5; ++p) {
            const float expected = row.values[p];
            const float actual = Buffers.ShadeCurves[row.curve][kIndices[p]];
            // The tolerance has an absolute and a relative part. For 1.995099 it is about 4.2e-5,
            // while for 2.5e-29 the absolute 2e-6 decides, so such tiny entries are only held to
            // being near zero.
            EXPECT_NEAR(actual, expected, 2e-6f + 2e-5f * std::fabs(expected))
                << "curve " << row.curve << " at " << kIndices[p];
        }
    }
}

// The renderer reads the curves around their centre: entry -1638 of the
// centre pointer is table entry 410.
TEST_F(MathTablesTest, TheCentresAddressTheSameValues) {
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

// Lookup holds plain pointers into storage that Buffers owns. Most of them are offset to the
// centre so that negative indices work, but Samples points at the first record.
TEST_F(MathTablesTest, LookupDirectoryPointsAtTheCentres) {
    EXPECT_EQ(Lookup.AcosCentre, B().AcosTable.get() + kCosTableCentre);
    EXPECT_EQ(Lookup.CosClampCentre, B().CosClampTable.get() + kCosTableCentre);
    EXPECT_EQ(Lookup.ShadeCurveCentres[16], B().ShadeCurves[16].get() + kShadeCurveCentre);
    EXPECT_EQ(Lookup.AtanCentre, B().AtanTable.get() + kAtanTableCentre);
    EXPECT_EQ(Lookup.AtanIntCentre, B().AtanIntTable.get() + kAtanTableCentre);
    EXPECT_EQ(Lookup.Samples, B().SampleBuffer.get());
}

TEST_F(MathTablesTest, ViewTableDefaults) {
    // The start values differ from the expected results, so an entry that was not written would
    // show up. The limit is passed squared and its root is stored; 25000 squared is exact in a
    // float, which permits the exact comparison.
    std::vector<float> range(10'000, 1.0f), focus(10'000, 5.0f);
    FillViewTableDefaults(range, focus, 25000.0f * 25000.0f);
    EXPECT_EQ(range[0], 25000.0f);
    EXPECT_EQ(range[9999], 25000.0f);
    EXPECT_EQ(focus[1234], 0.0f);
}

class RenderBuffersTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngineState(); }
    void TearDown() override { ResetEngineState(); }
};

// Stops at the first element that differs from a value-initialised T, and gives true for a count
// of zero.
template <typename T>
bool AllZero(const T* data, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (data[i] != T{}) return false;
    }
    return true;
}

TEST_F(RenderBuffersTest, BuffersStartZeroWithEmptySampleRecords) {
    // Must be set before the allocation, which takes the number of blur frames from it.
    Config.motionblur = 4;
    ASSERT_TRUE(AllocRenderBuffers(32, 24, 40, 30));
    const size_t pixels = 32 * 24;
    for (size_t i = 0; i < pixels; ++i) {
        const SampleRecord& r = Buffers.SampleBuffer[i];
        ASSERT_EQ(r.words[0], -2);
        ASSERT_EQ(r.words[1], -2);
        for (int w = 2; w < 16; ++w) ASSERT_EQ(r.words[w], 0);
    }
    EXPECT_TRUE(AllZero(Buffers.DepthBuffer.get(), pixels * 2));
    EXPECT_TRUE(AllZero(Buffers.ShaGridLineTable.get(), 24u * kGridLineRowBytes));
    // Effect frames use the second pair of sizes, 40 by 30, and not the 32 by 24 of the other
    // buffers.
    EXPECT_TRUE(AllZero(Buffers.EffectFrames[3].get(), 40u * 30u));
    ASSERT_EQ(Buffers.blurFrameCount, 4);
    EXPECT_TRUE(AllZero(Buffers.BlurFrames[3].get(), pixels));
    EXPECT_TRUE(AllZero(Buffers.BlurSums[2].get(), pixels));
    EXPECT_EQ(Buffers.rayDirEntries, 8u * 6u);
}

TEST_F(RenderBuffersTest, SizesFollowSettingsAndLimits) {
    Config.motionblur = 0;
    Config.gridsize = 1;
    ASSERT_TRUE(AllocRenderBuffers(32, 24, 32, 24));
    EXPECT_EQ(Buffers.blurFrameCount, 0);
    EXPECT_EQ(Buffers.BlurFrames, nullptr);
    EXPECT_EQ(Buffers.BlurSums[0], nullptr);
    EXPECT_EQ(Buffers.rayDirEntries, 32u * 24u);  // one per pixel at grid step 1

    // Even with 16 as the last argument there is one entry per 4 by 4 pixels: 640 / 4 = 160 and
    // 480 / 4 = 120.
    EXPECT_EQ(RayDirGridEntries(640, 480, 16), 160u * 120u);
    EXPECT_FALSE(AllocRenderBuffers(1601, 24, 32, 24));
    EXPECT_FALSE(AllocRenderBuffers(32, 0, 32, 24));
    EXPECT_FALSE(AllocRenderBuffers(32, 24, 32, 1201));
    // The earlier allocation succeeded, so this shows that a refused size leaves no old buffers
    // behind.
    EXPECT_FALSE(Buffers.Allocated());
    EXPECT_FALSE(InitMathTables());

    ASSERT_TRUE(AllocRenderBuffers(32, 24, 32, 24));
    FreeRenderBuffers();
    EXPECT_FALSE(Buffers.Allocated());
    // The pointers in Lookup do not own anything, so they must be cleared along with the buffers
    // or they would dangle.
    EXPECT_EQ(Lookup.AcosCentre, nullptr);
}

}  // namespace
