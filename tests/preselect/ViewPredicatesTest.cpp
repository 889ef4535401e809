// The view predicates and screen spans against a camera at the origin
// looking along +z: the side planes hold |x| <= z and |y| <= 0.75 z; screen
// column k of 640 lies where x / z = 1 - 2k / 640 (x > 0 on the low
// columns), row k of 480 where y / z = 0.75 (2k / 480 - 1).

#include "PreselectGeometry.h"
#include "PreselectTestBase.h"

namespace preselectfixture {
namespace {

using ViewPredicates = PreselectTest;

TEST_F(ViewPredicates, ObjectInViewByItsBox) {
    struct Case {
        float x, y, z;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 0, 10, 1},      // ahead
        {0, 0, -10, 0},     // behind the camera
        {30, 0, 10, 0},     // beyond one side
        {-30, 0, 10, 0},    // beyond the other
        {0, 20, 10, 0},     // above
        {0, -20, 10, 0},    // below
        {10.5f, 0, 10, 1},  // the box reaches into the view
    };
    for (const Case& c : cases) Sphere(c.x, c.y, c.z, 1);
    Prepare();
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(CheckObjectInView(i), cases[i].expected) << "object " << i;
    }
}

TEST_F(ViewPredicates, ABoxTouchingASidePlaneCountsAsInside) {
    const int32_t touching = WallZ(10, 12, -1, 1, 10, -1);
    const int32_t beyond = WallZ(10.01f, 12, -1, 1, 10, -1);
    Prepare();
    EXPECT_EQ(CheckObjectInView(touching), 1);
    EXPECT_EQ(CheckObjectInView(beyond), 0);
}

TEST_F(ViewPredicates, PointLightOnASidePlanePassesAnAreaLightNodeThereFails) {
    const int32_t point = Light(10, 0, 10, 50);
    const int32_t area = Light(0, 0, 10, 50);
    FinishObjects();
    LightRecord& l = Scene.LightTable[area];
    l.NodeCount = 2;
    l.NodeX[0] = 0, l.NodeZ[0] = 1;   // inside
    l.NodeX[1] = 10, l.NodeZ[1] = 0;  // on the side plane x = z
    EXPECT_EQ(CheckLightSamplesInView(point), 1);
    EXPECT_EQ(CheckLightSamplesInView(area), 0);
    l.NodeX[1] = 9.9f;
    EXPECT_EQ(CheckLightSamplesInView(area), 1);
    // The range box and the range points of a light behind the camera.
    const int32_t behind = Light(0, 0, -30, 5);
    EXPECT_EQ(CheckLightBoxInView(behind), 0);
    EXPECT_EQ(CheckLightRangeInView(behind), 0);
    Scene.LightTable[behind].RangeBox = 40;
    EXPECT_EQ(CheckLightBoxInView(behind), 1);
    EXPECT_EQ(CheckLightRangeInView(behind), 1);
}

TEST_F(ViewPredicates, ObjectsWhollyInsideAWallsPyramidAreHidden) {
    // A wall across the view at z = 20 reaching x +-10, file y +-10.
    const int32_t wall = WallZ(-10, 10, -10, 10, 20, -1);
    Scene.ObjTable[wall].BspCandidate = 1;
    const int32_t behind = Sphere(0, 0, 30, 1);
    const int32_t inFront = Sphere(0, 0, 15, 1);
    const int32_t besidePyramid = Sphere(25, 0, 30, 1);
    const int32_t nearEdge = Sphere(9, 0, 30, 1);        // x 8..10, the pyramid reaches 15
    const int32_t acrossEdge = Sphere(14.5f, 0, 30, 1);  // x 13.5..15.5
    const int32_t round = Sphere(0, 0, 20, 1);
    Prepare();
    EXPECT_EQ(CheckObjectNotHidden(wall, behind), 0);
    EXPECT_EQ(CheckObjectNotHidden(wall, inFront), 1);
    EXPECT_EQ(CheckObjectNotHidden(wall, besidePyramid), 1);
    EXPECT_EQ(CheckObjectNotHidden(wall, nearEdge), 0);
    EXPECT_EQ(CheckObjectNotHidden(wall, acrossEdge), 1);
    // Only axis planes hide anything.
    EXPECT_EQ(CheckObjectNotHidden(round, behind), 1);
}

