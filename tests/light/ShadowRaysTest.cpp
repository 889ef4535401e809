// Shadow rays by caster kind against occlusion worked out by hand: a light
// at light-space (0, -10, 0) (ten units above the file's origin) lights the
// origin, and a caster either sits on that segment or on the wrong side of
// the y flip.

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>

#include "LightFixture.h"

namespace {

using lightfixture::kHeight;
using lightfixture::kWidth;
using lightfixture::LightTest;
using lightfixture::P3;

constexpr P3 kHit{0, 0, 0};
constexpr P3 kAbove{0, -10, 0};

// A quad placed as the mesh motion places its faces (which gives it its
// projection data), file corners.
int32_t QuadFile(P3 a, P3 b, P3 c, P3 d) {
    const Point3 none[4] = {};
    const int32_t n = AddQuadObject(Scene, KindQuad, 0, 0, 1, 1, none, -1);
    const Point3 corners[4] = {{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}, {d.x, d.y, d.z}};
    CheckObjectMoved(Scene, n, corners, 4);
    return n;
}

// At file y 5 over x -2..2, z -2..3, facing the light above (as the triangle
// cases); in (x, z) its first triangle holds (0, 0), its second (-1, 2).
int32_t FloorQuad() {
    return QuadFile({-2, 5, -2}, {2, 5, -2}, {2, 5, 3}, {-2, 5, 3});
}

struct KindCase {
    std::string name;
    P3 light;
    P3 hit;
    std::function<int32_t()> build;
    bool occludes;
};

class ShadowKindTest : public LightTest {
  protected:
    // Point-light geometry (light selection's terms) and the node geometry
    // (terms from the node position) must agree on every kind.
    void Check(const KindCase& c) {
        SCOPED_TRACE(c.name);
        const int32_t light = Light(c.light, 100.0f);
        const int32_t caster = c.build();
        ASSERT_GE(caster, 0);
        SetRelTerms(light, {caster});
        AimAtLight(c.hit, light);

        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        RayRadioShadowTest(1, light, code, &caster, filter);
        EXPECT_EQ(code, c.occludes ? 0 : ShadowCodeClear) << "point light";
        EXPECT_EQ(filter.R, c.occludes ? 0.0f : 1.0f);

        // The same segment from an area-light node offset from a moved light.
        LightRecord& l = Scene.LightTable[light];
        l.NodeX[3] = 1.0f, l.NodeY[3] = -2.0f, l.NodeZ[3] = 0.5f;
        l.PosX -= 1.0f, l.PosY += 2.0f, l.PosZ -= 0.5f;
        code = ShadowCodeClear;
        filter = ShadowFilter{};
        RayAreaShadowTest(1, light, 3, code, 0, &caster, filter);
        EXPECT_EQ(code, c.occludes ? 0 : ShadowCodeClear) << "area node";
    }
};

TEST_F(ShadowKindTest, EachKindOccludesOnTheSegmentOnly) {
    const KindCase cases[] = {
        // Spheres keep the file's y: file y 5 lies between, file y -5 beyond
        // the lit point.
        {"sphere between", kAbove, kHit,
         [] {
             return SphereFile({0, 5, 0}, 1);
         },
         true},
        {"sphere below the hit", kAbove, kHit,
         [] {
             return SphereFile({0, -5, 0}, 1);
         },
         false},
        {"sphere beside the ray", kAbove, kHit,
         [] {
             return SphereFile({1.5f, 5, 0}, 1);
         },
         false},
        // Axis planes hold y negated: light-space -5 is file y 5.
        {"y plane between", kAbove, kHit,
         [] {
             return Plane(KindPlaneY, {-2, 2, -5, -5, -2, 2}, {0, 1, 0});
         },
         true},
        {"y plane beyond the hit", kAbove, kHit,
         [] {
             return Plane(KindPlaneY, {-2, 2, 5, 5, -2, 2}, {0, 1, 0});
         },
         false},
        {"y plane missed by x",
         {3, -10, 0},
         {3, 0, 0},
         [] {
             return Plane(KindPlaneY, {-2, 2, -5, -5, -2, 2}, {0, 1, 0});
         },
         false},
        {"x plane between",
         {10, 0, 0},
         kHit,
         [] {
             return Plane(KindPlaneX, {5, 5, -3, 3, -3, 3}, {1, 0, 0});
         },
         true},
        {"x plane behind the light",
         {10, 0, 0},
         kHit,
         [] {
             return Plane(KindPlaneX, {12, 12, -3, 3, -3, 3}, {1, 0, 0});
         },
         false},
        {"x plane off its y extent",
         {10, -4, 0},
         {0, -4, 0},
         [] {
             return Plane(KindPlaneX, {5, 5, -3, 3, -3, 3}, {1, 0, 0});
         },
         false},
        {"z plane between",
         {0, 0, -10},
         kHit,
         [] {
             return Plane(KindPlaneZ, {-3, 3, -3, 3, -5, -5}, {0, 0, -1});
         },
         true},
        // A z cylinder keeps file y at its position, its box holds it negated.
        {"z cylinder between", kAbove, kHit,
         [] {
             return Cylinder(KindCylinderZ, {0, 5, 0}, 1, {-1, 1, -6, -4, -2, 2});
         },
         true},
        {"z cylinder below the hit", kAbove, kHit,
         [] {
             return Cylinder(KindCylinderZ, {0, -5, 0}, 1, {-1, 1, 4, 6, -2, 2});
         },
         false},
        // A y cylinder holds all of its y negated; the segment runs at file y 2.
        {"y cylinder between",
         {10, -2, 0},
         {0, -2, 0},
         [] {
             return Cylinder(KindCylinderY, {5, -2, 0}, 1, {4, 6, -3, -1, -1, 1});
         },
         true},
        {"y cylinder with a file-y box",
         {10, -2, 0},
         {0, -2, 0},
         [] {
             return Cylinder(KindCylinderY, {5, -2, 0}, 1, {4, 6, 1, 3, -1, 1});
         },
         false},
        {"x cylinder between", kAbove, kHit,
         [] {
             return Cylinder(KindCylinderX, {0, 5, 0}, 1, {-2, 2, -6, -4, -1, 1});
         },
         true},
        {"ellipsoid between", kAbove, kHit,
         [] {
             return AddEllipsoidObject(Scene, {0, 5, 0}, {0, 0, 0}, 1, {1, 0.5f, 1}, 0,
                                       KindEllipsoid, 0, 1, {2, 1, 2});
         },
         true},
        {"ellipsoid below the hit", kAbove, kHit,
         [] {
             return AddEllipsoidObject(Scene, {0, -5, 0}, {0, 0, 0}, 1, {1, 0.5f, 1}, 0,
                                       KindEllipsoid, 0, 1, {2, 1, 2});
         },
         false},
        // File normal pointing down: the facing normal looks at the light.
        {"triangle between", kAbove, kHit,
         [] {
             return TriangleFile({-2, 5, -2}, {2, 5, -2}, {0, 5, 3});
         },
         true},
        {"triangle below the hit", kAbove, kHit,
         [] {
             return TriangleFile({-2, -5, -2}, {2, -5, -2}, {0, -5, 3});
         },
         false},
        {"triangle beside the ray",
         kAbove,
         {1.9f, 0, 2.9f},
         [] {
             return TriangleFile({-2, 5, -2}, {2, 5, -2}, {0, 5, 3});
         },
         false},
        {"diagonal piece between", kAbove, kHit,
         [] {
             const Point3 c[4] = {{-2, 4, -2}, {2, 4, -2}, {2, 6, 2}, {-2, 6, 2}};
             return AddCornerPrimitive(Scene, KindDiagonal, 0, 0, 1, 1, c);
         },
         true},
        {"quad between, its first triangle", kAbove, kHit, FloorQuad, true},
        {"quad between, its second triangle", {-1, -10, 2}, {-1, 0, 2}, FloorQuad, true},
        {"quad below the hit", kAbove, kHit,
         [] {
             return QuadFile({-2, -5, -2}, {2, -5, -2}, {2, -5, 3}, {-2, -5, 3});
         },
         false},
        {"quad beside the ray", {2.5f, -10, 0}, {2.5f, 0, 0}, FloorQuad, false},
        {"quad without a second triangle (corner 3 on corner 0)",
         {-1, -10, 2},
         {-1, 0, 2},
         [] {
             return QuadFile({-2, 5, -2}, {2, 5, -2}, {2, 5, 3}, {-2, 5, -2});
         },
         false},
        {"quad, past its corner 3", {-1.8f, -10, 3.2f}, {-1.8f, 0, 3.2f}, FloorQuad, false},
        // Half cylinders and open tubes: the root CutDist picks lies where the
        // box cut the cylinder away, the segment still meets the other wall.
        {"y cylinder cut away on the light's side",
         {10, -2, 0},
         {0, -2, 0},
         [] {
             return Cylinder(KindCylinderY, {5, -2, 0}, 1, {4, 5, -3, -1, -1, 1});
         },
         true},
        // The segment enters the tube over its open top (file y 1..3) and
        // leaves through the wall at x 6, file y 1.71.
        {"open tube, through its end",
         {3, -12, 0},
         {6.5f, 0, 0},
         [] {
             return Cylinder(KindCylinderY, {5, -2, 0}, 1, {4, 6, -3, -1, -1, 1});
         },
         true},
        {"open tube, the segment ending inside",
         {3, -12, 0},
         {5.2f, -2, 0},
         [] {
             return Cylinder(KindCylinderY, {5, -2, 0}, 1, {4, 6, -3, -1, -1, 1});
         },
         false},
    };
    for (const KindCase& c : cases) {
        SetUp();
        Check(c);
    }
}

TEST_F(ShadowKindTest, HandComputedRootsAndDistances) {
    // Sphere at light-space y -5, radius 1: entry s = 4 from the light.
    const int32_t light = Light(kAbove, 100.0f);
    const int32_t sphere = SphereFile({0, 5, 0}, 1);
    SetRelTerms(light, {sphere});
    struct Case {
        float hitY;
        float cutDist;
        bool occludes;
    } cases[] = {
        {0.0f, 1.0f, true},
        {-6.0f, 1.0f, false},   // the lit point is the entry: distance equal, no shadow
        {-6.5f, 1.0f, false},   // nearer than the sphere
        {-4.5f, 1.0f, true},    // inside the sphere behind its near surface
        {-4.5f, -1.0f, false},  // far root: s = 6, beyond the lit point
        {-3.5f, -1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hitY);
        Scene.ObjTable[sphere].CutDist = c.cutDist;
        AimAtLight({0, c.hitY, 0}, light);
        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        RayRadioShadowTest(1, light, code, &sphere, filter);
        EXPECT_EQ(code == 0, c.occludes);
    }
}

TEST_F(ShadowKindTest, LightInsideASphereNeedsTheFarRoot) {
    const int32_t light = Light(kAbove, 100.0f);
    const int32_t sphere = SphereFile({0, 10, 0}, 3);  // centred on the light
    SetRelTerms(light, {sphere});
    AimAtLight(kHit, light);
    int32_t code = ShadowCodeClear;
    ShadowFilter filter;
    RayRadioShadowTest(1, light, code, &sphere, filter);
    EXPECT_EQ(code, ShadowCodeClear);
    Scene.ObjTable[sphere].CutDist = -1.0f;
    RayRadioShadowTest(1, light, code, &sphere, filter);
    EXPECT_EQ(code, 0);
}

TEST_F(ShadowKindTest, PlanesThroughTheLight) {
    // h = 0: a y plane never occludes, an x plane always does (inside its box).
    const int32_t light = Light({0, -10, 0}, 100.0f);
    const int32_t yPlane = Plane(KindPlaneY, {-2, 2, -10, -10, -2, 2}, {0, 1, 0});
    const int32_t xPlane = Plane(KindPlaneX, {0, 0, -12, -8, -2, 2}, {1, 0, 0});
    AimAtLight({3, 0, 0}, light);
    int32_t code = ShadowCodeClear;
    ShadowFilter filter;
    RayRadioShadowTest(1, light, code, &yPlane, filter);
    EXPECT_EQ(code, ShadowCodeClear);
    RayRadioShadowTest(1, light, code, &xPlane, filter);
    EXPECT_EQ(code, 0);
}

TEST_F(ShadowKindTest, RayParallelToAPlaneIsRejected) {
    const int32_t light = Light({10, -5, 0}, 100.0f);
    const int32_t yPlane = Plane(KindPlaneY, {-20, 20, -5, -5, -20, 20}, {0, 1, 0});
    AimAtLight({0, -5, 0}, light);
    int32_t code = ShadowCodeClear;
    ShadowFilter filter;
    RayRadioShadowTest(1, light, code, &yPlane, filter);
    EXPECT_EQ(code, ShadowCodeClear);
}

TEST_F(ShadowKindTest, DiscRegionDecidesByCutDist) {
    const int32_t light = Light(kAbove, 100.0f);
    const int32_t disc = Plane(KindDiscY, {-4, 4, -5, -5, -4, 4}, {0, 1, 0});
    ObjRecord& o = Scene.ObjTable[disc];
    o.CutNormX = 1, o.CutNormY = 4, o.CutNormZ = 1;  // x² + z² < 4
    struct Case {
        float x;
        float cutDist;
        bool occludes;
    } cases[] = {{0, 1, true}, {3, 1, false}, {0, 0, false}, {3, 0, true}};
    for (const Case& c : cases) {
        o.CutDist = c.cutDist;
        Scene.LightTable[light].PosX = c.x;
        AimAtLight({c.x, 0, 0}, light);
        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        RayRadioShadowTest(1, light, code, &disc, filter);
        EXPECT_EQ(code == 0, c.occludes) << c.x << " " << c.cutDist;
    }
}

TEST_F(ShadowKindTest, TriangleEdgesHaveATolerance) {
    // Corners in x, z: (-2, -2), (2, -2), (0, 3); barycentric u runs along
    // x from the first corner, v towards the third corner.
    const int32_t light = Light(kAbove, 100.0f);
    const int32_t tri = TriangleFile({-2, 5, -2}, {2, 5, -2}, {0, 5, 3});
    struct Case {
        float u, v;
        bool occludes;
    } cases[] = {
        {0.0f, 0.5f, true},       // on the edge u = 0
        {0.5f, 0.5f, true},       // on the edge u + v = 1
        {-0.0005f, 0.5f, true},   // just outside, within 0.001
        {-0.0025f, 0.5f, false},  // beyond the tolerance
        {0.5f, 0.5025f, false},
    };
    for (const Case& c : cases) {
        const float x = -2.0f + 4.0f * c.u + 2.0f * c.v;
        const float z = -2.0f + 5.0f * c.v;
        Scene.LightTable[light].PosX = x;
        Scene.LightTable[light].PosZ = z;
        SetRelTerms(light, {tri});
        AimAtLight({x, 0, z}, light);
        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        RayRadioShadowTest(1, light, code, &tri, filter);
        EXPECT_EQ(code == 0, c.occludes) << c.u << " " << c.v;
    }
}

TEST_F(ShadowKindTest, KindsWithoutAShadowNeverOcclude) {
    const int32_t light = Light(kAbove, 100.0f);
    const int32_t sphere = SphereFile({0, 5, 0}, 1);
    SetRelTerms(light, {sphere});
    AimAtLight(kHit, light);
    for (int32_t kind : {0, 8, 9, 11, 18, -1}) {
        Scene.ObjTable[sphere].Kind = kind;
        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        RayRadioShadowTest(1, light, code, &sphere, filter);
        RayAreaShadowTest(1, light, 0, code, 0, &sphere, filter);
        EXPECT_EQ(code, ShadowCodeClear) << kind;
        EXPECT_EQ(filter.G, 1.0f);
    }
}

// The node walks of one hit take only the candidates SelectNodeCandidates
// keeps for the box around the hit and the nodes. Casters of every kind lie
// in, around and against the faces of that box (a 0.5 grid, so many boxes
// touch it); whichever of them a node test finds occluding on a segment with
// both ends in the box must be among those kept.
TEST_F(ShadowKindTest, NodeCandidatesKeepEveryOccluderInTheirReach) {
    const float reach[6] = {0, 8, -8, 0, 0, 8};  // light space
    std::mt19937 random(12345);
    auto grid = [&random](float lo, float hi) {
        const int32_t steps = static_cast<int32_t>((hi - lo) * 2.0f);
        return lo + 0.5f * static_cast<float>(std::uniform_int_distribution<>(0, steps)(random));
    };
    const int32_t light = Light({0, 0, 0}, 1000.0f);
    std::map<int32_t, int32_t> kindOf;
    std::vector<int32_t> casters;
    for (int32_t round = 0; round < 12; ++round) {
        for (int32_t kind : {KindSphere, KindPlaneY, KindPlaneX, KindPlaneZ, KindCylinderZ,
                             KindCylinderY, KindCylinderX, KindEllipsoid, KindDiscY, KindDiscX,
                             KindDiscZ, KindTriangle, KindDiagonal, KindQuad}) {
            // Centre in light space, half extent e, radius r.
            const float x = grid(-2, 10), y = grid(-10, 2), z = grid(-2, 10);
            const float e = grid(0.5f, 2), r = e * 0.5f;
            const Point3 tilted[4] = {{x - e, -y - r, z - e},
                                      {x + e, -y - r, z - e},
                                      {x + e, -y + r, z + e},
                                      {x - e, -y + r, z + e}};
            int32_t c = -1;
            switch (kind) {
                case KindSphere:
                    c = SphereFile({x, -y, z}, r);
                    break;
                case KindEllipsoid:
                    c = AddEllipsoidObject(Scene, {x, -y, z}, {0, 0, 0}, e, {1, 0.5f, 1}, 0,
                                           KindEllipsoid, 0, 1, {2 * e, e, 2 * e});
                    break;
                case KindPlaneY:
                case KindDiscY:
                    c = Plane(kind, {x - e, x + e, y, y, z - e, z + e}, {0, 1, 0});
                    break;
                case KindPlaneX:
                case KindDiscX:
                    c = Plane(kind, {x, x, y - e, y + e, z - e, z + e}, {1, 0, 0});
                    break;
                case KindPlaneZ:
                case KindDiscZ:
                    c = Plane(kind, {x - e, x + e, y - e, y + e, z, z}, {0, 0, -1});
                    break;
                case KindCylinderZ:
                    c = Cylinder(kind, {x, -y, z}, r, {x - r, x + r, y - r, y + r, z - e, z + e});
                    break;
                case KindCylinderY:
                    c = Cylinder(kind, {x, y, z}, r, {x - r, x + r, y - e, y + e, z - r, z + r});
                    break;
                case KindCylinderX:
                    c = Cylinder(kind, {x, -y, z}, r, {x - e, x + e, y - r, y + r, z - r, z + r});
                    break;
                case KindTriangle:
                    c = TriangleFile({x - e, -y - r, z - e}, {x + e, -y, z - e},
                                     {x, -y + r, z + e});
                    break;
                case KindDiagonal:
                    c = AddCornerPrimitive(Scene, KindDiagonal, 0, 0, 1, 1, tilted);
                    break;
                default:
                    c = QuadFile({tilted[0].x, tilted[0].y, tilted[0].z},
                                 {tilted[1].x, tilted[1].y, tilted[1].z},
                                 {tilted[2].x, tilted[2].y, tilted[2].z},
                                 {tilted[3].x, tilted[3].y, tilted[3].z});
                    break;
            }
            ASSERT_GE(c, 0);
            if (kind >= KindDiscY && kind <= KindDiscZ) {
                ObjRecord& o = Scene.ObjTable[c];
                o.CutNormX = o.CutNormY = o.CutNormZ = 1.0e6f;  // the whole plane piece
                o.CutDist = 1.0f;
            }
            kindOf[c] = kind;
            casters.push_back(c);
        }
    }
    const auto count = static_cast<int32_t>(casters.size());
    int32_t kept[MaxObjects];
    const int32_t keptCount = SelectNodeCandidates(casters.data(), count, reach, kept);
    const std::set<int32_t> keptSet(kept, kept + keptCount);
    // The render passes select from the reach table instead of the records:
    // the same candidates in the same order.
    TakeNodeReach();
    int32_t keptByTable[MaxObjects];
    ASSERT_EQ(SelectNodeCandidates(casters.data(), count, reach, keptByTable), keptCount);
    EXPECT_TRUE(std::equal(kept, kept + keptCount, keptByTable));
    DropNodeReach();
    std::map<int32_t, int32_t> hitsByKind;
    LightRecord& l = Scene.LightTable[light];
    for (int32_t segment = 0; segment < 3000; ++segment) {
        const P3 node{grid(0, 8), grid(-8, 0), grid(0, 8)};
        const P3 hit{grid(0, 8), grid(-8, 0), grid(0, 8)};
        l.PosX = node.x, l.PosY = node.y, l.PosZ = node.z;
        Aim(hit, node);
        if (HitLight.LightDist2 == 0.0f) continue;
        for (int32_t c : casters) {
            int32_t code = ShadowCodeClear;
            ShadowFilter filter;
            RayAreaShadowTest(1, light, 0, code, 0, &c, filter);
            if (code != 0) continue;
            ++hitsByKind[kindOf[c]];
            EXPECT_TRUE(keptSet.count(c)) << "kind " << kindOf[c] << " caster " << c;
        }
    }
    for (int32_t kind : {KindSphere, KindPlaneY, KindPlaneX, KindPlaneZ, KindCylinderZ,
                         KindCylinderY, KindCylinderX, KindEllipsoid, KindDiscY, KindDiscX,
                         KindDiscZ, KindTriangle, KindDiagonal, KindQuad}) {
        EXPECT_GT(hitsByKind[kind], 0) << "no occluder of kind " << kind << " was met";
    }
    EXPECT_LT(keptCount, count * 3 / 4) << "too few dropped";
}

TEST_F(ShadowKindTest, EmptyListLeavesCodeAndFilter) {
    const int32_t light = Light(kAbove, 100.0f);
    AimAtLight(kHit, light);
    int32_t code = ShadowCodeClear;
    ShadowFilter filter;
    RayRadioShadowTest(0, light, code, nullptr, filter);
    RayShadowTest(0, light, code, 0, Preselect.LightObjShaFlags[light], nullptr, filter);
    EXPECT_EQ(code, ShadowCodeClear);
    EXPECT_EQ(filter.R, 1.0f);
    EXPECT_EQ(filter.B, 1.0f);
}

TEST_F(ShadowKindTest, WalkStopsAtTheFirstOpaqueOccluder) {
    const int32_t light = Light(kAbove, 100.0f);
    const int32_t near = SphereFile({0, 8, 0}, 1);
    const int32_t far = SphereFile({0, 3, 0}, 1);
    const int32_t list[] = {far, near};
    SetRelTerms(light, {near, far});
    AimAtLight(kHit, light);
    int32_t code = ShadowCodeClear;
    ShadowFilter filter;
    RayRadioShadowTest(2, light, code, list, filter);
    EXPECT_EQ(code, 0);  // the walk ended at position 0
}

TEST_F(ShadowKindTest, CutAwayPlanePartsLetTheLightThrough) {
    const int32_t light = Light(kAbove, 100.0f);
    const int32_t plane = Plane(KindPlaneY, {-2, 2, -5, -5, -2, 2}, {0, 1, 0});
    AimAtLight(kHit, light);
    // Mode 2 without cutters keeps the surface; an unknown mode removes it.
    for (auto [mode, occludes] : {std::pair{2, true}, std::pair{7, false}}) {
        Scene.ObjTable[plane].ExcludeMode = mode;
        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        RayRadioShadowTest(1, light, code, &plane, filter);
        EXPECT_EQ(code == 0, occludes) << mode;
    }
}

// --- Transparent occluders ------------------------------------------------

class TransparentShadowTest : public LightTest {
  protected:
    void SetUp() override {
        LightTest::SetUp();
        light_ = Light({10, 0, 0}, 100.0f);
        AimAtLight(kHit, light_);
    }
    // An x plane at x = 5 whose texel (2, 2) lies on the segment.
    int32_t Window(float x, int32_t mirrKind, uint16_t mask, uint16_t colour) {
        const int32_t w = Plane(KindPlaneX, {x, x, -3, 3, -3, 3}, {1, 0, 0});
        ObjRecord& o = Scene.ObjTable[w];
        o.ShaRayFlag = 1;
        o.TexAddU = o.TexAddV = -2.0f;
        o.TexScaleFixedY = o.TexScaleFixedZ = 65536.0f;
        o.ShgTex = 10 + w;
        o.MirrTex = 40 + w;
        o.MirrKind = mirrKind;
        o.ReflScale = 1.0f / 256.0f;
        std::vector<uint16_t> maskTexels(16, 0), colourTexels(16, 0);
        maskTexels[2 + 2 * 4] = mask;
        colourTexels[2 + 2 * 4] = colour;
        Texture(o.ShgTex, 4, 4, maskTexels);
        Texture(o.MirrTex, 4, 4, colourTexels);
        return w;
    }
    int32_t light_ = 0;
};

TEST_F(TransparentShadowTest, MaskTexelZeroLetsTheLightPass) {
    const int32_t w = Window(5, 1, 0, 0x8410);
    int32_t code = ShadowCodeClear;
    ShadowFilter filter;
    RayRadioShadowTest(1, light_, code, &w, filter);
    EXPECT_EQ(code, ShadowCodeClear);
    EXPECT_EQ(filter.R, 1.0f);
}

TEST_F(TransparentShadowTest, ColouredOccludersMultiplyAndNameTheLast) {
    // Texel 0x8410: every channel at half its range, times ReflScale 1/256.
    const int32_t list[] = {Window(5, 1, 1, 0x8410), Window(7, 3, 1, 0x8410)};
    int32_t code = ShadowCodeClear;
    ShadowFilter filter;
    RayRadioShadowTest(2, light_, code, list, filter);
    EXPECT_EQ(code, 1);
    EXPECT_FLOAT_EQ(filter.R, 0.25f);
    EXPECT_FLOAT_EQ(filter.G, 0.25f);
    EXPECT_FLOAT_EQ(filter.B, 0.25f);
}

TEST_F(TransparentShadowTest, NonTransmittingKindsBlockFully) {
    for (int32_t kind : {0, 11}) {
        const int32_t w = Window(5, kind, 1, 0x8410);
        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        RayRadioShadowTest(1, light_, code, &w, filter);
        EXPECT_EQ(code, 0) << kind;
        EXPECT_EQ(filter.G, 0.0f) << kind;
    }
}

// A see-through quad reads its mask at the coordinates of the triangle the
// segment crosses: the first from corners 0, 1, 2, the second from 0, 2, 3.
TEST_F(TransparentShadowTest, QuadMasksFollowTheTriangleCrossed) {
    // Upright at x = 5 facing the light at +x: corners (y, z) = (-2, -2),
    // (-2, 2), (2, 2), (2, -2) in file y, mapped to texels 0..3 as u, v.
    const int32_t q = QuadFile({5, -2, -2}, {5, -2, 2}, {5, 2, 2}, {5, 2, -2});
    ObjRecord& o = Scene.ObjTable[q];
    const float u[4] = {0, 0, 3, 3}, v[4] = {0, 3, 3, 0};
    for (int k = 0; k < 4; ++k) o.UvU[k] = u[k], o.UvV[k] = v[k];
    o.ShaRayFlag = 1;
    o.ShgTex = 12;
    // Only texel (u 2, v 0), near corner 3, lets light through.
    std::vector<uint16_t> mask(16, 1);
    mask[2] = 0;
    Texture(12, 4, 4, mask);
    SetRelTerms(light_, {q});
    struct Case {
        float fileY, z;  // where the segment crosses the quad
        bool occludes;
    } cases[] = {
        {1.2f, -1.4f, false},  // second triangle, near corner 3: texel (2, 0)
        {-1.2f, 1.4f, true},   // first triangle, near corner 1: texel (1, 3)
        {1.4f, 0.9f, true},    // second triangle, near corner 2: texel (3, 2)
    };
    for (const Case& c : cases) {
        Scene.LightTable[light_].PosY = -c.fileY;
        Scene.LightTable[light_].PosZ = c.z;
        SetRelTerms(light_, {q});
        AimAtLight({0, -c.fileY, c.z}, light_);
        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        RayRadioShadowTest(1, light_, code, &q, filter);
        EXPECT_EQ(code == 0, c.occludes) << c.fileY << " " << c.z;
    }
}

TEST_F(TransparentShadowTest, PassTwoNodeTestsSeeThroughAxisPlanesOnly) {
    const int32_t w = Window(5, 1, 0, 0);
    int32_t code = ShadowCodeClear;
    ShadowFilter filter;
    RayAreaShadowTest(1, light_, 0, code, 0, &w, filter);
    EXPECT_EQ(code, ShadowCodeClear);
}

// --- Candidate filters and the marks of pass 1 ------------------------------

class ShadowPassTest : public LightTest {
  protected:
    void SetUp() override {
        LightTest::SetUp();
        light_ = Light(kAbove, 100.0f);
        receiver_ = Plane(KindPlaneY, {-5, 5, 0, 0, -5, 5}, {0, 1, 0});
        caster_ = SphereFile({0, 5, 0}, 1);
        SetRelTerms(light_, {caster_});
        AimAtLight(kHit, light_);
        RayVars.HitObj = receiver_;
        Preselect.LightObjLineRange[light_][caster_] = {10, 20, 0, 47};
    }
    int32_t light_ = 0, receiver_ = 0, caster_ = 0;
    uint8_t lineRow_[MaxObjects] = {};
};

TEST_F(ShadowPassTest, PassOneDirectFiltersByPairAndColumnAndMarks) {
    struct Case {
        uint8_t pair;
        int32_t column;
        bool occludes;
    } cases[] = {{0, 15, false}, {1, 9, false}, {1, 21, false}, {1, 10, true}, {1, 20, true}};
    for (const Case& c : cases) {
        Preselect.ShadowPairFlags[receiver_][caster_] = c.pair;
        lineRow_[caster_] = 0;
        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        RayShadowTestPass1(1, light_, code, &caster_, lineRow_, c.column, filter);
        EXPECT_EQ(code == 0, c.occludes) << c.column;
        EXPECT_EQ(lineRow_[caster_], c.occludes ? 1 : 0);
        EXPECT_EQ((Preselect.ShadowPairFlags[receiver_][caster_] & 2) != 0, c.occludes);
    }
}

TEST_F(ShadowPassTest, PassTwoReadsTheMarksOfPassOne) {
    int32_t* flags = Preselect.LightObjShaFlags[light_];
    struct Case {
        uint8_t pair;
        int32_t flag;
        bool occludes;
    } cases[] = {{1, 31, false}, {3, 0, false}, {3, 31, true}, {4, 31, false}};
    for (const Case& c : cases) {
        Preselect.ShadowPairFlags[receiver_][caster_] = c.pair;
        flags[caster_] = c.flag;
        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        RayShadowTest(1, light_, code, receiver_, flags, &caster_, filter);
        EXPECT_EQ(code == 0, c.occludes) << int(c.pair) << " " << c.flag;
    }
}

TEST_F(ShadowPassTest, ReflectedHitsUseBitFour) {
    int32_t* flags = Preselect.LightObjMirrShaFlags[light_];
    flags[caster_] = 31;
    Preselect.ShadowPairFlags[receiver_][caster_] = 1;
    int32_t code = ShadowCodeClear;
    ShadowFilter filter;
    RayMirrShadowTest(1, light_, code, receiver_, flags, &caster_, filter);
    EXPECT_EQ(code, ShadowCodeClear);  // pass 2 needs the pass-1 mark
    RayMirrShadowTestPass1(1, light_, code, receiver_, flags, &caster_, filter);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Preselect.ShadowPairFlags[receiver_][caster_], 1 | 4);
    code = ShadowCodeClear;
    filter = ShadowFilter{};
    RayMirrShadowTest(1, light_, code, receiver_, flags, &caster_, filter);
    EXPECT_EQ(code, 0);
}

