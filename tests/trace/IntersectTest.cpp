// View-ray intersection: every kind against hits worked out by hand (with
// the y orientation of each kind), the plane and polygon sidedness rules,
// holes, cut-aways, and the primary routines (prepared camera terms) against
// the reflected-ray routines (terms from the origin).

#include <array>
#include <functional>
#include <random>
#include <set>
#include <utility>

#include "TraceFixture.h"

namespace {

using tracefix::Aim;
using tracefix::TraceTest;
using tracefix::Vec;

struct HitCase {
    const char* name;
    std::function<void()> build;  // object 0 is the one expected to be hit
    Vec camera;
    Vec direction;  // ordinary orientation
    bool hit;
    Vec point = {};  // ordinary
    float d2 = 0;
};

int32_t Sphere(Vec fileCentre, float r, float cutDist = 1.0f) {
    const int32_t n = AddSphereObject(Scene, {fileCentre.x, fileCentre.y, fileCentre.z}, {0, 0, 0},
                                      r, 0, KindSphere, 0, 0, 1);
    Scene.ObjTable[n].CutDist = cutDist;
    return n;
}

int32_t Plane(int32_t kind, BoxBounds box, Point3 fileNormal) {
    return AddBoundedPrimitive(Scene, box, 0, box, kind, 0, 0, fileNormal, {0, 0, 1, 1}, 1, false);
}

int32_t Cylinder(int32_t kind, Point3 pos, float r, BoxBounds bounds, float cutDist = 1.0f) {
    const int32_t n =
        AddTypedPrimitive(Scene, pos, {0, 0, 0}, r, 0, kind, 0, 0, bounds, {0, 0, 1, 1});
    Scene.ObjTable[n].CutDist = cutDist;
    return n;
}

int32_t Triangle(Point3 a, Point3 b, Point3 c) {
    const Point3 corners[3] = {a, b, c};
    return AddTriangleObject(Scene, KindTriangle, 0, 0, 0, 0, corners, -1);
}

// A quad placed as the mesh motion places its faces (which gives it its
// projection data), file corners.
int32_t Quad(Point3 a, Point3 b, Point3 c, Point3 d) {
    const Point3 none[4] = {};
    const int32_t n = AddQuadObject(Scene, KindQuad, 0, 0, 0, 0, none, -1);
    const Point3 corners[4] = {a, b, c, d};
    CheckObjectMoved(Scene, n, corners, 4);
    return n;
}

// A piece through z = x + 10 (scene file), y 0..4, whose facing normal points
// to -z and +x: the camera at the origin sees its front.
int32_t DiagonalPiece() {
    const Point3 corners[4] = {{0, 0, 10}, {4, 0, 14}, {4, 4, 14}, {0, 4, 10}};
    return AddCornerPrimitive(Scene, KindDiagonal, 0, 0, 0, 0, corners);
}

int32_t Disc(float cutDist) {
    // x -2..2 and z 9..11 at ordinary y 0: inside when x^2/4 + (z - 10)^2 < 1.
    const int32_t n = Plane(KindDiscY, {-2, 2, 0, 0, 9, 11}, {0, 1, 0});
    Scene.ObjTable[n].CutDist = cutDist;
    return n;
}

const float kRoot2 = std::sqrt(2.0f);

std::vector<HitCase> HitCases() {
    return {
        // A sphere at file y 7 sits at ordinary y -7: the camera must be there too.
        {"sphere",
         [] {
             Sphere({0, 7, 10}, 2);
         },
         {0, -7, 0},
         {0, 0, 1},
         true,
         {0, -7, 8},
         64},
        {"sphere, other y sign",
         [] {
             Sphere({0, 7, 10}, 2);
         },
         {0, 7, 0},
         {0, 0, 1},
         false},
        {"sphere seen from inside",
         [] {
             Sphere({0, 0, 0}, 5, -1);
         },
         {0, 0, 0},
         {0, -1, 0},
         true,
         {0, -5, 0},
         25},
        {"sphere behind the camera",
         [] {
             Sphere({0, 0, -10}, 2);
         },
         {0, 0, 0},
         {0, 0, 1},
         false},
        {"ellipsoid along z",
         [] {
             AddEllipsoidObject(Scene, {0, 7, 10}, {0, 0, 0}, 2, {1, 0.5f, 0.5f}, 0, KindEllipsoid,
                                0, 0, {4, 2, 2});
         },
         {0, -7, 0},
         {0, 0, 1},
         true,
         {0, -7, 10 - kRoot2},
         (10 - kRoot2) * (10 - kRoot2)},
        {"ellipsoid along x",
         [] {
             AddEllipsoidObject(Scene, {0, 7, 10}, {0, 0, 0}, 2, {1, 0.5f, 0.5f}, 0, KindEllipsoid,
                                0, 0, {4, 2, 2});
         },
         {-10, -7, 10},
         {1, 0, 0},
         true,
         {-2, -7, 10},
         64},
        {"floor from above",
         [] {
             Plane(KindPlaneY, {-10, 10, 0, 0, -10, 20}, {0, 1, 0});
         },
         {0, -5, 0},
         {0, 1, 1},
         true,
         {0, 0, 5},
         50},
        {"floor from below (primary rays see both sides)",
         [] {
             Plane(KindPlaneY, {-10, 10, 0, 0, -10, 20}, {0, 1, 0});
         },
         {0, 5, 0},
         {0, -1, 1},
         true,
         {0, 0, 5},
         50},
        {"floor through the eye",
         [] {
             Plane(KindPlaneY, {-10, 10, 0, 0, -10, 20}, {0, 1, 0});
         },
         {0, 0, 0},
         {0, 1, 1},
         false},
        {"floor outside its box",
         [] {
             Plane(KindPlaneY, {-10, 10, 0, 0, -10, 4}, {0, 1, 0});
         },
         {0, -5, 0},
         {0, 1, 1},
         false},
        {"left wall",
         [] {
             Plane(KindPlaneX, {-5, -5, -10, 10, -10, 10}, {1, 0, 0});
         },
         {0, 0, 0},
         {-1, 0, 0},
         true,
         {-5, 0, 0},
         25},
        {"left wall through the eye",
         [] {
             Plane(KindPlaneX, {-5, -5, -10, 10, -10, 10}, {1, 0, 0});
         },
         {-5, 0, 0},
         {-1, 0, 0},
         true,
         {-5, 0, 0},
         0},
        {"back wall, box edge inclusive",
         [] {
             Plane(KindPlaneZ, {-10, 10, -10, 10, 10, 10}, {0, 0, -1});
         },
         {0, 0, 0},
         {0, 1, 1},
         true,
         {0, 10, 10},
         200},
        {"back wall, oblique",
         [] {
             Plane(KindPlaneZ, {-10, 10, -10, 10, 10, 10}, {0, 0, -1});
         },
         {0, 0, 0},
         {1, 0, 2},
         true,
         {5, 0, 10},
         125},
        {"cylinder along y",
         [] {
             Cylinder(KindCylinderY, {0, 0, 10}, 1, {-1, 1, -2, 2, 9, 11});
         },
         {0, 0, 0},
         {0, 1, 5},
         true,
         {0, 1.8f, 9},
         81 + 1.8f * 1.8f},
        {"cylinder along y, above its box",
         [] {
             Cylinder(KindCylinderY, {0, 0, 10}, 1, {-1, 1, -2, 2, 9, 11});
         },
         {0, 0, 0},
         {0, 1, 4},
         false},
        // The z cylinder keeps the file's y at its position (3) and its box
        // ordinary (-4..-2): it hangs above the camera.
        {"cylinder along z",
         [] {
             Cylinder(KindCylinderZ, {0, 3, 0}, 1, {-1, 1, -4, -2, -10, 10});
         },
         {0, 0, 0},
         {0, -1, 0},
         true,
         {0, -2, 0},
         4},
        {"cylinder along z, looking down",
         [] {
             Cylinder(KindCylinderZ, {0, 3, 0}, 1, {-1, 1, -4, -2, -10, 10});
         },
         {0, 0, 0},
         {0, 1, 0},
         false},
        {"cylinder along x",
         [] {
             Cylinder(KindCylinderX, {0, 3, 5}, 1, {-10, 10, -4, -2, 4, 6});
         },
         {0, -3, 0},
         {0, 0, 1},
         true,
         {0, -3, 4},
         16},
        {"cylinder seen from inside",
         [] {
             Cylinder(KindCylinderY, {0, 0, 0}, 3, {-3, 3, -5, 5, -3, 3}, -1);
         },
         {0, 0, 0},
         {1, 0, 0},
         true,
         {3, 0, 0},
         9},
        // Half cylinders and open ends: the near root falls where the box cut
        // the cylinder away, and the ray meets the other wall from inside.
        {"half cylinder from its hollow side",
         [] {
             Cylinder(KindCylinderY, {0, 0, 10}, 1, {-1, 1, -2, 2, 10, 11});
         },
         {0, 0, 0},
         {0, 0, 1},
         true,
         {0, 0, 11},
         121},
        {"open tube, into its open end",
         [] {
             Cylinder(KindCylinderY, {0, 0, 10}, 1, {-1, 1, -2, 2, 9, 11});
         },
         {0, -5, 0},
         {0, 2.8f, 10},
         true,
         {0, -1.92f, 11},
         121 + 3.08f * 3.08f},
        {"inside half cylinder from its outer side",
         [] {
             Cylinder(KindCylinderY, {0, 0, 10}, 1, {-1, 1, -2, 2, 9, 10}, -1);
         },
         {0, 0, 0},
         {0, 0, 1},
         true,
         {0, 0, 9},
         81},
        {"inside half cylinder, its other wall behind the eye",
         [] {
             Cylinder(KindCylinderY, {0, 0, 0}, 3, {-3, 0, -5, 5, -3, 3}, -1);
         },
         {0, 0, 0},
         {1, 0, 0},
         false},
        {"disc centre", [] { Disc(1); }, {0, -5, 10}, {0, 1, 0}, true, {0, 0, 10}, 25},
        {"disc near its rim", [] { Disc(1); }, {1.9f, -5, 10}, {0, 1, 0}, true, {1.9f, 0, 10}, 25},
        {"disc box corner is outside the disc",
         [] { Disc(1); },
         {1.9f, -5, 10.5f},
         {0, 1, 0},
         false},
        {"ring keeps the corner",
         [] { Disc(0); },
         {1.9f, -5, 10.5f},
         {0, 1, 0},
         true,
         {1.9f, 0, 10.5f},
         25},
        {"ring drops the centre", [] { Disc(0); }, {0, -5, 10}, {0, 1, 0}, false},
        // File corners (0,0,10), (4,0,10), (0,4,10): ordinary y is negated.
        {"triangle",
         [] {
             Triangle({0, 0, 10}, {4, 0, 10}, {0, 4, 10});
         },
         {0, 0, 0},
         {1, -1, 10},
         true,
         {1, -1, 10},
         102},
        {"triangle from behind",
         [] {
             Triangle({0, 0, 10}, {4, 0, 10}, {0, 4, 10});
         },
         {1, -1, 20},
         {0, 0, -1},
         true,
         {1, -1, 10},
         100},
        {"triangle, other y sign",
         [] {
             Triangle({0, 0, 10}, {4, 0, 10}, {0, 4, 10});
         },
         {0, 0, 0},
         {1, 1, 10},
         false},
        {"diagonal piece from its front",
         [] { DiagonalPiece(); },
         {0, 0, 0},
         {2, -2, 12},
         true,
         {2, -2, 12},
         152},
        {"diagonal piece from behind", [] { DiagonalPiece(); }, {2, -2, 30}, {0, 0, -1}, false},
        // A square at z = 10: its box has no depth in z. File y 2 is ordinary -2.
        {"quad, oblique",
         [] {
             Quad({-5, -5, 10}, {5, -5, 10}, {5, 5, 10}, {-5, 5, 10});
         },
         {0, 0, 0},
         {1, -2, 10},
         true,
         {1, -2, 10},
         105},
        {"quad, past its corner",
         [] {
             Quad({-5, -5, 10}, {5, -5, 10}, {5, 5, 10}, {-5, 5, 10});
         },
         {0, 0, 0},
         {5.2f, -5.2f, 10},
         false},
        // Corner 3 on corner 0: only the first triangle is left.
        {"quad without a second triangle",
         [] {
             Quad({-5, -5, 10}, {5, -5, 10}, {5, 5, 10}, {-5, -5, 10});
         },
         {0, 0, 0},
         {-2, -2, 10},
         false},
        {"quad whose corners were never placed",
         [] {
             const Point3 c[4] = {{-5, -5, 10}, {5, -5, 10}, {5, 5, 10}, {-5, 5, 10}};
             AddQuadObject(Scene, KindQuad, 0, 0, 0, 0, c, -1);
         },
         {0, 0, 0},
         {0, 0, 1},
         false},
        {"anchor",
         [] {
             AddPointObject(Scene, {0, 0, 10});
         },
         {0, 0, 0},
         {0, 0, 1},
         false},
    };
}

TEST_F(TraceTest, PrimaryRayHitsEveryKindWhereWorkedOut) {
    for (const HitCase& c : HitCases()) {
        SCOPED_TRACE(c.name);
        ResetAll();
        ASSERT_TRUE(AllocRenderBuffers(tracefix::kWidth, tracefix::kHeight, tracefix::kWidth,
                                       tracefix::kHeight));
        FrameVars.ViewRange2 = 1.0e6f;
        c.build();
        tracefix::PlaceCamera(c.camera.x, c.camera.y, c.camera.z);
        Prepare();
        Candidates({0});
        const int32_t hit = Primary(c.direction);
        if (!c.hit) {
            EXPECT_EQ(hit, SampleMissed);
            EXPECT_EQ(Intersect.NearestDist2, FrameVars.ViewRange2);
            continue;
        }
        ASSERT_EQ(hit, 0);
        const Vec p = HitOf(0);
        EXPECT_NEAR(p.x, c.point.x, 1e-4f);
        EXPECT_NEAR(p.y, c.point.y, 1e-4f);
        EXPECT_NEAR(p.z, c.point.z, 1e-4f);
        EXPECT_NEAR(Intersect.NearestDist2, c.d2, 1e-3f * std::max(1.0f, c.d2));
        EXPECT_EQ(Intersect.NearestIndex, 0);
    }
}

TEST_F(TraceTest, SphereRootParameterIsKeptForTheMapping) {
    Sphere({0, 0, 10}, 2);
    Prepare();
    Primary({0, 0, 1});
    EXPECT_NEAR(Intersect.SphereRayT[0], 8.0f, 1e-5f);
    // A root behind the camera is still recorded, and no hit is made.
    tracefix::PlaceCamera(0, 0, 20);
    Prepare();
    EXPECT_EQ(Primary({0, 0, 1}), SampleMissed);
    EXPECT_NEAR(Intersect.SphereRayT[0], -12.0f, 1e-5f);
}

TEST_F(TraceTest, TriangleEdgesHaveATolerance) {
    Triangle({0, 0, 10}, {4, 0, 10}, {0, 4, 10});
    Prepare();
    struct Edge {
        float fileX, fileY;
        bool hit;
    } edges[] = {
        {2, 2, true},             // u + v = 1
        {2.004f, 2.004f, false},  // u + v = 1.002
        {0, 2, true},             // u = 0
        {-0.002f, 2, true},       // u = -0.0005, within the tolerance
        {-0.008f, 2, false},      // u = -0.002
        {1, 1, true},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(testing::Message() << e.fileX << ", " << e.fileY);
        const int32_t hit = Primary({e.fileX, -e.fileY, 10});
        EXPECT_EQ(hit, e.hit ? 0 : SampleMissed);
    }
    Primary({1, -1, 10});
    EXPECT_NEAR(Scene.ObjTable[0].HitU, 0.25f, 1e-5f);
    EXPECT_NEAR(Scene.ObjTable[0].HitV, 0.25f, 1e-5f);
}

// A tilted, uneven quad: corners at (s, t) = (0, 0), (4, 0), (5, 3), (-1, 4)
// of the file plane P0 + s A + t B. Where a point lies, and its coordinates
// in each triangle, follow from (s, t) alone: triangle (0, 1, 2) spans
// (4, 0) and (5, 3), triangle (0, 2, 3) spans (5, 3) and (-1, 4).
struct TiltedQuad {
    static constexpr Point3 P0{0, 0, 10}, A{1, 0, 0.5f}, B{0, 1, 0.25f};
    static Point3 At(float s, float t) {
        return {P0.x + s * A.x + t * B.x, P0.y + s * A.y + t * B.y, P0.z + s * A.z + t * B.z};
    }
    static int32_t Build() { return Quad(At(0, 0), At(4, 0), At(5, 3), At(-1, 4)); }
};

TEST_F(TraceTest, QuadsAreHitAsTheirTwoTriangles) {
    const int32_t quad = TiltedQuad::Build();
    Prepare();
    struct Case {
        float s, t;
        int32_t half;  // -1: missed
        float u = 0, v = 0;
    } cases[] = {
        {2, 0.5f, 0, (2 - 5 * 0.5f / 3) / 4, 0.5f / 3},
        {1, 2.5f, 1, (4 * 1 + 2.5f) / 23, (5 * 2.5f - 3 * 1) / 23},
        {2.5f, 1.5f, 0, 0, 0.5f},  // on the shared diagonal: the first triangle
        {0.2f, 3, 1, (0.8f + 3) / 23, (15 - 0.6f) / 23},
        {4.8f, 0.5f, -1},  // past the edge from corner 1 to 2
        {2, 3.8f, -1},     // past the edge from corner 2 to 3
        {-0.5f, 1, -1},    // past the edge from corner 3 to 0
        {2, -0.2f, -1},    // past the edge from corner 0 to 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << ", " << c.t);
        const Point3 p = TiltedQuad::At(c.s, c.t);
        const Vec ordinary{p.x, -p.y, p.z};
        for (int ray = 0; ray < 2; ++ray) {
            // The camera at the origin, then a reflected ray from a mirror
            // point beside it.
            const Vec from = ray == 0 ? Vec{0, 0, 0} : Vec{-3, 2, 1};
            const Vec d{ordinary.x - from.x, ordinary.y - from.y, ordinary.z - from.z};
            const int32_t hit = ray == 0 ? Primary(d) : Mirror(from, d, {quad});
            if (c.half < 0) {
                EXPECT_NE(hit, quad);
                continue;
            }
            ASSERT_EQ(hit, quad) << "ray " << ray;
            const ObjRecord& o = Scene.ObjTable[quad];
            EXPECT_EQ(o.SurfParam390, static_cast<float>(c.half));
            EXPECT_NEAR(o.HitU, c.u, 1e-4f);
            EXPECT_NEAR(o.HitV, c.v, 1e-4f);
            const Vec h = HitOf(quad);
            EXPECT_NEAR(h.x, ordinary.x, 1e-4f);
            EXPECT_NEAR(h.y, ordinary.y, 1e-4f);
            EXPECT_NEAR(h.z, ordinary.z, 1e-4f);
            EXPECT_NEAR(Intersect.NearestDist2, d.x * d.x + d.y * d.y + d.z * d.z, 1e-2f);
        }
    }
}

// Faces along an axis have boxes of no depth: every oblique ray over such a
// face must still meet it, on the face's plane exactly.
TEST_F(TraceTest, QuadsAlongTheAxesAreMetEverywhere) {
    const int32_t wall = Quad({-5, -5, 10}, {-5, 5, 10}, {5, 5, 10}, {5, -5, 10});
    const int32_t floor = Quad({-5, -3, 5}, {5, -3, 5}, {5, -3, 25}, {-5, -3, 25});
    Prepare();
    int32_t missed = 0;
    for (int32_t i = 0; i <= 20; ++i) {
        for (int32_t j = 0; j <= 20; ++j) {
            const float a = -4.9f + 0.49f * static_cast<float>(i);
            const float b = -4.9f + 0.49f * static_cast<float>(j);
            Candidates({wall});
            missed += Primary({a * 0.97f, b * 0.91f, 10}) != wall;
            Candidates({floor});
            // File y -3 is ordinary 3: the floor lies below the eye.
            missed += Primary({a, 3, 15 + b * 1.9f}) != floor;
        }
    }
    EXPECT_EQ(missed, 0);
}

TEST_F(TraceTest, HollowSideOfAHalfCylinderFacesTheEye) {
    // Seen past its cut-away near half, the far wall shows its inside: the
    // normal must face the camera (-z), not the cylinder's outside (+z).
    const int32_t half = Cylinder(KindCylinderY, {0, 0, 10}, 1, {-1, 1, -2, 2, 10, 11});
    Prepare();
    Candidates({half});
    ASSERT_EQ(Primary({0, 0, 1}), half);
    RayCalcSurfaceColor(half, SampleU);
    EXPECT_NEAR(Surface.SurfaceNormal[2], -1.0f, 1e-5f);
    // From beyond it the same wall is its near, outer side: the normal
    // faces that camera (+z).
    tracefix::PlaceCamera(0, 0, 20);
    Prepare();
    Candidates({half});
    ASSERT_EQ(Primary({0, 0, -1}), half);
    EXPECT_NEAR(HitOf(half).z, 11.0f, 1e-4f);
    RayCalcSurfaceColor(half, SampleU);
    EXPECT_NEAR(Surface.SurfaceNormal[2], 1.0f, 1e-5f);
}

// A floor or ceiling with see-through texels (the view-ray flag) has holes
// just as the walls do; its u runs along x and v along z.
TEST_F(TraceTest, ZeroTexelsOfAFloorWithTheViewRayFlagAreHoles) {
    const int32_t floor = Plane(KindPlaneY, {-10, 10, 2, 2, -10, 30}, {0, 1, 0});
    const int32_t cellar = Plane(KindPlaneY, {-50, 50, 6, 6, -10, 100}, {0, 1, 0});
    ObjRecord& f = Scene.ObjTable[floor];
    f.ViewRayFlag = 1;
    f.Tex = 3;
    f.TexScaleFixedX = f.TexScaleFixedZ = 65536.0f;  // one texel per unit
    // Texel column 0 and row 0 are holes; the others are solid.
    tracefix::TestTexture t = Solid(0x1234);
    for (int32_t k = 0; k < t.side; ++k) {
        t.texels[static_cast<size_t>(k * t.side)] = 0;
        t.texels[static_cast<size_t>(k)] = 0;
    }
    UseTexture(3, t);
    Prepare();
    Candidates({floor, cellar});
    // Oblique rays down to the floor at (x, 2, z): texel (x mod 8, z mod 8).
    EXPECT_EQ(Primary({0.5f, 2, 11.5f}), cellar);  // column 0
    EXPECT_EQ(Primary({3.5f, 2, 8.5f}), cellar);   // row 0 (z 8 wraps to 0)
    EXPECT_EQ(Primary({3.5f, 2, 11.5f}), floor);
    EXPECT_NEAR(HitOf(floor).x, 3.5f, 1e-4f);
    f.ViewRayFlag = 0;
    EXPECT_EQ(Primary({0.5f, 2, 11.5f}), floor);
}

TEST_F(TraceTest, NearestWinsAndTheFirstOfEqualDistances) {
    const int32_t far = Sphere({0, 0, 20}, 2);
    const int32_t a = Sphere({0, 0, 10}, 2);
    const int32_t b = Sphere({0, 0, 10}, 2);
    Prepare();
    Candidates({far, a, b});
    EXPECT_EQ(Primary({0, 0, 1}), a);
    EXPECT_EQ(Intersect.NearestIndex, 1);
    Candidates({far, b, a});
    EXPECT_EQ(Primary({0, 0, 1}), b);
    // Beyond the view range nothing is hit.
    FrameVars.ViewRange2 = 63.0f;
    EXPECT_EQ(Primary({0, 0, 1}), SampleMissed);
}

TEST_F(TraceTest, PrimaryRaysTestOnlyObjectsWhoseColumnsHoldThePixel) {
    Sphere({0, 0, 10}, 2);
    Prepare();
    ViewPlane.ObjColumnSpan[0] = {10, 20};
    EXPECT_EQ(Primary({0, 0, 1}, 9), SampleMissed);
    EXPECT_EQ(Primary({0, 0, 1}, 10), 0);
    EXPECT_EQ(Primary({0, 0, 1}, 20), 0);
    EXPECT_EQ(Primary({0, 0, 1}, 21), SampleMissed);
}

TEST_F(TraceTest, ZeroTexelsOfAWallWithTheViewRayFlagAreHoles) {
    const int32_t wall = Plane(KindPlaneZ, {-10, 10, -10, 10, 10, 10}, {0, 0, -1});
    const int32_t back = Plane(KindPlaneZ, {-10, 10, -10, 10, 20, 20}, {0, 0, -1});
    ObjRecord& w = Scene.ObjTable[wall];
    w.ViewRayFlag = 1;
    w.Tex = 3;
    w.TexScaleFixedX = w.TexScaleFixedY = 65536.0f;  // one texel per unit
    // Texel column 0 is a hole, the others are solid.
    tracefix::TestTexture t = Solid(0x1234);
    for (int32_t row = 0; row < t.side; ++row) t.texels[static_cast<size_t>(row * t.side)] = 0;
    UseTexture(3, t);
    Prepare();
    Candidates({wall, back});
    EXPECT_EQ(Primary({0.5f, 0.5f, 10}), back);  // x 0.5: texel column 0
    EXPECT_EQ(Primary({1.5f, 0.5f, 10}), wall);
    w.ViewRayFlag = 0;
    EXPECT_EQ(Primary({0.5f, 0.5f, 10}), wall);
}

TEST_F(TraceTest, AFloorIsCutAwayInsideItsCutter) {
    const int32_t floor = Plane(KindPlaneY, {-10, 10, 0, 0, -10, 20}, {0, 1, 0});
    const int32_t cellar = Plane(KindPlaneY, {-10, 10, 5, 5, -10, 20}, {0, 1, 0});
    const int32_t cutter = Sphere({0, 0, 5}, 2);  // file y 0: centred on the floor
    Scene.ObjTable[floor].ExcludeMode = 2;
    Scene.ObjTable[cutter].ExcludeMode = 1;
    tracefix::PlaceCamera(0, -5, 0);
    Prepare();
    SetupExcludeTable();
    Candidates({floor, cellar});
    EXPECT_EQ(Primary({0, 1, 1}), cellar);  // floor point (0, 0, 5) lies in the sphere
    EXPECT_EQ(Primary({0, 1, 2}), floor);   // (0, 0, 10) does not
}

TEST_F(TraceTest, ReflectedRaysSeePlanesOnlyFromTheirFront) {
    const int32_t floor = Plane(KindPlaneY, {-10, 10, 0, 0, -10, 20}, {0, 1, 0});
    Prepare();
    EXPECT_EQ(Mirror({0, -5, 0}, {0, 1, 1}, {floor}), floor);
    EXPECT_NEAR(Intersect.NearestDist2, 50.0f, 1e-3f);
    // From below the floor (its back) the reflected ray passes.
    EXPECT_EQ(Mirror({0, 5, 0}, {0, -1, 1}, {floor}), SampleMissed);
    // A wall facing +x is met from the right only.
    const int32_t wall = Plane(KindPlaneX, {-5, -5, -10, 10, -10, 10}, {1, 0, 0});
    EXPECT_EQ(Mirror({0, 0, 0}, {-1, 0, 0}, {wall}), wall);
    EXPECT_EQ(Mirror({-10, 0, 0}, {1, 0, 0}, {wall}), SampleMissed);
    // A limit shorter than the way to the wall hides it.
    EXPECT_EQ(Mirror({0, 0, 0}, {-1, 0, 0}, {wall}, 24.0f), SampleMissed);
}

TEST_F(TraceTest, ReflectedRaysSeeTwoSidedPlanesFromBehind) {
    const int32_t floor = Plane(KindPlaneY, {-10, 10, 0, 0, -10, 20}, {0, 1, 0});
    const int32_t wall = Plane(KindPlaneX, {-5, -5, -10, 10, -10, 10}, {1, 0, 0});
    Scene.ObjTable[floor].TwoSided = 1;
    Scene.ObjTable[wall].TwoSided = 1;
    Prepare();
    EXPECT_EQ(Mirror({0, 5, 0}, {0, -1, 1}, {floor}), floor);
    EXPECT_NEAR(Intersect.NearestDist2, 50.0f, 1e-3f);
    EXPECT_EQ(Mirror({-10, 0, 0}, {1, 0, 0}, {wall}), wall);
    EXPECT_EQ(Mirror({0, -5, 0}, {0, 1, 1}, {floor}), floor);  // and still from the front
}

TEST_F(TraceTest, ReflectedRaysKeepToTheMirrorBoxOfTheirBlock) {
    const int32_t s = Sphere({0, 0, 10}, 2);
    Prepare();
    ASSERT_EQ(Mirror({0, 0, 0}, {0, 0, 1}, {s}), s);
    RenderPass.MirrSeenBox[s] = {8, 12, 4, 16};  // top, bottom, left, right
    Aim({0, 0, 1});
    const struct {
        int32_t column, line;
        bool inside;
    } cases[] = {{4, 8, true}, {16, 12, true}, {3, 8, false}, {4, 13, false}, {17, 10, false}};
    for (const auto& c : cases) {
        Intersect.NearestDist2 = 1.0e6f;
        RayIntersectMirrorPass2(c.column, c.line);
        EXPECT_EQ(RayVars.MirrHitObj, c.inside ? s : SampleMissed) << c.column << ", " << c.line;
    }
}

TEST_F(TraceTest, PassOneMirrorRayUsesTheMirrorsListAndTheRangeLeft) {
    const int32_t mirror = Plane(KindPlaneY, {-10, 10, 0, 0, -10, 20}, {0, 1, 0});
    const int32_t ball = Sphere({0, 5, 10}, 1);  // ordinary y -5, above the floor
    Prepare();
    Preselect.MirrObjList[mirror][0] = ball;
    Preselect.MirrObjCount[mirror] = 1;
    RayVars.HitObj = mirror;
    Intersect.MirrRayOrigin[0] = 0, Intersect.MirrRayOrigin[1] = 0, Intersect.MirrRayOrigin[2] = 10;
    Aim({0, -1, 0});
    FrameVars.ViewRange = 10.0f;
    RayVars.PrimaryHitDist = 4.0f;  // 2 units used: 8 left, the ball is 4 away
    RayIntersectMirror();
    EXPECT_EQ(RayVars.MirrHitObj, ball);
    EXPECT_EQ(Intersect.MirrCandList, Preselect.MirrObjList[mirror]);
    EXPECT_NEAR(Intersect.NearestDist2, 16.0f, 1e-3f);
    RayVars.PrimaryHitDist = 49.0f;  // 3 left
    Aim({0, -1, 0});
    RayIntersectMirror();
    EXPECT_EQ(RayVars.MirrHitObj, SampleMissed);
}

// Pass 1 rejects a mirror's planes, polygons and cylinders four at a time from a table
// of its list; what it finds must be what the candidate-by-candidate walk of
// pass 2 finds, to the bit, over a list of every kind whose groups do not
// fill whole lanes. Kept open, the table follows the pass it was built in.
TEST_F(TraceTest, PassOneMirrorTableFindsWhatTheFullWalkFinds) {
    const int32_t mirror = Plane(KindPlaneY, {-40, 40, 30, 30, -40, 40}, {0, 1, 0});
    std::vector<int32_t> list;
    for (int i = 0; i < 5; ++i) {
        const float f = static_cast<float>(i);
        list.push_back(Plane(KindPlaneY, {-8 + f, 6 + f, 2 * f - 6, 2 * f - 6, -5, 9 + f},
                             {0, i % 2 ? 1.0f : -1.0f, 0}));
        list.push_back(Plane(KindPlaneX, {3 * f - 7, 3 * f - 7, -6, 5 + f, -8, 7}, {1, 0, 0}));
        list.push_back(Plane(KindPlaneZ, {-9, 4 + f, -5 + f, 6, 4 * f - 9, 4 * f - 9}, {0, 0, -1}));
        Scene.ObjTable[list.back()].TwoSided = i % 2;
    }
    list.push_back(Disc(1.0f));
    list.push_back(Sphere({2, 1, 3}, 1.5f));
    list.push_back(Cylinder(KindCylinderY, {-3, 0, -2}, 1, {-4, -2, -3, 3, -3, -1}));
    list.push_back(Cylinder(KindCylinderZ, {1, -2, 0}, 1.5f, {-0.5f, 2.5f, 0.5f, 3.5f, -6, 6}));
    list.push_back(Cylinder(KindCylinderX, {0, 3, 2}, 1, {-5, 5, -4, -2, 1, 3}, -1.0f));
    list.push_back(Triangle({-5, -5, 4}, {6, -4, 2}, {0, 6, 6}));
    list.push_back(Triangle({-6, 2, -5}, {5, 3, -6}, {1, -5, -4}));
    list.push_back(DiagonalPiece());
    list.push_back(Quad({-3, -3, -7}, {3, -3, -7}, {3, 3, -8}, {-3, 3, -8}));
    Prepare();
    FrameVars.ViewRange = 100.0f;
    RayVars.PrimaryHitDist = 4.0f;
    const float limit2 = (100.0f - 2.0f) * (100.0f - 2.0f);

    // The whole list, and a few kinds the planes would mostly hide.
    const size_t disc = 15, diagonal = 22, quad = 23;
    const std::vector<int32_t> few = {list[disc], list[0], list[diagonal], list[quad], list[1]};
    Scene.ObjTable[list[disc]].TwoSided = 1;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    std::set<int32_t> kindsMet;
    for (const std::vector<int32_t>* candidates : {&std::as_const(list), &few}) {
        std::copy(candidates->begin(), candidates->end(), Preselect.MirrObjList[mirror]);
        Preselect.MirrObjCount[mirror] = static_cast<int32_t>(candidates->size());
        int32_t hits = 0;
        for (int i = 0; i < 2000; ++i) {
            const float z = candidates == &few ? 3.0f : 0.0f;  // nearer the disc
            const Vec origin{4 * spread(random), 4 * spread(random), z + 4 * spread(random)};
            const Vec d{spread(random), spread(random), spread(random)};
            const int32_t walked = Mirror(origin, d, *candidates, limit2);
            const float walkedD2 = Intersect.NearestDist2;
            const Vec walkedHit = walked >= 0 ? HitOf(walked) : Vec{};
            RayVars.HitObj = mirror;
            Aim(d);
            RayIntersectMirror();
            ASSERT_EQ(RayVars.MirrHitObj, walked) << i;
            ASSERT_EQ(Intersect.NearestDist2, walkedD2) << i;
            if (walked < 0) continue;
            ++hits;
            kindsMet.insert(Scene.ObjTable[walked].Kind);
            const Vec hit = HitOf(walked);
            EXPECT_EQ(hit.x, walkedHit.x);
            EXPECT_EQ(hit.y, walkedHit.y);
            EXPECT_EQ(hit.z, walkedHit.z);
        }
        EXPECT_GT(hits, 200);
    }
    std::set<int32_t> kinds;
    for (const int32_t n : list) kinds.insert(Scene.ObjTable[n].Kind);
    EXPECT_EQ(kindsMet, kinds);
    std::copy(list.begin(), list.end(), Preselect.MirrObjList[mirror]);
    Preselect.MirrObjCount[mirror] = static_cast<int32_t>(list.size());

    // Towards the z plane at file z -9 (index 2) from in front of it.
    const int32_t wall = list[2];
    Intersect.MirrRayOrigin[0] = 0, Intersect.MirrRayOrigin[1] = 0,
    Intersect.MirrRayOrigin[2] = -12;
    RayVars.HitObj = mirror;
    OpenMirrorTables();
    Aim({0, 0, 1});
    RayIntersectMirror();
    EXPECT_EQ(RayVars.MirrHitObj, wall);
    CloseMirrorTables();
    Scene.ObjTable[wall].MinX = 40.0f, Scene.ObjTable[wall].MaxX = 50.0f;  // moved aside
    OpenMirrorTables();
    Aim({0, 0, 1});
    RayIntersectMirror();
    EXPECT_NE(RayVars.MirrHitObj, wall);
    CloseMirrorTables();
}

// Pass 2 tests the axis planes of a long chunk list four at a time from a
// table of the list, pass 1 one by one: both must pick the same object at
// the same distance and leave the same hit point, with holes in cut-out
// planes, discs, column spans, equal distances and the other kinds mixed in.
// The holes of every plane axis are looked up by the table too: a pattern
// that tells u from v, a texture number outside the table (holes only), and
// a scale that takes the fixed-point texel coordinates past the int32 range.
// A table lives for one pass 2 only.
TEST_F(TraceTest, PassTwoPlaneTableFindsWhatPassOneFinds) {
    tracefix::TestTexture texture = Solid(0x1234);
    for (int32_t k = 0; k < texture.side; k += 2) {
        for (int32_t j = 0; j < texture.side; ++j) {
            texture.texels[static_cast<size_t>(j * texture.side + k)] = 0;
        }
    }
    UseTexture(3, texture);
    tracefix::TestTexture slanted = Solid(0x4321, 16);
    for (int32_t row = 0; row < slanted.side; ++row) {
        for (int32_t k = 0; k < slanted.side; ++k) {
            if ((k + 3 * row) % 5 < 2)
                slanted.texels[static_cast<size_t>(row * slanted.side + k)] = 0;
        }
    }
    UseTexture(4, slanted);
    std::vector<int32_t> list;
    for (int i = 0; i < 4; ++i) {
        const float f = static_cast<float>(i);
        list.push_back(Plane(KindPlaneZ, {-6 - f, 6, -5, 5 + f, 8 + 3 * f, 8 + 3 * f}, {0, 0, -1}));
        list.push_back(Plane(KindPlaneX, {4 + f, 4 + f, -6, 6, 2, 30}, {-1, 0, 0}));
        list.push_back(Plane(KindPlaneY, {-8, 8, 3 + f, 3 + f, 1, 25 + f}, {0, 1, 0}));
        ObjRecord& o = Scene.ObjTable[list[list.size() - 3]];
        o.ViewRayFlag = i % 2, o.Tex = 3;
        o.TexScaleFixedX = o.TexScaleFixedY = 65536.0f;
        ObjRecord& wall = Scene.ObjTable[list[list.size() - 2]];
        wall.ViewRayFlag = 1, wall.Tex = 4;
        wall.TexAddU = 0.25f * f, wall.TexAddV = -0.5f;
        wall.TexScaleFixedZ = 65536.0f, wall.TexScaleFixedY = 2 * 65536.0f;
        ObjRecord& floor = Scene.ObjTable[list.back()];
        floor.ViewRayFlag = 1, floor.Tex = i == 3 ? MaxTextures + 4 : 4;
        floor.TexAddU = 0.5f, floor.TexAddV = f;
        floor.TexScaleFixedX = 3 * 65536.0f;
        floor.TexScaleFixedZ = i == 2 ? 4e4f * 65536.0f : 65536.0f;
    }
    list.push_back(Plane(KindPlaneZ, {-6, 6, -5, 5, 8, 8}, {0, 0, -1}));  // as far as the first
    list.push_back(Disc(1.0f));
    list.push_back(Sphere({1, 0, 12}, 1.5f));
    list.push_back(Triangle({-5, -5, 14}, {6, -4, 12}, {0, 6, 16}));
    list.push_back(Cylinder(KindCylinderY, {-2, 0, 13}, 1, {-3, -1, -4, 4, 12, 14}));
    Prepare();
    for (size_t k = 0; k < list.size(); k += 3) ViewPlane.ObjColumnSpan[list[k]] = {4, 12};

    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-0.9f, 0.9f);
    std::uniform_int_distribution<int32_t> columns(0, 16);
    int32_t hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const Vec d{spread(random), spread(random), 1.0f};
        const int32_t column = columns(random);
        Candidates(list);
        const int32_t first = Primary(d, column);
        const float firstD2 = Intersect.NearestDist2;
        const Vec firstHit = first >= 0 ? HitOf(first) : Vec{};
        Aim(d);
        std::copy(RayVars.RayDir, RayVars.RayDir + 3, RayVars.RayVector);
        RayVars.RayInvLength = 1.0f;
        RayIntersectPrimaryPass2(column);
        ASSERT_EQ(RayVars.HitObj, first < 0 ? SampleNone : first) << i;
        ASSERT_EQ(Intersect.NearestDist2, firstD2) << i;
        if (first < 0) continue;
        ++hits;
        const Vec hit = HitOf(first);
        EXPECT_EQ(hit.x, firstHit.x);
        EXPECT_EQ(hit.y, firstHit.y);
        EXPECT_EQ(hit.z, firstHit.z);
    }
    EXPECT_GT(hits, 500);

    // Pass 1 with its tables open walks the list through a table of it.
    // Each run reorders its list after a hit as pass 1 does and lays it anew
    // every 50 rays, as for the next grid line; a list with an entry that is
    // no object is walked as it is.
    struct Seen {
        int32_t hit, index;
        float d2;
        Vec point;
    };
    std::vector<std::pair<Vec, int32_t>> rays;
    for (int i = 0; i < 1000; ++i)
        rays.push_back({{spread(random), spread(random), 1.0f}, columns(random)});
    const auto passOne = [&](const std::vector<int32_t>& laid) {
        std::vector<Seen> seen;
        Candidates(laid);
        for (size_t k = 0; k < rays.size(); ++k) {
            if (k % 50 == 0) std::copy(laid.begin(), laid.end(), RenderPass.CurChunkList);
            const int32_t hit = Primary(rays[k].first, rays[k].second);
            seen.push_back({hit, Intersect.NearestIndex, Intersect.NearestDist2,
                            hit >= 0 ? HitOf(hit) : Vec{}});
            MoveToFront(Intersect.NearestIndex, RenderPass.CurChunkList);
        }
        return seen;
    };
    std::vector<int32_t> withStray = list;
    withStray.insert(withStray.begin() + 3, -1);
    for (const std::vector<int32_t>* laid : {&std::as_const(list), &std::as_const(withStray)}) {
        const std::vector<Seen> walked = passOne(*laid);
        OpenMirrorTables();
        const std::vector<Seen> tabled = passOne(*laid);
        CloseMirrorTables();
        int32_t moved = 0;
        for (size_t k = 0; k < rays.size(); ++k) {
            ASSERT_EQ(tabled[k].hit, walked[k].hit) << k;
            ASSERT_EQ(tabled[k].index, walked[k].index) << k;
            ASSERT_EQ(tabled[k].d2, walked[k].d2) << k;
            EXPECT_EQ(tabled[k].point.x, walked[k].point.x) << k;
            EXPECT_EQ(tabled[k].point.y, walked[k].point.y) << k;
            EXPECT_EQ(tabled[k].point.z, walked[k].point.z) << k;
            moved += walked[k].index > 0;
        }
        EXPECT_GT(moved, 50);
    }

    // The nearest wall moved aside is no longer met in the next pass 2.
    const int32_t wall = list[0];
    Aim({0, 0, 1});
    std::copy(RayVars.RayDir, RayVars.RayDir + 3, RayVars.RayVector);
    RayIntersectPrimaryPass2(8);
    const int32_t before = RayVars.HitObj;
    Scene.ObjTable[wall].RayBox[0] = 40.0f, Scene.ObjTable[wall].RayBox[1] = 50.0f;
    ++FrameVars.Pass2FrameCounter;
    RayIntersectPrimaryPass2(8);
    EXPECT_EQ(before, wall);
    EXPECT_NE(RayVars.HitObj, wall);
}

