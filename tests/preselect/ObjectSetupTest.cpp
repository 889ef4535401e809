// The per-frame object set-up: line rays, the corner-ray box, objects in
// reach, camera-relative terms, animated textures, the casters sorted by
// kind, the visible objects with their spans and chunks, and the view-ray
// set-up of the ray tests.

#include <cmath>

#include "PreselectTestBase.h"

namespace preselectfixture {
namespace {

using ObjectSetup = PreselectTest;

TEST_F(ObjectSetup, LineValuesInterpolateTheCornersDownTheScreen) {
    LineTable.LineOffset[3] = 77;
    // Corners 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    SetupLineValues(0.5f, 1, 2, 3, 0, 10, 2, 12, 5, 5, -5, -5, 7, 7, 7, 7, 640, 2);
    struct Row {
        float rayX, rayY, rayZ, deltaX, deltaY, deltaZ;
        int32_t offset;
    };
    const Row rows[] = {
        {-1, 3, 4, 10, 0, 0, 0}, {0, -2, 4, 10, 0, 0, 640}, {1, -7, 4, 10, 0, 0, 1280}};
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(LineTable.LineRayX[k], rows[k].rayX) << k;
        EXPECT_FLOAT_EQ(LineTable.LineRayY[k], rows[k].rayY) << k;
        EXPECT_FLOAT_EQ(LineTable.LineRayZ[k], rows[k].rayZ) << k;
        EXPECT_FLOAT_EQ(LineTable.LineDeltaX[k], rows[k].deltaX) << k;
        EXPECT_FLOAT_EQ(LineTable.LineDeltaY[k], rows[k].deltaY) << k;
        EXPECT_FLOAT_EQ(LineTable.LineDeltaZ[k], rows[k].deltaZ) << k;
        EXPECT_EQ(LineTable.LineOffset[k], rows[k].offset) << k;
    }
    EXPECT_EQ(LineTable.LineOffset[3], 77);
    // No line at all, and no line past the table.
    SetupLineValues(0.5f, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 640, -1);
    EXPECT_FLOAT_EQ(LineTable.LineRayX[0], -1);
    SetupLineValues(0.001f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 5000);
    EXPECT_EQ(LineTable.LineOffset[MaxScreenLines - 1], MaxScreenLines - 1);
}

TEST_F(ObjectSetup, CornerRayBoxSpansTheFarCornersOfTheView) {
    RunObjectStages(0, 640, 480);
    const PreselectState& p = Preselect;
    // The line rays run from the eye (0, 0, 1) back to the screen corners.
    EXPECT_FLOAT_EQ(p.CornerRays.x[0], -1);
    EXPECT_FLOAT_EQ(p.CornerRays.x[1], 1);
    EXPECT_FLOAT_EQ(p.CornerRays.y[0], 0.75f);
    EXPECT_FLOAT_EQ(p.CornerRays.y[3], -0.75f);
    EXPECT_FLOAT_EQ(p.CornerRays.z[2], -1);
    EXPECT_FLOAT_EQ(p.CornerRaysInv.y[2], -1.0f / 0.75f);
    const float expected[6] = {-100, 100, -75, 75, 1, 101};
    for (int32_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(p.CornerRayBox[k], expected[k]) << k;
}

TEST_F(ObjectSetup, ASingleLineMakesOnePassAndKeepsTheBottomCorners) {
    Preselect.CornerRays.x[2] = 42;
    Preselect.CornerRays.x[3] = 43;
    const FrustumTable& f = FrameVars.FrustumPointTable;
    SetupLineValues(0, f.x[0], f.y[0], f.z[0], f.x[1], f.x[2], f.x[3], f.x[4], f.y[1], f.y[2],
                    f.y[3], f.y[4], f.z[1], f.z[2], f.z[3], f.z[4], 640, 0);
    SetupRayBox(0, 160);
    EXPECT_FLOAT_EQ(Preselect.CornerRays.x[0], -1);
    EXPECT_FLOAT_EQ(Preselect.CornerRays.x[2], 42);
    EXPECT_FLOAT_EQ(Preselect.CornerRays.x[3], 43);
    EXPECT_FLOAT_EQ(Preselect.CornerRayBox[3], 0) << "only the top corners widen y";
}

TEST_F(ObjectSetup, ObjectsInReachOfTheCameraAndTheLights) {
    // Camera raised to file y 50: an object level with it is ahead whatever
    // the kind's y orientation.
    view.camY = -50;
    SetView(view);
    const int32_t near = Sphere(0, 50, 90, 1);
    const int32_t far = Sphere(0, 50, 150, 1);
    const int32_t floor = FloorY(-1, 1, 50, 94, 96, 1);
    // A y cylinder holds its y negated; it reaches by its box half height
    // plus radius (8), not by its radius (2).
    const BoxBounds box{-1, 1, -56, -44, 104, 106};
    const int32_t cylinder =
        AddTypedPrimitive(Scene, {0, -50, 105}, {0, 0, 0}, 2, 0, KindCylinderY, 0, 0, box, {});
    FinishObjects();

    SetupGlobalObjTables();
    std::vector<int32_t> inReach = List(Preselect.RangeObjList, Preselect.RangeObjCount);
    EXPECT_EQ(inReach, (std::vector<int32_t>{near, floor, cylinder}));
    EXPECT_EQ(FrameVars.DebugCounters[31], 3 + 100'000 * 4);

    // A light of range 10 reaches nothing further; one of range 50 beyond
    // the view widens the reach to the view range plus its range.
    Light(0, 50, 120, 10);
    SetupGlobalObjTables();
    EXPECT_EQ(Preselect.RangeObjCount, 3);
    Light(0, 50, 120, 50);
    SetupGlobalObjTables();
    inReach = List(Preselect.RangeObjList, Preselect.RangeObjCount);
    EXPECT_TRUE(Contains(inReach, far));
}

TEST_F(ObjectSetup, NormBoxKeepsOrTurnsYByKind) {
    const int32_t sphere = Sphere(1, 2, 10, 1);
    const int32_t floor = FloorY(-1, 1, 3, 9, 11, 1);
    FinishObjects();
    SetupGlobalObjTables();
    SetupNormBoxes();
    const float* s = Scene.ObjTable[sphere].NormBox;
    EXPECT_FLOAT_EQ(s[2], 1);
    EXPECT_FLOAT_EQ(s[3], 3);
    const float* f = Scene.ObjTable[floor].NormBox;
    EXPECT_FLOAT_EQ(f[2], 3);
    EXPECT_FLOAT_EQ(f[3], 3);
    EXPECT_FLOAT_EQ(f[4], 9);
    EXPECT_FLOAT_EQ(f[5], 11);
    // A mesh face that has not moved still gets its box.
    Scene.ObjVisible[sphere] = 0;
    Scene.ObjTable[sphere].MaxX = 5;
    SetupNormBoxes();
    EXPECT_FLOAT_EQ(s[1], 5);
}

TEST_F(ObjectSetup, AnimatedTexturesStepWithTheFrame) {
    const int32_t still = Sphere(0, 0, 10, 1);
    const int32_t animated = Sphere(0, 0, 20, 1);
    FinishObjects();
    Scene.ObjTable[still].Tex = 9;
    ObjRecord& a = Scene.ObjTable[animated];
    a.Ani = 3;
    a.TexBase = 10, a.GloBase = 20, a.MirBase = 30, a.BumBase = 40;
    a.PhtBase = 50, a.DftBase = 60, a.Shg = 70;
    SetupGlobalObjTables();
    GenActTexture(7);
    EXPECT_EQ(Scene.ObjTable[still].Tex, 9);
    EXPECT_EQ(a.Tex, 11);
    EXPECT_EQ(a.GlowTex, 21);
    EXPECT_EQ(a.MirrTex, 31);
    EXPECT_EQ(a.BumpTex, 41);
    EXPECT_EQ(a.DiffTex, 51);
    EXPECT_EQ(a.SpecTex, 61);
    EXPECT_EQ(a.ShgTex, 71);
}

TEST_F(ObjectSetup, CameraRelativeTermsByKind) {
    view.camX = 10, view.camY = -20, view.camZ = 30;
    SetView(view);
    const int32_t sphere = Sphere(1, 2, 3, 2);
    const int32_t ellipsoid = Sphere(2, 4, 6, 2);
    const int32_t triangle = Sphere(3, 6, 9, 2);
    const int32_t hidden = Sphere(4, 8, 12, 2);
    FinishObjects();
    ObjRecord& e = Scene.ObjTable[ellipsoid];
    e.Kind = KindEllipsoid;
    e.AxisScaleX = 1, e.AxisScaleY = 2, e.AxisScaleZ = 4;
    e.Radius2 = 4;
    ObjRecord& t = Scene.ObjTable[triangle];
    t.Kind = KindTriangle;
    t.PolyNormX = 0.5f, t.PolyNormY = 0.25f, t.PolyNormZ = 2;
    Scene.ObjTable[hidden].UnseenByCamera = 1;
    Scene.ObjTable[hidden].XyzDummy2 = 123;
    Preselect.RangeObjCount = 4;
    for (int32_t i = 0; i < 4; ++i) Preselect.RangeObjList[i] = i;

    GenxyzDummy(0, 0, 0, 0);
    // The reference point is the camera in the file's y: (10, 20, 30).
    const ObjRecord& s = Scene.ObjTable[sphere];
    EXPECT_FLOAT_EQ(s.XyzDummy2, 9);
    EXPECT_FLOAT_EQ(s.XyzDummy3, 18);
    EXPECT_FLOAT_EQ(s.XyzDummy4, 27);
    EXPECT_FLOAT_EQ(s.XyzDummy5, 4 - 81);
    EXPECT_FLOAT_EQ(s.XyzDummy6, 4 - 324);
    EXPECT_FLOAT_EQ(s.XyzDummy7, 4 - 729);
    EXPECT_FLOAT_EQ(s.XyzDummy10, 729);
    // Ellipsoid: d = (8, 16, 24) scaled per axis; the quadratic terms use
    // the unscaled squares 64, 256, 576.
    EXPECT_FLOAT_EQ(e.XyzDummy2, 8);
    EXPECT_FLOAT_EQ(e.XyzDummy3, 32);
    EXPECT_FLOAT_EQ(e.XyzDummy4, 96);
    EXPECT_FLOAT_EQ(e.XyzDummy8, (4 - 2 * 256 - 4 * 576) * 1.0f);
    EXPECT_FLOAT_EQ(e.XyzDummy9, (4 - 64 - 4 * 576) * 2.0f);
    EXPECT_FLOAT_EQ(e.XyzDummy10, (4 - 64 - 2 * 256) * 4.0f);
    // Triangle: d = (7, 14, 21) against the plane normal, y negated.
    EXPECT_FLOAT_EQ(t.XyzDummy5, 7 * 0.5f - 14 * 0.25f + 21 * 2.0f);
    EXPECT_FLOAT_EQ(t.XyzDummy8, 49);
    EXPECT_FLOAT_EQ(Scene.ObjTable[hidden].XyzDummy2, 123);
    EXPECT_EQ(List(Preselect.ShaObjList, Preselect.ShaObjCount),
              (std::vector<int32_t>{sphere, ellipsoid, triangle}));
}

TEST_F(ObjectSetup, SpheresTurnWithTimeOrFaceTheCamera) {
    AddPointObject(Scene, {0, 0, 0});
    const int32_t riding = AddPointObject(Scene, {0, 0, 0});
    Scene.ObjTable[riding].UnseenByRays = 1;
    const int32_t turning = Sphere(0, 0, 10, 1);
    const int32_t facing = Sphere(0, 0, 20, 1);
    FinishObjects();
    Scene.ObjTable[turning].Add = 2;
    Scene.ObjTable[facing].Parent = riding + 1;  // the object before the parent rides along
    Scene.ObjTable[facing].XyzDummy0 = 0.5f;
    FrameVars.FrameTime = 0.5f;
    Preselect.RangeObjCount = 2;
    Preselect.RangeObjList[0] = turning;
    Preselect.RangeObjList[1] = facing;

    struct Case {
        float pitch;
        int32_t degrees;  // ((359 - pitch) rem 360) + 90
    };
    for (const Case c : {Case{30.4f, 419}, Case{300, 149}, Case{400, 49}, Case{-10, 99}}) {
        Scene.CameraPath.Pitch[7] = c.pitch;
        Scene.ObjTable[facing].XyzDummy0 = 0.5f;
        GenxyzDummy(7, 0, 0, 0);
        const ObjRecord& f = Scene.ObjTable[facing];
        EXPECT_NEAR(f.XyzDummy0, c.degrees * 0.01745329251783605, 1e-5) << c.pitch;
        EXPECT_FLOAT_EQ(f.XyzDummy1, 10) << "from the angle before: 0.5 x 20.37";
    }
    const ObjRecord& t = Scene.ObjTable[turning];
    EXPECT_FLOAT_EQ(t.XyzDummy0, 1);
    EXPECT_FLOAT_EQ(t.XyzDummy1, 20);
}

TEST_F(ObjectSetup, ShadowCastersSortByKindKeepingTheirOrder) {
    Preselect.ShaObjCount = 6;
    const int32_t kinds[6] = {KindQuad, KindSphere, KindPlaneY, KindSphere, KindCylinderZ, 0};
    for (int32_t i = 0; i < 6; ++i) {
        Scene.ObjTable[i].Kind = kinds[i];
        Preselect.ShaObjList[i] = i;
    }
    Scene.ObjCount = 6;
    SortShadowsTables();
    EXPECT_EQ(List(Preselect.ShaSortList, Preselect.ShaSortCount),
              (std::vector<int32_t>{1, 3, 2, 4, 0}));
    Config.shadows = 0;
    SortShadowsTables();
    EXPECT_EQ(Preselect.ShaSortCount, 0);
    EXPECT_EQ(Preselect.ShaObjCount, 6);
}

TEST_F(ObjectSetup, OnlyShownObjectsOfRealKindsAreVisible) {
    const int32_t shown = Sphere(0, 0, 10, 1);
    const int32_t notShown = Sphere(2, 0, 10, 1);
    const int32_t anchor = AddPointObject(Scene, {0, 0, 10});
    const int32_t behind = Sphere(0, 0, -10, 1);
    // In a light's reach, wholly beyond the view range of 100; and one whose
    // front lies within it.
    const int32_t tooFar = Sphere(0, 0, 101.5f, 1);
    const int32_t reaching = Sphere(4, 0, 100.5f, 1);
    Light(0, 0, 95, 20);
    Scene.ObjTable[notShown].VolSphereFlag = 0;
    Prepare();
    const std::vector<int32_t> visible = VisibleList();
    EXPECT_TRUE(Contains(visible, shown));
    EXPECT_FALSE(Contains(visible, notShown));
    EXPECT_FALSE(Contains(visible, anchor));
    EXPECT_FALSE(Contains(visible, behind));
    EXPECT_TRUE(Contains(List(Preselect.RangeObjList, Preselect.RangeObjCount), tooFar));
    EXPECT_FALSE(Contains(visible, tooFar));
    EXPECT_TRUE(Contains(visible, reaching));
    // Without the view test the object behind still counts.
    Config.checkpyramid = 0;
    Prepare();
    EXPECT_TRUE(Contains(VisibleList(), behind));
}

TEST_F(ObjectSetup, ACylinderReachingPastTheCameraPlaneIsVisible) {
    // Axis half a unit behind the camera, across the view: the caps lie
    // behind it too, but the radius of 3 reaches 2.5 in front.
    const BoxBounds across{-20, 20, -3, 3, -3.5f, 2.5f};
    const int32_t reaching =
        AddTypedPrimitive(Scene, {0, 0, -0.5f}, {0, 0, 0}, 3, 0, KindCylinderX, 0, 1, across, {});
    const BoxBounds behind{-20, 20, -3, 3, -9.5f, -3.5f};
    const int32_t wholly =
        AddTypedPrimitive(Scene, {0, 0, -6.5f}, {0, 0, 0}, 3, 0, KindCylinderX, 0, 1, behind, {});
    Config.checkpyramid = 0;  // the plane behind the camera alone decides
    Prepare();
    EXPECT_TRUE(Contains(VisibleList(), reaching));
    EXPECT_FALSE(Contains(VisibleList(), wholly));
}

TEST_F(ObjectSetup, ObjectsUnseenByTheCameraAreNeverVisible) {
    const int32_t seen = Sphere(0, 0, 10, 1);
    const int32_t unseen = Sphere(1, 0, 12, 1);
    Scene.ObjTable[unseen].UnseenByCamera = 1;
    for (int32_t checkvisibles : {1, 0}) {
        SCOPED_TRACE(checkvisibles);
        Config.checkvisibles = checkvisibles;
        Prepare();
        EXPECT_TRUE(Contains(VisibleList(), seen));
        EXPECT_FALSE(Contains(VisibleList(), unseen));
        EXPECT_FALSE(Contains(List(Preselect.TopVisObjList, Preselect.TopVisObjCount), unseen));
    }
}

TEST_F(ObjectSetup, ColumnChunksAndTheUpperHalf) {
    const int32_t middle = Sphere(0, 0, 10, 1);  // columns 285..355, rows 205..275
    const int32_t high = Sphere(0, 4, 10, 1);    // rows from 328
    const int32_t wall = WallZ(-100, 100, -100, 100, 20, -1);
    Prepare();
    // Chunks of 40 columns: 285..355 meets chunks 7 and 8.
    EXPECT_EQ(Preselect.ColumnChunkBits[middle], 0x180u);
    EXPECT_EQ(Preselect.ColumnChunkBits[wall], 0xFFFFu);
    const std::vector<int32_t> top = List(Preselect.TopVisObjList, Preselect.TopVisObjCount);
    EXPECT_TRUE(Contains(top, middle));
    EXPECT_FALSE(Contains(top, high));
    EXPECT_TRUE(Contains(VisibleList(), high));
    EXPECT_EQ(ViewPlane.ObjRowSpan[high].First, 328);
}

TEST_F(ObjectSetup, MirrorDistancesOfReflectingObjects) {
    const int32_t ahead = Sphere(0, 0, 10, 1, 128);
    const int32_t aside = Sphere(3, 0, 1, 1, 128);
    const int32_t wall = WallZ(-10, 10, -10, 10, 20, -1);
    const int32_t offWall = WallZ(5, 15, 5, 15, 20, -1);
    Scene.ObjTable[wall].Reflect = 64;
    Scene.ObjTable[offWall].Reflect = 64;
    Prepare();
    // e . v = 10 >= pi / 2: no distance; e . v = 1: (|e| - 2 - r)^2.
    EXPECT_FLOAT_EQ(Scene.ObjTable[ahead].VisFlag, 0);
    EXPECT_NEAR(Scene.ObjTable[aside].VisFlag, std::pow(std::sqrt(10.0f) - 3.0f, 2.0f), 1e-5);
    // A wall in front of the camera: (|d| - 2 - BoundRadius)^2.
    const float bound = Scene.ObjTable[wall].BoundRadius;
    EXPECT_NEAR(Scene.ObjTable[wall].VisFlag, std::pow(20 - 2 - bound, 2.0f), 1e-3);
    // Off to one side on both of its axes: the nearest corner (5, -5, 20).
    EXPECT_FLOAT_EQ(Scene.ObjTable[offWall].VisFlag, 25 + 25 + 400);
}

TEST_F(ObjectSetup, ViewRaySetUpByKindClass) {
    view.camX = 1, view.camY = 2, view.camZ = 3;
    SetView(view);
    const int32_t floor = FloorY(-4, 4, -5, 10, 20, 1);  // stored y 5
    const int32_t wallX = WallX(6, -1, 1, 10, 20, -1);
    const int32_t wallZ = WallZ(-4, 4, -1, 1, 30, -1);
    const BoxBounds box{-1, 1, -10, 10, 5, 7};
    const int32_t cylinder =
        AddTypedPrimitive(Scene, {0, 0, 6}, {0, 0, 0}, 1, 0, KindCylinderX, 0, 0, box, {});
    FinishObjects();
    ObjRecord& c = Scene.ObjTable[cylinder];
    c.XyzDummy2 = -1, c.XyzDummy3 = 2, c.XyzDummy4 = 0;  // across an x cylinder: y and z
    c.XyzDummy5 = 5, c.XyzDummy6 = -1, c.XyzDummy7 = 0;
    Preselect.RangeObjCount = 4;
    for (int32_t i = 0; i < 4; ++i) Preselect.RangeObjList[i] = i;

    RaySetupxyzNull(1, 2, 3);
    const float* f = Scene.ObjTable[floor].RayBox;
    const float floorBox[6] = {-5, 3, -3, 9, 7, 17};
    for (int32_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(f[k], floorBox[k]) << k;
    EXPECT_FLOAT_EQ(Scene.ObjTable[floor].HitY, 5);
    const float* x = Scene.ObjTable[wallX].RayBox;
    EXPECT_FLOAT_EQ(x[0], -5);
    EXPECT_FLOAT_EQ(x[1], 25);
    EXPECT_FLOAT_EQ(Scene.ObjTable[wallX].HitX, 6);
    const float* z = Scene.ObjTable[wallZ].RayBox;
    EXPECT_FLOAT_EQ(z[4], -27);
    EXPECT_FLOAT_EQ(z[5], 729);
    EXPECT_FLOAT_EQ(Scene.ObjTable[wallZ].HitZ, 30);
    EXPECT_EQ(c.RayNull0, 2);  // offsets y 2 and z 0 are >= 0
    EXPECT_EQ(c.RayNull1, 1);  // terms y -1 and z 0
    EXPECT_FLOAT_EQ(c.RayBox[2], -10.01f - 2);
}

}  // namespace
}  // namespace preselectfixture