TEST_F(ViewPredicates, LightsBehindAWallAreHiddenAndCounted) {
    const int32_t wall = WallZ(-10, 10, -10, 10, 20, -1);
    Scene.ObjTable[wall].BspCandidate = 1;
    const int32_t hidden = Light(0, 0, 40, 2);
    const int32_t reaching = Light(0, 0, 40, 30);  // its box reaches in front of the wall
    const int32_t aside = Light(50, 0, 40, 2);
    Prepare();
    const int32_t list[] = {wall};
    struct Case {
        int32_t light, expected, counted;
    };
    for (const Case c : {Case{hidden, 0, 1}, Case{reaching, 1, 0}, Case{aside, 1, 1}}) {
        int32_t counter = 0;
        EXPECT_EQ(CheckLightNotHidden(c.light, list, 1, &counter), c.expected) << c.light;
        EXPECT_EQ(counter, c.counted) << c.light;
    }
}

TEST_F(ViewPredicates, ATwoSidedWallSeenFromBehindHidesWhatLiesBeyondIt) {
    // The wall faces away from the camera; two-sided, its back is the side
    // the camera sees.
    const int32_t wall = WallZ(-10, 10, -10, 10, 20, 1);
    Scene.ObjTable[wall].BspCandidate = 1;
    Scene.ObjTable[wall].TwoSided = 1;
    const int32_t behind = Sphere(0, 0, 30, 1);
    const int32_t inFront = Sphere(0, 0, 15, 1);
    const int32_t light = Light(0, 0, 40, 2);
    Prepare();
    EXPECT_EQ(CheckObjectNotHidden(wall, behind), 0);
    EXPECT_EQ(CheckObjectNotHidden(wall, inFront), 1);
    const int32_t list[] = {wall};
    int32_t counter = 0;
    EXPECT_EQ(CheckLightNotHidden(light, list, 1, &counter), 0);
    EXPECT_EQ(counter, 1);
}

TEST_F(ViewPredicates, MirrorViewOfUnusedKindsKeepsEverything) {
    const int32_t m = Sphere(0, 0, 20, 2);
    const int32_t o = Sphere(0, 0, 5, 1);
    Prepare();
    // o lies on the camera's side of the sphere m: nothing shows it through m.
    EXPECT_EQ(CheckObjectInMirrorView(m, o), 0);
    for (int32_t kind : {8, 9, 11}) {
        Scene.ObjTable[m].Kind = kind;
        EXPECT_EQ(CheckObjectInMirrorView(m, o), 1) << kind;
    }
}

TEST_F(ViewPredicates, ObjectsBehindASeeThroughSphereShowThroughIt) {
    const int32_t m = Sphere(0, 0, 20, 3);
    const int32_t behind = Sphere(0, 0, 30, 1);
    const int32_t inFront = Sphere(0, 0, 10, 1);
    const int32_t floor = FloorY(-50, 50, -10, 0, 100, 1);
    const int32_t ceilingBelow = FloorY(-50, 50, -10, 0, 100, -1);
    Prepare();
    EXPECT_EQ(CheckObjectInMirrorView(m, behind), 1);
    EXPECT_EQ(CheckObjectInMirrorView(m, inFront), 0);
    // A floor below the sphere faces it; a plane facing down there does not.
    EXPECT_EQ(CheckObjectInMirrorView(m, floor), 1);
    EXPECT_EQ(CheckObjectInMirrorView(m, ceilingBelow), 0);
}

TEST_F(ViewPredicates, ObjectsSeenInAFloorMirror) {
    // A mirror floor at file y -5 in front of the camera.
    const int32_t mirror = FloorY(-10, 10, -5, 5, 30, 1);
    const int32_t above = Sphere(0, 0, 20, 1);
    const int32_t farAside = Sphere(100, 0, 20, 1);
    const int32_t below = Sphere(0, -20, 20, 1);
    Prepare();
    SetupPlaneCutBoxes(1, &mirror, view.width, view.height, 4, 4);
    EXPECT_EQ(CheckObjectInPlaneMirror(mirror, above), 1);
    EXPECT_EQ(CheckObjectInPlaneMirror(mirror, farAside), 0);
    EXPECT_EQ(CheckObjectInPlaneMirror(mirror, below), 0);
    // Not a plane mirror: nothing to decide.
    EXPECT_EQ(CheckObjectInPlaneMirror(above, farAside), 1);
}

