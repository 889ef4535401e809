// Texture coordinates by kind, the per-frame texture offsets, surface
// normals and reflection vectors with texture and procedural bump, the bent
// directions of mirror rays, and the colour a light projects.

#include <functional>

#include "RayCalclight.h"
#include "TraceFixture.h"

namespace {

using tracefix::TraceTest;

// One texel in 16.16 fixed point. Dividing a sample word by this gives texels with their fraction,
// and shifting the word right by 16 gives the whole texel column or row.
constexpr float kFixed = 65536.0f;
constexpr float kPi = 3.14159265f;

// The tests fill global scene records by hand and call single mapping, normal, reflection and
// light functions, without drawing a frame. Two orientations meet here: hits and RayDir use
// ordinary y, which grows downwards, while SurfaceNormal and ReflectVector are expected with the
// file's y, which grows upwards. Expected values must keep the two apart.
class MappingTest : public TraceTest {
  protected:
    // Takes the next free record and sets only its kind and side. All other fields keep what the
    // table held, so a test has to set each field that its kind reads before mapping.
    int32_t Object(int32_t kind) {
        const int32_t n = Scene.ObjCount++;
        Scene.ObjTable[n].Kind = kind;
        Scene.ObjTable[n].CutDist = 1.0f;
        return n;
    }
    // u and v of the object's hit, mapped into record 0.
    std::pair<int32_t, int32_t> Map(int32_t n, int32_t word = SampleU) {
        // The mapping writes to the record chosen by SampleIndex, so this has to point at the
        // record read back below.
        RayVars.SampleIndex = 0;
        CalcObjectMapping(word, n);
        const int32_t* w = Buffers.SampleBuffer[0].words;
        // v lies in the word directly after u, so the word passed in must be the u word of a pair,
        // such as SampleU or SampleMirrU.
        return {w[word], w[word + 1]};
    }
    static void SetHit(ObjRecord& o, float x, float y, float z) {
        o.HitX = x, o.HitY = y, o.HitZ = z;
    }
    static void ExpectVec(const float* v, tracefix::Vec e, float tolerance = 1e-5f) {
        EXPECT_NEAR(v[0], e.x, tolerance);
        EXPECT_NEAR(v[1], e.y, tolerance);
        EXPECT_NEAR(v[2], e.z, tolerance);
    }
};

// Cylinders measure from the box minimum, while planes, discs and diagonals measure from TexAddU
// and TexAddV. The three axes have different scales, so a mixed-up axis or scale changes the
// result. For KindPlaneX, u is (3.75 - 1) * 8 = 22 texels, or 5632 in the table, and v is (2.25 -
// 3) * 4 = -3 texels, or -768: coordinates may be negative.
TEST_F(MappingTest, AxisKindsMapFromTheirTwoAxes) {
    struct Case {
        int32_t kind;
        int32_t tet;
        int32_t u, v;  // in units of 1/256 texel
    };
    // Hit (1.5, 2.25, 3.75); box minimum (0.5, 0.25, 0.75); offsets (1, 2, 3);
    // scales 2, 4, 8 texels per unit.
    const Case cases[] = {
        {KindCylinderZ, 0, 512, 6144},  // u (x - min) 2, v (z - min) 8
        {KindCylinderX, 0, 512, 6144}, {KindCylinderY, 0, 512, 2048},  // v (y - min) 4
        {KindPlaneY, 0, 256, 1536},                                    // u (x - 1) 2, v (z - 3) 8
        {KindDiscY, 0, 256, 1536},     {KindPlaneX, 0, 5632, -768},    // u (z - 1) 8, v (y - 3) 4
        {KindDiscX, 0, 5632, -768},    {KindPlaneZ, 0, 256, -768},     // u (x - 1) 2, v (y - 3) 4
        {KindDiscZ, 0, 256, -768},     {KindDiagonal, 0, 256, 1536},   // as the y-plane
        {KindDiagonal, 1, 256, -1536},                                 // v (y - 3) with the z scale
        {KindDiagonal, 2, 640, 1536},                                  // u (y - 1) with the x scale
        {KindDiagonal, 3, 0, 0},       {8, 0, 0, 0},
        {KindEllipsoidMoved, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " tet " << c.tet);
        // Each case starts from a reset scene, so no field set for the previous kind can carry
        // over. The buffers are allocated after the reset because Map reads record 0 of
        // SampleBuffer.
        ResetAll();
        ASSERT_TRUE(AllocRenderBuffers(8, 8, 8, 8));
        const int32_t n = Object(c.kind);
        ObjRecord& o = Scene.ObjTable[n];
        o.Tet = c.tet;
        SetHit(o, 1.5f, 2.25f, 3.75f);
        o.MinX = 0.5f, o.MinY = 0.25f, o.MinZ = 0.75f;
        o.TexAddU = 1.0f, o.TexAddV = 3.0f;
        o.TexScaleFixedX = 2 * kFixed, o.TexScaleFixedY = 4 * kFixed, o.TexScaleFixedZ = 8 * kFixed;
        const auto [u, v] = Map(n);
        // The table counts 1/256 texels and the words 1/65536 texels, hence the factor 256: an
        // entry of 512 is 131072 in the word, which is 2 texels.
        EXPECT_EQ(u, c.u * 256);
        EXPECT_EQ(v, c.v * 256);
    }
}

TEST_F(MappingTest, PolygonsInterpolateTheirCornerCoordinates) {
    const int32_t tri = Object(KindTriangle);
    ObjRecord& t = Scene.ObjTable[tri];
    // The fourth corner's 99s must not reach the result. The triangle's u is 0 + 0.25 * 64 + 0.5 *
    // 0 = 16 and its v is 0 + 0.25 * 0 + 0.5 * 32 = 16.
    const float us[4] = {0, 64, 0, 99}, vs[4] = {0, 0, 32, 99};
    std::copy(us, us + 4, t.UvU);
    std::copy(vs, vs + 4, t.UvV);
    t.HitU = 0.25f, t.HitV = 0.5f;
    EXPECT_EQ(Map(tri), std::make_pair(16 * 65536, 16 * 65536));

    // A quad's second triangle takes corners 0, 2 and 3.
    const int32_t quad = Object(KindQuad);
    ObjRecord& q = Scene.ObjTable[quad];
    const float qu[4] = {0, 10, 20, 40}, qv[4] = {0, 5, 6, 8};
    std::copy(qu, qu + 4, q.UvU);
    std::copy(qv, qv + 4, q.UvV);
    q.HitU = 0.5f, q.HitV = 0.25f;
    // With 0 the quad uses corners 0, 1 and 2: u is 0.5 * 10 + 0.25 * 20 = 10 and v is 0.5 * 5 +
    // 0.25 * 6 = 4.
    q.SurfParam390 = 0;
    EXPECT_EQ(Map(quad),
              std::make_pair(static_cast<int32_t>(10 * kFixed), static_cast<int32_t>(4 * kFixed)));
    // The same hit weights now apply to corners 2 and 3: u is 0.5 * 20 + 0.25 * 40 = 20 and v is
    // 0.5 * 6 + 0.25 * 8 = 5.
    q.SurfParam390 = 1;
    EXPECT_EQ(Map(quad), std::make_pair(20 * 65536, 5 * 65536));
}

TEST_F(MappingTest, SpheresWrapEveryTurnAroundRow64) {
    // Centre at file (0, 5, 10), ordinary (0, -5, 10); radius 2: MapScale 32.
    const int32_t n = AddSphereObject(Scene, {0, 5, 10}, {0, 0, 0}, 2, 0, KindSphere, 0, 0, 1);
    ObjRecord& o = Scene.ObjTable[n];
    // With radius 2, an offset of h on both x and z puts the hit on the sphere's equator at 45
    // degrees. An eighth of the 128 texels in a turn is 16.
    const float h = std::sqrt(2.0f);
    // Offset to the centre (x and z negated, ordinary y): (h, 0, h): 1/8 turn.
    SetHit(o, -h, -5, 10 - h);
    auto [u, v] = Map(n);
    EXPECT_NEAR(u / kFixed, 16.0f, 0.15f);  // within the atan table's precision
    EXPECT_EQ(v, 64 * 65536);
    // A full turn of rotation moves u by 128 texels: the same texel column.
    o.XyzDummy0 = 2 * kPi;
    auto [u2, v2] = Map(n);
    EXPECT_NEAR((u2 - u) / kFixed, 128.0f, 0.05f);
    // The coordinate itself is not wrapped, so it may run past 127. Only masking the texel column
    // with 127 makes both hits read the same column.
    EXPECT_EQ((u2 >> 16) & 127, (u >> 16) & 127);
    // One unit up (file) is 32 rows above the centre row.
    SetHit(o, -h, -6, 10 - h);
    EXPECT_EQ(Map(n).second, 32 * 65536);
    // Reflected hits map the same way into the mirror words.
    EXPECT_EQ(Map(n, SampleMirrU).second, 32 * 65536);
}

// The expected offset is the box minimum less the shift divided by the scale, per axis. For the
// floor, u gives 2 - 3 / 0.5 = -4 and v gives 4 - 1 / 2 = 3.5. On the x-plane the shifts change
// places: Ty1Fixed goes with u along z and Tx1Fixed with v along y.
TEST_F(MappingTest, TextureOffsetsFollowTheExtentsOfVisiblePlanes) {
    const int32_t floor = Object(KindPlaneY);
    const int32_t wall = Object(KindPlaneX);
    const int32_t front = Object(KindPlaneZ);
    const int32_t diag = Object(KindDiagonal);
    const int32_t hidden = Object(KindPlaneY);
    const int32_t flat = Object(KindPlaneY);
    for (int32_t n = 0; n < Scene.ObjCount; ++n) {
        ObjRecord& o = Scene.ObjTable[n];
        o.MinX = 2, o.MinY = 3, o.MinZ = 4;
        o.TexScaleFixedX = 0.5f * kFixed, o.TexScaleFixedY = 0.25f * kFixed;
        o.TexScaleFixedZ = 2 * kFixed;
        o.Tx1Fixed = 3 * kFixed, o.Ty1Fixed = 1 * kFixed;
        // A marker value that no expected offset equals, so an object the function passes over can
        // be told from one it has computed.
        o.TexAddU = o.TexAddV = 99;
        Preselect.RangeObjList[Preselect.RangeObjCount++] = n;
        Scene.ObjVisible[n] = 1;
    }
    // The object stays in RangeObjList, so its cleared visible flag alone has to keep its offsets
    // from being changed.
    Scene.ObjVisible[hidden] = 0;
    // This variant takes u from y but still uses the x scale, so its u offset starts from MinY: 3
    // - 3 / 0.5 = -3.
    Scene.ObjTable[diag].Tet = 2;
    // A zero scale must not be used as a divisor; the shift is then left out for that axis alone,
    // and v still gets its own.
    Scene.ObjTable[flat].TexScaleFixedX = 0;
    CalcTextureAdd();
    auto expect = [](int32_t n, float u, float v) {
        EXPECT_FLOAT_EQ(Scene.ObjTable[n].TexAddU, u) << n;
        EXPECT_FLOAT_EQ(Scene.ObjTable[n].TexAddV, v) << n;
    };
    expect(floor, 2 - 3 / 0.5f, 4 - 1 / 2.0f);
    expect(wall, 4 - 1 / 2.0f, 3 - 3 / 0.25f);
    expect(front, 2 - 3 / 0.5f, 3 - 1 / 0.25f);
    expect(diag, 3 - 3 / 0.5f, 4 - 1 / 2.0f);
    expect(hidden, 99, 99);
    expect(flat, 2, 4 - 1 / 2.0f);  // no scale: no offset beyond the minimum
}

TEST_F(MappingTest, NormalsAndReflectionsByKind) {
    // The ray travels along ordinary +z: RayDir (0, 0, -1).
    tracefix::Aim({0, 0, 1});
    struct Case {
        const char* name;
        // The object is built through a function because the loop resets the scene before each
        // case; an object added while the table is set up would be gone by then.
        std::function<int32_t()> build;
        tracefix::Vec hit, normal, reflect;
    };
    const Case cases[] = {
        {"floor",
         [] {
             return AddBoundedPrimitive(Scene, {-5, 5, 0, 0, -5, 5}, 0, {-5, 5, 0, 0, -5, 5},
                                        KindPlaneY, 0, 0, {0, 1, 0}, {0, 0, 1, 1}, 1, false);
         },
         {0, 0, 0},
         {0, 1, 0},
         {0, 0, -1}},
        {"wall facing -z",
         [] {
             return AddBoundedPrimitive(Scene, {-5, 5, -5, 5, 10, 10}, 0, {-5, 5, -5, 5, 10, 10},
                                        KindPlaneZ, 0, 0, {0, 0, -1}, {0, 0, 1, 1}, 1, false);
         },
         {0, 0, 10},
         {0, 0, -1},
         {0, 0, 1}},
        {"sphere front",
         [] {
             return AddSphereObject(Scene, {0, 5, 10}, {0, 0, 0}, 2, 0, KindSphere, 0, 0, 1);
         },
         {0, -5, 8},
         {0, 0, -1},
         {0, 0, 1}},
        // Ordinary y -7 is file y 7: the top of the sphere, normal up in the file.
        {"sphere top",
         [] {
             return AddSphereObject(Scene, {0, 5, 10}, {0, 0, 0}, 2, 0, KindSphere, 0, 0, 1);
         },
         {0, -7, 10},
         {0, 1, 0},
         {0, 0, -1}},
        {"cylinder along y",
         [] {
             // The hit lies (0.6, -0.8) from the axis in x and z, which is already the unit
             // normal. With RayDir V = (0, 0, -1), V - 2 (V.N) N has V.N = 0.8 and gives (-0.96,
             // 0, -1 + 1.28 = 0.28).
             return AddTypedPrimitive(Scene, {0, 0, 10}, {0, 0, 0}, 1, 0, KindCylinderY, 0, 0,
                                      {-1, 1, -2, 2, 9, 11}, {0, 0, 1, 1});
         },
         {0.6f, 0, 9.2f},
         {0.6f, 0, -0.8f},
         {-0.96f, 0, 0.28f}},
        {"cylinder along z, underside",
         [] {
             // The centre at file y 3 is ordinary y -3, so the box runs from -4 to -2. The hit at
             // -2 is the lowest point of the cylinder, and its normal points down.
             return AddTypedPrimitive(Scene, {0, 3, 0}, {0, 0, 0}, 1, 0, KindCylinderZ, 0, 0,
                                      {-1, 1, -4, -2, -10, 10}, {0, 0, 1, 1});
         },
         {0, -2, 0},
         {0, -1, 0},
         {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        ASSERT_TRUE(AllocRenderBuffers(8, 8, 8, 8));
        // The direction is set again after every reset and before the surface call, since the
        // reflection is computed from RayDir.
        tracefix::Aim({0, 0, 1});
        const int32_t n = c.build();
        SetHit(Scene.ObjTable[n], c.hit.x, c.hit.y, c.hit.z);
        RayCalcSurfaceColor(n, SampleU);
        ExpectVec(Surface.SurfaceNormal, c.normal);
        ExpectVec(Surface.ReflectVector, c.reflect);
    }
    // Inside a sphere (CutDist -1) the normal points to the centre.
    const int32_t inside = AddSphereObject(Scene, {0, 0, 0}, {0, 0, 0}, 5, 0, KindSphere, 0, 0, 1);
    // The outward direction at the hit is (0, 0, 1); the negative side value turns it round.
    Scene.ObjTable[inside].CutDist = -1;
    SetHit(Scene.ObjTable[inside], 0, 0, 5);
    RayCalcSurfaceColor(inside, SampleU);
    ExpectVec(Surface.SurfaceNormal, {0, 0, -1});
}

TEST_F(MappingTest, WallReflectionsSwapTheirAxes) {
    const int32_t wall = AddBoundedPrimitive(Scene, {5, 5, -5, 5, -5, 5}, 0, {5, 5, -5, 5, -5, 5},
                                             KindPlaneX, 0, 0, {-1, 0, 0}, {0, 0, 1, 1}, 1, false);
    // A unit vector with three different components, so a swapped axis or sign shows. Before
    // reflection y changes sign to match the file's orientation: on the x-plane (0.6, -0.48, 0.64)
    // becomes (-0.6, -0.48, 0.64). On the z-plane z flips instead.
    RayVars.RayDir[0] = 0.6f, RayVars.RayDir[1] = 0.48f, RayVars.RayDir[2] = 0.64f;
    RayCalcSurfaceColor(wall, SampleU);
    ExpectVec(Surface.ReflectVector, {-0.6f, -0.48f, 0.64f});
    const int32_t front = AddBoundedPrimitive(Scene, {-5, 5, -5, 5, 5, 5}, 0, {-5, 5, -5, 5, 5, 5},
                                              KindPlaneZ, 0, 0, {0, 0, -1}, {0, 0, 1, 1}, 1, false);
    RayCalcSurfaceColor(front, SampleU);
    ExpectVec(Surface.ReflectVector, {0.6f, -0.48f, -0.64f});
}

TEST_F(MappingTest, TextureBumpTiltsTheInPlaneAxes) {
    // Blue rises by one per texel along x: the slope across u is 2 per pair.
    tracefix::TestTexture ramp{std::vector<uint16_t>(64), 8};
    // All rows are alike, holding 0, 3, 6 and so on up to 21, so there is a slope along u and none
    // along v. The tilt must therefore appear on one axis only.
    for (int32_t i = 0; i < 64; ++i) ramp.texels[static_cast<size_t>(i)] = (i % 8) * 3;
    UseTexture(5, ramp);
    auto setup = [&](int32_t n) {
        ObjRecord& o = Scene.ObjTable[n];
        o.Bmn = 1, o.BumpTex = 5, o.Bx = 10, o.By = 10, o.Bup2 = 5;  // du = 6 * 10 * 5 * 0.01
        RayVars.SampleIndex = 0;
        // The bump is looked up at the coordinates already stored in the sample record, so these
        // words must be filled before RayCalcSurfaceColor runs. Column 3, row 3 keeps clear of the
        // texture's edges, where the ramp jumps back to 0.
        Buffers.SampleBuffer[0].words[SampleU] = 3 << 16;
        Buffers.SampleBuffer[0].words[SampleV] = 3 << 16;
    };
    tracefix::Aim({0, 1, 0});
    const int32_t floor = AddBoundedPrimitive(Scene, {-5, 5, 0, 0, -5, 5}, 0, {-5, 5, 0, 0, -5, 5},
                                              KindPlaneY, 0, 0, {0, 1, 0}, {0, 0, 1, 1}, 1, false);
    setup(floor);
    RayCalcSurfaceColor(floor, SampleU);
    const float k = 1.0f / std::sqrt(1 + 9.0f);  // (3, 1, 0) normalised
    ExpectVec(Surface.SurfaceNormal, {3 * k, 1 * k, 0});
    // A wall facing -z tilts x and y instead.
    const int32_t front = AddBoundedPrimitive(Scene, {-5, 5, -5, 5, 5, 5}, 0, {-5, 5, -5, 5, 5, 5},
                                              KindPlaneZ, 0, 0, {0, 0, -1}, {0, 0, 1, 1}, 1, false);
    setup(front);
    RayCalcSurfaceColor(front, SampleU);
    ExpectVec(Surface.SurfaceNormal, {3 / std::sqrt(10.0f), 0, -1 / std::sqrt(10.0f)});
    // Other kinds take no texture bump.
    const int32_t ball = AddSphereObject(Scene, {0, 0, 10}, {0, 0, 0}, 2, 0, KindSphere, 0, 0, 1);
    // The sphere gets the same bump settings as the two planes, so its untouched normal comes from
    // its kind and not from missing settings.
    setup(ball);
    SetHit(Scene.ObjTable[ball], 0, 0, 8);
    RayCalcSurfaceColor(ball, SampleU);
    ExpectVec(Surface.SurfaceNormal, {0, 0, -1});
}

TEST_F(MappingTest, ProceduralBumpKinds) {
    const int32_t n = Object(KindPlaneY);
    ObjRecord& o = Scene.ObjTable[n];
    o.Bup2 = 2;
    // The bump is evaluated at time 0, which gives the expected values below; another time could
    // move an animated pattern.
    FrameVars.FrameTime = 0;
    auto bump = [&](int32_t kind, Vec3f pos, Vec3f hit) {
        o.Bmn = kind;
        return CalcProceduralBump(n, pos, hit);
    };
    auto expect = [](Vec3f v, float x, float y, float z) {
        EXPECT_NEAR(v.x, x, 1e-5f);
        EXPECT_NEAR(v.y, y, 1e-5f);
        EXPECT_NEAR(v.z, z, 1e-5f);
    };
    expect(bump(4, {}, {}), 0, 0, 2);
    expect(bump(5, {}, {}), 2, 2, 2);
    expect(bump(6, {1, 2, 3}, {1, 2, 3}), 2 * std::cos(0.03f), 2 * std::cos(0.07f),
           2 * (1 + std::sin(0.09f)));
    expect(bump(7, {}, {}), 0, 0, 0);
    expect(bump(0, {}, {}), 0, 0, 0);

    // Kind 2: cells 2 s0 wide; at the centre every e is s0, s = (a/s0)^2 3 s0^2.
    o.Bup = 10;
    // With Bup 10 the half cell s0 is 5, and with Bup2 as a = 2 this is (2 / 5)^2 * 3 * 25 = 12.
    // Then r1 is about 0.168 and r3 about 1.656, so the expected vector is roughly (0.042, 0.035,
    // 0.414).
    const float s = 3.0f * 4.0f;
    const float r1 = std::sin(s) * std::sin(s) * std::exp(std::sin(s));
    const float r3 = std::cos(s) * std::cos(s) * std::exp(std::cos(s));
    expect(bump(2, {5, 5, 5}, {5, 5, 5}), r1 / 4, r1 * r3 / 8, r3 / 4);
    // Bup 0 means cells of 1000.
    o.Bup = 0;
    const Vec3f zero = bump(2, {0, 0, 0}, {300, 40, 5});
    o.Bup = 1000;
    const Vec3f thousand = bump(2, {0, 0, 0}, {300, 40, 5});
    expect(zero, thousand.x, thousand.y, thousand.z);
    o.Bup = 0;
    const Vec3f zero3 = bump(3, {0, 0, 0}, {300, 40, 5});
    o.Bup = 1000;
    const Vec3f thousand3 = bump(3, {0, 0, 0}, {300, 40, 5});
    expect(zero3, thousand3.x, thousand3.y, thousand3.z);
    // Damaged values keep the result finite.
    o.Bup = 2'000'000'000;
    // Squaring 1e30 overflows a float, and doubling or squaring so large a cell size strains the
    // arithmetic too. Only finiteness is required; the value itself is not fixed.
    const Vec3f huge = bump(2, {0, 0, 0}, {1e30f, 0, 0});
    EXPECT_TRUE(std::isfinite(huge.x) && std::isfinite(huge.y) && std::isfinite(huge.z));
}

TEST_F(MappingTest, ProceduralBumpTiltsNormalAndReflection) {
    const int32_t floor = AddBoundedPrimitive(Scene, {-5, 5, 0, 0, -5, 5}, 0, {-5, 5, 0, 0, -5, 5},
                                              KindPlaneY, 0, 0, {0, 1, 0}, {0, 0, 1, 1}, 1, false);
    ObjRecord& o = Scene.ObjTable[floor];
    // Kind 4 with Bup2 1 gives (0, 0, 1) at time 0, and BumpParam2 halves it. The resulting (0, 0,
    // 0.5) is added separately to the plain normal (0, 1, 0) and to the plain reflection (-1, 0,
    // 0), and each sum is normalised; the reflection is not derived again from the tilted normal.
    o.Bmn = 4, o.Bup2 = 1, o.BumpParam2 = 0.5f;
    SetHit(o, 0, 0, 0);
    FrameVars.FrameTime = 0;
    tracefix::Aim({1, 0, 0});
    RayCalcSurfaceColor(floor, SampleU);
    ExpectVec(Surface.SurfaceNormal, {0, 1 / std::sqrt(1.25f), 0.5f / std::sqrt(1.25f)});
    ExpectVec(Surface.ReflectVector, {-1 / std::sqrt(1.25f), 0, 0.5f / std::sqrt(1.25f)});
}

TEST_F(MappingTest, MirrorRaysBendThroughAndReflectOffObjects) {
    const int32_t glass = AddSphereObject(Scene, {0, 0, 10}, {0, 0, 0}, 2, 0, KindSphere, 0, 0, 1);
    RayVars.HitObj = glass;
    // RayPerturbNormal takes its bending vector from Surface.ReflectVector and the object from
    // HitObj, so both are set by hand here in place of a surface call.
    Surface.ReflectVector[0] = 0, Surface.ReflectVector[1] = 1, Surface.ReflectVector[2] = 0;
    RayVars.RayDir[0] = 0, RayVars.RayDir[1] = 0, RayVars.RayDir[2] = 1;
    RayPerturbNormal();  // BumpParam 0: straight through
    ExpectVec(RayVars.RayDir, {0, 0, 1});
    Scene.ObjTable[glass].BumpParam = 0.5f;
    // RayDir is both input and result. It still holds (0, 0, 1) from the unbent call, so this
    // gives (0, 0, 1) - 0.5 (0, -1, 0) = (0, 0.5, 1) before normalising.
    RayPerturbNormal();  // D - 0.5 (Bx, -By, Bz)
    ExpectVec(RayVars.RayDir, {0, 0.5f / std::sqrt(1.25f), 1 / std::sqrt(1.25f)});

    // Off the sphere's front point straight back; off a floor y flips.
    Intersect.MirrRayOrigin[0] = 0, Intersect.MirrRayOrigin[1] = 0;
    // The point the mirror ray starts from fixes the sphere's normal: 8 is 2 in front of the
    // centre at z 10, so the normal is (0, 0, -1).
    Intersect.MirrRayOrigin[2] = 8;
    RayVars.RayDir[0] = 0, RayVars.RayDir[1] = 0, RayVars.RayDir[2] = -1;
    RayBumpNormal();
    ExpectVec(RayVars.RayDir, {0, 0, 1});
    const int32_t floor = AddBoundedPrimitive(Scene, {-5, 5, 0, 0, -5, 5}, 0, {-5, 5, 0, 0, -5, 5},
                                              KindPlaneY, 0, 0, {0, 1, 0}, {0, 0, 1, 1}, 1, false);
    RayVars.HitObj = floor;
    RayVars.RayDir[0] = 0.6f, RayVars.RayDir[1] = 0.8f, RayVars.RayDir[2] = 0;
    RayBumpNormal();
    ExpectVec(RayVars.RayDir, {0.6f, -0.8f, 0});
    // With a procedural bump a quarter of its vector is added.
    ObjRecord& f = Scene.ObjTable[floor];
    // Kind 4 gives (0, 0, 4) here. A quarter of it is as long as the reflected ray, so the
    // normalised result lies halfway between the two directions.
    f.Bmn = 4, f.Bup2 = 4, f.BumpParam2 = 1;
    FrameVars.FrameTime = 0;
    Intersect.MirrRayOrigin[2] = 0;
    RayVars.RayDir[0] = 0, RayVars.RayDir[1] = 1, RayVars.RayDir[2] = 0;
    RayBumpNormal();  // (0, -1, 0) + 0.25 (0, 0, 4)
    ExpectVec(RayVars.RayDir, {0, -1 / std::sqrt(2.0f), 1 / std::sqrt(2.0f)});
}

TEST_F(MappingTest, ALightProjectsItsFlareSpheresGlowTexture) {
    tracefix::TestTexture red = Solid(0xF800);
    UseTexture(7, red);
    const int32_t flare = AddSphereObject(Scene, {0, 0, 0}, {0, 0, 0}, 1, 0, KindSphere, 0, 0, 1);
    Scene.ObjTable[flare].GlowTex = 7;
    Scene.LightCount = 2;
    // Light 1 has the flare object and light 0 is kept for the case without one, so a mixed-up
    // light index would change the sums.
    Scene.LightTable[1].FlareObj = flare;
    HitLight.LightVecX = 1, HitLight.LightVecY = 0, HitLight.LightVecZ = 0;
    HitLight.LightInvDist = 1;
    HitLight.LightDist2 = 0.5f;  // the light factor of the hit
    // Starting from 10 shows that the colour is added to the sum and does not replace it: red
    // becomes 10 + 63488 and the other two 10 + 4096.
    HitLight.LightSum[0] = HitLight.LightSum[1] = HitLight.LightSum[2] = 10;
    AddTexelColor(1);
    // Red texel: red 0xF800; green and blue are 0 and count as 4096.
    EXPECT_FLOAT_EQ(HitLight.LightSum[0], 10 + 0xF800);
    EXPECT_FLOAT_EQ(HitLight.LightSum[1], 10 + 4096);
    EXPECT_FLOAT_EQ(HitLight.LightSum[2], 10 + 4096);
    // A light whose FlareObj is -1, and a light index of -1, both have to leave the sum as it was;
    // neither may be used to index a table.
    Scene.LightTable[0].FlareObj = -1;
    AddTexelColor(0);
    AddTexelColor(-1);
    EXPECT_FLOAT_EQ(HitLight.LightSum[0], 10 + 0xF800);
}

}  // namespace