// The primary routines read the terms the preselection prepared from the
// camera; the reflected-ray routines derive them from their origin. From the
// camera both must find the same hits.
TEST_F(TraceTest, PreparedAndDerivedCameraTermsFindTheSameHits) {
    std::vector<std::function<int32_t()>> builders = {
        [] {
            return Sphere({1, 2, 12}, 3);
        },
        [] {
            return AddEllipsoidObject(Scene, {-1, 1, 12}, {0, 0, 0}, 3, {1, 0.4f, 0.7f}, 0,
                                      KindEllipsoid, 0, 0, {6, 2.4f, 4.2f});
        },
        [] {
            return Cylinder(KindCylinderY, {0, 0, 12}, 2, {-2, 2, -4, 4, 10, 14});
        },
        [] {
            return Cylinder(KindCylinderZ, {0, 4, 0}, 2, {-2, 2, -6, -2, 5, 20});
        },
        [] {
            return Cylinder(KindCylinderX, {0, -1, 12}, 2, {-6, 6, -1, 3, 10, 14});
        },
        [] {
            return Plane(KindPlaneY, {-10, 10, 3, 3, 0, 30}, {0, 1, 0});
        },
        [] {
            return Plane(KindPlaneX, {6, 6, -10, 10, 0, 30}, {-1, 0, 0});
        },
        [] {
            return Plane(KindPlaneZ, {-10, 10, -10, 10, 15, 15}, {0, 0, -1});
        },
        [] {
            return Triangle({-5, -5, 14}, {6, -4, 12}, {0, 6, 16});
        },
        [] { return DiagonalPiece(); },
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-0.8f, 0.8f);
    for (size_t k = 0; k < builders.size(); ++k) {
        SCOPED_TRACE(k);
        ResetAll();
        ASSERT_TRUE(AllocRenderBuffers(tracefix::kWidth, tracefix::kHeight, tracefix::kWidth,
                                       tracefix::kHeight));
        FrameVars.ViewRange2 = 1.0e6f;
        const int32_t n = builders[k]();
        tracefix::PlaceCamera(0.3f, -0.2f, 0.1f);
        Prepare();
        Candidates({n});
        int32_t hits = 0;
        for (int i = 0; i < 400; ++i) {
            const Vec d{spread(random), spread(random), 1.0f};
            const int32_t primary = Primary(d);
            const Vec p = HitOf(n);
            const float d2 = Intersect.NearestDist2;
            const CameraState& c = Motion.Camera;
            const int32_t mirror = Mirror({c.CamX, c.CamY, c.CamZ}, d, {n});
            ASSERT_EQ(primary == n, mirror == n) << d.x << ", " << d.y;
            if (primary != n) continue;
            ++hits;
            const Vec q = HitOf(n);
            EXPECT_NEAR(p.x, q.x, 1e-3f);
            EXPECT_NEAR(p.y, q.y, 1e-3f);
            EXPECT_NEAR(p.z, q.z, 1e-3f);
            EXPECT_NEAR(d2, Intersect.NearestDist2, 1e-3f * d2);
        }
        EXPECT_GT(hits, 5);
        EXPECT_LT(hits, 400);
    }
}

