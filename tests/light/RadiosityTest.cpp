// Radiosity samples: light bounced off emitting objects, appended to the node
// tables of area lights.

#include <cmath>

#include "LightFixture.h"

namespace {

using lightfixture::kHeight;
using lightfixture::kWidth;
using lightfixture::LightTest;
using lightfixture::P3;

// Fixture with one light of range 50 at y -10 and a 4 x 4 emitting plane at y 0 that faces it. The
// tests either judge a single sample through Sample or run the whole step with
// SetAreaRadioLightData, which finds emitters through the range list that InRange fills.
class RadiosityTest : public LightTest {
  protected:
    void SetUp() override {
        LightTest::SetUp();
        Config.radiositysignificant = 0.1f;
        light_ = Light({0, -10, 0}, 50.0f);
        emitter_ = Plane(KindPlaneY, {-2, 2, 0, 0, -2, 2}, {0, 1, 0});
        ObjRecord& o = Scene.ObjTable[emitter_];
        o.Rad = 1;
        o.Rdm = 5;  // curve 5: 1 on the lit side
        // Two samples along each side give the plane a 2 x 2 lattice, so four nodes.
        o.Rd1 = o.Rd2 = o.Rd3 = 2;
        o.Tex = 3;
        SolidTexture(3, (16 << 11) | (32 << 5) | 8);  // red 16, green 32, blue 8
    }

    // Sample `sample` of the emitter at this offset from the light.
    int32_t Sample(P3 offset, int32_t base = 0, int32_t sample = 0, float weight = 0.5f,
                   int32_t count = 0, const int32_t* list = nullptr) {
        // The offset goes into the node tables first because CalcRadioSampleTerms is passed only
        // the index, base + sample. The bounds check lets a test ask for an index past the tables
        // without writing there.
        LightRecord& l = Scene.LightTable[light_];
        const int32_t j = base + sample;
        if (j < MaxLightNodes) {
            l.NodeX[j] = offset.x, l.NodeY[j] = offset.y, l.NodeZ[j] = offset.z;
        }
        return CalcRadioSampleTerms(light_, base, sample, emitter_, 16, 32, 8, 1.0f, 1.0f, 1.0f,
                                    weight, 0.5f, count, list);
    }

    // Appends without a bounds check or a test for duplicates; the list starts empty because the
    // base SetUp resets the preselection.
    void InRange(int32_t object) {
        PreselectState& ps = Preselect;
        ps.RangeObjList[ps.RangeObjCount++] = object;
    }

