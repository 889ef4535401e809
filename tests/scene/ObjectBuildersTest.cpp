/*
 * Checks the fields that the object and light builders derive from positions, sizes and corners,
 * against values worked out by hand. A builder appends one record to the fixture's scene and
 * returns its index, which the tests use to read the record back, or -1 when the table is full.
 * Many expected values are exact in binary and compared with EXPECT_EQ; roots, thirds and
 * hundredths need EXPECT_FLOAT_EQ. Zero-sized shapes have a test of their own, since several
 * fields are reciprocals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ObjectBuilders.h"
#include "SceneFixtures.h"

namespace {

// Every float of an object record is finite (pointers and integers aside).
void ExpectFinite(const ObjRecord& o, const char* what) {
    // Written out by hand, so a field is tested only once it is listed here.
    const float values[] = {o.CutDist,
                            o.PosX,
                            o.PosY,
                            o.PosZ,
                            o.CutNormX,
                            o.CutNormY,
                            o.CutNormZ,
                            o.NormalX,
                            o.NormalY,
                            o.NormalZ,
                            o.AxisScaleX,
                            o.AxisScaleY,
                            o.AxisScaleZ,
                            o.AxisScale2X,
                            o.AxisScale2Y,
                            o.AxisScale2Z,
                            o.MapScale,
                            o.Radius2,
                            o.VolRadiusFactor,
                            o.BoundRadius,
                            o.InvRadius,
                            o.InvRadius2,
                            o.ShapeParam1,
                            o.ShapeParam2,
                            o.TexScaleX,
                            o.TexScaleY,
                            o.TexScaleZ,
                            o.PolyNormX,
                            o.PolyNormY,
                            o.PolyNormZ,
                            o.PolyEdge[0],
                            o.PolyEdge[1],
                            o.PolyEdge[2],
                            o.PolyEdge[3],
                            o.PolyEdge[4],
                            o.MinX,
                            o.MaxX,
                            o.MinY,
                            o.MaxY,
                            o.MinZ,
                            o.MaxZ};
    for (float v : values) EXPECT_TRUE(std::isfinite(v)) << what;
}

// Obj returns a reference into the table of the current s, so it must not be kept across an
// assignment of a new scene.
class BuilderTest : public ::testing::Test {
  protected:
    std::unique_ptr<SceneState> s = fixture::FreshScene();
    const ObjRecord& Obj(int32_t i) const { return s->ObjTable[i]; }
};

TEST_F(BuilderTest, SphereRadiusTerms) {
    const int32_t i = AddSphereObject(*s, {1, 2, 3}, {0, 1, 0}, 2.0f, 0.5f, KindSphere, 5, 1, 1);
    ASSERT_EQ(i, 0);
    EXPECT_EQ(s->ObjCount, 1);
    const ObjRecord& o = Obj(i);
    EXPECT_EQ(o.Kind, KindSphere);
    EXPECT_EQ(o.Parent, -1);
    EXPECT_EQ(o.CutDist, 1.0f);
    EXPECT_EQ(o.MapScale, 32.0f);
    EXPECT_EQ(o.Radius2, 4.0f);
    // For radius 2 this is 0.25 / 4, a quarter of InvRadius2. The box is the centre minus and plus
    // the radius, so x starts at 1 - 2 = -1 and y ends at 2 + 2 = 4.
    EXPECT_EQ(o.VolRadiusFactor, 0.0625f);
    EXPECT_EQ(o.InvRadius, 0.5f);
    EXPECT_EQ(o.InvRadius2, 0.25f);
    EXPECT_EQ(o.BoundRadius, 2.0f);
    EXPECT_EQ(o.MinX, -1.0f);
    EXPECT_EQ(o.MaxY, 4.0f);
    EXPECT_EQ(o.CutNormY, 1.0f);
    EXPECT_EQ(o.Add, 0.5f);
    EXPECT_EQ(o.Tex, 5);
    EXPECT_EQ(o.TexBase, 5);
    EXPECT_EQ(o.RadioSource, 1);
    EXPECT_EQ(o.VolSphereFlag, 1);
}

TEST_F(BuilderTest, EllipsoidAxisScalesAndShapeTerms) {
    // sx = 4, sy = sz = 2: ratios 1, 4/24, 4/24, radius 2.
    const int32_t i = AddEllipsoidObject(*s, {0, 0, 0}, {0, 0, 0}, 2.0f, {1, 4.0f / 24, 4.0f / 24},
                                         0, KindEllipsoid, 5, 1, {4, 2, 2});
    const ObjRecord& o = Obj(i);
    EXPECT_EQ(o.AxisScaleX, 1.0f);
    // The stored scale is the inverse of the ratio passed in: 24 / 4 = 6. ShapeParam2 is the
    // radius and ShapeParam1 its square. The box uses half of the sizes instead: 4 / 2 in x and 2
    // / 2 in y.
    EXPECT_FLOAT_EQ(o.AxisScaleY, 6.0f);
    EXPECT_EQ(o.ShapeParam2, 2.0f);
    EXPECT_EQ(o.ShapeParam1, 4.0f);
    EXPECT_EQ(o.MapScale, 32.0f);
    EXPECT_EQ(o.MaxX, 2.0f);
    EXPECT_EQ(o.MaxY, 1.0f);
    EXPECT_EQ(o.VolSphereFlag, 1);
}

TEST_F(BuilderTest, CylinderBoxIsWidenedAcrossItsAxis) {
    struct Case {
        int32_t kind;
        float minX, maxX, minY, maxY, minZ, maxZ;
    };
    const BoxBounds bounds{-1, 1, 0, 4, -1, 1};
    const Case cases[] = {
        {KindCylinderY, -1.01f, 1.01f, 0, 4, -1.01f, 1.01f},
        {KindCylinderZ, -1.01f, 1.01f, -0.01f, 4.01f, -1, 1},
        {KindCylinderX, -1, 1, -0.01f, 4.01f, -1.01f, 1.01f},
    };
    for (const Case& c : cases) {
        s = fixture::FreshScene();
        const int32_t i = AddTypedPrimitive(*s, {0, 2, 0}, {0, 0, 0}, 1.0f, 0, c.kind, 5, 1, bounds,
                                            {0, 0, 128, 128});
        const ObjRecord& o = Obj(i);
        EXPECT_FLOAT_EQ(o.MinX, c.minX) << c.kind;
        EXPECT_FLOAT_EQ(o.MaxX, c.maxX) << c.kind;
        EXPECT_FLOAT_EQ(o.MinY, c.minY) << c.kind;
        EXPECT_FLOAT_EQ(o.MaxY, c.maxY) << c.kind;
        EXPECT_FLOAT_EQ(o.MinZ, c.minZ) << c.kind;
        EXPECT_FLOAT_EQ(o.MaxZ, c.maxZ) << c.kind;
        // Texture spans come from the bounds before widening.
        EXPECT_EQ(o.TexScaleY, 0.25f) << c.kind;
        // 1 / 2 for x; the widened box would give 1 / 2.02 for KindCylinderY and fail this exact
        // comparison.
        EXPECT_EQ(o.TexScaleX, 0.5f) << c.kind;
        // These terms do use the widened box. For KindCylinderY hx is 1.01 and hy 2, so
        // AxisScale2X is sqrt(1.0201 + 4), about 2.24, and ShapeParam2 is 2 + 1 = 3.
        const float hx = (o.MaxX - o.MinX) / 2, hy = (o.MaxY - o.MinY) / 2;
        EXPECT_EQ(o.AxisScaleX, hx);
        EXPECT_FLOAT_EQ(o.AxisScale2X, std::sqrt(hx * hx + hy * hy));
        EXPECT_FLOAT_EQ(o.ShapeParam2, std::max({hx, hy, (o.MaxZ - o.MinZ) / 2}) + 1.0f);
        EXPECT_EQ(o.Tx2, 128.0f);
        EXPECT_EQ(o.VolSphereFlag, 1);
    }
}

TEST_F(BuilderTest, PlaneAndDiscValues) {
    // Disc in a y plane over x -2..2, z -1..1.
    const BoxBounds box{-2, 2, 3, 3, -1, 1};
    const BoxBounds second{-1, 1, 3, 3, -0.5f, 0.5f};
    const int32_t i = AddBoundedPrimitive(*s, box, 1, second, KindDiscY, 5, 1, {0, 1, 0},
                                          {0, 0, 128, 64}, 1, false);
    const ObjRecord& o = Obj(i);
    // The two in-plane slots hold the smaller radius squared over the axis's own radius squared: 1
    // / 4 for x with radius 2, 1 / 1 for z with radius 1. The slot of the flat axis, y here, holds
    // the smaller radius squared.
    EXPECT_EQ(o.CutNormX, 0.25f);
    EXPECT_EQ(o.CutNormZ, 1.0f);
    EXPECT_EQ(o.CutNormY, 1.0f);
    EXPECT_EQ(o.PosY, 3.0f);
    EXPECT_EQ(o.NormalY, 1.0f);
    EXPECT_EQ(o.TwoSided, 1);
    EXPECT_EQ(o.ReceiveShadow, 1);
    // The second box goes to the MoveParam slots: 0 takes its min x, 5 its max z.
    EXPECT_EQ(o.MoveParam0, -1.0f);
    EXPECT_EQ(o.MoveParam5, 0.5f);
    EXPECT_EQ(o.TexScaleX, 0.25f * 128);  // 1 / 4 per unit, times the extent 128
    EXPECT_EQ(o.TexScaleZ, 0.5f * 64);
    EXPECT_EQ(o.TexScaleY, 0.0f);  // flat axis: no inverse of 0
    EXPECT_FLOAT_EQ(o.BoundRadius, std::sqrt(5.0f));
    EXPECT_EQ(o.AxisScaleX, 2.0f);
    EXPECT_EQ(o.AxisScaleY, 0.0f);
    EXPECT_EQ(s->SceneBounds[0], -2.0f);
    EXPECT_EQ(s->SceneBounds[3], 3.0f);
    ExpectFinite(o, "disc");

    // The half flag halves both radii: the smaller one squared is the slot value.
    const int32_t h =
        AddBoundedPrimitive(*s, box, 0, box, KindDiscY, 5, 1, {0, 1, 0}, {0, 0, 128, 128}, 0, true);
    EXPECT_EQ(Obj(h).CutNormY, 0.25f);
    // Unchanged by the half flag, because it is a ratio: 1 / 4 before, 0.25 / 1 after. Only the
    // squared radius in CutNormY shrinks, from 1 to 0.5 * 0.5.
    EXPECT_EQ(Obj(h).CutNormX, 0.25f);

    // A disc in an x plane uses y and z; in a z plane x and y.
    const int32_t dx = AddBoundedPrimitive(*s, {0, 0, -1, 1, -3, 3}, 0, box, KindDiscX, 5, 1,
                                           {1, 0, 0}, {0, 0, 128, 128}, 0, false);
    // Radii 1 in y and 3 in z give 1 / 1 and 1 / 9; the flat x slot takes 1 * 1.
    EXPECT_EQ(Obj(dx).CutNormY, 1.0f);
    EXPECT_FLOAT_EQ(Obj(dx).CutNormZ, 1.0f / 9);
    EXPECT_EQ(Obj(dx).CutNormX, 1.0f);
}

TEST_F(BuilderTest, TriangleNormalsBoxAndProjection) {
    // Corners in the plane x = 2: projected onto yz.
    const Point3 corners[3] = {{2, 0, 0}, {2, 1, 0}, {2, 0, 1}};
    const int32_t i = AddTriangleObject(*s, KindTriangle, 3, 1, 1, 0, corners, 9);
    const ObjRecord& o = Obj(i);
    EXPECT_EQ(s->QuadCount, 1);
    EXPECT_EQ(o.PolyEdge[5], 3.0f);
    // e1 = (0,1,0), e2 = (0,0,1): n = (1,0,0).
    EXPECT_EQ(o.PolyNormX, 1.0f);
    // NormalX has the opposite sign to PolyNormX, so the two must not be interchanged.
    EXPECT_EQ(o.NormalX, -1.0f);
    EXPECT_EQ(o.PolyEdge[4], -1.0f);  // 1 / (e1z e2y - e2z e1y)
    EXPECT_EQ(o.PolyEdge[1], 1.0f);   // e2z
    EXPECT_EQ(o.CornerX[3], 2.0f);    // corner 3 repeats corner 0
    EXPECT_EQ(o.CornerY[3], 0.0f);
    EXPECT_FLOAT_EQ(o.MinX, 1.99f);
    EXPECT_FLOAT_EQ(o.MaxY, 1.01f);
    // Mean of the corners, (0 + 1 + 0) / 3, not the box centre 0.5.
    EXPECT_FLOAT_EQ(o.PosY, 1.0f / 3);
    EXPECT_EQ(o.MeshId, 9);
    EXPECT_EQ(o.UvU[2], 127.999f);
    EXPECT_EQ(o.UvV[1], 127.999f);
    EXPECT_EQ(o.TwoSided, 1);
    EXPECT_EQ(o.RadioSource, 0);

    struct Case {
        Point3 c[3];
        float code;
    };
    // The code names the plane left after dropping the axis with the largest normal component. In
    // the third case e1 = (1,1,0) and e2 = (0,1,1) give n = (1,-1,1), so signs must be ignored for
    // the tie to arise.
    const Case cases[] = {
        {{{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, 1},  // z = 5: xy
        {{{0, 5, 0}, {1, 5, 0}, {0, 5, 1}}, 2},  // y = 5: xz
        {{{0, 0, 0}, {1, 1, 0}, {0, 1, 1}}, 1},  // all three equal: xy wins the tie
    };
    for (const Case& c : cases) {
        const int32_t t = AddTriangleObject(*s, KindTriangle, 0, 0, 0, 0, c.c, -1);
        EXPECT_EQ(Obj(t).PolyEdge[5], c.code);
    }
}

TEST_F(BuilderTest, TriangleProjectionStoresEdgesAndInverseDeterminant) {
    const Point3 corners[3] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}};
    const ObjRecord& o = Obj(AddTriangleObject(*s, KindTriangle, 0, 0, 0, 0, corners, -1));
    // e1 = (2,0,0), e2 = (0,4,0): dxy = e1y e2x - e2y e1x = -8.
    const float expected[6] = {0, 4, 0, 2, -0.125f, 1};
    // Slot 1 is e2y = 4, slot 3 is e1x = 2, slot 4 is 1 / -8 and slot 5 the code for xy.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(o.PolyEdge[k], expected[k]) << k;
    // n = e1 x e2 = (0,0,8) -> unit (0,0,1); PolyNorm keeps x and z, negates y.
    EXPECT_EQ(o.PolyNormZ, 1.0f);
    EXPECT_EQ(o.NormalZ, -1.0f);
}

TEST_F(BuilderTest, QuadAndDiagonalPieces) {
    const Point3 quad[4] = {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}};
    const ObjRecord& q = Obj(AddQuadObject(*s, KindQuad, 0, 0, 0, 1, quad, 4));
    EXPECT_EQ(q.PosX, 1.0f);
    EXPECT_EQ(q.PosY, 1.0f);
    EXPECT_EQ(q.Radius2, 2.0f);
    EXPECT_EQ(q.UvU[3], 63.0f);
    EXPECT_EQ(q.UvV[2], 63.0f);
    EXPECT_EQ(q.PolyEdge[5], 0.0f);  // quads get theirs from the motion code
    EXPECT_EQ(s->QuadCount, 1);

    const ObjRecord& d = Obj(AddCornerPrimitive(*s, KindDiagonal, 7, 0, 0, 1, quad));
    EXPECT_EQ(d.MinX, 0.0f);  // no margin
    EXPECT_EQ(d.MaxY, 2.0f);
    EXPECT_EQ(d.PosX, 1.0f);
    EXPECT_FLOAT_EQ(d.BoundRadius, std::sqrt(2.0f));
    EXPECT_EQ(d.TexScaleX, 0.5f);
    EXPECT_EQ(d.TexScaleZ, 0.0f);
    EXPECT_EQ(d.Tex, 7);
    EXPECT_EQ(s->QuadCount, 1);  // diagonal pieces are not counted
}

TEST_F(BuilderTest, DegenerateGeometryBuildsWithoutInfinityOrNaN) {
    AddSphereObject(*s, {0, 0, 0}, {0, 0, 0}, 0.0f, 0, KindSphere, 5, 1, 1);
    AddEllipsoidObject(*s, {0, 0, 0}, {0, 0, 0}, 0.0f, {1, 0, 0}, 0, KindEllipsoid, 5, 1,
                       {0, 0, 0});
    AddTypedPrimitive(*s, {0, 0, 0}, {0, 0, 0}, 0.0f, 0, KindCylinderY, 5, 1, {0, 0, 0, 0, 0, 0},
                      {0, 0, 128, 128});
    AddBoundedPrimitive(*s, {0, 0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0, 0}, KindDiscZ, 5, 1, {0, 0, 1},
                        {0, 0, 128, 128}, 0, true);
    // Value-initialised, so the four corners coincide: the edges have no length, the normal cannot
    // be normalised and the projection determinant is 0.
    const Point3 same[4] = {};
    AddTriangleObject(*s, KindTriangle, 0, 0, 0, 1, same, -1);
    AddQuadObject(*s, KindQuad, 0, 0, 0, 1, same, -1);
    AddCornerPrimitive(*s, KindDiagonal, 7, 0, 0, 0, same);
    ASSERT_EQ(s->ObjCount, 7);
    for (int32_t i = 0; i < s->ObjCount; ++i) ExpectFinite(Obj(i), "degenerate");
    // Indices follow the calls above: 0 is the sphere, 3 the disc. An inverse radius falls back to
    // 0, while the disc's radius ratio, 0 / 0, falls back to 1.
    EXPECT_EQ(Obj(0).InvRadius, 0.0f);
    EXPECT_EQ(Obj(3).CutNormX, 1.0f);

    const int32_t l = AddLight(*s, {0, 0, 0}, {1, 1, 1}, 0.0f, 1, 0.1f, -1, 0, 1, false);
    EXPECT_EQ(s->LightTable[l].InvRange2, 0.0f);
}

TEST_F(BuilderTest, PointObjectsKeepParentZero) {
    const int32_t i = AddPointObject(*s, {1, 2, 3});
    EXPECT_EQ(Obj(i).Kind, KindAnchor);
    // Unlike the sphere above, whose Parent is -1, a point object starts with 0.
    EXPECT_EQ(Obj(i).Parent, 0);
    EXPECT_EQ(Obj(i).PosZ, 3.0f);
    EXPECT_EQ(Obj(i).CutDist, 1.0f);
}

TEST_F(BuilderTest, LightValues) {
    const int32_t i =
        AddLight(*s, {1, -2, 3}, {0.5f, 0.25f, 1}, 10.0f, 1, 0.2f, 0, 1.5f, 0.75f, false);
    ASSERT_EQ(i, 0);
    const LightRecord& l = s->LightTable[i];
    EXPECT_EQ(l.ShadowType, 1);
    EXPECT_EQ(l.PosY, -2.0f);
    // Colour is scaled by 65536, so 0.5 becomes 32768, while RadioColorG keeps the value passed
    // in.
    EXPECT_EQ(l.ColorR, 32768.0f);
    EXPECT_EQ(l.RadioColorG, 0.25f);
    EXPECT_EQ(l.Range, 10.0f);
    // The argument 0.2 takes a fifth off the range: 10 * (1 - 0.2) = 8, and Falloff is 8 squared.
    // Falloff2 and InvRange2 use the full range, giving 100 and 1 / 100.
    EXPECT_FLOAT_EQ(l.RangeBox, 8.0f);
    EXPECT_FLOAT_EQ(l.Falloff, 64.0f);
    EXPECT_EQ(l.Falloff2, 100.0f);
    EXPECT_FLOAT_EQ(l.InvRange2, 0.01f);
    EXPECT_EQ(l.FlareObj, 0);
    EXPECT_EQ(l.FlareIntensity, 1.5f);
    EXPECT_EQ(l.FlareOpacity, 0.75f);

    const int32_t b = AddLight(*s, {0, 0, 0}, {1, 1, 1}, 1.0f, 1, 0, -1, 0, 1, true);
    EXPECT_EQ(s->LightTable[b].ShadowType, 0);  // bspmode switches shadows off
}

TEST_F(BuilderTest, FullTablesRefuseWithoutWriting) {
    // Moving the counter is enough to make the table count as full; no records are needed. A
    // builder must check the count before it writes or advances it.
    s->ObjCount = MaxObjects;
    EXPECT_EQ(AddSphereObject(*s, {0, 0, 0}, {0, 0, 0}, 1, 0, KindSphere, 5, 1, 1), -1);
    EXPECT_EQ(AddPointObject(*s, {0, 0, 0}), -1);
    EXPECT_EQ(s->ObjCount, MaxObjects);
    s->LightCount = MaxLights;
    EXPECT_EQ(AddLight(*s, {0, 0, 0}, {1, 1, 1}, 1, 0, 0, -1, 0, 1, false), -1);
    EXPECT_EQ(s->LightCount, MaxLights);
}

}  // namespace
