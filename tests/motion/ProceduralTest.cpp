#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EngineGlobals.h"
#include "Procedural.h"
#include "Random.h"

namespace {

// A space of its own for each test, registered in no slot.
class SpaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineState();
        ResetProceduralRunState();
        Procedural.ProceduralSpaces.fill(nullptr);
    }
    void TearDown() override {
        Procedural.ProceduralSpaces.fill(nullptr);
        ResetProceduralRunState();
    }
    uint16_t& At(int32_t x, int32_t y, int32_t z) { return space[SpaceCell(x, y, z)]; }
    int32_t NonZero() const {
        return static_cast<int32_t>(
            std::count_if(space.begin(), space.end(), [](uint16_t v) { return v != 0; }));
    }
    std::vector<uint16_t> space = std::vector<uint16_t>(SpaceCells, 0);
};

TEST_F(SpaceTest, SphereAddsItsWeightedQuadraticTermInsideTheSpaceOnly) {
    SpaceSphere(space.data(), 3.0f, 10, 10, 10, 5);
    EXPECT_EQ(At(10, 10, 10), 45);  // w r^2 at the centre
    EXPECT_EQ(At(11, 10, 10), 40);  // (5 x (2304 - 256)) >> 8
    EXPECT_EQ(At(10, 13, 10), 0);   // on the rim the term is 0
    SpaceSphere(space.data(), 3.0f, 10, 10, 10, 5);
    EXPECT_EQ(At(10, 10, 10), 90);  // blobs add up

    space.assign(SpaceCells, 0);
    SpaceSphere(space.data(), 3.0f, -10, 5, 5, 5);
    SpaceSphere(space.data(), 3.0f, 5, 40, 5, 5);
    SpaceSphere(space.data(), 3.0f, 5, 5, 1e9f, 5);
    EXPECT_EQ(NonZero(), 0);

    // Centre just outside: only the cells its term reaches, at x = 0 and 1.
    SpaceSphere(space.data(), 3.0f, -1, 5, 5, 5);
    for (int32_t x = 2; x < SpaceSide; ++x) EXPECT_EQ(At(x, 5, 5), 0) << x;
    EXPECT_EQ(At(0, 5, 5), 5 * (2304 - 256) >> 8);
    EXPECT_EQ(At(1, 5, 5), 5 * (2304 - 1024) >> 8);
}

TEST_F(SpaceTest, ValueCurvesSaturateAboveTheLimit) {
    struct Case {
        uint16_t in, squared, scaled;
    };
    const Case cases[] = {
        {0, 0, 0},          {100, 625, 400},      {511, 16320, 2044},   {512, 16384, 2048},
        {513, 16383, 2052}, {4096, 16383, 16384}, {4097, 16383, 16383}, {65535, 16383, 16383}};
    for (const Case& c : cases) {
        space.assign(SpaceCells, c.in);
        SpaceSquare(space.data());
        EXPECT_EQ(space[777], c.squared) << c.in;
        space.assign(SpaceCells, c.in);
        SpaceScale4(space.data());
        EXPECT_EQ(space[777], c.scaled) << c.in;
    }
}

