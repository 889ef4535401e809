/*
 * Appends objects and lights to the tables of SceneState and derives the values stored with them:
 * bounding boxes and radii, texture scales, normals and projections. An object builder takes the
 * next free entry from NewObject, fills it through the Set helpers and makes it count with Commit,
 * whose result is the object's index; a full table gives -1 and leaves the count alone. Triangles
 * and quads share AddPolygon, and the other shapes have a builder for each way their bounds are
 * given. Helpers that read the box or corners back from the record have to run after those are
 * set.
 */
#include "ObjectBuilders.h"

#include <algorithm>
#include <cmath>

// Overflow is caught as well as a zero divisor: 64 / 1e-39 exceeds the float range and gives 0
// instead of infinity.
float SafeDivide(float num, float den) {
    if (den == 0.0f) return 0.0f;
    const float q = num / den;
    return std::isfinite(q) ? q : 0.0f;
}

namespace {

// Appends an entry with the fields every builder sets; null when full.
ObjRecord* NewObject(SceneState& s, int32_t kind) {
    // The entry is not counted yet, so until Commit a second call would hand out the same one.
    // Fields other than the three set here keep what the table holds.
    if (!HasObjectRoom(s, 1)) return nullptr;
    ObjRecord& o = s.ObjTable[s.ObjCount];
    o.Kind = kind;
    o.Parent = -1;
    o.CutDist = 1.0f;
    return &o;
}

// The old count is the new object's index. This comes last in a builder, when the record is
// complete.
int32_t Commit(SceneState& s) {
    return s.ObjCount++;
}

void SetTexture(ObjRecord& o, int32_t texture) {
    o.Tex = texture;
    // The attribute set-up starts every object from TexBase; without a ".tex"
    // file that must be the builder's texture.
    o.TexBase = texture;
}

void SetPosition(ObjRecord& o, Point3 p) {
    o.PosX = p.x;
    o.PosY = p.y;
    o.PosZ = p.z;
}

void SetCutNormal(ObjRecord& o, Point3 c) {
    o.CutNormX = c.x;
    o.CutNormY = c.y;
    o.CutNormZ = c.z;
}

void SetBox(ObjRecord& o, const BoxBounds& b) {
    o.MinX = b.MinX;
    o.MaxX = b.MaxX;
    o.MinY = b.MinY;
    o.MaxY = b.MaxY;
    o.MinZ = b.MinZ;
    o.MaxZ = b.MaxZ;
}

void SetTexExtents(ObjRecord& o, TexExtents e) {
    o.Tx1 = e.Tx1;
    o.Ty1 = e.Ty1;
    o.Tx2 = e.Tx2;
    o.Ty2 = e.Ty2;
}

// Radius terms shared by spheres, ellipsoids and cylinders.
void SetRadius(ObjRecord& o, float r) {
    // A radius of 2 gives InvRadius 0.5, MapScale 32 and Radius2 4.
    o.BoundRadius = r;
    o.InvRadius = SafeInverse(r);
    o.MapScale = SafeDivide(64.0f, r);
    o.Radius2 = r * r;
}

void SetHalfExtents(ObjRecord& o, float hx, float hy, float hz) {
    o.AxisScaleX = hx;
    o.AxisScaleY = hy;
    o.AxisScaleZ = hz;
    // Despite their names, these are the half diagonals of the xy, xz and yz faces, in that order:
    // hx = 3 and hy = 4 give 5 in AxisScale2X.
    o.AxisScale2X = std::sqrt(hx * hx + hy * hy);
    o.AxisScale2Y = std::sqrt(hx * hx + hz * hz);
    o.AxisScale2Z = std::sqrt(hy * hy + hz * hz);
}

void SetBytes(ObjRecord& o, uint8_t twoSided, uint8_t receiveShadow, uint8_t radioSource) {
    o.TwoSided = twoSided;
    o.ReceiveShadow = receiveShadow;
    o.RadioSource = radioSource;
}

// A triangle repeats its first corner in the fourth slot, so code that walks all four, such as
// CornerBounds, sees no stray point.
void SetCorners(ObjRecord& o, const Point3* corners, int count) {
    for (int k = 0; k < 4; ++k) {
        const Point3& c = corners[k < count ? k : 0];
        o.CornerX[k] = c.x;
        o.CornerY[k] = c.y;
        o.CornerZ[k] = c.z;
    }
}

BoxBounds CornerBounds(const ObjRecord& o) {
    BoxBounds b{o.CornerX[0], o.CornerX[0], o.CornerY[0], o.CornerY[0], o.CornerZ[0], o.CornerZ[0]};
    for (int k = 1; k < 4; ++k) {
        b.MinX = std::min(b.MinX, o.CornerX[k]);
        b.MaxX = std::max(b.MaxX, o.CornerX[k]);
        b.MinY = std::min(b.MinY, o.CornerY[k]);
        b.MaxY = std::max(b.MaxY, o.CornerY[k]);
        b.MinZ = std::min(b.MinZ, o.CornerZ[k]);
        b.MaxZ = std::max(b.MaxZ, o.CornerZ[k]);
    }
    return b;
}

// Reads the box from the record, so SetBox has to come first. A box of 2 x 4 x 4 has the squared
// diagonal 36, hence Radius2 = 9 and BoundRadius = 3.
void SetBoxCentreAndHalfDiagonal(ObjRecord& o) {
    o.PosX = (o.MinX + o.MaxX) * 0.5f;
    o.PosY = (o.MinY + o.MaxY) * 0.5f;
    o.PosZ = (o.MinZ + o.MaxZ) * 0.5f;
    const float dx = o.MaxX - o.MinX, dy = o.MaxY - o.MinY, dz = o.MaxZ - o.MinZ;
    o.Radius2 = (dx * dx + dy * dy + dz * dz) * 0.25f;
    o.BoundRadius = std::sqrt(o.Radius2);
}

void SetTexScaleFromBox(ObjRecord& o, const BoxBounds& b) {
    o.TexScaleX = SafeInverse(b.MaxX - b.MinX);
    o.TexScaleY = SafeInverse(b.MaxY - b.MinY);
    o.TexScaleZ = SafeInverse(b.MaxZ - b.MinZ);
}

int32_t AddPolygon(SceneState& s, int32_t kind, int32_t texture, uint8_t twoSided,
                   uint8_t receiveShadow, uint8_t radioSource, const Point3* corners, int count,
                   int32_t meshId) {
    ObjRecord* o = NewObject(s, kind);
    if (!o) return -1;
    SetTexture(*o, texture);
    o->MeshId = meshId;
    SetCorners(*o, corners, count);
    CalcPolygonNormal(*o);

    const BoxBounds b = CornerBounds(*o);
    // The margin gives a polygon lying flat in an axis plane a box with some thickness: one at y =
    // 5 gets 4.99 to 5.01.
    SetBox(*o, {b.MinX - 0.01f, b.MaxX + 0.01f, b.MinY - 0.01f, b.MaxY + 0.01f, b.MinZ - 0.01f,
                b.MaxZ + 0.01f});

    // Averages over count, not over the four slots, or a triangle's repeated corner would weigh
    // double: x values 0, 3, 6 give 3, but 2.25 with the first one counted twice.
    float sx = 0, sy = 0, sz = 0;
    for (int k = 0; k < count; ++k) {
        sx += o->CornerX[k];
        sy += o->CornerY[k];
        sz += o->CornerZ[k];
    }
    o->PosX = sx / count;
    o->PosY = sy / count;
    o->PosZ = sz / count;
    // The squared distance of the farthest corner from that average makes a sphere around it that
    // holds the whole polygon.
    float largest = 0;
    for (int k = 0; k < 4; ++k) {
        const float dx = o->CornerX[k] - o->PosX, dy = o->CornerY[k] - o->PosY,
                    dz = o->CornerZ[k] - o->PosZ;
        largest = std::max(largest, dx * dx + dy * dy + dz * dz);
    }
    o->Radius2 = largest;
    o->BoundRadius = std::sqrt(largest);

    const float triangleU[4] = {0, 0, 127.999f, 127.999f},
                triangleV[4] = {0, 127.999f, 127.999f, 0};
    const float quadU[4] = {0, 0, 63, 63}, quadV[4] = {0, 63, 63, 0};
    for (int k = 0; k < 4; ++k) {
        o->UvU[k] = count == 3 ? triangleU[k] : quadU[k];
        o->UvV[k] = count == 3 ? triangleV[k] : quadV[k];
    }
    SetBytes(*o, twoSided, receiveShadow, radioSource);
    o->VolSphereFlag = 1;
    // PolyEdge is filled here for triangles alone; for a quad, CalcQuadProjection also computes
    // the terms of the second half. The counter below includes triangles despite its name.
    if (count == 3) CalcPolygonProjection(*o);
    ++s.QuadCount;
    return Commit(s);
}

}  // namespace

