/*
 * Loads whole scene texts through LoadLwsScene and checks the tables left in SceneState, the
 * returned report and the lines in the error log. Load writes a text into a temporary folder,
 * makes a fresh scene and records the progress calls. One group of tests shares a large scene, so
 * its expected indices hang together: an object added to that text shifts those after it. Other
 * tests build short texts for single rules such as full tables, cut files and stray parents. The
 * error log grows across the loads of one test, so counts from it cover them all unless it is
 * removed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AttributeFiles.h"
#include "SceneFixtures.h"
#include "SceneReader.h"
#include "TempFolder.h"

namespace {

using fixture::At;
using fixture::Frame;
using fixture::Key;

constexpr const char* kScenePath = "scn\\test\\test.lws";

// Moves on by one character after a hit, so overlapping hits count too.
int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class SceneReaderTest : public ::testing::Test {
  protected:
    // Replaces the scene, so references taken through Obj or Light do not outlive the next call; a
    // test that needs two scenes moves the first out of s. The progress record starts afresh as
    // well, but the error log is left as it is.
    SceneLoadReport Load(const std::string& text) {
        folder.WriteHostFile("scn/test/test.lws", text);
        settings.ScenePath = kScenePath;
        s = fixture::FreshScene();
        progressCalls.clear();
        return LoadLwsScene(*s, settings, 0.0f,
                            [this](int32_t count) { progressCalls.push_back(count); });
    }
    std::string ErrorLog() const { return folder.ReadHostFile("error.log"); }
    const ObjRecord& Obj(int32_t i) const { return s->ObjTable[i]; }
    const LightRecord& Light(int32_t i) const { return s->LightTable[i]; }

    TempFolder folder;
    SceneLoadSettings settings;
    std::unique_ptr<SceneState> s;
    std::vector<int32_t> progressCalls;
};

class EverythingTest : public SceneReaderTest {
  protected:
    // Runs before each test of the group, so each has its own folder and scene. The polygon file
    // and the node limit must both be in place before the load: the scene's polygon object needs
    // the file, and the area light shows its cap only with the limit set to 16.
    void SetUp() override {
        folder.WriteHostFile("Objects/tri.txt", fixture::TrianglePolyFile());
        settings.AreaLightMaxNodes = 16;
        report = Load(fixture::EverythingScene());
    }
    SceneLoadReport report;
};

// The totals follow from the layout: 111 objects up to the last mesh face, six volume stacks of 64
// slices at 111 to 494, and three spheres made by the light sections from 495 on, so 111 + 384 + 3
// = 498. QuadCount counts mesh faces, triangles included, and its sum is written out by group.
TEST_F(EverythingTest, CountsAndReport) {
    EXPECT_TRUE(report.Opened);
    EXPECT_FALSE(report.Truncated);
    EXPECT_EQ(report.SkippedObjects, 0);
    EXPECT_EQ(s->ObjCount, 498);
    EXPECT_EQ(s->LightCount, 4);
    EXPECT_EQ(s->MeshGroupCount, 5);
    EXPECT_EQ(s->QuadCount, 64 + 8 + 8 + 6 + 2);
    EXPECT_EQ(s->LAttrFirstObj, 495);
    // Only the flare sphere's parent (1 + 88 quads = a triangle) is reported.
    const std::string log = ErrorLog();
    EXPECT_EQ(CountOf(log, "Scene:"), 1) << log;
    EXPECT_EQ(CountOf(log, "parent 89 is not a null object"), 1) << log;
    for (int32_t count : progressCalls) EXPECT_EQ(count % 8, 0);
    EXPECT_FALSE(progressCalls.empty());
}

// The gaps between the listed indices are runs of one mesh or volume. An anchor comes just before
// its faces: 18 before 19 to 82, 83 before 84 to 91, 92 before 93 to 100, 101 before 102 to 107,
// and 108 before 109 and 110. The volume has two stacks of 64 per axis, hence the steps of 128
// from 111 to 239 and 367.
TEST_F(EverythingTest, KindsInFileOrder) {
    const std::pair<int32_t, int32_t> kinds[] = {
        {0, KindAnchor},     {1, KindAnchor},    {2, KindSphere},     {3, KindEllipsoid},
        {4, KindSphere},     {5, KindPlaneY},    {6, KindPlaneY},     {7, KindDiscX},
        {8, KindDiscX},      {9, KindPlaneZ},    {10, KindDiscY},     {11, KindDiscX},
        {12, KindDiscZ},     {13, KindDiscY},    {14, KindCylinderY}, {15, KindCylinderX},
        {16, KindCylinderZ}, {17, KindDiagonal}, {18, KindAnchor},    {19, KindQuad},
        {83, KindAnchor},    {84, KindTriangle}, {92, KindAnchor},    {93, KindQuad},
        {101, KindAnchor},   {102, KindQuad},    {108, KindAnchor},   {109, KindTriangle},
        {110, KindQuad},     {111, KindPlaneZ},  {239, KindPlaneY},   {367, KindPlaneX},
        {494, KindPlaneX},   {495, KindSphere},  {496, KindSphere},   {497, KindSphere},
    };
    for (auto [index, kind] : kinds) EXPECT_EQ(Obj(index).Kind, kind) << index;
}

// Which kinds store y negated (world y) and which keep the file's y: every
// later stage depends on these signs.
TEST_F(EverythingTest, PerKindYSign) {
    struct Case {
        int32_t object;
        int32_t kind;
        float sign;  // PosY = sign x 7
    };
    const Case cases[] = {
        {2, KindSphere, +1},     {3, KindEllipsoid, +1},  {5, KindPlaneY, -1},
        {9, KindPlaneZ, -1},     {7, KindDiscX, -1},      {10, KindDiscY, -1},
        {12, KindDiscZ, -1},     {14, KindCylinderY, -1}, {15, KindCylinderX, +1},
        {16, KindCylinderZ, +1}, {17, KindDiagonal, +1},  {18, KindAnchor, +1},
        {111, KindPlaneZ, -1},   {13, KindDiscY, -1},     {495, KindSphere, +1},
        {496, KindSphere, +1},
    };
    for (const Case& c : cases) {
        // Stops the test if the index holds another kind, because the sign would then be checked
        // against the wrong rule.
        ASSERT_EQ(Obj(c.object).Kind, c.kind) << c.object;
        EXPECT_FLOAT_EQ(Obj(c.object).PosY, c.sign * 7) << "object " << c.object;
        // Anchors rest at 0; every other kind rests where it was built.
        if (c.kind != KindAnchor) {
            EXPECT_EQ(Obj(c.object).RestY, Obj(c.object).PosY) << c.object;
        }
    }
    // Boxes of the x and z cylinders lie around world y, their positions at file y.
    EXPECT_FLOAT_EQ((Obj(16).MinY + Obj(16).MaxY) / 2, -7.0f);
    // Mesh groups keep the file's y; lights and camera hold it negated.
    EXPECT_EQ(s->MeshGroups[0].BasePosY, 7.0f);
    EXPECT_EQ(Light(0).PosY, -7.0f);
    EXPECT_EQ(Light(0).PathY[5000], -7.0f);
    EXPECT_EQ(s->CameraPath.Y[0], -10.0f);
}

TEST_F(EverythingTest, SpheresAndTheirTags) {
    const ObjRecord& sphere = Obj(2);
    EXPECT_EQ(sphere.Parent, 1);
    // A full dissolve of 1 is stored as 256, so 128 is one half.
    EXPECT_EQ(sphere.Reflect, 128);
    EXPECT_EQ(sphere.SurfParam0, 0.5f);
    EXPECT_EQ(sphere.ReceiveShadow, 1);
    EXPECT_EQ(sphere.RadioSource, 1);
    EXPECT_EQ(sphere.BspCandidate, 0);
    EXPECT_EQ(sphere.BoundRadius, 1.0f);
    EXPECT_EQ(sphere.Tex, 5);
    const ObjRecord& ellipsoid = Obj(3);
    EXPECT_EQ(ellipsoid.BoundRadius, 2.0f);
    EXPECT_FLOAT_EQ(ellipsoid.AxisScaleY, 6.0f);
    EXPECT_EQ(ellipsoid.RadioSource, 0);  // v = 1: bit 1 clear
    EXPECT_EQ(Obj(4).CutDist, -1.0f);
    EXPECT_EQ(Obj(4).Reflect, 0);  // the cut sphere's tags went nowhere
}

TEST_F(EverythingTest, PlanesSuffixesAndCornerWords) {
    const ObjRecord& floor = Obj(5);
    EXPECT_EQ(floor.NormalY, 1.0f);
    // A plane has no thickness along its normal, so both ends of the box there sit at the same
    // negated file y.
    EXPECT_EQ(floor.MinY, -7.0f);
    EXPECT_EQ(floor.MaxY, -7.0f);
    EXPECT_EQ(floor.MoveParam0, -2.5f);  // second box: size / 4
    EXPECT_EQ(floor.ExcludeMode, 1);
    EXPECT_EQ(floor.ExcludeGroup, 2);
    EXPECT_EQ(floor.UnseenByCamera, 1);
    EXPECT_EQ(floor.ReceiveShadow, 1);
    // The value 5 is binary 101: bit 1 is clear, which leaves RadioSource at 0, and bit 2 is set,
    // which keeps BspCandidate at 0 in contrast to the ceiling below.
    EXPECT_EQ(floor.RadioSource, 0);
    EXPECT_EQ(floor.BspCandidate, 0);  // v = 5 has bit 2
    EXPECT_EQ(floor.Tex, 5);
    EXPECT_EQ(floor.TwoSided, 0);

    const ObjRecord& ceiling = Obj(6);
    EXPECT_EQ(ceiling.NormalY, -1.0f);
    EXPECT_EQ(ceiling.TwoSided, 1);
    EXPECT_FLOAT_EQ(ceiling.MoveParam1, 3.0f);  // 8 / (8/3)
    EXPECT_EQ(ceiling.BspCandidate, 1);

    EXPECT_EQ(Obj(7).CutDist, 1.0f);
    EXPECT_EQ(Obj(7).NormalX, 1.0f);
    EXPECT_EQ(Obj(8).NormalX, -1.0f);
    EXPECT_EQ(Obj(8).CutDist, 0.0f);
    // Half flag: in-plane half extents 2 and 3 halved, the smaller squared.
    EXPECT_EQ(Obj(8).CutNormX, 1.0f);
    EXPECT_EQ(Obj(9).NormalZ, 1.0f);
    EXPECT_EQ(Obj(10).MinX, 1.0f);  // "untenc links" cuts at the centre x
    EXPECT_EQ(Obj(10).MaxX, 3.0f);
    // The upper end of the box is pulled to the centre at world y -7, so the part from -9 to -7 is
    // left.
    EXPECT_EQ(Obj(11).MaxY, -7.0f);  // "linkscunten"
    EXPECT_EQ(Obj(11).MinY, -9.0f);
    EXPECT_EQ(Obj(12).MinX, 2.0f);  // "vorneclinks"
    EXPECT_EQ(Obj(12).NormalZ, -1.0f);
    EXPECT_EQ(Obj(13).SceneParam16c, 1);
    EXPECT_EQ(Obj(10).SceneParam16c, 0);
}

TEST_F(EverythingTest, CylindersAndDiagonalPiece) {
    const ObjRecord& y = Obj(14);
    EXPECT_EQ(y.BoundRadius, 1.0f);  // sx / 2
    EXPECT_FLOAT_EQ(y.MinY, -10.0f);
    // Across its axis the box is 0.01 wider than the radius of 1, while along the axis it ends
    // exactly at -10.
    EXPECT_FLOAT_EQ(y.MinX, -1.01f);
    EXPECT_EQ(y.CutDist, 1.0f);
    const ObjRecord& x = Obj(15);
    EXPECT_EQ(x.BoundRadius, 9.5f);    // sy / 2 with sy = 19
    EXPECT_FLOAT_EQ(x.MinY, -17.01f);  // -7 - 10 widened
    EXPECT_EQ(x.MaxY, -7.0f);          // "unten" cuts at the centre
    EXPECT_EQ(x.CutDist, -1.0f);
    EXPECT_EQ(x.RadioSource, 0);
    EXPECT_EQ(Obj(16).MinX, 3.0f);  // "links"
    EXPECT_EQ(Obj(16).CutDist, 1.0f);

    const ObjRecord& diag = Obj(17);
    // Code 1: corner 0 at (xmin, ymin, zmax) with y as read.
    EXPECT_EQ(diag.CornerX[0], -1.0f);
    EXPECT_EQ(diag.CornerY[0], 6.0f);
    EXPECT_EQ(diag.CornerZ[0], 1.0f);
    EXPECT_EQ(diag.CornerY[2], 8.0f);
    EXPECT_EQ(diag.Glow, 0.5f);
    EXPECT_EQ(diag.Tex, 7);
    // The walls' texture extents, so that the texture spans the piece as it
    // spans a wall: 128 texels over its 2 units in x and in z, where extents
    // of 0 would leave every hit on texel (0, 0).
    EXPECT_EQ(diag.Tx1, 0.0f);
    EXPECT_EQ(diag.Tx2, 128.0f);
    EXPECT_EQ(diag.Ty2, 128.0f);
    // Works on a copy, so the loaded record stays as the loader left it. The 128 texels over 2
    // units give 64 per unit, which is held with 16 fractional bits as 64 x 65536.
    ObjRecord derived = diag;
    UpdateObjectDerived(derived);
    EXPECT_EQ(derived.TexScaleFixedX, 64.0f * 65536.0f);
    EXPECT_EQ(derived.TexScaleFixedZ, 64.0f * 65536.0f);
}

TEST_F(EverythingTest, MeshGroupsAndVolumeSlices) {
    const MeshGroup& donut = s->MeshGroups[0];
    EXPECT_EQ(donut.FirstObj, 19);
    // EndObj is one past the last face: 19 + 64 = 83, which is already the anchor of the next
    // mesh.
    EXPECT_EQ(donut.EndObj, 83);
    for (int32_t o = donut.FirstObj; o < donut.EndObj; ++o) {
        EXPECT_EQ(Obj(o).BumpParam2, 0.5f);
        EXPECT_EQ(Obj(o).Parent, -1);
    }
    EXPECT_EQ(Obj(18).BumpParam2, 0.0f);  // the anchor takes no tags
    const MeshGroup& poly = s->MeshGroups[4];
    EXPECT_EQ(poly.AnchorObj, 108);
    EXPECT_EQ(poly.EndObj - poly.FirstObj, 2);
    // The groups share one vertex table, so a vertex of this group is found from FirstVertex on.
    EXPECT_EQ(s->MeshVertexTable[poly.FirstVertex + 1].X, 1.0f);
    EXPECT_EQ(Obj(110).UvU[1], 64.0f);

    // The stacks start 64 objects apart, at 111, 175, 239, 303, 367 and 431. The first slice holds
    // the size of its stack and the slice after it must hold 0, so a slice that carries a size
    // marks the start of a stack.
    for (int stack = 0; stack < 6; ++stack) {
        EXPECT_EQ(Obj(111 + 64 * stack).GroupSize, 64) << stack;
        EXPECT_EQ(Obj(112 + 64 * stack).GroupSize, 0) << stack;
    }
    // Stack 1 runs from the front (z - 32) in steps of 1; stack 2 from the back.
    EXPECT_EQ(Obj(111).MinZ, -32.0f);
    EXPECT_EQ(Obj(112).MinZ, -31.0f);
    EXPECT_EQ(Obj(175).MinZ, 32.0f);
    // The stack along y starts 32 below the centre, and the centre is the negated file y: -7 - 32
    // = -39.
    EXPECT_EQ(Obj(239).MinY, -39.0f);
    EXPECT_EQ(Obj(111).TwoSided, 0);  // as the last plane before it (untenc2)
    EXPECT_EQ(Obj(111).Tx2, 64.0f);
}

TEST_F(EverythingTest, Lights) {
    const LightRecord& point = Light(0);
    EXPECT_EQ(point.PosX, 1.0f);
    EXPECT_EQ(point.ColorR, 65280.0f);  // 255 / 256 x 65536
    EXPECT_EQ(point.ColorG, 32768.0f);
    EXPECT_EQ(point.ColorB, 0.0f);
    EXPECT_EQ(point.Range, 50.0f);
    EXPECT_EQ(point.RangeEnvelope[9999], 50.0f);
    EXPECT_EQ(point.ShadowType, 1);
    EXPECT_EQ(point.FlareObj, -1);
    EXPECT_EQ(point.Parent, -1);
    EXPECT_EQ(point.RestY, -7.0f);
    EXPECT_EQ(s->LightMovedFlag[0], 1);

    // A flare is split over two tables. The light keeps its settings and the index of a sphere in
    // the object table, and that sphere holds a position and a radius taken from the light's
    // range. A light without a flare has -1 as its index, as the point light above shows.
    const LightRecord& flare = Light(1);
    EXPECT_EQ(flare.FlareObj, 496);
    EXPECT_EQ(flare.ShadowType, 0);
    EXPECT_EQ(flare.FlareOpacity, 0.75f);
    EXPECT_EQ(flare.Flicker, 1);
    EXPECT_EQ(flare.SetupByte1, 1);
    EXPECT_EQ(flare.StreakIntensity, 30);
    EXPECT_EQ(flare.FlareRotation, 2);  // no rotation: the star filter
    const ObjRecord& flareSphere = Obj(496);
    EXPECT_FLOAT_EQ(flareSphere.BoundRadius, 5.0f);  // 0.1 x range 50
    EXPECT_EQ(flareSphere.PosX, -4.0f);
    EXPECT_EQ(flareSphere.SpaceIndex, 2);
    EXPECT_EQ(flareSphere.RampIndex, 2);
    EXPECT_EQ(flareSphere.VolSpaceKind, 30);

    const LightRecord& area = Light(2);
    EXPECT_EQ(area.AreaSizeX, 4.0f);
    EXPECT_EQ(area.AreaSizeY, 0.5f);
    EXPECT_EQ(area.AreaSizeZ, 3.0f);
    // The 5 x 5 nodes would make 25, so the limit of 16 set before the load is what counts.
    EXPECT_EQ(area.AreaNodeLimit, 16);  // 5 x 5, capped by arealightmaxnodes
    EXPECT_EQ(area.EdgeSteps, 2);
    EXPECT_EQ(area.Parent, 1);
    EXPECT_EQ(area.FadeFlag, 8);
    EXPECT_EQ(area.FlareObj, 497);        // "LensFlareFade" also reads as "LensFlare"
    // For a radius of 0 the inverse is stored as 0 instead of infinity, which keeps the record
    // within the finite-value check made at the end of the load.
    EXPECT_EQ(Obj(497).InvRadius, 0.0f);  // no intensity: a sphere of radius 0

    // Has to follow the area light in the scene text: the fade flag is not reset between lights,
    // so this one ends up with the 8 that light 2 set. Another light put between them could change
    // the result.
    const LightRecord& ranged = Light(3);
    EXPECT_EQ(ranged.NodeShadeOnce, 1);
    EXPECT_EQ(ranged.SetupByte2, 1);
    EXPECT_EQ(ranged.Range, 10.0f);
    // The envelope fills the table by frame and leaves Range alone, so 30 here stands beside a
    // Range of 10. On light 0 both hold 50.
    EXPECT_EQ(ranged.RangeEnvelope[100], 30.0f);
    EXPECT_EQ(ranged.RangeEnvelope[9999], 30.0f);
    EXPECT_EQ(ranged.FadeFlag, 8);  // carried over from the light before

    const ObjRecord& volume = Obj(495);
    EXPECT_EQ(volume.VolParam9, -1);
    EXPECT_EQ(volume.VolDensityMode, 0);
    EXPECT_EQ(volume.VolByte1, 1);
    EXPECT_FLOAT_EQ(volume.BoundRadius, 20.0f);  // 0.5 x 40
    // The colour is scaled as for the point light, 255 x 256 = 65280, and then doubled to 130560.
    EXPECT_EQ(volume.VolColorR, 2.0f * 255 * 256);
    EXPECT_EQ(volume.VolColorG, 0.0f);
    EXPECT_EQ(volume.Glow, 0.5f);
    EXPECT_FLOAT_EQ(volume.VolParam3, 2.0f / 200);
    EXPECT_EQ(volume.VolParam4, 0.5f);
    EXPECT_EQ(volume.Parent, -1);  // 1 + 88 names a triangle: dropped
}

TEST_F(EverythingTest, NullPathsCameraAndEnvelopes) {
    const ObjRecord& null0 = Obj(0);
    // Guards the reads below: with a null pointer they would crash the test program instead of
    // failing this test.
    ASSERT_NE(null0.PathX, nullptr);
    EXPECT_EQ(null0.PathX[0], 0.0f);
    EXPECT_EQ(null0.PathX[1], 10.0f);
    // z steps from 0 to 20 after frame 100; smoothing turns the step into a rise.
    EXPECT_GT(null0.PathZ[100], 0.0f);
    EXPECT_LT(null0.PathZ[100], 20.0f);
    // Smoothing brings the path close to the last key but need not land on it to the last bit, so
    // the late frames are compared with a tolerance.
    EXPECT_NEAR(null0.PathX[9999], 10.0f, 1e-4);
    EXPECT_NEAR(null0.PathY[9999], 5.0f, 1e-4);  // nulls keep the file's y
    EXPECT_NEAR(null0.PathZ[9999], 20.0f, 1e-4);
    EXPECT_EQ(null0.RestX, 0.0f);

    const ObjRecord& rider = Obj(1);
    EXPECT_EQ(rider.UnseenByRays, 1);
    // This object rides with the camera. Its x matches, while y changes sign, because the camera
    // tables hold y negated and the paths of nulls keep the file's sign. The frames cover the
    // start, the middle of the move and the time after the last key.
    for (int f : {0, 150, 9999}) {
        EXPECT_EQ(rider.PathX[f], s->CameraPath.X[f]);
        EXPECT_EQ(rider.PathY[f], -s->CameraPath.Y[f]);
    }

    const CameraPathTables& cam = s->CameraPath;
    EXPECT_EQ(cam.X[0], 0.0f);
    // Between keys the position runs in a straight line: from 0 at frame 0 to 10 at frame 300,
    // frame 150 gives 5. The heading likewise has gained half of its turn by then, 90 degrees on
    // top of the 180 it starts from.
    EXPECT_FLOAT_EQ(cam.X[150], 5.0f);
    EXPECT_EQ(cam.Heading[0], 180.0f);
    EXPECT_FLOAT_EQ(cam.Heading[150], 270.0f);
    EXPECT_EQ(cam.Pitch[0], 180.0f);
    EXPECT_EQ(cam.Bank[0], 360.0f);
    EXPECT_EQ(cam.Z[0], -20.0f);
    // The last key is at frame 300: frames from there on hold frame 299.
    EXPECT_EQ(cam.X[300], cam.X[299]);
    EXPECT_EQ(cam.Heading[9999], cam.Heading[299]);
    // Because the hold starts from frame 299, the camera stops just short of its last key: 10 x
    // 299 / 300 is about 9.97.
    EXPECT_LT(cam.X[299], 10.0f);

    EXPECT_EQ(s->FocusTable[0], 5.0f);
    EXPECT_NEAR(s->FocusTable[9999], 20.0f, 1e-4);
    EXPECT_EQ(s->ViewRangeTable[0], 1000.0f);
    EXPECT_EQ(s->ViewRangeTable[200], 2000.0f);
    EXPECT_EQ(s->ViewRangeTable[9999], 2000.0f);
    EXPECT_EQ(s->ZoomTable[0], 20.0f);  // sampled, then x 10
    EXPECT_EQ(s->ZoomTable[100], 40.0f);
    EXPECT_EQ(s->ZoomTable[9999], 40.0f);
}

TEST_F(EverythingTest, EndOfLoadState) {
    for (int32_t i = 0; i < s->ObjCount; ++i) {
        EXPECT_EQ(s->ObjVisible[i], 1);
        EXPECT_EQ(s->ObjVisibleBase[i], 1);
        EXPECT_EQ(s->ObjShaChanged[i], 1);
        EXPECT_EQ(s->ObjShaPairStamp[i], 0);
        const ObjRecord& o = Obj(i);
        // Inverses and scales are where a size of 0 would show up as infinity or NaN. The flare
        // sphere with radius 0 at index 497 puts that case to the test.
        for (float v : {o.PosX, o.PosY, o.PosZ, o.InvRadius, o.InvRadius2, o.MapScale, o.Radius2,
                        o.VolRadiusFactor, o.TexScaleX, o.TexScaleY, o.TexScaleZ, o.CutNormX,
                        o.CutNormY, o.CutNormZ, o.PolyEdge[4], o.VolParam4, o.VolSpaceScale}) {
            EXPECT_TRUE(std::isfinite(v)) << i;
        }
    }
    // The scene's stamp starts at 1 and the objects' stamps at 0, so after a load no object's
    // stamp equals the scene's.
    EXPECT_EQ(s->ShaPairStamp, 1);
    EXPECT_EQ(Obj(0).MeshId, -1);
    EXPECT_EQ(Obj(19).MeshId, 0);
    // Slots past ObjCount must also read as belonging to no mesh.
    EXPECT_EQ(Obj(MaxObjects - 1).MeshId, -1);
}

// The tables compared byte for byte, with the path pointers left out.
bool SameTables(const SceneState& a, const SceneState& b) {
    if (a.ObjCount != b.ObjCount || a.LightCount != b.LightCount) return false;
    for (int32_t i = 0; i < a.ObjCount; ++i) {
        ObjRecord x, y;
        // Copying with memcpy keeps padding bytes, which a plain assignment need not do, so the
        // memcmp further down sees the records exactly as they were loaded.
        std::memcpy(&x, &a.ObjTable[i], sizeof x);
        std::memcpy(&y, &b.ObjTable[i], sizeof y);
        if ((x.PathX == nullptr) != (y.PathX == nullptr)) return false;
        // Reads three whole tables starting at PathX, so the x, y and z paths must lie in one
        // block in that order.
        if (x.PathX && std::memcmp(x.PathX, y.PathX, 3 * sizeof(float) * MaxFrames) != 0)
            return false;
        // The addresses differ between two scenes even when their contents agree, so they are
        // cleared in the copies after the contents have been compared.
        x.PathX = x.PathY = x.PathZ = y.PathX = y.PathY = y.PathZ = nullptr;
        if (std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
    // sizeof covers a whole table only while these members are arrays. If one became a pointer,
    // only as many bytes as a pointer has would be compared.
    return std::memcmp(a.LightTable, b.LightTable, sizeof a.LightTable) == 0 &&
           std::memcmp(&a.CameraPath, &b.CameraPath, sizeof a.CameraPath) == 0 &&
           std::memcmp(a.ZoomTable, b.ZoomTable, sizeof a.ZoomTable) == 0 &&
           std::memcmp(a.FocusTable, b.FocusTable, sizeof a.FocusTable) == 0 &&
           std::memcmp(a.MeshVertexTable, b.MeshVertexTable, sizeof a.MeshVertexTable) == 0;
}

TEST_F(SceneReaderTest, LineEndingsDoNotMatter) {
    folder.WriteHostFile("Objects/tri.txt", fixture::TrianglePolyFile());
    const std::string lf = fixture::EverythingScene();
    Load(fixture::WithLineEnds(lf, "\r\n"));
    // Keeps the first scene as the reference; the next Load assigns a new one to s.
    auto crlf = std::move(s);
    for (const char* end : {"\n", "\r"}) {
        Load(fixture::WithLineEnds(lf, end));
        EXPECT_EQ(s->ObjCount, 498);
        EXPECT_TRUE(SameTables(*crlf, *s)) << (end[0] == '\n' ? "LF" : "CR");
    }
}

TEST_F(SceneReaderTest, TruncatedFilesLoadWhatTheyHoldConsistently) {
    folder.WriteHostFile("Objects/tri.txt", fixture::TrianglePolyFile());
    const std::string full = fixture::WithLineEnds(fixture::EverythingScene(), "\r\n");
    settings.ObjMaSize = 3;  // small windows keep the many loads quick
    int truncatedReports = 0;
    // Steps by about a 37th of the text, so the cuts fall inside words, lines and blocks alike.
    // What remains differs from cut to cut, so the checks below ask for tables that agree with
    // each other, not for fixed counts.
    for (size_t cut = 1; cut < full.size(); cut += full.size() / 37) {
        const SceneLoadReport r = Load(full.substr(0, cut));
        truncatedReports += r.Truncated ? 1 : 0;
        ASSERT_LE(s->ObjCount, MaxObjects);
        ASSERT_LE(s->LightCount, MaxLights);
        for (int32_t g = 0; g < s->MeshGroupCount; ++g) {
            const MeshGroup& group = s->MeshGroups[g];
            ASSERT_LE(group.EndObj, s->ObjCount);
            // A group has one face for each of its objects, so face k goes with object FirstObj +
            // k. The vertex numbers are compared with EndVertex directly: they count from the
            // start of the shared table, not from the start of the group.
            for (int32_t k = 0; k < group.EndObj - group.FirstObj; ++k) {
                for (uint16_t v : s->MeshFaceTable[group.FirstFace + k].V) {
                    ASSERT_LT(v, group.EndVertex);
                }
            }
        }
        for (int32_t i = 0; i < s->ObjCount; ++i) {
            const int32_t p = Obj(i).Parent;
            // A parent that is still set must have path tables, as a null object has. If the cut
            // removed the object that a number names, the loader has to drop the number. This
            // skips -1, which means no parent.
            if (p > 0) {
                ASSERT_NE(Obj(p).PathX, nullptr) << "cut at " << cut;
            }
        }
    }
    // Without this lower limit the test would pass even if the loader did not notice that a file
    // was cut.
    EXPECT_GT(truncatedReports, 10);
    EXPECT_NE(ErrorLog().find("ends inside"), std::string::npos);
}

TEST_F(SceneReaderTest, MissingSceneFileGivesAnEmptyScene) {
    settings.ZoomFaktor = 200;
    settings.ScenePath = "scn\\none\\none.lws";
    // Does not go through Load, which would write the scene file first. Even with nothing opened
    // the zoom table is filled, here with 200 / 100 = 2, so code that reads it by frame finds a
    // usable value.
    s = fixture::FreshScene();
    const SceneLoadReport r = LoadLwsScene(*s, settings);
    EXPECT_FALSE(r.Opened);
    EXPECT_EQ(s->ObjCount, 0);
    EXPECT_EQ(s->LightCount, 0);
    EXPECT_FLOAT_EQ(s->ZoomTable[1234], 2.0f);  // zoomfaktor / 100
    EXPECT_EQ(s->ShaPairStamp, 1);
    EXPECT_NE(ErrorLog().find("cannot be opened"), std::string::npos);
}

// A run is made only of a scene that opened and gave an object; one that
// loaded with problems still counts as loaded.
TEST_F(SceneReaderTest, SaysWhyASceneGaveNothingToRun) {
    const std::string header = fixture::Header();
    const std::string footer = fixture::Footer();
    // The first three reasons carry the system's own error text in brackets, so they hold for a
    // platform and locale with this wording. The second case uses the plain file test.lws as a
    // folder within the path to get its error.
    const struct {
        const char* name;
        const char* path;                 // `scene:`
        std::optional<std::string> text;  // of scn/test/test.lws
        std::string reason;               // "" = the scene loaded
        bool problems;
        bool pipe = false;  // scn/test/test.lws is a named pipe
    } cases[] = {
        {"missing", "scn\\none\\none.lws", std::nullopt,
         "it cannot be opened (No such file or directory)", true},
        {"under a file", "scn\\test\\test.lws\\inner.lws", "LWSC\n",
         "it cannot be opened (Not a directory)", true},
        {"a folder", "scn\\test", "LWSC\n", "it cannot be opened (Is a directory)", true},
        {"a named pipe", kScenePath, std::nullopt,
         "it cannot be opened (not a regular file (a named pipe))", true, true},
        {"0 bytes", kScenePath, "", "the file is empty", false},
        {"header only", kScenePath, header + footer, "it holds no object", false},
        {"a light, no object", kScenePath, header + fixture::LightBlock({}) + footer,
         "it holds no object", false},
        {"one object", kScenePath, header + fixture::Object("sphere.lwo", At(0, 0, 10)) + footer,
         "", false},
        {"one object, a stray parent", kScenePath,
         header + fixture::Object("sphere.lwo", At(0, 0, 10), {"ParentObject 7"}) + footer, "",
         true},
    };
    for (const auto& c : cases) {
        // Each case starts without the folder, so a file or pipe left by the case before cannot
        // change its result.
        std::filesystem::remove_all(folder.HostPath("scn"));
        if (c.text) folder.WriteHostFile("scn/test/test.lws", *c.text);
        if (c.pipe) {
            std::filesystem::create_directories(folder.HostPath("scn/test"));
            // A blocking open of a pipe for reading waits until a writer appears, and there is
            // none here. The loader therefore has to find out the file type without such an open,
            // or this case would hang.
            ASSERT_EQ(::mkfifo(folder.HostPath("scn/test/test.lws").c_str(), 0644), 0);
        }
        settings.ScenePath = c.path;
        s = fixture::FreshScene();
        const SceneLoadReport report = LoadLwsScene(*s, settings);
        // The reason and the error count are independent. An empty file gives a reason with
        // nothing logged, while a stray parent logs a problem in a scene that still counts as
        // loaded.
        EXPECT_EQ(SceneNotLoadedReason(report), c.reason) << c.name;
        EXPECT_EQ(report.Errors > 0, c.problems) << c.name;
    }
    EXPECT_NE(ErrorLog().find("scn\\test\\test.lws\\inner.lws cannot be opened (Not a directory)"),
              std::string::npos)
        << ErrorLog();
}

// The first text has 900 spheres for 800 slots, so 100 are skipped, and they share one log line.
// The light after them still loads, since lights have a table of their own.
TEST_F(SceneReaderTest, ObjectsBeyondTheTableAreSkippedWithOneLine) {
    std::string text = fixture::Header();
    for (int i = 0; i < 900; ++i) text += fixture::Object("sphere.lwo", At(i, 0, 0));
    fixture::Light light;
    text += fixture::LightBlock(light);
    // A volume does not fit in what is left: none of its slices is built.
    text += fixture::Footer();
    const SceneLoadReport r = Load(text);
    EXPECT_EQ(s->ObjCount, MaxObjects);
    EXPECT_EQ(r.SkippedObjects, 100);
    EXPECT_EQ(s->LightCount, 1);
    EXPECT_EQ(Obj(799).PosX, 799.0f);
    EXPECT_EQ(CountOf(ErrorLog(), "did not fit the object table"), 1);

    // The 500 spheres leave 300 slots, fewer than the 6 x 64 = 384 slices of a volume, so it is
    // refused as a whole. The cube needs an anchor and six faces, which gives 500 + 7 = 507 with
    // the anchor at 500.
    std::string volume = fixture::Header();
    for (int i = 0; i < 500; ++i) volume += fixture::Object("sphere.lwo", At(i, 0, 0));
    volume += fixture::Object("volume64.lwo", At(0, 0, 0, 64, 64, 64));
    volume += fixture::Object("cube.lwo", At(0, 0, 0));
    Load(volume);
    EXPECT_EQ(s->ObjCount, 507);  // the cube still fits after the refused volume
    EXPECT_EQ(Obj(500).Kind, KindAnchor);
}

// Nine of the twelve lights fit and three are skipped. The x positions number the lights, so 8 in
// the last slot shows that the later ones did not overwrite it.
TEST_F(SceneReaderTest, LightsBeyondTheTableAreSkipped) {
    std::string text = fixture::Header();
    for (int i = 0; i < 12; ++i) {
        fixture::Light light;
        light.motion = {At(i, 0, 0)};
        text += fixture::LightBlock(light);
    }
    const SceneLoadReport r = Load(text);
    EXPECT_EQ(s->LightCount, MaxLights);
    EXPECT_EQ(r.SkippedLights, 3);
    EXPECT_EQ(Light(8).PosX, 8.0f);
    EXPECT_EQ(CountOf(ErrorLog(), "lights beyond the light table"), 1);
}

// Names with path separators are refused, and a plain name without a file is reported as not
// found. Neither leaves so much as an anchor behind, so the sphere must become object 0 and get
// its own dissolve, 1 x 256.
TEST_F(SceneReaderTest, BadPolygonObjectsBuildNothingAndShiftNothing) {
    std::string text = fixture::Header();
    text += fixture::Object("poly_../../secret.lwo", At(0, 0, 0));
    text += fixture::Object("poly_a\\b.lwo", At(0, 0, 0));
    text += fixture::Object("poly_missing.lwo", At(0, 0, 0));
    text += fixture::Object("sphere.lwo", At(5, 0, 0), {"ObjDissolve 1"});
    text += fixture::Footer();
    Load(text);
    ASSERT_EQ(s->ObjCount, 1);
    EXPECT_EQ(Obj(0).PosX, 5.0f);
    EXPECT_EQ(Obj(0).Reflect, 256);
    const std::string log = ErrorLog();
    EXPECT_EQ(CountOf(log, "refused"), 2) << log;
    EXPECT_EQ(CountOf(log, "not found"), 1) << log;
}

// The report counts what the load wrote to the error log, so a load that met
// any problem can be told from a clean one.
TEST_F(SceneReaderTest, ReportCountsTheProblemsTheLoadLogged) {
    folder.WriteHostFile("Objects/tri.txt", fixture::TrianglePolyFile());
    const std::string clean = fixture::EverythingScene(false);
    const std::string missingPoly = fixture::Header() + fixture::Object("sphere.lwo", At(0, 0, 0)) +
                                    fixture::Object("poly_missing.lwo", At(0, 0, 0));
    const std::string strayParent =
        fixture::Object("sphere.lwo", At(0, 0, 0), {"ParentObject 700"});
    struct Case {
        const char* what;
        std::string text;
        int32_t errors;
    };
    const Case cases[] = {
        {"clean", clean, 0},
        {"flare sphere on a stray parent", fixture::EverythingScene(), 1},
        {"polygon file missing", missingPoly + fixture::Footer(), 1},
        {"ends inside a light", clean.substr(0, clean.find("LightColor")), 1},
        {"two problems", missingPoly + strayParent + fixture::Footer(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes the log hold this load's lines alone, so that it can be compared with the report's
        // count.
        std::filesystem::remove(folder.HostPath("error.log"));
        const SceneLoadReport r = Load(c.text);
        EXPECT_EQ(r.Errors, c.errors);
        EXPECT_EQ(r.Errors, CountOf(ErrorLog(), "Scene:")) << ErrorLog();
    }
    // The count is the load's own: problems logged before it do not count.
    const SceneLoadReport again = Load(clean);
    EXPECT_EQ(again.Errors, 0);
}

// The scene text counts the cube as one object, so the null is number 1 there but slot 7 in the
// table. The loader adds the mesh faces built so far, 1 + 6 = 7. The octaeder's own eight faces
// count only for the objects after it, whose offset is 6 + 8 = 14.
TEST_F(SceneReaderTest, ParentNumbersCountWithoutTheQuadsBuiltBefore) {
    std::string text = fixture::Header();
    text += fixture::Object("cube.lwo", At(0, 0, 0));                          // 0, faces 1-6
    text += fixture::NullObject({At(1, 2, 3)});                                // 7
    text += fixture::Object("octaeder.lwo", At(0, 0, 0), {"ParentObject 1"});  // 8, faces 9-16
    text += fixture::Object("sphere.lwo", At(0, 0, 0), {"ParentObject 700"});  // 17
    text += fixture::Object("sphere.lwo", At(0, 0, 0), {"ParentObject 2"});    // 18
    text += fixture::Footer();
    Load(text);
    ASSERT_EQ(s->ObjCount, 19);
    // 1 + the 6 quads built before the octaeder, for every face alike.
    for (int32_t o = 9; o <= 16; ++o) EXPECT_EQ(Obj(o).Parent, 7) << o;
    // 700 + 14 names no object, 2 + 14 an octaeder face: both are dropped.
    EXPECT_EQ(Obj(17).Parent, -1);
    EXPECT_EQ(Obj(18).Parent, -1);
    const std::string log = ErrorLog();
    EXPECT_EQ(CountOf(log, "parent 714 is not a null object"), 1) << log;
    EXPECT_EQ(CountOf(log, "parent 16 is not a null object"), 1) << log;
}

TEST_F(SceneReaderTest, CameraKeysAtAndBeyondTheTableEdges) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        float x0, x9999;
    };
    // Two keys at frame 0 leave no length to interpolate over, and the first key's value is
    // expected throughout. A last key at 20000 still sets the slope: frame 9999 gets 1 + 2 x 9999
    // / 20000, about 2. With no keys the position is 0, but heading and bank still hold 180 and
    // 360.
    Key a = At(1, 0, 0), b = At(3, 0, 0);
    Key atZero = b;  // last key at frame 0
    Key far = b;
    far.frame = 20000;
    const Case cases[] = {
        {"single key", {a}, 1, 1},
        {"last key at frame 0", {a, atZero}, 1, 1},
        {"last key beyond the tables", {a, far}, 1, 1 + 2 * 9999.0f / 20000},
        {"no keys", {}, 0, 0},
    };
    for (const Case& c : cases) {
        Load(fixture::Header() + fixture::Camera(c.keys) + fixture::Footer());
        EXPECT_FLOAT_EQ(s->CameraPath.X[0], c.x0) << c.name;
        EXPECT_NEAR(s->CameraPath.X[9999], c.x9999, 1e-4) << c.name;
        EXPECT_EQ(s->CameraPath.Heading[5000], 180.0f) << c.name;
        EXPECT_EQ(s->CameraPath.Bank[5000], 360.0f) << c.name;
    }
}

TEST_F(SceneReaderTest, LightSectionEdgeCases) {
    fixture::Light still;
    still.motion = {At(2, 3, 4)};
    fixture::Light moving;
    Key k0 = At(0, 0, 0), k1 = At(100, 0, 0);
    k1.frame = 50;
    moving.motion = {k0, k1};
    fixture::Light sphereOnly;
    sphereOnly.flareLines = {"LensFlareFade 16", "FlareIntensity 1"};
    sphereOnly.range = 3;
    // "NoSpecula" is enough for NoSpecular.
    std::string specula = fixture::LightBlock(fixture::Light{});
    // Replacing zero characters inserts the word as a line of its own before LightType.
    specula.replace(specula.find("LightType"), 0, "NoSpecula\n");
    const std::string text = fixture::Header() + fixture::LightBlock(still) +
                             fixture::LightBlock(moving) + specula +
                             fixture::LightBlock(sphereOnly) + fixture::Footer();
    Load(text);
    // One key: the path holds the key everywhere, unsmoothed.
    EXPECT_EQ(Light(0).PathX[0], 2.0f);
    EXPECT_EQ(Light(0).PathY[9999], -3.0f);
    // Two keys: smoothed, and the value after the last key holds.
    EXPECT_NEAR(Light(1).PathX[9999], 100.0f, 1e-3);
    EXPECT_EQ(Light(2).SetupByte2, 1);
    EXPECT_EQ(Light(2).NodeShadeOnce, 0);
    // The flare-sphere light made an object, not a light; the light before it is intact.
    EXPECT_EQ(s->LightCount, 3);
    EXPECT_EQ(s->ObjCount, 1);
    // The radius is the flare intensity times the range, 1 x 3.
    EXPECT_EQ(Obj(0).BoundRadius, 3.0f);
    // Light 2 is the last one stored, so a range of 3 here would mean that the sphere-only section
    // had written over it.
    EXPECT_EQ(Light(2).Range, 100.0f);
    EXPECT_EQ(Light(2).PathX[0], 0.0f);
}

TEST_F(SceneReaderTest, ProgressRunsBeforeAnyObjectExists) {
    Load(fixture::Header() + fixture::LightBlock(fixture::Light{}) + fixture::Footer());
    // A scene of lights alone still gives one call, with a count of 0, so a callback has to cope
    // with 0.
    ASSERT_EQ(progressCalls.size(), 1u);
    EXPECT_EQ(progressCalls[0], 0);
}

}  // namespace