// One source cell: the slice above is computed first from the untouched
// source, so the material drifts up.
TEST_F(SpaceTest, BlurDriftsUpwards) {
    At(5, 10, 5) = 800;
    SpaceBlur(space.data(), 0);
    for (auto [x, z] : {std::pair{4, 5}, {5, 5}, {6, 5}, {5, 4}, {5, 6}}) {
        EXPECT_EQ(At(x, 11, z), 100) << x << "," << z;
    }
    EXPECT_EQ(At(5, 10, 5), 212);  // (2 x 800 + 100) >> 3
    EXPECT_EQ(At(5, 9, 5), 26);    // 212 >> 3
    EXPECT_EQ(At(5, 12, 5), 0);

    space.assign(SpaceCells, 60'000);
    SpaceBlur(space.data(), 1'000'000);
    EXPECT_EQ(NonZero(), 0);
}

TEST_F(SpaceTest, SliceBlurStaysWithinItsSlices) {
    for (int32_t y = 0; y < SpaceSide; ++y) At(7, y, 7) = 4000;
    SpaceBlurSlices(space.data(), 0, 0, 2);
    EXPECT_EQ(At(7, 3, 7), 4000);
    EXPECT_EQ(At(7, 31, 7), 4000);
    EXPECT_EQ(At(8, 3, 7), 0);
    // Slice 2 takes its x neighbours from itself, the left one already
    // blurred: (6, 2, 7) = 4000 >> 3, then (500 + 2 x 4000 + 4000 + 4000) >> 3.
    EXPECT_EQ(At(6, 2, 7), 500);
    EXPECT_EQ(At(7, 2, 7), 2062);
    EXPECT_EQ(At(8, 2, 7), 257);
}

TEST_F(SpaceTest, RandomSourcesFillOnlySliceTwo) {
    SpaceRandomBlock(space.data(), 0, 7);
    for (int32_t z = 0; z < SpaceSide; ++z) {
        for (int32_t x = 0; x < SpaceSide; ++x) EXPECT_EQ(At(x, 2, z), 7);
    }
    EXPECT_EQ(NonZero(), SpaceSide * SpaceSide);

    space.assign(SpaceCells, 0);
    SeedRand15(99);
    SpaceRandomDisc(space.data());
    int32_t cells = 0;
    for (int32_t z = 0; z < SpaceSide; ++z) {
        for (int32_t x = 0; x < SpaceSide; ++x) {
            const bool inside = (16 - x) * (16 - x) + (16 - z) * (16 - z) < 50;
            const uint16_t v = At(x, 2, z);
            if (inside) {
                ++cells;
                EXPECT_GE(v, 8191);
                EXPECT_LE(v, 0x3FFF + 0xFFF + 8191 + 0xFFF);
            } else {
                EXPECT_EQ(v, 0);
            }
        }
    }
    EXPECT_EQ(NonZero(), cells);
}

TEST_F(SpaceTest, PlasmaStaysInItsRangeAtAnyTime) {
    for (float t : {0.0f, 1.37f, 99.99f, -5.0f, 3.0e9f}) {
        SpacePlasma(space.data(), t);
        const auto [lo, hi] = std::minmax_element(space.begin(), space.end());
        EXPECT_GE(*lo, 4096) << t;
        EXPECT_LE(*hi, 28672) << t;
    }
    SpacePlasma(space.data(), 0.0f);
    EXPECT_EQ(At(0, 0, 0), 16384);  // every sine at 0
}

TEST_F(SpaceTest, CalcRegeneratesOnlyFlaggedSlotsAndClearsEveryFlag) {
    std::vector<uint16_t> plasma(SpaceCells, 1), other(SpaceCells, 1);
    Procedural.ProceduralSpaces[2] = plasma.data();
    Procedural.ProceduralSpaces[0] = other.data();
    // Slot 5 has no space: skipped, its flag cleared all the same.
    Procedural.SpaceRegenFlags.fill(0);
    Procedural.SpaceRegenFlags[5] = 1;
    ProceduralSpacesCalc(0, 1.0f);
    EXPECT_EQ(plasma[100], 1);
    EXPECT_EQ(other[100], 1);
    for (int32_t flag : Procedural.SpaceRegenFlags) EXPECT_EQ(flag, 0);

    Procedural.SpaceRegenFlags[2] = 1;
    ProceduralSpacesCalc(0, 1.0f);
    EXPECT_GE(plasma[100], 4096);
    EXPECT_EQ(other[100], 1);
    EXPECT_EQ(Procedural.SpaceRegenFlags[2], 0);

    // The warm-up leaves the plasma alone.
    std::fill(plasma.begin(), plasma.end(), 1);
    ProceduralSpacesCalc(1, 1.0f);
    EXPECT_EQ(plasma[100], 1);
}

TEST_F(SpaceTest, DensityFactorOfOnePointIsExactlyOne) {
    const Vec3f points[] = {{0, 0, 0}, {0.3f, -1.7f, 2.9f}, {100.5f, 3.25f, -40}};
    for (int32_t kind = -2; kind <= DensityKindCount + 1; ++kind) {
        for (const Vec3f& p : points) {
            EXPECT_EQ(SpaceDensityFactor(kind, p, p), 1.0f) << kind;
        }
    }
    EXPECT_EQ(SpaceDensity(0, {1, 2, 3}), 1.0f);
    EXPECT_EQ(SpaceDensity(15, {1, 2, 3}), 1.0f);
    EXPECT_FLOAT_EQ(SpaceDensity(4, {0.1f, 0.2f, 0.3f}), std::sin(0.6f));
    EXPECT_FLOAT_EQ(SpaceDensity(12, {0, 0, 0}), 1.0f);
    EXPECT_FLOAT_EQ(SpaceDensity(9, {0, 0, 0}), -1.0f);
    // Kind 4 scale 1: sin(0.6) - sin(0) + 1.
    EXPECT_FLOAT_EQ(SpaceDensityFactor(4, {0.1f, 0.2f, 0.3f}, {0, 0, 0}), std::sin(0.6f) + 1.0f);
    // Kind 7 uses 0.1666 as written: F(pi/2, 0, 0) = 3.
    EXPECT_FLOAT_EQ(SpaceDensityFactor(7, {1.5707964f, 0, 0}, {0, 0, 0}), 3.0f * 0.1666f + 1.0f);
    EXPECT_EQ(DensityScale[2], 0.3333f);
}

TEST(ColorRampTest, RampRunsThroughItsKeysSixtyFourEntriesApart) {
    RampKeys keys{};
    for (int32_t j = 0; j < ColorRampKeyCount; ++j) {
        keys[j] = {0.0625f * static_cast<float>(j), 0.5f, j % 2 == 0 ? 0.0f : 0.25f};
    }
    keys[0] = {0, 0, 0};
    std::vector<float> ramp(ColorRampFloats + 4, -7.0f);
    SetSpaceColorRamp(3, ramp.data(), keys);
    EXPECT_EQ(Procedural.ColorRampTables[3], ramp.data());
    for (int32_t j = 0; j < ColorRampKeyCount - 1; ++j) {
        const float* e = &ramp[static_cast<size_t>(64 * j) * 4];
        // The running colour carries its rounding from segment to segment.
        EXPECT_NEAR(e[1], keys[j].r * 65536.0f, 8.0f) << j;
        EXPECT_NEAR(e[2], keys[j].g * 65536.0f, 8.0f) << j;
        EXPECT_NEAR(e[3], keys[j].b * 65536.0f, 8.0f) << j;
    }
    // Entry 0 is black (flag 0); every later one reaches 256 in green.
    EXPECT_EQ(ramp[0], 0.0f);
    EXPECT_EQ(ramp[4], 1.0f);
    // Halfway along segment 1: red between keys 1 and 2.
    EXPECT_NEAR(ramp[(64 + 32) * 4 + 1], 0.09375f * 65536.0f, 8.0f);
    EXPECT_EQ(ramp[ColorRampFloats], -7.0f);  // nothing past the 1024 entries
    Procedural.ColorRampTables[3] = nullptr;

    // A key pair below 1/256 gives flag 0; reaching 256 sets it.
    RampKeys dim{};
    dim[1] = {0.004f, 0, 0};
    dim[2] = {0.004f, 0, 0};
    SetSpaceColorRamp(20, ramp.data(), dim);  // a position past the table is not recorded
    EXPECT_EQ(ramp[32 * 4], 0.0f);            // 0.002 x 65536 = 131
    EXPECT_EQ(ramp[64 * 4], 1.0f);            // 0.004 x 65536 = 262
    for (float* table : Procedural.ColorRampTables) EXPECT_EQ(table, nullptr);
}

}  // namespace