// Normalised cross product of the edges from corner 0 to corners 1 and 2; a fourth corner has no
// say. Corners without area give a zero normal through SafeDivide.
void CalcPolygonNormal(ObjRecord& o) {
    const float e1x = o.CornerX[1] - o.CornerX[0], e1y = o.CornerY[1] - o.CornerY[0],
                e1z = o.CornerZ[1] - o.CornerZ[0];
    const float e2x = o.CornerX[2] - o.CornerX[0], e2y = o.CornerY[2] - o.CornerY[0],
                e2z = o.CornerZ[2] - o.CornerZ[0];
    float nx = e1y * e2z - e1z * e2y;
    float ny = e1z * e2x - e1x * e2z;
    float nz = e1x * e2y - e1y * e2x;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx = SafeDivide(nx, length);
    ny = SafeDivide(ny, length);
    nz = SafeDivide(nz, length);
    // Two sign conventions are stored: y is negated in both, x and z in the second only. A cross
    // product of (0, 0, 1) gives PolyNormZ = 1 and NormalZ = -1, while (0, 1, 0) gives -1 in both
    // y fields.
    o.PolyNormX = nx;
    o.PolyNormY = -ny;
    o.PolyNormZ = nz;
    o.NormalX = -nx;
    o.NormalY = -ny;
    o.NormalZ = -nz;
}