TEST_F(ViewPredicates, ShadowOfAnObjectBehindTheCamera) {
    const int32_t object = Sphere(0, 0, -5, 1);
    const int32_t ahead = Light(0, 0, 10, 20);
    const int32_t behind = Light(0, 0, -20, 30);
    Prepare();
    ASSERT_EQ(CheckObjectInView(object), 0);
    // Lit from in front, the shadow runs further back; lit from behind, it
    // falls forwards into the view.
    EXPECT_EQ(CheckObjectShadowInView(object, ahead), 0);
    EXPECT_EQ(CheckObjectShadowInView(object, behind), 1);
}

TEST_F(ViewPredicates, LightSideOfAnInterpolatedEdgePlane) {
    const int32_t centre = Light(0, 0, 10, 20);
    const int32_t left = Light(-1, 0, 10, 20);
    FinishObjects();
    // Half-way between rows 6 and 8: the plane x = 0, inner side x >= 0.
    EXPECT_EQ(CheckLightSideOfEdgePlane(centre, 2, 0, 0.5f, 0), 1);
    EXPECT_EQ(CheckLightSideOfEdgePlane(left, 2, 0, 0.5f, 0), 0);
    // The flag turns the plane round.
    EXPECT_EQ(CheckLightSideOfEdgePlane(left, 0, 2, 0.5f, 1), 1);
    // An area light needs every node strictly inside.
    Scene.LightTable[centre].NodeCount = 2;
    Scene.LightTable[centre].NodeX[1] = 1;
    EXPECT_EQ(CheckLightSideOfEdgePlane(centre, 2, 0, 0.5f, 0), 0);
}

TEST_F(ViewPredicates, ObjectOnTheInnerSideOfARow) {
    const int32_t right = Sphere(5, 0, 10, 1);
    const int32_t left = Sphere(-5, 0, 10, 1);
    Prepare();
    // Row 20 is (1, 0, 1): the side x > -z.
    EXPECT_EQ(CheckObjectOnViewRowSide(right, 1.0f, 20), 1);
    EXPECT_EQ(CheckObjectOnViewRowSide(left, 1.0f, 20), 1);
    Scene.ObjTable[left].MinX = -30, Scene.ObjTable[left].MaxX = -20;
    EXPECT_EQ(CheckObjectOnViewRowSide(left, 1.0f, 20), 0);
}

TEST_F(ViewPredicates, ScreenSpanOfASphere) {
    const int32_t s = Sphere(0, 0, 10, 1);
    Prepare();
    // Box corners x / z = +-1/9: columns 284.4 .. 355.6; rows 204.4 .. 275.6.
    CalcObjectScreenSpan(s, 640, ScreenAxisColumns);
    CalcObjectScreenSpan(s, 480, ScreenAxisRows);
    EXPECT_EQ(ViewPlane.ObjColumnSpan[s].First, 285);
    EXPECT_EQ(ViewPlane.ObjColumnSpan[s].Last, 355);
    EXPECT_EQ(ViewPlane.ObjRowSpan[s].First, 205);
    EXPECT_EQ(ViewPlane.ObjRowSpan[s].Last, 275);
    EXPECT_EQ(ViewPlane.ObjColumnSpanValid[s], 1);
    EXPECT_EQ(ViewPlane.ObjRowSpanValid[s], 1);
}

TEST_F(ViewPredicates, ScreenSpanEdges) {
    const int32_t s = Sphere(0, 0, 10, 1);
    const int32_t high = Sphere(0, 20, 10, 1);  // wholly above the screen
    const int32_t anchor = AddPointObject(Scene, {0, 0, 10});
    Prepare();
    CalcObjectScreenSpan(s, 1, ScreenAxisRows);
    EXPECT_EQ(ViewPlane.ObjRowSpan[s].First, 1);
    EXPECT_EQ(ViewPlane.ObjRowSpan[s].Last, 0);
    CalcObjectScreenSpan(high, 480, ScreenAxisRows);
    EXPECT_EQ(ViewPlane.ObjRowSpan[high].First, 480);
    CalcObjectScreenSpan(anchor, 640, ScreenAxisColumns);
    EXPECT_EQ(ViewPlane.ObjColumnSpan[anchor].First, 0);
    EXPECT_EQ(ViewPlane.ObjColumnSpan[anchor].Last, 640);
}

