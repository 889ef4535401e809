// Light selection: the lights of the frame, the per-object light lists, the
// shadow flags with their screen ranges, the change test, and the light
// sample boxes.

#include "PreselectTestBase.h"

namespace preselectfixture {
namespace {

using LightSelection = PreselectTest;

TEST_F(LightSelection, LightsOfRangeTenOrLessAreNeverSelected) {
    const int32_t weak = Light(0, 0, 10, 10);
    const int32_t strong = Light(0, 0, 10, 10.5f);
    PrepareAll();
    EXPECT_EQ(List(Preselect.FrameLightList, Preselect.FrameLightCount),
              (std::vector<int32_t>{strong}));
    // The radiosity set-up's entry: in view (the camera inside its range)
    // plus 2 for the flag; the light is added to the frame's list.
    EXPECT_EQ(CheckLightRange(0.0f, weak, 1), 0);
    EXPECT_EQ(CheckLightRange(0.0f, strong, 1), 3);
    EXPECT_EQ(CheckLightRange(0.0f, strong, 0), 1);
    EXPECT_EQ(Preselect.FrameLightCount, 3);
    // A light 120 away reaches the view with its range 50; with a reach
    // factor of 1 only the view range of 100 is left.
    const int32_t distant = Light(0, 0, 120, 50);
    EXPECT_EQ(CheckLightRange(1.0f, distant, 0), 0);
    EXPECT_EQ(Preselect.FrameLightCount, 3);
    EXPECT_NE(CheckLightRange(0.0f, distant, 0), 0);
}

TEST_F(LightSelection, ALightOutOfReachChangesNoFlags) {
    const int32_t object = Sphere(0, 0, 10, 1);
    const int32_t light = Light(0, 0, 500, 50);
    Preselect.LightObjShaFlags[light][object] = 7;
    Preselect.LightObjMirrShaFlags[light][object] = 9;
    PrepareAll();
    EXPECT_EQ(Preselect.FrameLightCount, 0);
    EXPECT_EQ(Preselect.LightObjShaFlags[light][object], 7);
    EXPECT_EQ(Preselect.LightObjMirrShaFlags[light][object], 9);
    EXPECT_EQ(Preselect.ObjLightCount[object], 0);
}

TEST_F(LightSelection, AHiddenLightStillLightsReflections) {
    const int32_t wall = WallZ(-10, 10, -10, 10, 20, -1);
    Scene.ObjTable[wall].BspCandidate = 1;
    const int32_t object = Sphere(0, 0, 42, 1);
    Sphere(3, 0, 10, 1, 128);  // a mirror in view sets the frame's mirror flag
    const int32_t light = Light(0, 0, 40, 12);
    PrepareAll();
    ASSERT_EQ(FrameVars.MirrorFlag, 1);
    EXPECT_EQ(Preselect.LightHiddenCount, 1);
    EXPECT_EQ(List(Preselect.MirrObjLightList[object], Preselect.MirrObjLightCount[object]),
              (std::vector<int32_t>{light}));
    EXPECT_EQ(Preselect.ObjLightCount[object], 0);

    // Without mirrors nothing tests the light against the walls.
    Config.reflection = 0;
    PrepareAll();
    EXPECT_EQ(List(Preselect.ObjLightList[object], Preselect.ObjLightCount[object]),
              (std::vector<int32_t>{light}));
}

// A light wholly behind a wall lights only the wall that is two-sided.
TEST_F(LightSelection, ALightBehindAWallLightsItWhenItIsTwoSided) {
    const int32_t wall = WallZ(-10, 10, -10, 10, 20, -1);  // faces the camera
    const int32_t light = Light(0, 0, 25, 12);             // its range reaches the wall
    for (const uint8_t twoSided : {0, 1}) {
        Scene.ObjTable[wall].TwoSided = twoSided;
        PrepareAll();
        const std::vector<int32_t> lights =
            List(Preselect.ObjLightList[wall], Preselect.ObjLightCount[wall]);
        EXPECT_EQ(Contains(lights, light), twoSided != 0) << int(twoSided);
    }
}

TEST_F(LightSelection, ShadowRangeRunsAwayFromTheLight) {
    const int32_t object = Sphere(0, 0, 20, 1);  // rows 224..256
    const int32_t light = Light(0, 10, 20, 30);  // on screen row 400, column 320
    PrepareAll();
    EXPECT_EQ(Preselect.LightObjShaFlags[light][object], ShaFlagsAll);
    const ObjLineRange& r = Preselect.LightObjLineRange[light][object];
    EXPECT_EQ(r.FirstColumn, 0);
    EXPECT_EQ(r.LastColumn, 640);
    EXPECT_EQ(r.FirstRow, 0);
    EXPECT_EQ(r.LastRow, 256);
    EXPECT_EQ(List(Preselect.ObjLightList[object], Preselect.ObjLightCount[object]),
              (std::vector<int32_t>{light}));
}

TEST_F(LightSelection, AShadowWhollyOffTheScreenKeepsOnlyBitFour) {
    Config.checkpyramidsha = 0;
    const BoxBounds box{-41, -39, -1, 1, 19, 21};
    const int32_t object =
        AddTypedPrimitive(Scene, {-40, 0, 20}, {0, 0, 0}, 1, 0, KindCylinderY, 0, 1, box, {});
    const int32_t light = Light(-20, 0, 30, 30);
    PrepareAll();
    EXPECT_EQ(Preselect.LightObjShaFlags[light][object], ShaFlagsOffScreen);
    EXPECT_EQ(Preselect.LightObjLineRange[light][object].FirstColumn, 640);
    EXPECT_EQ(Preselect.LightObjMirrShaFlags[light][object], ShaFlagsAll);
}

TEST_F(LightSelection, ARoundObjectOutsideTheViewConeCastsNoDirectShadow) {
    const int32_t object = Sphere(20, 0, 5, 1);
    const int32_t light = Light(0, 0, 10, 40);
    PrepareAll();
    EXPECT_EQ(Preselect.LightObjShaFlags[light][object], 0);
    EXPECT_EQ(Preselect.LightObjMirrShaFlags[light][object], ShaFlagsAll);
}

TEST_F(LightSelection, LightRelativeTermsByKindGroup) {
    const int32_t sphere = Sphere(1, 1, 1, 10);
    const BoxBounds box{-1, 1, -1, 1, 0, 2};
    const int32_t cylinder =
        AddTypedPrimitive(Scene, {0, 0, 1}, {0, 0, 0}, 3, 0, KindCylinderZ, 0, 1, box, {});
    const int32_t light = Light(3, 4, 5, 20);  // held as (3, -4, 5)
    PrepareAll();
    const LightObjRelTerms& s = Preselect.LightObjRel[light][sphere];
    EXPECT_FLOAT_EQ(s.Rx, 2);
    EXPECT_FLOAT_EQ(s.Ry, -3);
    EXPECT_FLOAT_EQ(s.Rz, 4);
    EXPECT_FLOAT_EQ(s.Sx, 4);
    EXPECT_FLOAT_EQ(s.Sy, 9);
    EXPECT_FLOAT_EQ(s.Sz, 16);
    const LightObjRelTerms& c = Preselect.LightObjRel[light][cylinder];
    EXPECT_FLOAT_EQ(c.Rx, 3);
    EXPECT_FLOAT_EQ(c.Sx, 9 - 9);
    EXPECT_FLOAT_EQ(c.Sz, 9 - 16);
}

TEST_F(LightSelection, UnchangedLightBoxesAndReachMeanNoChange) {
    const int32_t object = Sphere(0, 0, 10, 1);
    const int32_t light = Light(0, 5, 10, 20);
    PrepareAll();
    EXPECT_EQ(Scene.ObjShaChanged[object], 1) << "first frame: the boxes were empty";
    PrepareAll();
    EXPECT_EQ(Scene.ObjShaChanged[object], 0);
    Scene.LightTable[light].PosX += 1;
    PrepareAll();
    EXPECT_EQ(Scene.ObjShaChanged[object], 1);
    const float* box = Scene.ObjTable[object].ShaBox;
    EXPECT_FLOAT_EQ(box[0], 1);
    EXPECT_FLOAT_EQ(box[2], 5);
    EXPECT_FLOAT_EQ(Scene.ObjTable[object].ShaRange1, 20);
}

TEST_F(LightSelection, SampleBoxesAndNodeGroups) {
    const int32_t point = Light(1, 2, 3, 20);
    const int32_t grouped = Light(10, 0, 0, 20);
    const int32_t ungrouped = Light(20, 0, 0, 20);
    FinishObjects();
    LightRecord& g = Scene.LightTable[grouped];
    g.NodeCount = 300;  // more than the table holds: all 256 nodes count
    for (int32_t i = 0; i < MaxLightNodes; ++i) {
        g.NodeX[i] = static_cast<float>(i);
        g.NodeY[i] = 1;
        g.NodeOrder[i] = i < 100 ? 1 : 2;
    }
    LightRecord& u = Scene.LightTable[ungrouped];
    u.NodeCount = 255;
    for (int32_t i = 0; i < 255; ++i) u.NodeX[i] = static_cast<float>(i);
    SetupLightSampleBoxes();

    const float* p = Scene.LightTable[point].Box;
    const float pointBox[6] = {1, 2, 3, 1, 2, 3};  // y back in the file's orientation
    for (int32_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(p[k], pointBox[k]) << k;
    EXPECT_FLOAT_EQ(g.Box[0], 10);
    EXPECT_FLOAT_EQ(g.Box[3], 265);
    EXPECT_FLOAT_EQ(g.Box[1], -1);
    EXPECT_FLOAT_EQ(g.NodeBox[0][0], 10);
    EXPECT_FLOAT_EQ(g.NodeBox[1][99], 109);
    EXPECT_FLOAT_EQ(g.NodeBox[0][200], 110);
    EXPECT_FLOAT_EQ(g.NodeBox[1][255], 265);
    EXPECT_FLOAT_EQ(u.NodeBox[1][100], 0) << "fewer than 256 nodes form no groups";
    EXPECT_FLOAT_EQ(u.Box[3], 274);
}

}  // namespace
}  // namespace preselectfixture