// Picks the coordinate plane in which the triangle's projection is largest and stores its edges
// there for a 2-D test. Slots 0 and 1 hold the second edge, 2 and 3 the first edge with its
// coordinates swapped, 4 the inverse determinant and 5 the plane: 1 for xy, 2 for xz, 3 for yz.
void CalcPolygonProjection(ObjRecord& o) {
    const float e1x = o.CornerX[1] - o.CornerX[0], e1y = o.CornerY[1] - o.CornerY[0],
                e1z = o.CornerZ[1] - o.CornerZ[0];
    const float e2x = o.CornerX[2] - o.CornerX[0], e2y = o.CornerY[2] - o.CornerY[0],
                e2z = o.CornerZ[2] - o.CornerZ[0];
    const float dxy = e1y * e2x - e2y * e1x;
    const float dxz = e1z * e2x - e2z * e1x;
    const float dyz = e1z * e2y - e2z * e1y;
    // The plane whose 1/determinant is smallest in magnitude wins; comparing
    // the determinants themselves gives the same order without dividing by 0.
    const float axy = std::fabs(dxy), axz = std::fabs(dxz), ayz = std::fabs(dyz);
    float* e = o.PolyEdge;
    // On a tie xy wins over xz, and yz is taken when it is larger than both. Corners (0, 0, 0),
    // (4, 0, 0), (0, 2, 0) give dxy = -8 and zeros elsewhere, so xy is chosen with -0.125 in slot
    // 4.
    if (axz > axy && axz >= ayz) {
        const float v[6] = {e2x, e2z, e1z, e1x, SafeInverse(dxz), 2};
        std::copy(v, v + 6, e);
    } else if (!(axz > axy) && axy >= ayz) {
        const float v[6] = {e2x, e2y, e1y, e1x, SafeInverse(dxy), 1};
        std::copy(v, v + 6, e);
    } else {
        const float v[6] = {e2y, e2z, e1z, e1y, SafeInverse(dyz), 3};
        std::copy(v, v + 6, e);
    }
    // The slots of a quad's second triangle are cleared here, so CalcQuadProjection has to fill
    // them after this call.
    e[6] = e[7] = e[8] = 0;
}

// Keeps the plane chosen for the first triangle and adds the edge to corner 3 in it, so both
// halves are tested in the same two coordinates. The rectangle (0, 0), (4, 0), (4, 2), (0, 2) in
// xy has e2 = (4, 2) and e3 = (0, 2), which gives 2 * 0 - 2 * 4 = -8 and so -0.125 in slot 8.
void CalcQuadProjection(ObjRecord& o) {
    CalcPolygonProjection(o);
    float* e = o.PolyEdge;
    const float e3x = o.CornerX[3] - o.CornerX[0], e3y = o.CornerY[3] - o.CornerY[0],
                e3z = o.CornerZ[3] - o.CornerZ[0];
    if (e[5] == 1.0f) {
        e[6] = e3x, e[7] = e3y;
    } else if (e[5] == 2.0f) {
        e[6] = e3x, e[7] = e3z;
    } else {
        e[6] = e3y, e[7] = e3z;
    }
    // The determinant of the first triangle's rule with its edges moved on
    // by one: (e2, e3) in place of (e1, e2).
    e[8] = SafeInverse(e[1] * e[6] - e[7] * e[0]);
}

