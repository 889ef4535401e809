// Volumetric light: the squared chord of each grid ray through a glowing
// sphere, times the sphere's density and colour, kept as the channel maximum.
//
// The eye sits at the origin and every grid ray looks along file +z, which
// the engine stores as direction (0, 0, -1) (x and z of view directions are
// negated).

#include <cmath>

#include "LightFixture.h"
#include "rayglowdepth.h"

namespace {

using lightfixture::kHeight;
using lightfixture::kWidth;
using lightfixture::LightTest;
using lightfixture::P3;

constexpr int32_t kStep = 4;
constexpr float kColour = 1000.0f;

class VolumetricTest : public LightTest {
  protected:
    void SetUp() override {
        LightTest::SetUp();
        FrameVars.BlockSizeX = FrameVars.BlockSizeY = kStep;
        for (int32_t y = 0; y < kHeight; y += kStep)
            for (int32_t x = 0; x < kWidth; x += kStep) Direction(x, y, {0, 0, -1});
        for (int32_t p = 0; p < kWidth * kHeight; ++p) {
            Buffers.DepthBuffer[2 * p] = FrameVars.ViewRange2;
            Buffers.DepthBuffer[2 * p + 1] = FrameVars.ViewRange2;
        }
    }
    // Every grid ray looks sideways (file -x), past the spheres ahead.
    static void MissEverywhere() {
        for (int32_t y = 0; y < kHeight; y += kStep)
            for (int32_t x = 0; x < kWidth; x += kStep) Direction(x, y, {1, 0, 0});
    }
    static void Direction(int32_t x, int32_t y, P3 d) {
        RayDirEntry& e = Buffers.RayDirGrid[RayDirGridIndex(x, y, kWidth)];
        e.x = d.x, e.y = d.y, e.z = d.z;
    }
    // A volumetric sphere at a file position, listed for the pass with its
    // camera offset (the preselection's XyzDummy terms for a camera at the
    // origin), the given density and both screen halves.
    static int32_t Sphere(P3 file, float radius, float density) {
        const int32_t o = SphereFile(file, radius);
        ObjRecord& s = Scene.ObjTable[o];
        s.XyzDummy2 = -file.x;
        s.XyzDummy3 = -file.y;
        s.XyzDummy4 = -file.z;
        s.VolDist = std::sqrt(file.x * file.x + file.y * file.y + file.z * file.z);
        s.MoveParam0 = density;
        s.VolColorR = kColour;
        s.VolColorG = kColour / 2;
        Preselect.VisObjList[Preselect.VisObjCount++] = o;
        Preselect.ColumnChunkBits[o] = VolLeftHalfBit | VolRightHalfBit;
        Volumetric.VolLineHit[o] = Volumetric.VolPrevLineHit[o] = -1;
        return o;
    }
    static int32_t Red(int32_t x, int32_t y) {
        return Buffers.VolPixelBuffer[y * kWidth + x].words[0];
    }
    static void Depth(int32_t x, int32_t y, float d2) {
        Buffers.DepthBuffer[2 * (y * kWidth + x)] = d2;
    }
};

TEST_F(VolumetricTest, ChordSquaredTimesDensity) {
    // Centre 20 ahead, radius 5: the chord runs from t 15 to 25, (10)² = 100.
    Sphere({0, 0, 20}, 5, 0.01f);
    VolCalcLights(kWidth, kHeight);
    EXPECT_EQ(Red(0, 0), 1000);
    EXPECT_EQ(Red(60, 44), 1000);
    EXPECT_EQ(Buffers.VolPixelBuffer[0].words[1], 500);
    EXPECT_EQ(Red(1, 0), 0) << "only grid pixels";
    EXPECT_EQ(FrameVars.VolumetricDrawnFlag, 1);
}

TEST_F(VolumetricTest, OffAxisChord) {
    // File y 3: the ray passes 3 from the centre, h = 4, chord 8.
    Sphere({0, 3, 20}, 5, 0.01f);
    VolCalcLights(kWidth, kHeight);
    EXPECT_EQ(Red(0, 0), 640);
}

TEST_F(VolumetricTest, OpaqueHitInFrontHidesTheSphere) {
    Sphere({0, 0, 20}, 5, 0.01f);
    Depth(0, 0, 225.0f);  // the hit lies exactly at the sphere's near side
    Depth(4, 0, 226.0f);  // just behind it: the whole chord counts
    Depth(8, 0, 100.0f);
    VolCalcLights(kWidth, kHeight);
    EXPECT_EQ(Red(0, 0), 0);
    EXPECT_EQ(Red(4, 0), 1000);
    EXPECT_EQ(Red(8, 0), 0);
}

TEST_F(VolumetricTest, ChordThroughTheEyeCountsWhole) {
    // Outside formula (VolDist beyond the radius) with t_near -3, t_far 7.
    const int32_t s = Sphere({0, 0, 2}, 5, 0.01f);
    Scene.ObjTable[s].VolDist = 6.0f;
    VolCalcLights(kWidth, kHeight);
    EXPECT_EQ(Red(0, 0), 1000);
}

TEST_F(VolumetricTest, EyeInsideGrowsWithTheExitDistanceSquared) {
    const int32_t s = Sphere({0, 0, 2}, 5, 0.01f);  // exit at t 7
    Scene.ObjTable[s].VolDist = 2.0f;
    Depth(0, 0, 1.0f);  // no depth test from inside
    VolCalcLights(kWidth, kHeight);
    EXPECT_EQ(Red(0, 0), 490);
    Buffers.VolPixelBuffer[0].words[0] = 0;
    Scene.ObjTable[s].XyzDummy4 = -3.0f;  // exit at t 8
    Volumetric.VolLineHit[s] = Volumetric.VolPrevLineHit[s] = -1;
    VolCalcLights(kWidth, kHeight);
    EXPECT_EQ(Red(0, 0), 640);
}

TEST_F(VolumetricTest, ThresholdIsStrict) {
    // Radius 0.5: chord 1, so the intensity equals the density.
    struct Case {
        float density;
        int32_t red;
    } cases[] = {{0.0039f, 0}, {0.004f, 4}};
    for (const Case& c : cases) {
        SetUp();
        Sphere({0, 0, 20}, 0.5f, c.density);
        VolCalcLights(kWidth, kHeight);
        EXPECT_EQ(Red(0, 0), c.red) << c.density;
        EXPECT_EQ(FrameVars.VolumetricDrawnFlag, c.red != 0 ? 1 : 0);
    }
}

TEST_F(VolumetricTest, ChannelsKeepTheMaximum) {
    Sphere({0, 0, 20}, 5, 0.01f);
    Sphere({0, 0, 40}, 5, 0.005f);
    Buffers.VolPixelBuffer[4].words[0] = 1200;
    VolCalcLights(kWidth, kHeight);
    EXPECT_EQ(Red(0, 0), 1000);
    EXPECT_EQ(Red(4, 0), 1200);
}

TEST_F(VolumetricTest, DensitySpaceDriftsWithTheFrameTime) {
    // Kind 4: F = sin(x + y + z). Entry (t 16) and exit (t 24) points relative
    // to the sphere, plus the drift k = 0.5 x 2 = 1, scaled by 0.1:
    // entry (0.1, 0.4, -0.3), exit (0.1, 0.4, 0.5).
    const int32_t s = Sphere({0, 3, 20}, 5, 0.01f);
    ObjRecord& o = Scene.ObjTable[s];
    o.VolSpaceKind = 4;
    o.VolSpaceScale = 0.1f;
    o.VolSpaceDrift = 2.0f;
    FrameVars.FrameTime = 0.5f;
    VolCalcLights(kWidth, kHeight);
    const float factor = std::sin(0.2f) - std::sin(1.0f) + 1.0f;
    EXPECT_EQ(Red(0, 0), static_cast<int32_t>(std::lround(0.64f * factor * kColour)));
}

TEST_F(VolumetricTest, LitLineMarksTwoGridRowsEachWay) {
    Sphere({0, 0, 20}, 5, 0.01f);
    MissEverywhere();
    for (int32_t x = 0; x < kWidth; x += kStep) Direction(x, 20, {0, 0, -1});
    VolCalcLights(kWidth, kHeight);
    for (int32_t y = 0; y < 40; ++y) {
        const bool marked = y % kStep == 0 && y >= 12 && y <= 28;
        EXPECT_EQ(Glow.LineVolFlag[y], marked ? 1 : 0) << y;
    }
}

TEST_F(VolumetricTest, SpheresPassedOnEarlierLinesAreDropped) {
    const int32_t s = Sphere({0, 0, 20}, 5, 0.01f);
    MissEverywhere();
    Direction(0, 0, {0, 0, -1});   // crossed on line 0
    Direction(0, 20, {0, 0, -1});  // and again below, after a line without
    VolCalcLights(kWidth, kHeight);
    EXPECT_EQ(Red(0, 0), 1000);
    EXPECT_EQ(Red(0, 20), 0);
    EXPECT_EQ(Preselect.VisObjCount, 0);
    (void)s;
}

TEST_F(VolumetricTest, ScreenHalvesTakeTheirOwnSpheres) {
    const int32_t s = Sphere({0, 0, 20}, 5, 0.01f);
    Preselect.ColumnChunkBits[s] = VolLeftHalfBit;
    VolCalcLights(kWidth, kHeight);
    EXPECT_EQ(Red(28, 0), 1000);
    EXPECT_EQ(Red(32, 0), 0);
    Buffers.VolPixelBuffer[28].words[0] = 0;
    Preselect.ColumnChunkBits[s] = VolRightHalfBit;
    Volumetric.VolLineHit[s] = Volumetric.VolPrevLineHit[s] = -1;
    VolCalcLights(kWidth, kHeight);
    EXPECT_EQ(Red(28, 0), 0);
    EXPECT_EQ(Red(32, 0), 1000);
}

// --- Choosing the spheres --------------------------------------------------

TEST_F(VolumetricTest, SpheresInReachWithTheirDensity) {
    const int32_t near = SphereFile({0, 0, 100}, 5);
    const int32_t flagged = SphereFile({0, 0, 50}, 5);
    const int32_t far = SphereFile({0, 0, 1000}, 5);
    const int32_t plane = Plane(KindPlaneY, {-1, 1, 0, 0, -1, 1}, {0, 1, 0});
    Scene.ObjTable[flagged].VolSphereFlag = 1;
    for (int32_t o : {near, flagged, far, plane}) {
        Preselect.RangeObjList[Preselect.RangeObjCount++] = o;
        Scene.ObjTable[o].Glow = 2.0f;
        Scene.ObjTable[o].VolDist = 100.0f;
    }
    VolSetupObjDist();
    ASSERT_EQ(Preselect.VisObjCount, 1);
    EXPECT_EQ(Preselect.VisObjList[0], near);
    // VolRadiusFactor 0.25 / 25 x Glow 2 x (1 - 100 / 1000)
    EXPECT_FLOAT_EQ(Scene.ObjTable[near].MoveParam0, 0.01f * 2.0f * 0.9f);
    Scene.ObjTable[near].VolDensityMode = 1;
    VolSetupObjDist();
    EXPECT_FLOAT_EQ(Scene.ObjTable[near].MoveParam0, 0.9f / 25.0f);
    // The stage of the direct view measures the distance afresh (the view
    // test keeps a sphere when no side plane is set up).
    Scene.ObjTable[near].VolDensityMode = 0;
    VolSetupObjParams2();
    ASSERT_EQ(Preselect.VisObjCount, 1);
    EXPECT_FLOAT_EQ(Scene.ObjTable[near].VolDist, 100.0f);
    EXPECT_FLOAT_EQ(Scene.ObjTable[near].MoveParam0, 0.01f * 2.0f * 0.9f);
}

TEST_F(VolumetricTest, LightParamsGoToTheFlareSphere) {
    const int32_t flare = SphereFile({0, 0, 10}, 4);
    const int32_t l = Light({0, 0, 10}, 50.0f, {1.0f, 0.5f, 0.25f});
    Light({5, 0, 0}, 50.0f);
    LightRecord& r = Scene.LightTable[l];
    r.FlareObj = flare;
    r.StreakIntensity = 7;
    r.StreakDensity = 2.0f;
    r.StreakSharpness = 3.0f;
    r.FadeFlag = 8;
    r.StarFilter = 2;
    r.FlareRotation = 3;
    VolSetupLightParams(0.005f);
    const ObjRecord& s = Scene.ObjTable[flare];
    EXPECT_FLOAT_EQ(s.VolColorR, 65536.0f / 2);
    EXPECT_FLOAT_EQ(s.VolColorB, 16384.0f / 2);
    EXPECT_EQ(s.VolSpaceKind, 7);
    EXPECT_FLOAT_EQ(s.VolSpaceScale, 2.0f / 4.0f);
    EXPECT_FLOAT_EQ(s.VolSpaceDrift, 3.0f);
    EXPECT_EQ(s.VolDensityMode, 8);
    EXPECT_EQ(s.SpaceIndex, 2);
    EXPECT_EQ(s.RampIndex, 3);
    EXPECT_EQ(Volumetric.VolSphereLight[flare], l);
}

TEST_F(VolumetricTest, VerticalInitResetsTheLineHits) {
    const int32_t s = Sphere({0, 0, 20}, 5, 0.01f);
    Volumetric.VolLineHit[s] = 1;
    Volumetric.VolPrevLineHit[s] = 1;
    VolSetupVerticalInit();
    EXPECT_EQ(Volumetric.VolLineHit[s], -1);
    EXPECT_EQ(Volumetric.VolPrevLineHit[s], -1);
}

// --- Seen in mirrors ------------------------------------------------------------

TEST_F(VolumetricTest, MirrorPassFollowsTheRayBeyondTheMirrorPoint) {
    // A pane (mirror kind 1, no bump) 10 ahead passes the ray on unbent; the
    // sphere 30 ahead is 20 beyond the mirror point: chord t 15 .. 25.
    const int32_t pane = Plane(KindPlaneZ, {-50, 50, -50, 50, 10, 10}, {0, 0, -1});
    Scene.ObjTable[pane].MirrKind = 1;
    Scene.ObjTable[pane].Reflect = 240;
    const int32_t s = Sphere({0, 0, 30}, 5, 0.0f);
    Scene.ObjTable[s].Glow = 1.0f;
    RenderPass.LineMirrorFlag[0] = 1;
    for (int32_t x : {0, 4, 8}) {
        Record(x)[SampleObj] = pane;
        Record(x)[SampleMirrObj] = x == 8 ? -1 : 0;
        Depth(x, 0, 100.0f);
    }
    Buffers.DepthBuffer[2 * 4 + 1] = 225.0f;  // the reflected hit lies before the sphere
    VolCalcMirrorLights(kWidth, kHeight);
    // (1 - 20 / 1000) x 0.25 / 25 x Glow 1 x strength 1 x 100 = 0.98
    EXPECT_EQ(Red(0, 0), 980);
    EXPECT_EQ(Red(4, 0), 0);
    EXPECT_EQ(Red(8, 0), 0) << "nothing seen in this mirror pixel";
    EXPECT_FLOAT_EQ(Scene.ObjTable[s].VolDist, 20.0f);
    EXPECT_EQ(Glow.LineVolFlag[0], 1);
}

TEST_F(VolumetricTest, MirrorPassSkipsLinesWithoutMirrors) {
    const int32_t pane = Plane(KindPlaneZ, {-50, 50, -50, 50, 10, 10}, {0, 0, -1});
    Scene.ObjTable[pane].MirrKind = 1;
    const int32_t s = Sphere({0, 0, 30}, 5, 0.0f);
    Scene.ObjTable[s].Glow = 1.0f;
    Record(0)[SampleObj] = pane;
    Record(0)[SampleMirrObj] = 0;
    Depth(0, 0, 100.0f);
    VolCalcMirrorLights(kWidth, kHeight);
    EXPECT_EQ(Red(0, 0), 0);
    EXPECT_EQ(FrameVars.VolumetricDrawnFlag, 0);
}

}  // namespace