TEST_F(ShadowPassTest, AreaNodePassOneMarksTheReceiverRow) {
    int32_t code = ShadowCodeClear;
    ShadowFilter filter;
    RayAreaShadowTestPass1(1, light_, 0, code, receiver_, &caster_, lineRow_, filter);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Preselect.ShadowPairFlags[receiver_][caster_], 2);
    EXPECT_EQ(lineRow_[caster_], 1);
    RayMirrAreaShadowTestPass1(1, light_, 0, code, receiver_, &caster_, filter);
    EXPECT_EQ(Preselect.ShadowPairFlags[receiver_][caster_], 2 | 4);
}

// The passes copy the lists of the pass-1 point-light walks with where their
// casters can occlude: a walk over a copy must find what the walk over the
// object records finds, with the same marks, and leave the list in the same
// order. The casters lean every way, and some polygons lie beyond the light,
// where the plane test of a point light also finds crossings.
TEST_F(ShadowPassTest, PassTablesFindWhatTheRecordsFind) {
    std::mt19937 random(2024);
    const auto uniform = [&random](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    const auto below = [&random](int32_t n) {
        return std::uniform_int_distribution<int32_t>(0, n - 1)(random);
    };
    const auto near = [&](P3 p, float r) {
        return P3{p.x + uniform(-r, r), p.y + uniform(-r, r), p.z + uniform(-r, r)};
    };
    // Casters between the light (light-space y -10) and the floor at y 0.
    std::vector<int32_t> list{caster_};
    for (int32_t k = 0; k < 80; ++k) {
        const float x = uniform(-4, 4), y = uniform(-8, -1), z = uniform(-4, 4);
        const float r = uniform(0.2f, 1.2f);
        const P3 centre{x, -y, z};
        switch (k % 10) {
            case 5:
                list.push_back(Cylinder(KindCylinderZ, {x, -y, z}, r,
                                        {x - r, x + r, y - r, y + r, z - 2, z + 2}));
                break;
            case 6:
                list.push_back(Cylinder(KindCylinderY, {x, y, z}, r,
                                        {x - r, x + r, y - 1, y + 1, z - r, z + r}));
                break;
            case 7:
                list.push_back(Cylinder(KindCylinderX, {x, -y, z}, r,
                                        {x - 2, x + 2, y - r, y + r, z - r, z + r}));
                break;
            case 8: {
                // Every other one beyond the light.
                const P3 at = k % 20 == 8 ? P3{x, 11 - y, z} : centre;
                list.push_back(TriangleFile(near(at, 2 * r), near(at, 2 * r), near(at, 2 * r)));
                break;
            }
            case 9:
                list.push_back(
                    k % 20 == 9
                        ? TriangleFile({x - r, -y, z - r}, {x + r, -y, z - r}, {x, -y, z + r})
                        : QuadFile({x - r, -y, z - r}, {x + r, -y, z - r}, {x + r, -y + r, z + r},
                                   {x - r, -y + r, z + r}));
                break;
            default:
                list.push_back(SphereFile({x, -y, z}, r));
                break;
        }
    }
    list.push_back(Plane(KindPlaneY, {-1, 1, -5, -5, -1, 1}, {0, 1, 0}));
    list.push_back(-1);  // not an object: every walk passes it over
    SetRelTerms(light_, {list.begin(), list.end() - 1});
    std::shuffle(list.begin(), list.end(), random);
    uint8_t* pairs = Preselect.ShadowPairFlags[receiver_];
    int32_t* mirrorFlags = Preselect.LightObjMirrShaFlags[light_];
    for (int32_t c : list) {
        if (c < 0) continue;
        const int32_t first = below(40);
        Preselect.LightObjLineRange[light_][c] = {first, first + below(30), 0, 47};
        pairs[c] = static_cast<uint8_t>(below(4) != 0 ? 1 + 2 * below(3) : 0);
        mirrorFlags[c] = below(5) != 0 ? 31 : 0;
    }
    // Spheres are half the casters: the line lists take copies too.
    Preselect.ShaSortCount = 0;
    for (int32_t c : list) {
        if (c >= 0) Preselect.ShaSortList[Preselect.ShaSortCount++] = c;
    }
    TakeNodeReach();
    ASSERT_EQ(NodeReach.SphereCasters, 1);

    struct Outcome {
        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        std::vector<uint8_t> pairs, lineRow;
        bool operator==(const Outcome& o) const {
            return code == o.code && filter.R == o.filter.R && filter.G == o.filter.G &&
                   filter.B == o.filter.B && pairs == o.pairs && lineRow == o.lineRow;
        }
    };
    const std::vector<uint8_t> pairsBefore(pairs, pairs + MaxObjects);
    // One walk from the same pair flags and an empty line row; `tables`:
    // with the pass's copies, else over the records.
    const auto walk = [&](bool tables, const std::function<void(Outcome&)>& test) {
        std::copy(pairsBefore.begin(), pairsBefore.end(), pairs);
        std::fill(lineRow_, lineRow_ + MaxObjects, 0);
        NodeReach.Valid = tables ? 1 : 0;
        Outcome out;
        test(out);
        NodeReach.Valid = 1;
        out.pairs.assign(pairs, pairs + MaxObjects);
        out.lineRow.assign(lineRow_, lineRow_ + MaxObjects);
        return out;
    };
    const auto kindOf = [](int32_t c) { return c < 0 ? -1 : Scene.ObjTable[c].Kind; };
    const auto polygon = [&](int32_t c) { return kindOf(c) >= KindTriangle; };
    const auto sphere = [&](int32_t c) { return kindOf(c) == KindSphere; };
    // Copies of every mix of spheres, polygons and other kinds.
    const std::function<bool(int32_t)> leaveOut[] = {
        [](int32_t) { return false; }, polygon, sphere,
        [&](int32_t c) { return polygon(c) || sphere(c); }};
    for (const auto& left : leaveOut) {
        std::vector<int32_t> mix;
        std::copy_if(list.begin(), list.end(), std::back_inserter(mix),
                     [&](int32_t c) { return !left(c); });
        const auto count = static_cast<int32_t>(mix.size());
        std::vector<int32_t> mirrorMix = mix;
        int32_t* lineList = RenderPass.LineShaList[0][light_];
        int32_t* mirrorList = Preselect.MirrShaList[light_];
        std::copy(mix.begin(), mix.end(), lineList);
        std::copy(mix.begin(), mix.end(), mirrorList);
        int32_t shadowed = 0, mirrorShadowed = 0;
        for (int32_t trial = 0; trial < 400; ++trial) {
            AimAtLight({uniform(-5, 5), 0, uniform(-5, 5)}, light_);
            const int32_t column = below(50);
            SCOPED_TRACE(trial);
            // A list of its own, and the pass's list in step with it.
            const Outcome byRecords = walk(false, [&](Outcome& o) {
                RayShadowTestPass1(count, light_, o.code, mix.data(), lineRow_, column, o.filter);
            });
            const Outcome byTables = walk(true, [&](Outcome& o) {
                RayShadowTestPass1(count, light_, o.code, lineList, lineRow_, column, o.filter);
            });
            ASSERT_TRUE(byRecords == byTables) << byRecords.code << " " << byTables.code;
            if (byRecords.code > 0) {
                MoveToFront(byRecords.code, mix.data());
                MoveCasterToFront(byTables.code, light_, lineList);
            }
            ASSERT_TRUE(std::equal(mix.begin(), mix.end(), lineList));
            shadowed += byRecords.code >= 0 ? 1 : 0;

            const Outcome mirrorByRecords = walk(false, [&](Outcome& o) {
                RayMirrShadowTestPass1(count, light_, o.code, receiver_, mirrorFlags,
                                       mirrorMix.data(), o.filter);
            });
            const Outcome mirrorByTables = walk(true, [&](Outcome& o) {
                RayMirrShadowTestPass1(count, light_, o.code, receiver_, mirrorFlags, mirrorList,
                                       o.filter);
            });
            ASSERT_TRUE(mirrorByRecords == mirrorByTables)
                << mirrorByRecords.code << " " << mirrorByTables.code;
            if (mirrorByRecords.code > 0) {
                MoveToFront(mirrorByRecords.code, mirrorMix.data());
                MoveCasterToFront(mirrorByTables.code, light_, mirrorList);
            }
            ASSERT_TRUE(std::equal(mirrorMix.begin(), mirrorMix.end(), mirrorList));
            mirrorShadowed += mirrorByRecords.code >= 0 ? 1 : 0;
        }
        EXPECT_GT(shadowed, 20);
        EXPECT_LT(shadowed, 380);
        EXPECT_GT(mirrorShadowed, 20);
        EXPECT_LT(mirrorShadowed, 380);
        // The walks went over copies of the lists.
        EXPECT_EQ(NodeReach.Copies[light_ * ScreenHalfCount].Count, count);
        EXPECT_EQ(NodeReach.Copies[LineCopySlots + light_].Count, count);
    }
    DropNodeReach();
}

}  // namespace