int32_t AddSphereObject(SceneState& s, Point3 pos, Point3 cutNormal, float radius, float add,
                        int32_t kind, int32_t texture, uint8_t radioSource, uint8_t volSphere) {
    ObjRecord* o = NewObject(s, kind);
    if (!o) return -1;
    SetTexture(*o, texture);
    SetPosition(*o, pos);
    SetBox(*o, {pos.x - radius, pos.x + radius, pos.y - radius, pos.y + radius, pos.z - radius,
                pos.z + radius});
    SetCutNormal(*o, cutNormal);
    SetRadius(*o, radius);
    // Both lines build on SetRadius above. For a radius of 2, InvRadius2 is 0.25 and
    // VolRadiusFactor is 0.25 / 4 = 0.0625.
    o->InvRadius2 = o->InvRadius * o->InvRadius;
    o->VolRadiusFactor = SafeDivide(0.25f, o->Radius2);
    o->Add = add;
    o->RadioSource = radioSource;
    o->VolSphereFlag = volSphere;
    return Commit(s);
}

int32_t AddEllipsoidObject(SceneState& s, Point3 pos, Point3 cutNormal, float radius, Point3 ratios,
                           float add, int32_t kind, int32_t texture, uint8_t radioSource,
                           Point3 sizes) {
    ObjRecord* o = NewObject(s, kind);
    if (!o) return -1;
    SetTexture(*o, texture);
    SetPosition(*o, pos);
    SetCutNormal(*o, cutNormal);
    SetRadius(*o, radius);
    o->Add = add;
    o->RadioSource = radioSource;
    // The ratios are stored inverted, so the longest axis has the smallest scale.
    o->AxisScaleX = SafeInverse(ratios.x);
    o->AxisScaleY = SafeInverse(ratios.y);
    o->AxisScaleZ = SafeInverse(ratios.z);
    o->VolSphereFlag = 1;
    // Dividing by the smallest scale gives the longest semi-axis. Radius 10 with ratios 1, 2, 0.5
    // has scales 1, 0.5, 2, so ShapeParam2 is 20 and its square, ShapeParam1, is 400.
    const float smallest = std::min({o->AxisScaleX, o->AxisScaleY, o->AxisScaleZ});
    o->ShapeParam2 = SafeDivide(radius, smallest);
    o->ShapeParam1 = o->ShapeParam2 * o->ShapeParam2;
    // The box comes from the full sizes the caller passes, not from radius and ratios, so the
    // caller has to keep the two in agreement.
    const float hx = sizes.x / 2, hy = sizes.y / 2, hz = sizes.z / 2;
    SetBox(*o, {pos.x - hx, pos.x + hx, pos.y - hy, pos.y + hy, pos.z - hz, pos.z + hz});
    return Commit(s);
}

int32_t AddPointObject(SceneState& s, Point3 pos) {
    if (!HasObjectRoom(s, 1)) return -1;
    ObjRecord& o = s.ObjTable[s.ObjCount];
    // A point takes a whole table entry, which is why BeginMeshGroup asks for one object more than
    // it has faces.
    o.Kind = KindAnchor;
    o.CutDist = 1.0f;
    SetPosition(o, pos);
    o.AxisScaleX = o.AxisScaleY = o.AxisScaleZ = 0;
    return Commit(s);
}

