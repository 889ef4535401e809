// The BSP removal of objects hidden behind large planes, and the mirror
// lists: occluders, mirror boxes, near objects and the objects each mirror
// can show.

#include <cmath>

#include "PreselectTestBase.h"

namespace preselectfixture {
namespace {

using Bsp = PreselectTest;
using Mirrors = PreselectTest;

// The camera is at the origin, so the wall at z = 20, reaching 10 to each side, covers 15 to each
// side at z = 30. The middle sphere falls inside that, the one at x = 25 outside it, and the one
// at z = 10 lies before the wall.
TEST_F(Bsp, ObjectsBehindAWallLeaveTheVisibleLists) {
    const int32_t wall = WallZ(-10, 10, -10, 10, 20, -1);
    Scene.ObjTable[wall].BspCandidate = 1;
    const int32_t hidden = Sphere(0, 0, 30, 1);
    const int32_t front = Sphere(0, 0, 10, 1);
    const int32_t aside = Sphere(25, 0, 30, 1);
    Prepare();
    EXPECT_EQ(List(Preselect.BspPlaneList, Preselect.BspPlaneCount), (std::vector<int32_t>{wall}));
    const std::vector<int32_t> visible = VisibleList();
    EXPECT_TRUE(Contains(visible, wall)) << "a BSP plane never removes itself";
    EXPECT_TRUE(Contains(visible, front));
    EXPECT_TRUE(Contains(visible, aside));
    EXPECT_FALSE(Contains(visible, hidden));
    // Leaving the list is not enough: a plane also clears the column chunk bits of what it hides,
    // while the sphere in front keeps its own.
    EXPECT_EQ(Preselect.ColumnChunkBits[hidden], 0u);
    EXPECT_NE(Preselect.ColumnChunkBits[front], 0u);
    // The new upper-half list holds what is still visible, in object order.
    const std::vector<int32_t> top = List(Preselect.TopVisObjList, Preselect.TopVisObjCount);
    EXPECT_FALSE(Contains(top, hidden));
    EXPECT_TRUE(std::is_sorted(top.begin(), top.end()));
    EXPECT_TRUE(Contains(top, front));
}

// Only the first wall hides the sphere, which lies on the camera's side of the second at x = 12.
// Handling the second plane must not bring it back. The second wall starts at z = 0, before the
// first, so neither wall may remove the other.
TEST_F(Bsp, AnObjectHiddenByOnePlaneIsGoneForTheNext) {
    const int32_t first = WallZ(-10, 10, -10, 10, 20, -1);
    const int32_t second = WallX(12, -10, 10, 0, 60, -1);  // a wall to the left, facing in
    Scene.ObjTable[first].BspCandidate = Scene.ObjTable[second].BspCandidate = 1;
    const int32_t hidden = Sphere(0, 0, 30, 1);
    Prepare();
    EXPECT_FALSE(Contains(VisibleList(), hidden));
    EXPECT_TRUE(Contains(VisibleList(), first));
    EXPECT_TRUE(Contains(VisibleList(), second));
}

TEST_F(Bsp, UnseenObjectsGoEvenWithoutPlanes) {
    const int32_t unseen = Sphere(0, 0, 10, 1);
    const int32_t seen = Sphere(1, 0, 12, 1);
    // The flag alone has to take the object off both lists, since no object here is a BSP
    // candidate.
    Scene.ObjTable[unseen].UnseenByCamera = 1;
    FinishObjects();
    // Lists as the object set-up might leave them, the upper list out of order.
    Preselect.VisObjCount = 2;
    Preselect.VisObjList[0] = unseen, Preselect.VisObjList[1] = seen;
    Preselect.TopVisObjCount = 2;
    Preselect.TopVisObjList[0] = seen, Preselect.TopVisObjList[1] = unseen;
    Preselect.ColumnChunkBits[unseen] = 0x10;
    BspSetupTable();
    BspRemoveUnseen();
    EXPECT_EQ(Preselect.BspPlaneCount, 0);
    EXPECT_EQ(VisibleList(), (std::vector<int32_t>{seen}));
    EXPECT_EQ(List(Preselect.TopVisObjList, Preselect.TopVisObjCount),
              (std::vector<int32_t>{seen}));
    EXPECT_EQ(Preselect.ColumnChunkBits[unseen], 0x10u) << "chunks change only with a plane";
}

// With a plane the upper list is rebuilt in object order; with none, and nothing unseen, it must
// come through untouched, so 1, 0 stays 1, 0 and is not sorted.
TEST_F(Bsp, UpperListKeepsItsOrderWithoutPlanes) {
    Sphere(0, 0, 10, 1);
    Sphere(1, 0, 12, 1);
    FinishObjects();
    Preselect.VisObjCount = 2;
    Preselect.VisObjList[0] = 0, Preselect.VisObjList[1] = 1;
    Preselect.TopVisObjCount = 2;
    Preselect.TopVisObjList[0] = 1, Preselect.TopVisObjList[1] = 0;
    BspSetupTable();
    BspRemoveUnseen();
    EXPECT_EQ(List(Preselect.TopVisObjList, Preselect.TopVisObjCount),
              (std::vector<int32_t>{1, 0}));
}

TEST_F(Mirrors, NoReflectingObjectMeansNoMirrorLists) {
    const int32_t plain = Sphere(0, 0, 10, 1);
    Prepare();
    // The stale count is planted after Prepare, so only the two mirror calls below can clear it.
    // They must do so even when the answer is that no mirror exists, or old lists would live on.
    Preselect.MirrObjCount[plain] = 5;  // left from an earlier frame
    PreselectMirrorInitTables();
    EXPECT_EQ(CheckCalcMirr(Preselect.VisObjCount), 0);
    for (int32_t i = 0; i < MaxObjects; ++i) ASSERT_EQ(Preselect.MirrObjCount[i], 0) << i;
    EXPECT_EQ(Preselect.ObjOk[plain], 1);
}

// The return value says whether a reflecting object was found, and the same pass fills the
// occluder list and the mirror's reflection terms.
TEST_F(Mirrors, CheckCalcMirrCollectsOccludersAndReflectionTerms) {
    const int32_t mirror = Sphere(0, 0, 10, 1, 192);
    Scene.ObjTable[mirror].SurfParam0 = 128;
    const int32_t wall = WallZ(-50, 50, -50, 50, 40, -1);
    Scene.ObjTable[wall].BspCandidate = 1;
    const BoxBounds disc{-2, 2, -1, 1, 20, 20};
    // The disc is marked as a BSP candidate just as the wall is, yet it must not get into the list
    // of plane occluders.
    const int32_t cornerPiece = AddBoundedPrimitive(Scene, disc, 0, disc, KindDiscZ, 0, 1,
                                                    {0, 0, -1}, {0, 0, 1, 1}, 1, false);
    Scene.ObjTable[cornerPiece].BspCandidate = 1;
    Prepare();
    PreselectMirrorInitTables();
    EXPECT_EQ(CheckCalcMirr(Preselect.VisObjCount), 1);
    EXPECT_EQ(List(Preselect.PlaneOccluderList, Preselect.PlaneOccluderCount),
              (std::vector<int32_t>{wall}));
    EXPECT_FLOAT_EQ(Scene.ObjTable[mirror].ReflScale, 0.5f);
    EXPECT_EQ(Scene.ObjTable[mirror].ReflInv, 64);
}

// The box is where the view's corner rays cut the mirror's plane. At z = 20 they reach 20 sideways
// and 15 up or down, so a ray moves 1 in x and 0.75 in y for each unit of z; the plane at z = -20
// is never met ahead.
TEST_F(Mirrors, CutBoxesOfPlaneMirrors) {
    const int32_t facing = WallZ(-50, 50, -50, 50, 20, -1);
    const int32_t behind = WallZ(-50, 50, -50, 50, -20, 1);  // the rays run away from it
    Prepare();
    const int32_t list[] = {facing, behind};
    SetupPlaneCutBoxes(2, list, 640, 480, 4, 8);
    // The corner rays meet z = 20 at x +-20, y +-15.
    const float* f = Scene.ObjTable[facing].MirrBox;
    EXPECT_FLOAT_EQ(f[0], -20);
    EXPECT_FLOAT_EQ(f[1], 20);
    EXPECT_FLOAT_EQ(f[2], -15);
    EXPECT_FLOAT_EQ(f[3], 15);
    // Clamped rays keep the box finite: parameter 10 over a distance of -20.
    const float* b = Scene.ObjTable[behind].MirrBox;
    EXPECT_FLOAT_EQ(b[0], -200);
    EXPECT_FLOAT_EQ(b[1], 200);
    EXPECT_FLOAT_EQ(b[2], -150);
    EXPECT_FLOAT_EQ(b[3], 150);
    // The seen rectangle starts inverted, Top below Bottom on the screen and Left beyond Right, so
    // it covers no pixel. Bottom and Right lie one further out than the last two arguments: -8 - 1
    // = -9 and -4 - 1 = -5.
    const MirrSeenRect& seen = RenderPass.MirrSeenBox[facing];
    EXPECT_EQ(seen.Top, 480);
    EXPECT_EQ(seen.Bottom, -9);
    EXPECT_EQ(seen.Left, 640);
    EXPECT_EQ(seen.Right, -5);
}

TEST_F(Mirrors, NearObjectsTouchTheViewRange) {
    const int32_t near = Sphere(0, 0, 100.5f, 1);
    const int32_t anchor = AddPointObject(Scene, {0, 0, 10});
    const int32_t unseen = Sphere(0, 0, 20, 1);
    Scene.ObjTable[unseen].UnseenByCamera = 1;
    Prepare();
    SetupNearMirrTable();
    FlushMirrBspTable();
    EXPECT_EQ(List(Preselect.NearMirrList, Preselect.NearMirrCount), (std::vector<int32_t>{near}));
    EXPECT_EQ(Preselect.MirrBspStateY[near], -1);
    EXPECT_EQ(Preselect.MirrBspStateX[unseen], 0);
    EXPECT_EQ(Preselect.MirrBspStateZ[anchor], 0);
}

TEST_F(Mirrors, UsedUpViewDistanceLeavesOnlyTouchingObjects) {
    const int32_t mirror = Sphere(0, 0, 20, 2, 255);
    const int32_t touching = Sphere(4, 0, 20, 2);
    const int32_t apart = Sphere(-4.5f, 0, 20, 2);
    Prepare();
    // VisFlag holds a squared distance, so setting it to the squared view range leaves nothing
    // beyond the mirror. The sphere at x = 4 touches it, as 2 + 2 = 4, while the one at -4.5
    // leaves a gap of 0.5 and drops out.
    Scene.ObjTable[mirror].VisFlag = FrameVars.ViewRange2;
    RunMirrorAndLightStages(640, 480);
    EXPECT_EQ(List(Preselect.MirrObjList[mirror], Preselect.MirrObjCount[mirror]),
              (std::vector<int32_t>{touching}));
    EXPECT_FALSE(
        Contains(List(Preselect.MirrObjList[mirror], Preselect.MirrObjCount[mirror]), apart));
}

// With 3 of the view distance left beyond a floor mirror, an object 2.5 away
// from it on each of two axes fits each axis alone but lies 3.54 away; one
// 2 away on the same two axes (2.83) is shown.
TEST_F(Mirrors, PlaneMirrorsMeasureTheGapOnAllAxesTogether) {
    struct Case {
        const char* axes;
        float floorZ0;
        float x, y, z;  // the centre of a unit sphere 2.5 away on both axes
        float nearX, nearY, nearZ;
    };
    // Each centre is the floor's edge or height, plus the gap, plus the radius of 1: in the first
    // row y = -5 + 2.5 + 1 = -1.5. On the axis not named the gap is 0; in the last row y = -4 lets
    // the sphere rest on the floor at -5.
    const Case cases[] = {
        {"y and z", 15, 0, -5 + 2.5f + 1, 25 + 2.5f + 1, 4, -5 + 2 + 1, 25 + 2 + 1},
        {"x and y", 0, 10 + 2.5f + 1, -5 + 2.5f + 1, 20, 10 + 2 + 1, -5 + 2 + 1, 20},
        {"x and z", 0, 10 + 2.5f + 1, -4, 25 + 2.5f + 1, 10 + 2 + 1, -4, 25 + 2 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axes);
        // The cases share one fixture, so each starts by resetting the scene and setting the view
        // again; otherwise the floor and spheres of the case before could be listed too.
        ResetAll();
        SetView(view);
        const int32_t floor = FloorY(-10, 10, -5, c.floorZ0, 25, 1);
        Scene.ObjTable[floor].Reflect = 255;
        const int32_t tooFar = Sphere(c.x, c.y, c.z, 1);
        const int32_t near = Sphere(c.nearX, c.nearY, c.nearZ, 1);
        Prepare();
        // For a view range of 100 this gives 97, stored squared as 9409, which leaves 3 for the
        // way from the floor to an object.
        const float used = std::sqrt(FrameVars.ViewRange2) - 3.0f;
        Scene.ObjTable[floor].VisFlag = used * used;
        RunMirrorAndLightStages(640, 480);
        const std::vector<int32_t> inFloor =
            List(Preselect.MirrObjList[floor], Preselect.MirrObjCount[floor]);
        EXPECT_TRUE(Contains(inFloor, near));
        EXPECT_FALSE(Contains(inFloor, tooFar));
    }
}

// With MirrKind 1 the list holds what is seen through the object, not what it reflects. At z = 30
// the glass covers roughly 4.5 to each side, so the unit sphere there lies wholly behind it.
TEST_F(Mirrors, SeeThroughObjectsListWhatLiesBehindThem) {
    const int32_t glass = Sphere(0, 0, 20, 3, 128);
    Scene.ObjTable[glass].MirrKind = 1;
    const int32_t behind = Sphere(0, 0, 30, 1);
    Sphere(0, 0, 10, 1);   // in front of it
    Sphere(25, 0, 30, 1);  // elsewhere on the screen
    Prepare();
    // A leftover from an earlier frame: the stages must reset the pair's flags even though the
    // pair is listed again.
    RenderPass.MirrPairFlags[glass][behind] = 3;
    RunMirrorAndLightStages(640, 480);
    EXPECT_EQ(FrameVars.MirrorFlag, 1);
    EXPECT_EQ(List(Preselect.MirrObjList[glass], Preselect.MirrObjCount[glass]),
              (std::vector<int32_t>{behind}));
    EXPECT_EQ(RenderPass.MirrPairFlags[glass][behind], 0);
}

// Both floors end before the wall at z = 20 and face the same way, so the wall hides the far
// sphere from each of them.
TEST_F(Mirrors, ObjectsHiddenFromAFloorMirrorStayHiddenForTheNext) {
    const int32_t wall = WallZ(-10, 10, -10, 10, 20, -1);
    Scene.ObjTable[wall].BspCandidate = 1;
    const int32_t first = FloorY(-10, 10, -5, 5, 15, 1);
    const int32_t second = FloorY(-10, 10, -5, 15, 19, 1);
    Scene.ObjTable[first].Reflect = Scene.ObjTable[second].Reflect = 255;
    const int32_t hidden = Sphere(0, 0, 30, 1);
    const int32_t shown = Sphere(0, 0, 12, 1);
    Prepare();
    RunMirrorAndLightStages(640, 480);
    const std::vector<int32_t> inFirst =
        List(Preselect.MirrObjList[first], Preselect.MirrObjCount[first]);
    const std::vector<int32_t> inSecond =
        List(Preselect.MirrObjList[second], Preselect.MirrObjCount[second]);
    // The result is kept per object for mirrors facing along y, and 0 means ruled out. The second
    // floor must respect it and not list the sphere again.
    EXPECT_EQ(Preselect.MirrBspStateY[hidden], 0);
    EXPECT_FALSE(Contains(inFirst, hidden));
    EXPECT_FALSE(Contains(inSecond, hidden));
    EXPECT_TRUE(Contains(inFirst, shown));
    // A floor mirror shows no other floor facing the same way.
    EXPECT_FALSE(Contains(inFirst, second));
}

}  // namespace
}  // namespace preselectfixture
