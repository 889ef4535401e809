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
    EXPECT_NEAR(B().AtanTable[kAtanTableCentre + 200], kPi / 4, 0.01);
    EXPECT_NEAR(B().AtanTable[kAtanTableSize - 1], std::atan(150.0), 1e-4);
    EXPECT_NEAR(B().AcosTable[kCosTableCentre], kPi / 2, 1e-3);
    EXPECT_NEAR(B().AcosTable[0], kPi, 0.02);
    EXPECT_NEAR(B().AcosSquareTable[0], 4.0, 0.05);  // pi^2 * 4 / pi^2
    EXPECT_NEAR(B().AcosCubeTable[0], 1.0, 0.02);    // pi^3 / pi^3
    EXPECT_TRUE(std::isinf(B().InvSqrtTable[0]));
    EXPECT_FLOAT_EQ(B().InvSqrtTable[10000], 1.0f);
    EXPECT_FLOAT_EQ(B().GaussTable[0], 1.0f);
    EXPECT_NEAR(B().GaussTable[8191], std::exp(-2.0 * std::pow(8191 * 0.0001917476, 2)), 1e-6);
}

TEST_F(MathTablesTest, CurvesVanishOnOneSideOfTheCosine) {
    for (int i = 0; i < kCosTableSize; ++i) {
        if (i < kCosTableCentre) {
            ASSERT_EQ(B().CosClampTable[i], 0.0f) << i;
        } else {
            ASSERT_GT(B().CosClampTable[i], 0.0f) << i;
        }
    }
    for (int c = 0; c < kShadeCurveCount; ++c) {
        for (int i = kShadeCurveCentre; i < kShadeCurveSize; ++i) {
            ASSERT_EQ(B().ShadeCurves[c][i], 0.0f) << c << " " << i;
        }
    }
    // Facing side: the constant curve, and the steepest power near cosine -1.
    EXPECT_EQ(B().ShadeCurves[5][0], 1.0f);
    EXPECT_NEAR(B().ShadeCurves[0][0], 1.999 * std::pow(1.0 - 0.5 / 2048, 8), 1e-4);
    EXPECT_NEAR(B().ShadeCurves[16][0], (1.0f + B().ShadeCurves[12][0]) * 0.5f, 1e-6);
    EXPECT_NEAR(B().ShadeCurves[4][0], B().ShadeCurves[2][0] * B().ShadeCurves[0][0] * 0.49975,
                1e-5);
}

TEST_F(MathTablesTest, LookupDirectoryPointsAtTheCentres) {
    EXPECT_EQ(Lookup.AcosCentre, B().AcosTable.get() + kCosTableCentre);
    EXPECT_EQ(Lookup.CosClampCentre, B().CosClampTable.get() + kCosTableCentre);
    EXPECT_EQ(Lookup.ShadeCurveCentres[16], B().ShadeCurves[16].get() + kShadeCurveCentre);
    EXPECT_EQ(Lookup.AtanCentre, B().AtanTable.get() + kAtanTableCentre);
    EXPECT_EQ(Lookup.AtanIntCentre, B().AtanIntTable.get() + kAtanTableCentre);
    EXPECT_EQ(Lookup.Samples, B().SampleBuffer.get());
}

TEST_F(MathTablesTest, ViewTableDefaults) {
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

template <typename T>
bool AllZero(const T* data, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (data[i] != T{}) return false;
    }
    return true;
}

TEST_F(RenderBuffersTest, BuffersStartZeroWithEmptySampleRecords) {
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

    EXPECT_EQ(RayDirGridEntries(640, 480, 16), 160u * 120u);
    EXPECT_FALSE(AllocRenderBuffers(1601, 24, 32, 24));
    EXPECT_FALSE(AllocRenderBuffers(32, 0, 32, 24));
    EXPECT_FALSE(AllocRenderBuffers(32, 24, 32, 1201));
    EXPECT_FALSE(Buffers.Allocated());
    EXPECT_FALSE(InitMathTables());

    ASSERT_TRUE(AllocRenderBuffers(32, 24, 32, 24));
    FreeRenderBuffers();
    EXPECT_FALSE(Buffers.Allocated());
    EXPECT_EQ(Lookup.AcosCentre, nullptr);
}

}  // namespace