TEST_F(ViewPredicates, PointsProjectToTheirScreenIndex) {
    struct Case {
        int32_t limit, axis;
        float x, y, z;  // y held negated, as for lights
        int32_t expected;
    };
    const Case cases[] = {
        {640, ScreenAxisColumns, 0, 0, 10, 320},
        {640, ScreenAxisColumns, 3.3f, 0, 10, 214},   // 640 (0.5 - 0.165) = 214.4
        {640, ScreenAxisColumns, -3.3f, 0, 10, 425},  // 425.6
        {480, ScreenAxisRows, 0, -2.9f, 10, 332},     // 480 (0.5 + 0.19333) = 332.8
        {480, ScreenAxisRows, 0, 2.9f, 10, 147},      // 147.2
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProjectPointToScreen(c.limit, c.axis, c.x, c.y, c.z), c.expected)
            << c.x << " " << c.y << " " << c.z;
    }
}

}  // namespace
}  // namespace preselectfixture

namespace preselectfixture {
namespace {

// Every grid pixel whose view ray (the negated line ray of LineTable) passes
// through a sphere lies inside the sphere's screen spans, and the sphere is
// visible: the spans and the view test agree with the rays the passes trace,
// in a turned view as well.
using preselect::Dot;
using preselect::Length2;
using preselect::Point;

class SpansAgainstRays : public PreselectTest, public ::testing::WithParamInterface<View> {};

TEST_P(SpansAgainstRays, PixelsWhoseRaysMeetASphereLieInItsSpans) {
    view = GetParam();
    SetView(view);
    for (int32_t i = 0; i < 49; ++i) {
        const float x = static_cast<float>(i % 7 - 3) * 9.0f + view.camX;
        const float y = static_cast<float>(i / 7 - 3) * 6.0f - view.camY;
        Sphere(x, y, view.camZ + 40.0f + static_cast<float>(i % 5), 1.5f);
    }
    Config.checkvisibles = 0;
    Prepare();
    const std::vector<int32_t> visible = VisibleList();
    int32_t pixelsChecked = 0;
    for (int32_t row = 0; row < view.height; row += 8) {
        for (int32_t column = 0; column < view.width; column += 8) {
            const float s = static_cast<float>(column) / static_cast<float>(view.width);
            const Point d{-(LineTable.LineRayX[row] + LineTable.LineDeltaX[row] * s),
                          -(LineTable.LineRayY[row] + LineTable.LineDeltaY[row] * s),
                          -(LineTable.LineRayZ[row] + LineTable.LineDeltaZ[row] * s)};
            for (int32_t o = 0; o < Scene.ObjCount; ++o) {
                const ObjRecord& r = Scene.ObjTable[o];
                // The sphere's centre relative to the camera, the file's y.
                const Point c{r.PosX - view.camX, view.camY + r.PosY, r.PosZ - view.camZ};
                const float t = Dot(c, d) / Dot(d, d);
                const Point miss{c.x - d.x * t, c.y - d.y * t, c.z - d.z * t};
                if (t <= 0.0f || Length2(miss) >= r.Radius2) continue;
                ++pixelsChecked;
                ASSERT_TRUE(Contains(visible, o)) << o << " at " << column << ", " << row;
                const ScreenSpan columns = ViewPlane.ObjColumnSpan[o];
                const ScreenSpan rows = ViewPlane.ObjRowSpan[o];
                EXPECT_LE(columns.First, column) << o;
                EXPECT_GE(columns.Last, column) << o;
                EXPECT_LE(rows.First, row) << o;
                EXPECT_GE(rows.Last, row) << o;
            }
        }
    }
    EXPECT_GT(pixelsChecked, 200);
}

View Turned(float heading, float pitch, float bank) {
    View v;
    v.camX = 3, v.camY = -2, v.camZ = -5;
    v.heading = heading, v.pitch = pitch, v.bank = bank;
    return v;
}

INSTANTIATE_TEST_SUITE_P(Views, SpansAgainstRays,
                         ::testing::Values(View{}, Turned(0, 0, 0), Turned(8, 0, 0),
                                           Turned(0, 6, 0), Turned(0, 0, 10), Turned(5, -4, 7)));

}  // namespace
}  // namespace preselectfixture