// The slopes are products with the inverses of the direction's components;
// over a zero component (of either sign) they are 0, never an infinity.
TEST_F(TraceTest, RaySlopesOverAZeroComponentAreZero) {
    const auto over = [](float a, float b) { return b != 0.0f ? a * (1.0f / b) : 0.0f; };
    const std::array<std::array<float, 3>, 6> directions = {{{0.36f, -0.48f, 0.8f},
                                                             {0, 0, 1},
                                                             {1, 0, 0},
                                                             {0, -1, 0},
                                                             {-0.0f, 0.6f, -0.8f},
                                                             {0.6f, -0.0f, 0.0f}}};
    for (const auto& d : directions) {
        std::copy(d.begin(), d.end(), RayVars.RayDir);
        CalcRaySlopes();
        const float expected[9] = {over(d[1], d[0]), over(-d[2], d[0]), over(d[2], d[1]),
                                   over(d[0], d[1]), over(d[1], d[2]),  over(-d[0], d[2]),
                                   d[0] * d[0],      d[1] * d[1],       d[2] * d[2]};
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(RayVars.RaySlopes[k], expected[k])
                << d[0] << " " << d[1] << " " << d[2] << " " << k;
        }
    }
}

TEST_F(TraceTest, MirrorWaveBendsByKindAndAlwaysRenormalises) {
    const int32_t m = Plane(KindPlaneY, {-10, 10, 0, 0, -10, 20}, {0, 1, 0});
    ObjRecord& o = Scene.ObjTable[m];
    o.BumpParam = 0.1f;
    RayVars.HitObj = m;
    Intersect.MirrRayOrigin[0] = o.PosX;
    Intersect.MirrRayOrigin[1] = o.PosY;
    Intersect.MirrRayOrigin[2] = o.PosZ;
    FrameVars.FrameTime = 0.0f;
    for (int32_t kind : {0, 1, 6, 7, 8, 9, 10, 11}) {
        o.MirrKind = kind;
        RayVars.RayDir[0] = 3, RayVars.RayDir[1] = 0, RayVars.RayDir[2] = 4;
        RayMirrorWave();
        EXPECT_NEAR(RayVars.RayDir[0], 0.6f, 1e-6f) << kind;
        EXPECT_NEAR(RayVars.RayDir[2], 0.8f, 1e-6f) << kind;
    }
    // Kind 5 at the object's position and time 0: z grows by B cos 0.
    o.MirrKind = 5;
    RayVars.RayDir[0] = 0, RayVars.RayDir[1] = 0, RayVars.RayDir[2] = 1;
    RayMirrorWave();
    EXPECT_NEAR(RayVars.RayDir[2], 1.0f, 1e-6f);
    RayVars.RayDir[0] = 1, RayVars.RayDir[1] = 0, RayVars.RayDir[2] = 0;
    RayMirrorWave();
    const float len = std::sqrt(1.0f + 0.01f);
    EXPECT_NEAR(RayVars.RayDir[0], 1.0f / len, 1e-6f);
    EXPECT_NEAR(RayVars.RayDir[2], 0.1f / len, 1e-6f);
}

}  // namespace