int32_t AddTypedPrimitive(SceneState& s, Point3 pos, Point3 cutNormal, float radius, float add,
                          int32_t kind, int32_t texture, uint8_t radioSource,
                          const BoxBounds& bounds, TexExtents extents) {
    ObjRecord* o = NewObject(s, kind);
    if (!o) return -1;
    SetPosition(*o, pos);
    SetCutNormal(*o, cutNormal);
    SetRadius(*o, radius);
    o->Add = add;
    SetTexture(*o, texture);
    o->RadioSource = radioSource;

    BoxBounds box = bounds;
    // A cylinder's box is widened across its axis and not along it: KindCylinderZ grows in x and
    // y. Other kinds keep the box as given.
    const bool widenX = kind == KindCylinderZ || kind == KindCylinderY;
    const bool widenY = kind == KindCylinderZ || kind == KindCylinderX;
    const bool widenZ = kind == KindCylinderY || kind == KindCylinderX;
    if (widenX) {
        box.MinX -= 0.01f;
        box.MaxX += 0.01f;
    }
    if (widenY) {
        box.MinY -= 0.01f;
        box.MaxY += 0.01f;
    }
    if (widenZ) {
        box.MinZ -= 0.01f;
        box.MaxZ += 0.01f;
    }
    SetBox(*o, box);
    SetTexExtents(*o, extents);
    // Scaled from the bounds as passed in, so the widening above does not stretch the texture.
    SetTexScaleFromBox(*o, bounds);
    o->VolSphereFlag = 1;

    const float hx = (box.MaxX - box.MinX) / 2, hy = (box.MaxY - box.MinY) / 2,
                hz = (box.MaxZ - box.MinZ) / 2;
    // Largest half extent plus radius, a generous bound on the reach from the box centre: with
    // radius 2 and half length 5 it is 7, while the far rim is about 5.4 away.
    o->ShapeParam2 = std::max({hx, hy, hz}) + radius;
    o->ShapeParam1 = o->ShapeParam2 * o->ShapeParam2;
    SetHalfExtents(*o, hx, hy, hz);
    return Commit(s);
}

int32_t AddBoundedPrimitive(SceneState& s, const BoxBounds& box, uint8_t twoSided,
                            const BoxBounds& secondBox, int32_t kind, int32_t texture,
                            uint8_t radioSource, Point3 normal, TexExtents extents,
                            uint8_t receiveShadow, bool half) {
    ObjRecord* o = NewObject(s, kind);
    if (!o) return -1;
    SetTexture(*o, texture);
    SetTexExtents(*o, extents);
    SetTexScaleFromBox(*o, box);
    const float du = extents.Tx2 - extents.Tx1, dv = extents.Ty2 - extents.Ty1;
    // On a flat shape the scale also covers the texture extents along the two in-plane axes: a
    // width of 4 with du = 64 gives 16 per unit of length. For the X kinds du runs along y and dv
    // along z.
    if (kind == KindPlaneY || kind == KindDiscY) {
        o->TexScaleX *= du;
        o->TexScaleZ *= dv;
    } else if (kind == KindPlaneX || kind == KindDiscX) {
        o->TexScaleZ *= dv;
        o->TexScaleY *= du;
    } else if (kind == KindPlaneZ || kind == KindDiscZ) {
        o->TexScaleX *= du;
        o->TexScaleY *= dv;
    }

    SetBox(*o, box);
    SetBoxCentreAndHalfDiagonal(*o);
    o->NormalX = normal.x;
    o->NormalY = normal.y;
    o->NormalZ = normal.z;
    SetBytes(*o, twoSided, receiveShadow, radioSource);
    // The second box is kept as min and max pairs for x, y and z in MoveParam0 to MoveParam5;
    // nothing else here is derived from it.
    o->MoveParam0 = secondBox.MinX;
    o->MoveParam1 = secondBox.MaxX;
    o->MoveParam2 = secondBox.MinY;
    o->MoveParam3 = secondBox.MaxY;
    o->MoveParam4 = secondBox.MinZ;
    o->MoveParam5 = secondBox.MaxZ;
    o->VolSphereFlag = 1;

    // Laid out as min and max per axis and grown by each object added here. The values have to be
    // set before the first call, because they are compared, not initialised.
    float* bounds = s.SceneBounds;
    const float mins[3] = {box.MinX, box.MinY, box.MinZ}, maxs[3] = {box.MaxX, box.MaxY, box.MaxZ};
    for (int axis = 0; axis < 3; ++axis) {
        bounds[2 * axis] = std::min(bounds[2 * axis], mins[axis]);
        bounds[2 * axis + 1] = std::max(bounds[2 * axis + 1], maxs[axis]);
    }

    const float hx = (box.MaxX - box.MinX) / 2, hy = (box.MaxY - box.MinY) / 2,
                hz = (box.MaxZ - box.MinZ) / 2;
    if (kind == KindDiscY || kind == KindDiscX || kind == KindDiscZ) {
        // The two in-plane axes (x and z, y and z, or x and y) get m² over
        // their squared half extent, the plane's own axis m² itself.
        const float halfExtent[3] = {hx, hy, hz};
        const int first = kind == KindDiscX ? 1 : 0;
        const int second = kind == KindDiscZ ? 1 : 2;
        const int own = 3 - first - second;
        // Halving both extents leaves their ratio alone and quarters m2.
        const float a = half ? halfExtent[first] / 2 : halfExtent[first];
        const float b = half ? halfExtent[second] / 2 : halfExtent[second];
        const float m = std::min(a, b);
        const float m2 = m * m;
        // The cut normal fields hold the ellipse of a disc. For KindDiscY with hx = 2 and hz = 1,
        // and half not set, m is 1: x gets 0.25, z gets 1 and y gets m2 = 1, so a point is inside
        // when 0.25 x² + z² is at most 1, measured from the centre.
        float* slot[3] = {&o->CutNormX, &o->CutNormY, &o->CutNormZ};
        // The smaller axis gets exactly 1, also when both extents are 0.
        *slot[first] = a == m ? 1.0f : SafeDivide(m2, a * a);
        *slot[second] = b == m ? 1.0f : SafeDivide(m2, b * b);
        *slot[own] = m2;
    }
    SetHalfExtents(*o, hx, hy, hz);
    return Commit(s);
}

