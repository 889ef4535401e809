// Area lights: the node layouts laid out once per frame (line, grid, cube,
// hollow and procedural cubes, colour weighting) and the node loops of the
// hit lighting.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "LightFixture.h"

namespace {

using lightfixture::kHeight;
using lightfixture::kWidth;
using lightfixture::LightTest;
using lightfixture::P3;

// Covers area lights from two sides. The layout tests describe a light by node limit and extent,
// run SetAreaLightData and compare positions, colours and counts with formulas worked out here.
// The node loop tests skip the layout: they write nodes straight into the light, place it over a
// floor, run the hit lighting passes and check the light sum, the record bits and the marks left
// for shadow casters. Both work on the shared scene and preselection tables, so tests that loop
// over cases run SetUp again between them.
constexpr float kJitter = 0.6f;  // AreaJitterPercent 60

class AreaLayoutTest : public LightTest {
  protected:
    // Returns a reference into the scene's light table, so a caller sees what SetAreaLightData
    // writes afterwards, even through a const reference. Extents that are zero decide the layout:
    // one axis left gives a line, two a grid, three a cube.
    LightRecord& AreaLight(int32_t nodes, P3 extent, int32_t hollow = 0) {
        // The range of 50 reappears as the squared node range 2500, and the colour as 65536, 32768
        // and 16384 shared among the nodes. The position is away from the origin, so node
        // coordinates that were not relative to the light would show.
        const int32_t l = Light({1, -2, 3}, 50.0f, {1.0f, 0.5f, 0.25f});
        LightRecord& r = Scene.LightTable[l];
        r.AreaNodeLimit = nodes;
        r.AreaSizeX = extent.x, r.AreaSizeY = extent.y, r.AreaSizeZ = extent.z;
        r.EdgeSteps = hollow;
        return r;
    }
    // Adds up red alone, which is enough here because the fixture's light has full red: an
    // unchanged total is 65536.
    static float ColourSum(const LightRecord& l) {
        float sum = 0.0f;
        for (int32_t i = 0; i < l.NodeCount; ++i) sum += l.NodeR[i];
        return sum;
    }
};

TEST_F(AreaLayoutTest, JitterTablesHaveTheirLengths) {
    // Layouts index these tables by node number modulo the length, so a lost or extra entry would
    // shift the jitter of later nodes. Checking the last value as well catches a dropped entry
    // made up for elsewhere.
    EXPECT_EQ(std::size(J23), 23u);
    EXPECT_EQ(std::size(J17), 17u);
    EXPECT_EQ(std::size(J19), 19u);
    EXPECT_EQ(std::size(S13), 13u);
    EXPECT_EQ(std::size(L19), 19u);
    EXPECT_FLOAT_EQ(J23[22], 0.16f);
    EXPECT_FLOAT_EQ(J17[16], 0.59f);
    EXPECT_FLOAT_EQ(J19[18], 0.11f);
    EXPECT_EQ(S13[12], -1.0f);
    EXPECT_FLOAT_EQ(L19[18], 3.8f);
}

TEST_F(AreaLayoutTest, SingleNodeLineSitsAtTheStart) {
    const LightRecord& l = AreaLight(1, {4, 0, 0});
    SetAreaLightData();
    ASSERT_EQ(l.NodeCount, 1);
    // An extent of 4 starts at -0.5 x 4 = -2, measured from the light.
    EXPECT_FLOAT_EQ(l.NodeX[0], -2.0f);  // step 0: no jitter either
    EXPECT_EQ(l.NodeY[0], 0.0f);
    EXPECT_EQ(l.NodeZ[0], 0.0f);
    EXPECT_FLOAT_EQ(l.NodeR[0], 65536.0f);
    EXPECT_EQ(l.NodeOrder[0], AreaNodeOrder);
    EXPECT_FLOAT_EQ(l.NodeRange2[0], 2500.0f);
}

TEST_F(AreaLayoutTest, LineStepsByOneOverNMinusTwo) {
    const LightRecord& l = AreaLight(5, {0, 0, 2});
    SetAreaLightData();
    ASSERT_EQ(l.NodeCount, 5);
    // Five nodes are spaced by 1 / (5 - 2), not by 1 / 4, so node 4 has its base at -0.5 + 4/3 =
    // 0.83, past the end at 0.5.
    const float step = 1.0f / 3.0f;
    for (int32_t i = 0; i < 5; ++i) {
        // Jitter is a fraction of half a step, with its direction taken from S13. It is applied
        // before scaling by the extent, so it grows with the size of the light.
        const float unscaled = -0.5f + i * step + J19[i] * 0.5f * S13[i] * step * kJitter;
        EXPECT_NEAR(l.NodeZ[i], unscaled * 2.0f, 1e-5f) << i;
        EXPECT_EQ(l.NodeX[i], 0.0f);
        // Green is half of 65536 shared by five nodes, 6553.6 each.
        EXPECT_FLOAT_EQ(l.NodeG[i], 32768.0f / 5.0f);
    }
    EXPECT_GT(l.NodeZ[4], 1.0f);  // the last node lies a step beyond the end
}

TEST_F(AreaLayoutTest, NonSquareGridMakesTheFullLattice) {
    LightRecord& l = AreaLight(10, {2, 0, 4});
    SetAreaLightData();
    // The grid leaves the requested limit as it was; the cube layout below lowers it.
    EXPECT_EQ(l.AreaNodeLimit, 10);
    // The square root of ten is 3.16, rounded up to four nodes on a side, so 4 x 4 are made.
    ASSERT_EQ(l.NodeCount, 16);
    // The spacing uses the unrounded root: 1 / 2.16 = 0.46. The fourth row and column therefore
    // lie beyond the extent.
    const float s = std::sqrt(10.0f), step = 1.0f / (s - 1.0f);
    for (int32_t m : {0, 5, 15}) {
        // The second axis runs fastest: node 5 is (1, 1) and node 15 is (3, 3).
        const float a = static_cast<float>(m / 4), b = static_cast<float>(m % 4);
        const float sign = S13[m % 13];  // the tables repeat modulo their length
        EXPECT_NEAR(l.NodeX[m], (a * step - 0.5f + J23[m] * 0.5f * sign * step * kJitter) * 2,
                    1e-5f);
        EXPECT_NEAR(l.NodeZ[m], (b * step - 0.5f + J19[m] * 0.5f * sign * step * kJitter) * 4,
                    1e-5f);
    }
    // Nodes beyond the requested ten are set up like the rest.
    EXPECT_FLOAT_EQ(l.NodeR[12], 65536.0f / 16.0f);
    EXPECT_FLOAT_EQ(l.NodeRange2[15], 2500.0f);
    EXPECT_EQ(l.NodeDist[15], 0.0f);
}

TEST_F(AreaLayoutTest, GridAxesFollowTheExtents) {
    const LightRecord& l = AreaLight(4, {0, 2, 2});  // y-z grid: first axis y
    SetAreaLightData();
    ASSERT_EQ(l.NodeCount, 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(l.NodeX[i], 0.0f);
    // With four nodes the side is 2 and the step 1, which is why no step appears in these
    // formulas. Each axis keeps its own table: J17 for y and J19 for z.
    EXPECT_NEAR(l.NodeY[0], (-0.5f + J17[0] * 0.5f * S13[0] * kJitter) * 2, 1e-5f);
    // Node 1 is one step along the second axis, so its base in z is -0.5 + 1 = 0.5.
    EXPECT_NEAR(l.NodeZ[1], (0.5f + J19[1] * 0.5f * S13[1] * kJitter) * 2, 1e-5f);
}

// The request is rounded down to a whole cube: 250 gives 6 x 6 x 6 = 216, 26 gives 8 and 7 gives
// 1. Hollowing lowers the count made but not the limit: 216 loses 4 x 4 x 4 = 64, and 64 loses 8.
// A side of three also loses 8, not just its centre node, while a side of two loses none.
TEST_F(AreaLayoutTest, CubeCountsWithAndWithoutHollow) {
    struct Case {
        int32_t requested, hollow, limit, made;
    } cases[] = {
        {250, 0, 216, 216}, {250, 1, 216, 152}, {27, 1, 27, 19}, {8, 1, 8, 8},
        {64, 1, 64, 56},    {26, 0, 8, 8},      {7, 0, 1, 1},
    };
    for (const Case& c : cases) {
        // Starts each case from the fixture's fresh state, so the light of the case before does
        // not take part.
        SetUp();
        LightRecord& l = AreaLight(c.requested, {1, 1, 1}, c.hollow);
        SetAreaLightData();
        EXPECT_EQ(l.AreaNodeLimit, c.limit) << c.requested;
        EXPECT_EQ(l.NodeCount, c.made) << c.requested << " hollow " << c.hollow;
    }
}

TEST_F(AreaLayoutTest, SingleNodeCubeStaysFinite) {
    // Three nodes round down to a cube of one, where a spacing of 1 / (side - 1) would divide by
    // zero. The node has to end up at the corner, -0.5 x 2 on each axis, without jitter.
    const LightRecord& l = AreaLight(3, {2, 2, 2});
    SetAreaLightData();
    ASSERT_EQ(l.NodeCount, 1);
    EXPECT_FLOAT_EQ(l.NodeX[0], -1.0f);
    EXPECT_FLOAT_EQ(l.NodeY[0], -1.0f);
    EXPECT_FLOAT_EQ(l.NodeZ[0], -1.0f);
}

TEST_F(AreaLayoutTest, CubeNodesJitterByStep) {
    const LightRecord& l = AreaLight(8, {2, 4, 6});
    SetAreaLightData();
    ASSERT_EQ(l.NodeCount, 8);
    // f = 2, step 2: node 7 is (1, 1, 1) in lattice steps.
    const float shift = 2.0f * 0.5f * S13[7] * kJitter;
    // The base is the far corner, 0.5 on each axis, and the shift is 0.6 with the sign and size of
    // S13[7]. One sign serves all three axes, while the amounts come from three tables.
    EXPECT_NEAR(l.NodeX[7], (0.5f + J23[7] * shift) * 2, 1e-5f);
    EXPECT_NEAR(l.NodeY[7], (0.5f + J17[7] * shift) * 4, 1e-5f);
    EXPECT_NEAR(l.NodeZ[7], (0.5f + J19[7] * shift) * 6, 1e-5f);
}

TEST_F(AreaLayoutTest, WeightedColoursStillSumToTheLight) {
    ::AreaLight.AreaNodeWeighting = 1;
    // The unqualified call is the fixture's helper, which hides the global settings record of the
    // same name. That is why the line before needs the leading colons.
    const LightRecord& l = AreaLight(27, {1, 1, 1});
    SetAreaLightData();
    ASSERT_EQ(l.NodeCount, 27);
    // Weighting moves strength between nodes, so the total is what must hold. The tolerance allows
    // for the rounding of 27 additions.
    EXPECT_NEAR(ColourSum(l), 65536.0f, 1.0f);
    EXPECT_GT(l.NodeR[13], l.NodeR[0]);  // the centre node outshines a corner
}

TEST_F(AreaLayoutTest, NodeCountTwoFollowsRadiosityShadows) {
    struct Case {
        int32_t radiosity, shadows, expected;
    } cases[] = {{1, 1, RadioShadowNodeCount}, {1, 0, 4}, {0, 1, 4}};
    for (const Case& c : cases) {
        SetUp();
        Config.radiosity = c.radiosity;
        Config.radiosityshadow = c.shadows;
        const LightRecord& l = AreaLight(4, {1, 0, 1});
        SetAreaLightData();
        EXPECT_EQ(l.NodeCount2, c.expected);
    }
}

TEST_F(AreaLayoutTest, PointLightsAreLeftAlone) {
    LightRecord& l = AreaLight(0, {1, 1, 1});
    // An arbitrary mark: a node limit of zero means a point light, and the layout must not even
    // reset its count.
    l.NodeCount = 7;
    SetAreaLightData();
    EXPECT_EQ(l.NodeCount, 7);
}

TEST_F(AreaLayoutTest, ProceduralCubeTakesNodesFromTheSpace) {
    // The space is lit from x = 16 on; ramp entry 2 (values 64..95) is red.
    std::vector<uint16_t> space(32 * 32 * 32, 0);
    // Cells are indexed x + 32y + 1024z, so starting x at 16 lights the half of the space with the
    // larger x.
    for (int32_t z = 0; z < 32; ++z)
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 16; x < 32; ++x) space[x + 32 * y + 1024 * z] = 64;
    std::vector<float> ramp(4096, 0.0f);
    ramp[4 * 2 + 0] = 1.0f;
    ramp[4 * 2 + 1] = 1000.0f;
    const int32_t flare = SphereFile({0, 0, 0}, 1);
    // The object holds bare pointers into these two vectors, so they have to stay alive and
    // unresized until the layout has run.
    Scene.ObjTable[flare].SpaceTable = space.data();
    Scene.ObjTable[flare].RampTable = ramp.data();
    LightRecord& l = AreaLight(8, {2, 2, 2});
    l.FlareObj = flare;
    l.SetupByte1 = 1;
    SetAreaLightData();
    // Only the x = +0.5 half of the 2 x 2 x 2 lattice reaches the lit cells.
    ASSERT_EQ(l.NodeCount, 4);
    // The red ramp lets only the light's red through, and the four nodes
    // share all of the light's strength: its channel sum, 1.75 x 65536.
    for (int32_t i = 0; i < 4; ++i) {
        // Exactly 0.5 x 2: nodes taken from the space carry no jitter.
        EXPECT_FLOAT_EQ(l.NodeX[i], 1.0f);
        EXPECT_FLOAT_EQ(l.NodeR[i], 1.75f * 65536.0f / 4.0f);
        EXPECT_EQ(l.NodeG[i], 0.0f);
        EXPECT_EQ(l.NodeB[i], 0.0f);
    }
}

// --- The node loops of the hit lighting ---------------------------------------

class NodeLoopTest : public LightTest {
  protected:
    // Replaces the preselection by hand: a floor through the origin, hit at the origin, with one
    // light in reach 8 units off the floor. The floor's factors are chosen so that the sum is
    // simply node colour times falloff times Shade.
    void SetUp() override {
        LightTest::SetUp();
        floor_ = Plane(KindPlaneY, {-50, 50, 0, 0, -50, 50}, {0, 1, 0});
        ObjRecord& o = Scene.ObjTable[floor_];
        o.Pho = 0.0f;
        o.Dii = 1.0f;
        o.Dim = 6;
        RayVars.HitObj = floor_;
        RayVars.RayDir[1] = 1.0f;
        Surface.SurfaceNormal[1] = 1.0f;
        Surface.ReflectVector[1] = 1.0f;
        light_ = Light({0, -8, 6}, 20.0f);
        // The loops find their lights through these lists, not by searching the scene, so the
        // light has to be entered here.
        Preselect.ObjLightList[floor_][0] = light_;
        Preselect.ObjLightCount[floor_] = 1;
        // The frame's number, which pass 1 also stamps into each node it uses and pass 2 compares
        // against.
        RenderPass.LightRenderFlag = 1;
        // Marks for occluding objects land in this member array, where the tests can read them.
        RenderPass.ShaLineRow = lineRow_;
    }
    // Node i at an offset from the light, with its own colour.
    void Node(int32_t i, P3 offset, float red, float range2 = 400.0f) {
        // The default squared range of 400 is the light's range of 20 squared. Colour goes into
        // red alone, so LightSum[0] holds the entire result.
        LightRecord& l = Scene.LightTable[light_];
        l.NodeX[i] = offset.x, l.NodeY[i] = offset.y, l.NodeZ[i] = offset.z;
        l.NodeR[i] = red, l.NodeG[i] = 0, l.NodeB[i] = 0;
        l.NodeRange2[i] = range2;
        l.NodeDist[i] = 0.0f;
        l.NodeOrder[i] = AreaNodeOrder;
        // Raises both counts to cover node i. A test that wants a smaller NodeCount2 must
        // therefore set it after its last Node call.
        l.NodeCount = l.NodeCount2 = std::max(l.NodeCount, i + 1);
    }
    // The angle term of a light vector (0, ly, lz) on the floor.
    static float Shade(float ly, float lz) {
        // Rounds the cosine to steps of 1/2047 and takes the middle of the step. For (-8, 6), d is
        // 10, the index -1638, x about -0.7996 and the result about 1.278. Squaring removes the
        // sign.
        const float d = std::sqrt(ly * ly + lz * lz);
        const int32_t index = static_cast<int32_t>(std::nearbyint(ly * 2047.0f / d));
        const float x = (static_cast<float>(index) + 0.5f) / 2048.0f;
        return 1.999f * x * x;
    }
    int32_t floor_ = 0, light_ = 0;
    uint8_t lineRow_[MaxObjects] = {};
};

TEST_F(NodeLoopTest, EachNodeShadedAndAttenuated) {
    Node(0, {0, 0, 0}, 1000.0f);   // (0, -8, 6) from the hit: d² 100
    Node(1, {0, 0, -6}, 2000.0f);  // (0, -8, 0): d² 64
    // With this set, each node gets its own angle term. Left unset, as in the next test, the first
    // node in reach supplies the term for all.
    Scene.LightTable[light_].NodeShadeOnce = 1;
    RayCalcHitLightsPass1(0, 0);
    // Falloff is 1 - d² / range²: 1 - 100/400 = 0.75 for node 0 and 0.84 for node 1.
    const float expected =
        1000.0f * 0.75f * Shade(-8, 6) + 2000.0f * (1.0f - 64.0f / 400.0f) * Shade(-8, 0);
    EXPECT_NEAR(HitLight.LightSum[0], expected, expected * 1e-4f);
    EXPECT_EQ(Record()[SampleLitBits], 1);
    // The stamp is the value of LightRenderFlag, here 1.
    EXPECT_EQ(Scene.LightTable[light_].NodeShaCache[0], 1);
}

TEST_F(NodeLoopTest, ShadeOnceReusesTheFirstNodeInReach) {
    Node(0, {0, 0, 0}, 1000.0f, 50.0f);  // out of reach (d² 100)
    Node(1, {0, 0, -6}, 1000.0f);
    Node(2, {0, 0, 0}, 1000.0f);
    RayCalcHitLightsPass1(0, 0);
    const float shade = Shade(-8, 0);  // node 1's, reused for node 2
    // Node 2 keeps its own falloff of 0.75, though its angle term comes from node 1. The skipped
    // node 0 gives neither light nor angle.
    const float expected = 1000.0f * (0.84f + 0.75f) * shade;
    EXPECT_NEAR(HitLight.LightSum[0], expected, expected * 1e-4f);
    EXPECT_EQ(Scene.LightTable[light_].NodeShaCache[0], 0) << "out of reach: not stamped";
}

TEST_F(NodeLoopTest, NodeCountTwoLimitsTheNodes) {
    Node(0, {0, 0, 0}, 1000.0f);
    Node(1, {0, 0, 0}, 1000.0f);
    Node(2, {0, 0, 0}, 1000.0f);
    // Lowered after the Node calls, which had raised it to three. NodeCount itself stays at three,
    // so it is this second count that bounds the loop.
    Scene.LightTable[light_].NodeCount2 = 1;
    RayCalcHitLightsPass1(0, 0);
    const float expected = 1000.0f * 0.75f * Shade(-8, 6);
    EXPECT_NEAR(HitLight.LightSum[0], expected, expected * 1e-4f);
}

TEST_F(NodeLoopTest, PassTwoTakesOnlyNodesStampedThisFrame) {
    Node(0, {0, 0, 0}, 1000.0f);
    Node(1, {0, 0, 0}, 1000.0f);
    RayCalcHitLightsPass1(0, 0);
    const float twoNodes = HitLight.LightSum[0];
    // The flag is still 1, so a stamp of 2 does not match and node 1 is left out. Nodes 0 and 1
    // are alike, hence exactly half the sum.
    Scene.LightTable[light_].NodeShaCache[1] = 2;  // stamped by last frame
    RayCalcHitLights(0);
    EXPECT_NEAR(HitLight.LightSum[0], twoNodes / 2, twoNodes * 1e-5f);
    Scene.LightTable[light_].NodeShaCache[1] = 1;
    // Now both stamps of 1 are out of date. Without new stamps from a pass 1, pass 2 finds no node
    // to add.
    RenderPass.LightRenderFlag = 2;  // the next frame, before its pass 1
    // Cleared so that the check below shows pass 2 setting no bit of its own.
    Record()[SampleLightBits] = 0;
    RayCalcHitLights(0);
    EXPECT_EQ(HitLight.LightSum[0], 0.0f);
    EXPECT_EQ(Record()[SampleLightBits], 0);
}

TEST_F(NodeLoopTest, ShadowedNodeDropsOutAndMarksTheRecord) {
    Node(0, {0, 0, 0}, 1000.0f);   // its segment crosses the sphere
    Node(1, {4, 0, -6}, 1000.0f);  // (4, -8, 0): clear
    Scene.LightTable[light_].NodeShadeOnce = 1;
    // Heights given to the file helpers have the opposite sign, so this centre is (0, -4, 3), the
    // midpoint between the hit and node 0. Node 1's segment keeps z at 0, three units from the
    // centre of a sphere of radius 1.
    const int32_t caster = SphereFile({0, 4, 3}, 1);
    RenderPass.LineShaList[0][light_][0] = caster;
    RenderPass.LineShaCount[0][light_] = 1;
    // Three things make the sphere a candidate: its place in the line's list, the pair flag of 1
    // with the floor, and a range that contains the pixel.
    Preselect.ShadowPairFlags[floor_][caster] = 1;
    Preselect.LightObjLineRange[light_][caster] = {0, 10, 0, kHeight};
    RayCalcHitLightsPass1(5, 0);
    // Node 1 alone: (4, -8, 0) from the hit, d² 80.
    const float expected = 1000.0f * (1.0f - 80.0f / 400.0f) * Shade(-8, 4);
    EXPECT_NEAR(HitLight.LightSum[0], expected, expected * 1e-4f);
    // The light bit records that something occluded the light, the lit bit that some light still
    // arrived. One shadowed node out of two sets both.
    EXPECT_EQ(Record()[SampleLightBits], 1);
    EXPECT_EQ(Record()[SampleLitBits], 1);
    // Occlusion adds 2 to the pair flag and must keep the 1 that was there before.
    EXPECT_EQ(Preselect.ShadowPairFlags[floor_][caster], 1 | 2);
    EXPECT_EQ(lineRow_[caster], 1);

    // Outside the caster's column range the candidate list is empty.
    Record()[SampleLightBits] = 0;
    RayCalcHitLightsPass1(11, 0);
    EXPECT_EQ(Record()[SampleLightBits], 0);
}

TEST_F(NodeLoopTest, WalksSkipCandidatesOutOfReachAndKeepTheListOrder) {
    Node(0, {0, 0, 0}, 1000.0f);   // its segment crosses the sphere
    Node(1, {4, 0, -6}, 1000.0f);  // (4, -8, 0): clear
    Scene.LightTable[light_].NodeShadeOnce = 1;
    // Ahead of the sphere: triangles and a plane beyond the light's side of
    // the floor, and an anchor point, a kind without a shadow test, on the
    // segment.
    std::vector<int32_t> list;
    for (int32_t k = 0; k < 6; ++k) {
        const float x = 30.0f + 4.0f * static_cast<float>(k);
        list.push_back(TriangleFile({x, 4, 0}, {x + 2, 4, 0}, {x + 1, 4, 2}));
    }
    list.push_back(Plane(KindPlaneY, {20, 30, -4, -4, 0, 6}, {0, 1, 0}));
    list.push_back(AddPointObject(Scene, {0, 2, 3}));
    const int32_t caster = SphereFile({0, 4, 3}, 1);
    list.push_back(caster);
    // Nine candidates: six triangles, a plane, a point and last the sphere, so the walk has to get
    // past eight others before it finds the occluder.
    const auto count = static_cast<int32_t>(list.size());
    for (int32_t k = 0; k < count; ++k) {
        RenderPass.LineShaList[0][light_][k] = list[k];
        Preselect.ShadowPairFlags[floor_][list[k]] = 1;
        Preselect.LightObjLineRange[light_][list[k]] = {0, 10, 0, kHeight};
    }
    RenderPass.LineShaCount[0][light_] = count;
    RayCalcHitLightsPass1(5, 0);
    EXPECT_EQ(HitLight.ShaNearCount, 1);
    EXPECT_EQ(HitLight.ShaNearList[0], caster);
    // The whole list ends as a walk over it would leave it: the occluder in
    // front, the others in their order.
    ASSERT_EQ(HitLight.ShaCandCount, count);
    // Moving the last entry to the front turns the list into the expected order: the sphere, then
    // the other eight as they were.
    std::rotate(list.begin(), list.end() - 1, list.end());
    for (int32_t k = 0; k < count; ++k) EXPECT_EQ(HitLight.ShaCandList[k], list[k]) << k;
    const float expected = 1000.0f * (1.0f - 80.0f / 400.0f) * Shade(-8, 4);
    EXPECT_NEAR(HitLight.LightSum[0], expected, expected * 1e-4f);
    // Starts at 1 because entry 0 is now the sphere. The others must gain no occlusion mark,
    // neither on the pair nor on the line.
    for (int32_t k = 1; k < count; ++k) {
        EXPECT_EQ(Preselect.ShadowPairFlags[floor_][list[k]], 1) << k;
        EXPECT_EQ(lineRow_[list[k]], 0) << k;
    }
    EXPECT_EQ(Preselect.ShadowPairFlags[floor_][caster], 1 | 2);
}

TEST_F(NodeLoopTest, NodeGroupsFilterCandidatesByBox) {
    LightRecord& l = Scene.LightTable[light_];
    // Enough nodes to switch the loop to testing candidates by node group. All of them sit at the
    // light itself.
    for (int32_t i = 0; i < NodeGroupThreshold; ++i) Node(i, {0, 0, 0}, 1.0f);
    // Group and object boxes hold the file's y: the light is at file y 8.
    for (int32_t i = 0; i < NodeGroupThreshold; ++i) {
        // Bounds come in pairs per axis. All nodes share one point, so each box shrinks to (0, 8,
        // 6).
        const float box[6] = {0, 0, 8, 8, 6, 6};
        for (int32_t k = 0; k < 6; ++k) l.NodeBox[k][i] = box[k];
    }
    const int32_t between = SphereFile({0, 4, 3}, 1);
    const int32_t aside = SphereFile({61, 4, 3}, 1);  // beyond the floor and the light
    const float floorBox[6] = {-50, 50, 0, 0, -50, 50};
    const float betweenBox[6] = {-1, 1, 3, 5, 2, 4};
    const float asideBox[6] = {60, 62, 3, 5, 2, 4};
    std::copy(floorBox, floorBox + 6, Scene.ObjTable[floor_].NormBox);
    std::copy(betweenBox, betweenBox + 6, Scene.ObjTable[between].NormBox);
    // This box starts at x = 60, while the floor ends at 50 and the nodes sit at 0, so no segment
    // between them can meet it.
    std::copy(asideBox, asideBox + 6, Scene.ObjTable[aside].NormBox);
    RenderPass.LineShaList[0][light_][0] = aside;
    RenderPass.LineShaList[0][light_][1] = between;
    RenderPass.LineShaCount[0][light_] = 2;
    for (int32_t c : {between, aside}) {
        Preselect.ShadowPairFlags[floor_][c] = 1;
        Preselect.LightObjLineRange[light_][c] = {0, kWidth, 0, kHeight};
    }
    RayCalcHitLightsPass1(5, 0);
    // The group filter fills a list of its own and leaves the candidate list whole, with both
    // spheres in it.
    EXPECT_EQ(HitLight.ShaCandCount, 2);
    EXPECT_EQ(HitLight.ShaGroupCount, 1);
    EXPECT_EQ(HitLight.ShaGroupList[0], between);
    // The remaining sphere blocks each node, as they all share one position, so no light is left.
    EXPECT_EQ(HitLight.LightSum[0], 0.0f);
    EXPECT_EQ(Record()[SampleLightBits], 1);
}

TEST_F(NodeLoopTest, ReflectedHitsMarkTheMirrorPairAndWordThree) {
    // The floor seen in a mirror: its lights come from the reflected-hit list.
    const int32_t mirror = Plane(KindPlaneX, {20, 20, -10, 10, -10, 10}, {-1, 0, 0});
    // The ray hits the mirror first and the floor through it. The light is on the floor's
    // reflected list, and pair marks are kept separately for the mirror and for the floor.
    RayVars.HitObj = mirror;
    RayVars.MirrHitObj = floor_;
    Preselect.MirrObjLightList[floor_][0] = light_;
    Preselect.MirrObjLightCount[floor_] = 1;
    Node(0, {0, 0, 0}, 1000.0f);
    Node(1, {4, 0, -6}, 1000.0f);
    Scene.LightTable[light_].NodeShadeOnce = 1;
    const int32_t caster = SphereFile({0, 4, 3}, 1);
    Preselect.MirrShaList[light_][0] = caster;
    Preselect.MirrShaCount[light_] = 1;
    Preselect.ShadowPairFlags[floor_][caster] = 1;
    Preselect.LightObjMirrShaFlags[light_][caster] = 31;
    RayCalcMirrorHitLightsPass1();
    // Node 0 is shadowed. Node 1 has d² 80, so its falloff is 1 - 80/400 = 0.8.
    EXPECT_NEAR(HitLight.LightSum[0], 1000.0f * 0.8f * Shade(-8, 4), 1.0f);
    EXPECT_EQ(Record()[SampleMirrLightBits], 1);
    EXPECT_EQ(RenderPass.MirrPairFlags[mirror][caster], 2);
    // Reflected occlusion adds 4 to the floor's pair flag, where a directly seen hit adds 2, so
    // the two can be told apart.
    EXPECT_EQ(Preselect.ShadowPairFlags[floor_][caster], 1 | 4);
    EXPECT_EQ(Scene.LightTable[light_].NodeShaCache2[0], 1);
    // Reflected hits stamp their own cache. Marking this one as well would let pass 2 for direct
    // hits take nodes that its own pass 1 never used.
    EXPECT_EQ(Scene.LightTable[light_].NodeShaCache[0], 0);

    // Pass 2 needs the caster on the mirror's list with the pass-1 mark.
    RenderPass.MirrObjShaList[mirror][0] = caster;
    RenderPass.MirrObjShaCount[mirror] = 1;
    // Cleared so that the final check proves pass 2 sets the bit itself.
    Record()[SampleMirrLightBits] = 0;
    RayCalcMirrorHitLights();
    EXPECT_NEAR(HitLight.LightSum[0], 1000.0f * 0.8f * Shade(-8, 4), 1.0f);
    EXPECT_EQ(Record()[SampleMirrLightBits], 1);
}

}  // namespace
