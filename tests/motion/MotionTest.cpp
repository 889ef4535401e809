/*
 * Checks that AnimateFrame brings objects, camera and lights to a given frame, that RotatePoints,
 * AnimateMeshGroups and CheckObjectMoved turn mesh faces and write them into the object table, and
 * which numbers NextRandom yields. A typical test fills path entries, parents or effect lists,
 * runs a frame and compares the scene tables and the global Motion state with values worked out by
 * hand. Config and RunVars switch behaviour between calls. Results carry over from one call to the
 * next: moved, changed and visible flags come from comparing with what the previous call left, so
 * the order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MotionFixture.h"
#include "ViewPyramid.h"

namespace {

using motionfixture::CarriedScene;
using motionfixture::MotionTest;

// Filled by position, minimum before maximum on each axis: {9, 13, 10, 14, 1, 5} spans x 9 to 13,
// y 10 to 14 and z 1 to 5.
struct Box {
    float minX, maxX, minY, maxY, minZ, maxZ;
};

void ExpectPosition(const ObjRecord& o, float x, float y, float z, const char* what) {
    EXPECT_FLOAT_EQ(o.PosX, x) << what;
    EXPECT_FLOAT_EQ(o.PosY, y) << what;
    EXPECT_FLOAT_EQ(o.PosZ, z) << what;
}

// The absolute tolerance of 1e-4 absorbs the rounding of bounds such as 13 - 1.01, whereas
// ExpectPosition accepts only a few float steps of difference.
void ExpectBox(const ObjRecord& o, const Box& b, const char* what) {
    EXPECT_NEAR(o.MinX, b.minX, 1e-4) << what;
    EXPECT_NEAR(o.MaxX, b.maxX, 1e-4) << what;
    EXPECT_NEAR(o.MinY, b.minY, 1e-4) << what;
    EXPECT_NEAR(o.MaxY, b.maxY, 1e-4) << what;
    EXPECT_NEAR(o.MinZ, b.minZ, 1e-4) << what;
    EXPECT_NEAR(o.MaxZ, b.maxZ, 1e-4) << what;
}

// At frame 100 the null stands at (10, 5, 0): kinds that keep the file's y
// rise by 5, kinds that hold it negated sink by 5.
TEST_F(MotionTest, ParentNullCarriesEveryMovedKindWithItsYSign) {
    CarriedScene c;
    SceneState& s = *c.s;
    AnimateFrame(s, 100, 0, 0.0f, 100.0f);

    // The sphere rests at (1, 7, 3), so the null takes it to (11, 12, 3). Its box is that centre
    // plus and minus 2.
    const ObjRecord& sphere = s.ObjTable[c.sphere];
    ExpectPosition(sphere, 11, 12, 3, "sphere");
    ExpectBox(sphere, {9, 13, 10, 14, 1, 5}, "sphere");

    // The plane's y is held negated, so the null's +5 moves it from -7 to -12. It is flat, hence
    // equal y bounds.
    const ObjRecord& plane = s.ObjTable[c.plane];
    ExpectPosition(plane, 10, -12, 0, "plane");
    ExpectBox(plane, {5, 15, -12, -12, -4, 4}, "plane");
    // The move parameters have to travel along with the position. They reach one unit past the box
    // in x (10 - 6 = 4, 10 + 6 = 16) and in z (-5 to 5), and both y values stay on the plane.
    EXPECT_FLOAT_EQ(plane.MoveParam0, 4);
    EXPECT_FLOAT_EQ(plane.MoveParam1, 16);
    EXPECT_FLOAT_EQ(plane.MoveParam2, -12);
    EXPECT_FLOAT_EQ(plane.MoveParam3, -12);
    EXPECT_FLOAT_EQ(plane.MoveParam4, -5);
    EXPECT_FLOAT_EQ(plane.MoveParam5, 5);
    ExpectPosition(s.ObjTable[c.disc], 10, -12, 0, "disc");

    // The z cylinder's box is re-centred on -y with its half height 1.01.
    const ObjRecord& cylZ = s.ObjTable[c.cylinderZ];
    ExpectPosition(cylZ, 13, 12, 0, "z cylinder");
    ExpectBox(cylZ, {11.99f, 14.01f, -13.01f, -10.99f, -4, 4}, "z cylinder");

    // Position and box agree in sign here (-12, box -12 plus and minus 3), unlike the z cylinder,
    // whose position keeps +12 while its box lies around -12.
    const ObjRecord& cylY = s.ObjTable[c.cylinderY];
    ExpectPosition(cylY, 10, -12, 0, "y cylinder");
    ExpectBox(cylY, {8.99f, 11.01f, -15, -9, -1.01f, 1.01f}, "y cylinder");

    const ObjRecord& ell = s.ObjTable[c.ellipsoid];
    ExpectPosition(ell, 12, 12, 3, "ellipsoid");
    ExpectBox(ell, {10, 14, 11, 13, 2, 4}, "ellipsoid");

    const ObjRecord& diag = s.ObjTable[c.diagonal];
    ExpectPosition(diag, 11, 12, 0, "diagonal");
    ExpectBox(diag, {10, 12, 11, 13, -1, 1}, "diagonal");
    // Corners are carried with the centre: corner 1 lies (1, 1, -1) from (11, 12, 0). That
    // distance is the bounding radius, the root of 1 + 1 + 1, and Radius2 is its square.
    EXPECT_FLOAT_EQ(diag.CornerX[1], 12);
    EXPECT_FLOAT_EQ(diag.CornerY[1], 13);
    EXPECT_FLOAT_EQ(diag.CornerZ[1], -1);
    EXPECT_NEAR(diag.BoundRadius, std::sqrt(3.0f), 1e-5);
    EXPECT_NEAR(diag.Radius2, 3.0f, 1e-5);
    EXPECT_NEAR(diag.PolyNormX, std::sqrt(0.5f), 1e-6);

    // Without a parent the object keeps its own position while the null moves the others.
    ExpectPosition(s.ObjTable[c.unparented], 9, 9, 9, "unparented");
}

TEST_F(MotionTest, FramesBlendTowardsTheNextEntryByTheFraction) {
    CarriedScene c;
    SceneState& s = *c.s;
    // Between frames 150 (z 10) and 151 (z 10.2), a quarter of the way.
    AnimateFrame(s, 150, 0, 0.0f, 150.25f);
    // The fraction is the part of the time beyond the frame number: rest z 3, plus 10, plus 0.25 x
    // 0.2, gives 13.05.
    EXPECT_NEAR(s.ObjTable[c.sphere].PosZ, 13.05f, 1e-4);

    // With interpolation off the fraction is ignored and the entry of frame 150 counts alone: 3 +
    // 10 = 13.
    Config.interpolbetweenkeys = 0;
    AnimateFrame(s, 150, 0, 0.0f, 150.25f);
    EXPECT_FLOAT_EQ(s.ObjTable[c.sphere].PosZ, 13.0f);

    // Frame 9,999 blends towards entry 0; frame 19,999 is the same slot.
    Config.interpolbetweenkeys = 1;
    // Frame -1 wraps to the same slot as well. At fraction 0.5 the offset from rest, (5, 2.5, 10),
    // is the midpoint between entries 9,999 and 0.
    for (int32_t frame : {9'999, 19'999, -1}) {
        AnimateFrame(s, frame, 0, 0.0f, 0.5f);
        ExpectPosition(s.ObjTable[c.sphere], 6, 9.5f, 13, "wrapped frame");
    }
}

TEST_F(MotionTest, OnlyMovedObjectsAreMarkedVisibleBeyondTheirBase) {
    CarriedScene c;
    SceneState& s = *c.s;
    // With the bases cleared, a 1 in ObjVisible can only come from movement; the unparented object
    // keeps base 1 to show that a base survives without it.
    for (int32_t o = 0; o < s.ObjCount; ++o) s.ObjVisibleBase[o] = 0;
    s.ObjVisibleBase[c.unparented] = 1;

    // The carried objects leave their rest positions in this call, which marks them. The null
    // moves too but is not marked.
    AnimateFrame(s, 100, 0, 0.0f, 100.0f);
    EXPECT_EQ(s.ObjVisible[c.sphere], 1);
    EXPECT_EQ(s.ObjVisible[c.diagonal], 1);
    EXPECT_EQ(s.ObjVisible[c.unparented], 1);
    EXPECT_EQ(s.ObjVisible[c.null], 0);

    // The same frame again: nothing moved, every object falls back to its base.
    AnimateFrame(s, 100, 0, 0.0f, 100.0f);
    EXPECT_EQ(s.ObjVisible[c.sphere], 0);
    EXPECT_EQ(s.ObjVisible[c.diagonal], 0);
    EXPECT_EQ(s.ObjVisible[c.unparented], 1);
}

TEST_F(MotionTest, ParentsThatAreNotMovingNullsAreNotFollowed) {
    CarriedScene c;
    SceneState& s = *c.s;
    // Object 0 is an anchor, the sphere has no path, 700 lies past the table.
    const int32_t parents[] = {0, c.unparented, 700, -5};
    for (int32_t parent : parents) {
        // A parent that cannot be followed must leave the sphere at its rest position (1, 7, 3),
        // and an index outside the table must not be used to look up a path.
        s.ObjTable[c.sphere].Parent = parent;
        AnimateFrame(s, 100, 0, 0.0f, 100.0f);
        ExpectPosition(s.ObjTable[c.sphere], 1, 7, 3, "not carried");
    }
}

// --- Camera ------------------------------------------------------------------

class CameraTest : public MotionTest {
  protected:
    void SetUp() override {
        MotionTest::SetUp();
        // Zoom is 1 throughout, so a test that changes a single entry sees only that entry's
        // effect. Path entries 120 and 121 differ in x and heading alone, which makes blending
        // visible there, while the constant pitch of 170 gives the shake test a fixed base.
        std::fill(std::begin(s->ZoomTable), std::end(s->ZoomTable), 1.0f);
        s->CameraPath.X[120] = 1;
        s->CameraPath.X[121] = 3;
        s->CameraPath.Y[120] = -4;
        s->CameraPath.Y[121] = -4;
        s->CameraPath.Pitch[120] = 170;
        s->CameraPath.Pitch[121] = 170;
        s->CameraPath.Heading[120] = 180;
        s->CameraPath.Heading[121] = 190;
    }
    std::unique_ptr<SceneState> s = std::make_unique<SceneState>();
};

TEST_F(CameraTest, CameraFollowsItsPathUnlessFreeOrInTheEditor) {
    // The third argument 1 lets the camera follow its path. Halfway between the entries, x is (1 +
    // 3) / 2 = 2 and the heading (180 + 190) / 2 = 185; heading lands in CamAngle0 and pitch in
    // CamAngle1.
    AnimateFrame(*s, 120, 1, 0.0f, 120.5f);
    EXPECT_FLOAT_EQ(Motion.Camera.CamX, 2);
    EXPECT_FLOAT_EQ(Motion.Camera.CamY, -4);
    EXPECT_FLOAT_EQ(Motion.Camera.CamAngle0, 185);
    EXPECT_FLOAT_EQ(Motion.Camera.CamAngle1, 170);

    // These values differ from those on the path, so a camera that was moved by mistake would
    // show. They must survive both calls below: the first has the path switched off by its
    // argument, the second by Config.editor although the argument is 1.
    SetCameraValues(7, 8, 9, 10, 11, 12);
    AnimateFrame(*s, 120, 0, 0.0f, 120.5f);  // free-look camera
    EXPECT_FLOAT_EQ(Motion.Camera.CamX, 7);
    Config.editor = 1;
    AnimateFrame(*s, 120, 1, 0.0f, 120.5f);
    EXPECT_FLOAT_EQ(Motion.Camera.CamAngle2, 12);
}

TEST_F(CameraTest, ZoomChangesRebuildTheViewPyramid) {
    // Doubling the zoom halves the pyramid's opening: X[1] is -1 at zoom 1 and -0.5 here. Y[1] is
    // three quarters of that size, 0.375.
    s->ZoomTable[120] = 2.0f;
    AnimateFrame(*s, 120, 1, 0.0f, 120.0f);
    EXPECT_FLOAT_EQ(Motion.CurrentZoom, 2.0f);
    EXPECT_FLOAT_EQ(ViewPyramidTable.X[1], -0.5f);
    EXPECT_FLOAT_EQ(ViewPyramidTable.Y[1], 0.375f);

    // A zoom of 0 or less counts as 1.
    s->ZoomTable[120] = -3.0f;
    AnimateFrame(*s, 120, 1, 0.0f, 120.0f);
    EXPECT_FLOAT_EQ(Motion.CurrentZoom, 1.0f);
    EXPECT_FLOAT_EQ(ViewPyramidTable.X[1], -1.0f);
}

TEST_F(CameraTest, ShakeOfTheEffectListsTiltsThePitch) {
    // Motion keeps raw pointers into these vectors, so they must neither be resized nor destroyed
    // while AnimateFrame still reads them.
    std::vector<int32_t> code[3], param[3];
    for (int list = 0; list < 3; ++list) {
        code[list].assign(MaxFrames, 0);
        param[list].assign(MaxFrames, 0);
        Motion.EffectCode[list] = code[list].data();
        Motion.EffectParam[list] = param[list].data();
    }
    // startframe 9,990 + frame 120 reads the timelines at entry 110.
    RunVars.StartFrame = 9'990;
    for (int list = 0; list < 3; ++list) {
        code[list][110] = ShakeEffectCode;
        param[list][110] = 3 + 2 * (2 - list);  // eff1 7, eff2 5, eff3 3
    }
    // Only the effect lists are shifted by the start frame; the camera path is still read at entry
    // 120, where the pitch is 170. Each of the three lists holding the shake code raises the
    // counter by one, and 7 x 0.1 is added.
    AnimateFrame(*s, 120, 1, 0.0f, 120.0f);
    EXPECT_EQ(Motion.ShakeCounter, 3);
    // The eff1 parameter wins; an odd count tilts by +0.1 per unit.
    EXPECT_NEAR(Motion.Camera.CamAngle1, 170.7f, 1e-4);

    // Only the second list still shakes, as a parameter without its code has no effect. The
    // counter goes to 4, and an even count tilts the other way: 170 - 5 x 0.1 = 169.5.
    code[0][110] = code[2][110] = 0;
    AnimateFrame(*s, 120, 1, 0.0f, 120.0f);
    EXPECT_EQ(Motion.ShakeCounter, 4);
    EXPECT_NEAR(Motion.Camera.CamAngle1, 169.5f, 1e-4);

    // With the effects off the counter stands still and the pitch returns to the path's value, so
    // a tilt does not build up from frame to frame.
    Config.demoeffects = 0;
    AnimateFrame(*s, 120, 1, 0.0f, 120.0f);
    EXPECT_EQ(Motion.ShakeCounter, 4);
    EXPECT_FLOAT_EQ(Motion.Camera.CamAngle1, 170.0f);
}

// --- Lights ------------------------------------------------------------------

class LightMotionTest : public MotionTest {
  protected:
    // Builds a light whose range and path are the same at every entry and equal to its rest
    // position, so that it stays still until a test changes an entry or sets a parent. Returns its
    // index in LightTable.
    int32_t AddTestLight(Point3 pos, float range, uint8_t flicker) {
        SceneState& s = *c.s;
        const int32_t l = AddLight(s, pos, {1, 1, 1}, range, 1, 0.0f, -1, 0.5f, 0.75f, false);
        LightRecord& light = s.LightTable[l];
        std::fill(std::begin(light.RangeEnvelope), std::end(light.RangeEnvelope), range);
        std::fill(std::begin(light.PathX), std::end(light.PathX), pos.x);
        std::fill(std::begin(light.PathY), std::end(light.PathY), pos.y);
        std::fill(std::begin(light.PathZ), std::end(light.PathZ), pos.z);
        light.RestX = pos.x, light.RestY = pos.y, light.RestZ = pos.z;
        light.Parent = -1;
        light.Flicker = flicker;
        return l;
    }
    CarriedScene c;
};

TEST_F(LightMotionTest, RangeFlickersOnlyWithTheFlag) {
    SceneState& s = *c.s;
    const int32_t steady = AddTestLight({0, 0, 0}, 50, 0);
    const int32_t flickering = AddTestLight({0, 0, 0}, 50, 1);
    // The fourth argument, 0.25, shortens the reach used for the box and the falloff to 0.75 of
    // the range: 50 x 0.75 = 37.5, and 0.75 squared is the 0.5625 below. Falloff2 and InvRange2
    // keep the full range.
    AnimateFrame(s, 37, 0, 0.25f, 37.0f);

    const LightRecord& a = s.LightTable[steady];
    EXPECT_EQ(a.Range, 50.0f);
    EXPECT_FLOAT_EQ(a.Falloff2, 2500.0f);
    EXPECT_FLOAT_EQ(a.RangeBox, 37.5f);
    EXPECT_FLOAT_EQ(a.Falloff, 2500.0f * 0.5625f);
    EXPECT_FLOAT_EQ(a.InvRange2, 1.0f / 2500.0f);

    // Light 1 at frame 37: seed 37 + 65,536 + 37 x 2 x 2,048 = 217,125, whose
    // flicker value 21,788 gives 88 per mille.
    EXPECT_EQ(FlickerValue(217'125), 21'788);
    // 88 per mille of 50 is 4.4, added to the range. Motion.RandomSeed is left at the light's
    // seed.
    EXPECT_NEAR(s.LightTable[flickering].Range, 54.4f, 1e-4);
    EXPECT_EQ(Motion.RandomSeed, 217'125);
    EXPECT_EQ(s.LightRangeChangedFlag[flickering], 1);

    // The flicker is a function of the frame: the same frame, the same range.
    AnimateFrame(s, 37, 0, 0.25f, 37.0f);
    EXPECT_NEAR(s.LightTable[flickering].Range, 54.4f, 1e-4);
    // The changed flag compares with the range of the previous call, so an equal result clears it.
    EXPECT_EQ(s.LightRangeChangedFlag[flickering], 0);
    EXPECT_EQ(s.LightMovedFlag[steady], 0);
}

TEST_F(LightMotionTest, LightsFollowTheirPathOrTheirParentNull) {
    SceneState& s = *c.s;
    const int32_t own = AddTestLight({1, -2, 3}, 20, 0);
    // One changed entry is enough: at fraction 0 the following entry, still 1, has no weight.
    s.LightTable[own].PathX[100] = 4;
    const int32_t carried = AddTestLight({1, -2, 3}, 20, 0);
    s.LightTable[carried].Parent = c.null;
    const int32_t zeroParent = AddTestLight({1, -2, 3}, 20, 0);
    // Parent 0 counts as no parent, like -1, so this light stays on its own path.
    s.LightTable[zeroParent].Parent = 0;

    AnimateFrame(s, 100, 0, 0.0f, 100.0f);
    EXPECT_FLOAT_EQ(s.LightTable[own].PosX, 4);
    EXPECT_EQ(s.LightMovedFlag[own], 1);
    // Lights hold y negated: the null's +5 takes the light from -2 to -7.
    const LightRecord& l = s.LightTable[carried];
    EXPECT_FLOAT_EQ(l.PosX, 11);
    EXPECT_FLOAT_EQ(l.PosY, -7);
    EXPECT_FLOAT_EQ(l.PosZ, 3);
    EXPECT_FLOAT_EQ(s.LightTable[zeroParent].PosX, 1);
    EXPECT_EQ(s.LightMovedFlag[zeroParent], 0);
}

TEST_F(LightMotionTest, FlareSphereRidesWithItsLightAndGrowsWithTheRange) {
    SceneState& s = *c.s;
    const int32_t l = AddTestLight({2, -6, 1}, 40, 0);
    s.LightTable[l].FlareObj = c.unparented;
    // The range of 80 applies at frame 5 only. The sphere's radius must follow this value and not
    // the 40 the light was created with, which would give 20.
    s.LightTable[l].RangeEnvelope[5] = 80;
    AnimateFrame(s, 5, 0, 0.0f, 5.0f);
    const ObjRecord& sphere = s.ObjTable[c.unparented];
    // The light's y of -6 becomes +6, since lights hold y negated and spheres do not.
    ExpectPosition(sphere, 2, 6, 1, "flare sphere");
    EXPECT_FLOAT_EQ(sphere.BoundRadius, 40);  // flare intensity 0.5 x range 80
    EXPECT_FLOAT_EQ(sphere.Radius2, 1600);
    EXPECT_FLOAT_EQ(sphere.InvRadius, 1.0f / 40);
    EXPECT_FLOAT_EQ(sphere.MapScale, 64.0f / 40);
    EXPECT_FLOAT_EQ(sphere.VolRadiusFactor, 0.25f / 1600);
    EXPECT_FLOAT_EQ(sphere.Glow, 0.75f);
    ExpectBox(sphere, {-38, 42, -34, 46, -39, 41}, "flare sphere");
}

TEST_F(MotionTest, NextRandomWrapsUnsignedAndKeepsTheSign) {
    // One step multiplies the seed by 22,695,477 and adds 1; the result is the upper 16 bits read
    // as a signed number. From seed 1 that is 22,695,478, whose upper half is 346.
    Motion.RandomSeed = 1;
    EXPECT_EQ(NextRandom(), 346);
    EXPECT_EQ(Motion.RandomSeed, 22'695'478);
    EXPECT_EQ(NextRandom(), -32'638);  // the product wrapped past 2^31
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = NextRandom();
        EXPECT_GE(v, -32'768);
        EXPECT_LE(v, 32'767);
    }
}

// --- Mesh groups -------------------------------------------------------------

TEST_F(MotionTest, RotatePointsTurnsByEachAngle) {
    // RotatePoints reads X, Y, Z and writes RotX, RotY, RotZ, so each case starts from the same
    // unrotated point (1, 2, 3) and the turns do not add up.
    auto s = std::make_unique<SceneState>();
    MeshVertex& vertex = s->MeshVertexTable[0];
    vertex.X = 1, vertex.Y = 2, vertex.Z = 3;
    struct Case {
        float h, p, b, x, y, z;
    };
    // With no angle the y axis flips; each quarter turn swaps two axes.
    const Case cases[] = {
        {0, 0, 0, 1, -2, 3}, {90, 0, 0, 1, -3, -2}, {0, 90, 0, -3, -2, 1}, {0, 0, 90, 2, 1, 3}};
    for (const Case& c : cases) {
        RotatePoints(*s, c.h, c.p, c.b, 0, 1);
        const MeshVertex& v = s->MeshVertexTable[0];
        EXPECT_NEAR(v.RotX, c.x, 1e-5) << c.h << " " << c.p << " " << c.b;
        EXPECT_NEAR(v.RotY, c.y, 1e-5) << c.h << " " << c.p << " " << c.b;
        EXPECT_NEAR(v.RotZ, c.z, 1e-5) << c.h << " " << c.p << " " << c.b;
    }
}

TEST_F(MotionTest, MeshGroupsTurnAndReemitTheirFaces) {
    auto s = std::make_unique<SceneState>();
    // The group is centred on (10, 20, 30) and turns by 90 degrees of heading per unit of time.
    const int32_t g = BuildOctaeder(*s, {10, 20, 30}, {90, 0, 0}, 1, 2, 1);
    ASSERT_EQ(g, 0);
    const MeshGroup& group = s->MeshGroups[g];

    // Time 1: heading 90 turns (x, y, z) into (x, -z, -y).
    AnimateMeshGroups(*s, 1.0f);
    // Face 0 is the triangle of vertices 8, 0, 3 (3 repeated): apex (0, -2, 0)
    // and (-1, 0, -1), (1, 0, -1).
    const ObjRecord& tri = s->ObjTable[group.FirstObj];
    // The apex (0, -2, 0) turns into (0, 0, 2) and, with the centre added, lands on (10, 20, 32).
    // The last corner repeats the third to fill the fourth place.
    const float corners[4][3] = {{10, 20, 32}, {9, 21, 30}, {11, 21, 30}, {11, 21, 30}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(tri.CornerX[k], corners[k][0], 1e-5) << k;
        EXPECT_NEAR(tri.CornerY[k], corners[k][1], 1e-5) << k;
        EXPECT_NEAR(tri.CornerZ[k], corners[k][2], 1e-5) << k;
    }
    // A triangle's position is the mean of its three corners.
    EXPECT_NEAR(tri.PosX, 10, 1e-5);
    EXPECT_NEAR(tri.PosY, 62.0f / 3, 1e-5);
    EXPECT_NEAR(tri.PosZ, 92.0f / 3, 1e-5);
    EXPECT_NEAR(tri.MinZ, 30, 1e-5);
    EXPECT_NEAR(tri.MaxZ, 32, 1e-5);
    // The apex lies farthest from the mean, by (0, -2/3, 4/3), and 4/9 + 16/9 = 20/9. The other
    // two corners reach only 14/9.
    EXPECT_NEAR(tri.Radius2, 20.0f / 9, 1e-4);
    EXPECT_EQ(s->ObjVisible[group.FirstObj], 1);
    EXPECT_NE(tri.PolyEdge[5], 0.0f);  // a projection plane was chosen

    // The same time again: no corner changed, the faces are not redrawn.
    AnimateMeshGroups(*s, 1.0f);
    EXPECT_EQ(s->ObjVisible[group.FirstObj], 0);
}

TEST_F(MotionTest, FaceWithEqualLastIndicesIsATriangle) {
    auto s = std::make_unique<SceneState>();
    const Point3 corners[4] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 3, 0}};
    const int32_t obj = AddPointObject(*s, {0, 0, 0});
    // The count of 3 keeps the repeated corner out of the mean: (0 + 3 + 0) / 3 = 1 on both axes.
    // Averaging four corners would pull y to 1.5.
    CheckObjectMoved(*s, obj, corners, 3);
    EXPECT_FLOAT_EQ(s->ObjTable[obj].PosX, 1);
    EXPECT_FLOAT_EQ(s->ObjTable[obj].PosY, 1);
    CheckObjectMoved(*s, obj, corners, 4);  // nothing changed: not visible
    EXPECT_EQ(s->ObjVisible[obj], 0);
    const Point3 quad[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    CheckObjectMoved(*s, obj, quad, 4);
    EXPECT_FLOAT_EQ(s->ObjTable[obj].PosX, 2);
    EXPECT_FLOAT_EQ(s->ObjTable[obj].PosY, 2);
    // The corners run counter-clockwise seen from +z, yet the normal points to -z, so reversing
    // the corner order would flip it.
    EXPECT_FLOAT_EQ(s->ObjTable[obj].NormalZ, -1);
    // EXPECT_FLOAT_EQ treats -0 and +0 as equal, so the sign of this zero is not tested.
    EXPECT_FLOAT_EQ(s->ObjTable[obj].PolyNormY, -0.0f);
}

}  // namespace