    int32_t light_ = 0, emitter_ = 0;
};

TEST_F(RadiosityTest, AcceptedSampleBecomesAColouredNode) {
    const LightRecord& l = Scene.LightTable[light_];
    ASSERT_EQ(Sample({0, 10, 0}), 1);
    EXPECT_EQ(l.NodeCount, 1);
    EXPECT_FLOAT_EQ(l.NodeDist[0], 10.0f);
    EXPECT_FLOAT_EQ(l.NodeDist2[0], 100.0f);
    // The reach left after the first leg, squared: (50 - 10)² = 1600.
    EXPECT_FLOAT_EQ(l.NodeRange2[0], 1600.0f);
    // Channel / its range x weight 1 x curve 1, times Rad x 65536 x 0.5 x 1.
    EXPECT_FLOAT_EQ(l.NodeR[0], 0.5f * 32768.0f);
    EXPECT_FLOAT_EQ(l.NodeG[0], 0.5f * 32768.0f);
    EXPECT_FLOAT_EQ(l.NodeB[0], 0.25f * 32768.0f);
    EXPECT_EQ(l.NodeOrder[0], emitter_);
}

// Each row changes one thing against the accepted sample at offset (0, 10, 0), so the named reason
// alone explains the 0. The significance row sits exactly on its threshold: a value equal to the
// limit is rejected too.
TEST_F(RadiosityTest, RejectedSamples) {
    struct Case {
        const char* why;
        P3 offset;
        int32_t base, sample;
        float significant;
        P3 camera;
    } cases[] = {
        {"beyond the light's reach", {0, 60, 0}, 0, 0, 0.1f, {0, 0, 0}},
        {"node tables full", {0, 10, 0}, 250, 6, 0.1f, {0, 0, 0}},
        // R x t = 0.5 x (50 - 10) / 50 = 0.4
        {"not significant", {0, 10, 0}, 0, 0, 0.4f, {0, 0, 0}},
        {"camera too far", {0, 10, 0}, 0, 0, 0.1f, {0, 1011, 0}},
    };
    for (const Case& c : cases) {
        Config.radiositysignificant = c.significant;
        Motion.Camera.CamX = c.camera.x;
        Motion.Camera.CamY = c.camera.y;
        Motion.Camera.CamZ = c.camera.z;
        EXPECT_EQ(Sample(c.offset, c.base, c.sample), 0) << c.why;
        EXPECT_EQ(Scene.LightTable[light_].NodeCount, 0) << c.why;
    }
    // The sample lies at the origin (-10 + 10 = 0). A camera 1009 away still accepts it and 1011
    // does not, so the cut-off is somewhat beyond the ViewRange of 1000.
    Motion.Camera.CamY = 1009;
    Config.radiositysignificant = 0.1f;
    EXPECT_EQ(Sample({0, 10, 0}), 1);
}

TEST_F(RadiosityTest, ShadowedSampleIsDropped) {
    // File y 5 is light-space y -5, halfway between the light at -10 and the sample at 0.
    const int32_t caster = SphereFile({0, 5, 0}, 1);
    SetRelTerms(light_, {caster});
    EXPECT_EQ(Sample({0, 10, 0}, 0, 0, 0.5f, 1, &caster), 0);
}

TEST_F(RadiosityTest, PlaneEmitterPlacesJitteredCells) {
    LightRecord& l = Scene.LightTable[light_];
    l.NodeCount = l.NodeCount2 = 1;  // an area light of one node
    InRange(emitter_);
    SetAreaRadioLightData(Lookup.AcosCentre, 0.0f, 0);
    ASSERT_EQ(l.NodeCount, 5);
    // Node 0 is the light's own, so samples start at 1. m / 2 picks the cell along x and m % 2
    // along z: m = 1 is centred on (-1, 1) before jitter. Nodes are stored relative to the light,
    // whose x and z are 0.
    for (int32_t m = 0; m < 4; ++m) {
        const float a = static_cast<float>(m / 2), b = static_cast<float>(m % 2);
        const float x = -2.0f + (a + 0.5f) * 2.0f + 2.0f * J23[m] * 0.5f * S13[m];
        const float z = -2.0f + (b + 0.5f) * 2.0f + 2.0f * J17[m] * 0.5f * S13[m];
        EXPECT_NEAR(l.NodeX[1 + m], x, 1e-5f) << m;
        EXPECT_NEAR(l.NodeY[1 + m], -L19[m] + 10.0f, 1e-5f) << m;  // lifted towards the light
        EXPECT_NEAR(l.NodeZ[1 + m], z, 1e-5f) << m;
        EXPECT_EQ(l.NodeOrder[1 + m], emitter_);
    }
    EXPECT_EQ(l.AreaParam2, 0);
}

TEST_F(RadiosityTest, PlaneFacingAwayEmitsNothing) {
    // The light is on the negative y side, which a normal of +1 faces; flipping the sign turns the
    // plane's back to it.
    Scene.ObjTable[emitter_].NormalY = -1.0f;
    LightRecord& l = Scene.LightTable[light_];
    l.NodeCount = 1;
    InRange(emitter_);
    SetAreaRadioLightData(Lookup.AcosCentre, 0.0f, 0);
    EXPECT_EQ(l.NodeCount, 1);
}

TEST_F(RadiosityTest, LightsWithoutNodesOrWithoutRadiosityTakeNoSamples) {
    LightRecord& l = Scene.LightTable[light_];
    InRange(emitter_);
    SetAreaRadioLightData(Lookup.AcosCentre, 0.0f, 0);
    EXPECT_EQ(l.NodeCount, 0);
    // With a node present, only SetupByte2 can still keep the samples out.
    l.NodeCount = 1;
    l.SetupByte2 = 1;
    SetAreaRadioLightData(Lookup.AcosCentre, 0.0f, 0);
    EXPECT_EQ(l.NodeCount, 1);
}

TEST_F(RadiosityTest, CastersAreTheShadowCastersInRange) {
    const int32_t quiet = SphereFile({9, 9, 9}, 1);
    Scene.ObjTable[quiet].RadioSource = 0;
    InRange(emitter_);
    InRange(quiet);
    // The light has no nodes here, yet the caster list is filled all the same.
    SetAreaRadioLightData(Lookup.AcosCentre, 0.0f, 0);
    ASSERT_EQ(AreaLight.RadioCasterCount, 1);
    EXPECT_EQ(AreaLight.RadioCasterList[0], emitter_);
}

TEST_F(RadiosityTest, SingleRowTriangleHasAFiniteWeight) {
    const Point3 corners[3] = {{-1, -5, -1}, {1, -5, -1}, {0, -5, 1}};
    const int32_t tri = AddTriangleObject(Scene, KindTriangle, 3, 0, 1, 1, corners, -1);
    ObjRecord& o = Scene.ObjTable[tri];
    o.Rad = 1, o.Rd1 = 1, o.Rdm = 5;
    Scene.ObjTable[emitter_].Rad = 0;
    LightRecord& l = Scene.LightTable[light_];
    l.NodeCount = 1;
    InRange(tri);
    SetAreaRadioLightData(Lookup.AcosCentre, 0.0f, 0);
    // One row of one sample (count1² / 2 = 0 in integers), lifted towards the light.
    ASSERT_EQ(l.NodeCount, 2);
    // A weight divided by that integer 0 would be infinite, and the node's colour with it.
    EXPECT_TRUE(std::isfinite(l.NodeR[1]));
    EXPECT_GT(l.NodeR[1], 0.0f);
    EXPECT_NEAR(l.NodeY[1], 5.0f, 1e-4f);
}

TEST_F(RadiosityTest, NodeTablesNeverOverflow) {
    // A damaged attribute file asks for a huge lattice on a sphere.
    const int32_t ball = SphereFile({0, -5, 0}, 4);
    ObjRecord& o = Scene.ObjTable[ball];
    o.Rad = 1, o.Rd1 = o.Rd2 = o.Rd3 = 1'000'000'000, o.Rdm = 5, o.Tex = 3;
    Scene.ObjTable[emitter_].Rad = 0;
    LightRecord& l = Scene.LightTable[light_];
    l.NodeCount = 1;
    // A zero threshold keeps faint samples from being dropped, so the lattice presses against the
    // table size.
    Config.radiositysignificant = 0.0f;
    InRange(ball);
    SetAreaRadioLightData(Lookup.AcosCentre, 0.0f, 0);
    EXPECT_LE(l.NodeCount, MaxLightNodes);
    // Without this, rejecting every sample would also satisfy the upper bound.
    EXPECT_GT(l.NodeCount, 1);
}

}  // namespace