int32_t AddTriangleObject(SceneState& s, int32_t kind, int32_t texture, uint8_t twoSided,
                          uint8_t receiveShadow, uint8_t radioSource, const Point3 corners[3],
                          int32_t meshId) {
    return AddPolygon(s, kind, texture, twoSided, receiveShadow, radioSource, corners, 3, meshId);
}

int32_t AddQuadObject(SceneState& s, int32_t kind, int32_t texture, uint8_t twoSided,
                      uint8_t receiveShadow, uint8_t radioSource, const Point3 corners[4],
                      int32_t meshId) {
    return AddPolygon(s, kind, texture, twoSided, receiveShadow, radioSource, corners, 4, meshId);
}

// Differs from AddPolygon in taking its centre and radius from the box instead of the corners, and
// in leaving that box without a margin. It sets texture scales in place of UVs and leaves
// QuadCount alone.
int32_t AddCornerPrimitive(SceneState& s, int32_t kind, int32_t texture, uint8_t twoSided,
                           uint8_t receiveShadow, uint8_t radioSource, const Point3 corners[4]) {
    ObjRecord* o = NewObject(s, kind);
    if (!o) return -1;
    SetTexture(*o, texture);
    SetCorners(*o, corners, 4);
    CalcPolygonNormal(*o);
    const BoxBounds b = CornerBounds(*o);
    SetBox(*o, b);
    SetBoxCentreAndHalfDiagonal(*o);
    SetBytes(*o, twoSided, receiveShadow, radioSource);
    o->VolSphereFlag = 1;
    SetTexScaleFromBox(*o, b);
    return Commit(s);
}

int32_t AddLight(SceneState& s, Point3 pos, Point3 color, float range, int32_t shadowFlag,
                 float rangeBoxFactor, int32_t flareMarker, float flareIntensity,
                 float flareOpacity, bool bspMode) {
    if (s.LightCount < 0 || s.LightCount >= MaxLights) return -1;
    LightRecord& l = s.LightTable[s.LightCount];
    // In BSP mode the light's shadow type is forced to 0, whatever the caller asks for.
    l.ShadowType = bspMode ? 0 : shadowFlag;
    l.PosX = pos.x;
    l.PosY = pos.y;
    l.PosZ = pos.z;
    // The colour is kept twice, scaled by 65536 here and as passed in below: 0.5 becomes 32768 in
    // ColorR and stays 0.5 in RadioColorR.
    l.ColorR = color.x * 65536.0f;
    l.ColorG = color.y * 65536.0f;
    l.ColorB = color.z * 65536.0f;
    l.RadioColorR = color.x;
    l.RadioColorG = color.y;
    l.RadioColorB = color.z;
    l.Range = range;
    // The inner range is the part left by the factor: range 100 and factor 0.25 give RangeBox 75.
    // Falloff is then its square, 5625, and Falloff2 the square of the full range, 10000.
    l.RangeBox = range * (1.0f - rangeBoxFactor);
    l.Falloff = l.RangeBox * l.RangeBox;
    l.Falloff2 = range * range;
    l.InvRange2 = SafeInverse(l.Falloff2);
    l.FlareObj = flareMarker;
    l.FlareIntensity = flareIntensity;
    l.FlareOpacity = flareOpacity;
    return s.LightCount++;
}
