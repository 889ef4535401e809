#include "RayIntersect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "FloatLanes.h"
#include "PolygonCoords.h"
#include "TexelLookup.h"
#include "checkviewplane.h"
#include "raybool.h"
#include "raymath.h"
#include "raymoveprimitive.h"
#include "raypreselect.h"

IntersectState Intersect;

void ResetIntersectState() {
    static_assert(std::is_trivially_copyable_v<IntersectState>);
    std::memset(&Intersect, 0, sizeof Intersect);
}

namespace {

// Where the current ray starts, in ordinary coordinates.
struct Origin {
    float x, y, z;
};

// A hit that passed the kind's geometric test.
struct Candidate {
    float d2;
    float x, y, z;      // hit point, ordinary coordinates
    float u, v;         // triangle coordinates (kinds 15, 17)
    float quadHalf;     // kind 17: 0 the triangle (0, 1, 2), 1 the triangle (0, 2, 3)
    uint8_t otherRoot;  // cylinders: 1 when the root CutDist does not pick was met
};

bool Within(float value, float low, float high) {
    return value >= low && value <= high;
}

// --- Camera-relative terms: prepared per frame for the primary rays, derived
// from the origin for the reflected rays. Offsets o are origin minus object
// in the scene file's y orientation, the orientation of RayDir as a triple.

struct SphereTerms {
    float ox, oy, oz;
};

struct EllipsoidTerms {
    float wx, wy, wz;  // offsets times the axis weights
    float qx, qy, qz;  // weighted (Radius2 - the other two weighted squares)
};

// The box terms of cylinders, planes and polygons are fetched one end at a
// time, each only once the tests before it have passed: most candidates are
// rejected by their first test, and a reflected ray would otherwise form all
// six ends of every candidate from its origin.

// Cylinders and axis planes: world box end k (MinX, MaxX, MinY, MaxY, MinZ,
// MaxZ) minus the origin, ordinary coordinates.
template <bool kMirror>
[[gnu::always_inline]] inline float BoxEnd(const ObjRecord& obj, const Origin& o, int k) {
    if constexpr (!kMirror) return obj.RayBox[k];
    switch (k) {
        case 0:
            return obj.MinX - o.x;
        case 1:
            return obj.MaxX - o.x;
        case 2:
            return obj.MinY - o.y;
        case 3:
            return obj.MaxY - o.y;
        case 4:
            return obj.MinZ - o.z;
        default:
            return obj.MaxZ - o.z;
    }
}

// Polygons: the origin minus box end k in the file's y orientation, as the
// view-ray box of the polygon kinds holds it.
template <bool kMirror>
[[gnu::always_inline]] inline float PolygonBoxEnd(const ObjRecord& obj, const Origin& o, int k) {
    if constexpr (!kMirror) return obj.RayBox[k];
    switch (k) {
        case 0:
            return o.x - obj.MinX;
        case 1:
            return o.x - obj.MaxX;
        case 2:
            return -(obj.MinY + o.y);
        case 3:
            return -(obj.MaxY + o.y);
        case 4:
            return o.z - obj.MinZ;
        default:
            return o.z - obj.MaxZ;
    }
}

float FileOffsetY(const Origin& o, const ObjRecord& obj) {
    return -o.y - obj.PosY;
}

SphereTerms PreparedSphere(const ObjRecord& obj) {
    return {obj.XyzDummy2, obj.XyzDummy3, obj.XyzDummy4};
}
SphereTerms SphereFrom(const ObjRecord& obj, const Origin& o) {
    return {o.x - obj.PosX, FileOffsetY(o, obj), o.z - obj.PosZ};
}

EllipsoidTerms PreparedEllipsoid(const ObjRecord& obj) {
    return {obj.XyzDummy2, obj.XyzDummy3, obj.XyzDummy4,
            obj.XyzDummy8, obj.XyzDummy9, obj.XyzDummy10};
}
EllipsoidTerms EllipsoidFrom(const ObjRecord& obj, const Origin& o) {
    const float dx = o.x - obj.PosX, dy = FileOffsetY(o, obj), dz = o.z - obj.PosZ;
    const float ax = obj.AxisScaleX, ay = obj.AxisScaleY, az = obj.AxisScaleZ;
    const float r = obj.Radius2;
    return {dx * ax,
            dy * ay,
            dz * az,
            (r - ay * dy * dy - az * dz * dz) * ax,
            (r - ax * dx * dx - az * dz * dz) * ay,
            (r - ax * dx * dx - ay * dy * dy) * az};
}

// Cross axes of the cylinders along z, y, x.
struct CrossAxes {
    int a, b;
};
CrossAxes CylinderAxes(int32_t kind) {
    if (kind == KindCylinderZ) return {0, 1};
    if (kind == KindCylinderY) return {0, 2};
    return {1, 2};
}

// The origin's offset from an axis plane along the plane's axis.
template <int32_t kBase, bool kMirror>
[[gnu::always_inline]] inline float PlaneOffset(const ObjRecord& obj, const Origin& o) {
    if constexpr (!kMirror) {
        return obj.RayBox[kBase == KindPlaneY ? 2 : kBase == KindPlaneX ? 0 : 4];
    }
    if constexpr (kBase == KindPlaneY) return o.y - obj.PosY;
    if constexpr (kBase == KindPlaneX) return o.x - obj.PosX;
    return o.z - obj.PosZ;
}

// The signed distance term of a polygon's plane.
template <bool kMirror>
[[gnu::always_inline]] inline float PolygonPlaneOffset(const ObjRecord& obj, const Origin& o) {
    if constexpr (!kMirror) return obj.XyzDummy5;
    const float dx = o.x - obj.PosX, dy = FileOffsetY(o, obj), dz = o.z - obj.PosZ;
    return dx * obj.PolyNormX - dy * obj.PolyNormY + dz * obj.PolyNormZ;
}

// --- Per-kind tests. D is RayDir, S the RaySlopes. ---

// Sphere: root t = D.o -+ sqrt(R^2 - |D x o|^2), the discriminant reduced one
// cross-product component at a time.
bool TestSphere(const ObjRecord& obj, int32_t n, const SphereTerms& s, const float* d,
                const Origin& o, Candidate& c) {
    const float cz = d[0] * s.oy - d[1] * s.ox;
    float disc = obj.Radius2 - cz * cz;
    if (disc < 0.0f) return false;
    const float cx = d[1] * s.oz - d[2] * s.oy;
    disc -= cx * cx;
    if (disc < 0.0f) return false;
    const float cy = d[2] * s.ox - d[0] * s.oz;
    disc -= cy * cy;
    if (disc < 0.0f) return false;
    const float t = (d[0] * s.ox + d[1] * s.oy + d[2] * s.oz) - obj.CutDist * std::sqrt(disc);
    Intersect.SphereRayT[n] = t;
    if (!(t > 0.0f)) return false;
    c.d2 = t * t;
    c.x = o.x - t * d[0], c.y = o.y + t * d[1], c.z = o.z - t * d[2];
    return true;
}

bool TestEllipsoid(const ObjRecord& obj, int32_t n, const EllipsoidTerms& e, const float* d,
                   const Origin& o, Candidate& c) {
    const float dx2 = d[0] * d[0], dy2 = d[1] * d[1], dz2 = d[2] * d[2];
    const float a = obj.AxisScaleX * dx2 + obj.AxisScaleY * dy2 + obj.AxisScaleZ * dz2;
    if (!(a > 0.0f)) return false;
    const float px = e.wx * d[0], py = e.wy * d[1], pz = e.wz * d[2];
    const float disc = dx2 * e.qx + dy2 * e.qy + dz2 * e.qz + 2.0f * (px * py + px * pz + py * pz);
    if (disc < 0.0f) return false;
    const float t = (px + py + pz - obj.CutDist * std::sqrt(disc)) / a;
    Intersect.SphereRayT[n] = t;
    if (!(t > 0.0f)) return false;
    c.d2 = t * t;
    c.x = o.x - t * d[0], c.y = o.y + t * d[1], c.z = o.z - t * d[2];
    return true;
}

template <bool kMirror>
[[gnu::always_inline]] inline bool CylinderRootInBox(const ObjRecord& obj, const float* d, float t,
                                                     const Origin& o, Candidate& c) {
    const float hx = -t * d[0], hy = t * d[1], hz = -t * d[2];
    if (!Within(hx, BoxEnd<kMirror>(obj, o, 0), BoxEnd<kMirror>(obj, o, 1)) ||
        !Within(hy, BoxEnd<kMirror>(obj, o, 2), BoxEnd<kMirror>(obj, o, 3)) ||
        !Within(hz, BoxEnd<kMirror>(obj, o, 4), BoxEnd<kMirror>(obj, o, 5))) {
        return false;
    }
    c.d2 = t * t;
    c.x = o.x + hx, c.y = o.y + hy, c.z = o.z + hz;
    return true;
}

// Offsets o from the axis on the two cross axes, Radius2 - o^2 of each, and
// how many of these two are >= 0 (RayNull1).
struct CylinderTerms {
    float oa, ob;
    float qa, qb;
    int32_t inside;
};

template <bool kMirror>
[[gnu::always_inline]] inline CylinderTerms CylinderCross(const ObjRecord& obj, CrossAxes axes,
                                                          const Origin& o) {
    CylinderTerms t{};
    if constexpr (kMirror) {
        const float off[3] = {o.x - obj.PosX, FileOffsetY(o, obj), o.z - obj.PosZ};
        t.oa = off[axes.a], t.ob = off[axes.b];
        t.qa = obj.Radius2 - t.oa * t.oa, t.qb = obj.Radius2 - t.ob * t.ob;
        t.inside = (t.qa >= 0.0f ? 1 : 0) + (t.qb >= 0.0f ? 1 : 0);
    } else {
        const float off[3] = {obj.XyzDummy2, obj.XyzDummy3, obj.XyzDummy4};
        const float q[3] = {obj.XyzDummy5, obj.XyzDummy6, obj.XyzDummy7};
        t.oa = off[axes.a], t.ob = off[axes.b];
        t.qa = q[axes.a], t.qb = q[axes.b];
        t.inside = obj.RayNull1;
    }
    return t;
}

template <bool kMirror>
bool TestCylinder(const ObjRecord& obj, const float* d, const Origin& o, Candidate& c) {
    const CrossAxes axes = CylinderAxes(obj.Kind);
    const CylinderTerms k = CylinderCross<kMirror>(obj, axes, o);
    const float da = d[axes.a], db = d[axes.b];
    const float pa = da * k.oa, pb = db * k.ob;
    // Outside the square around the axis and moving away on one cross axis.
    if (pa * pb < 0.0f && k.inside == 0) return false;
    const float disc = da * da * k.qb + db * db * k.qa + 2.0f * pa * pb;
    if (disc < 0.0f) return false;
    const float root = obj.CutDist * std::sqrt(disc);
    const float numerator = pa + pb - root;
    if (numerator < 0.0f) return false;
    const float den = da * da + db * db;
    if (!(den > 0.0f)) return false;
    c.otherRoot = 0;
    if (CylinderRootInBox<kMirror>(obj, d, numerator / den, o, c)) return true;
    // The root CutDist picks lies on a cut-away half or past an open end:
    // through there the ray meets the other wall, from its other side.
    const float other = pa + pb + root;
    c.otherRoot = 1;
    return other >= 0.0f && CylinderRootInBox<kMirror>(obj, d, other / den, o, c);
}

// Does the ray leave `off` behind towards the plane? x and z planes take a
// zero offset for primary rays (the eye on the plane sees it).
template <int32_t kBase, bool kMirror>
bool ReachesPlane(float off, float dAxis) {
    if constexpr (kBase == KindPlaneY) return off * dAxis < 0.0f;
    if constexpr (kMirror) return off * dAxis > 0.0f;
    return (off >= 0.0f && dAxis > 0.0f) || (off <= 0.0f && dAxis < 0.0f);
}

// The axis-plane test, one instance per plane axis and ray kind, so that the
// per-candidate work holds no choice of axis. The in-plane axes and slopes
// of each axis: y-plane x, z (slopes 3, 2); x-plane y, z (0, 1); z-plane
// x, y (5, 4).
template <int32_t kBase, bool kMirror>
[[gnu::always_inline]] inline bool TestPlaneAs(const ObjRecord& obj, const float* d, const float* s,
                                               const Origin& o, float limit, Candidate& c) {
    constexpr int kAxis = kBase == KindPlaneY ? 1 : kBase == KindPlaneX ? 0 : 2;
    constexpr int kSlopeA = kBase == KindPlaneY ? 3 : kBase == KindPlaneX ? 0 : 5;
    constexpr int kSlopeB = kBase == KindPlaneY ? 2 : kBase == KindPlaneX ? 1 : 4;
    // Reflected rays see a one-sided plane only from the side its normal
    // faces.
    if constexpr (kMirror) {
        const float normal = kBase == KindPlaneY   ? obj.NormalY
                             : kBase == KindPlaneX ? obj.NormalX
                                                   : obj.NormalZ;
        if (!(normal * d[kAxis] > 0.0f) && obj.TwoSided == 0) return false;
    }
    // Box ends of the in-plane axes A and B.
    constexpr int kEndA = kBase == KindPlaneX ? 2 : 0;
    constexpr int kEndB = kBase == KindPlaneZ ? 2 : 4;
    const float off = PlaneOffset<kBase, kMirror>(obj, o);
    if (!ReachesPlane<kBase, kMirror>(off, d[kAxis])) return false;
    const float a = off * s[kSlopeA];
    if (!Within(a, BoxEnd<kMirror>(obj, o, kEndA), BoxEnd<kMirror>(obj, o, kEndA + 1))) {
        return false;
    }
    const float b = off * s[kSlopeB];
    if (!Within(b, BoxEnd<kMirror>(obj, o, kEndB), BoxEnd<kMirror>(obj, o, kEndB + 1))) {
        return false;
    }
    // Most planes a primary ray meets lie behind the nearest hit so far:
    // their hit point is never formed.
    c.d2 = off * off + a * a + b * b;
    if (!(c.d2 < limit)) return false;
    if constexpr (kBase == KindPlaneY) {
        c.x = o.x + a, c.y = obj.PosY, c.z = o.z + b;
    } else if constexpr (kBase == KindPlaneX) {
        c.x = obj.PosX, c.y = o.y + a, c.z = o.z + b;
    } else {
        c.x = o.x + a, c.y = o.y + b, c.z = obj.PosZ;
    }
    return true;
}

// A see-through texel (0) of an axis plane with the view-ray flag is a hole;
// u and v as the plane's texture mapping takes them.
template <int32_t kBase>
[[gnu::always_inline]] inline bool PlaneTexelSolid(const ObjRecord& obj, const Candidate& c) {
    if constexpr (kBase == KindPlaneY) {
        const int32_t u = RoundToInt((c.x - obj.TexAddU) * obj.TexScaleFixedX);
        const int32_t v = RoundToInt((c.z - obj.TexAddV) * obj.TexScaleFixedZ);
        return TextureTexelFixed(obj.Tex, u, v) != 0;
    }
    const float along = kBase == KindPlaneX ? c.z : c.x;
    const float scale = kBase == KindPlaneX ? obj.TexScaleFixedZ : obj.TexScaleFixedX;
    const int32_t u = RoundToInt((along - obj.TexAddU) * scale);
    const int32_t v = RoundToInt((c.y - obj.TexAddV) * obj.TexScaleFixedY);
    return TextureTexelFixed(obj.Tex, u, v) != 0;
}

// Discs keep the hits inside their ellipse (CutDist 1) or around it (0).
bool DiscKeeps(const ObjRecord& obj, const Candidate& c) {
    float a, b, wa, wb, limit;
    if (obj.Kind == KindDiscY) {
        a = c.x - obj.PosX, b = c.z - obj.PosZ;
        wa = obj.CutNormX, wb = obj.CutNormZ, limit = obj.CutNormY;
    } else if (obj.Kind == KindDiscX) {
        a = c.y - obj.PosY, b = c.z - obj.PosZ;
        wa = obj.CutNormY, wb = obj.CutNormZ, limit = obj.CutNormX;
    } else {
        a = c.x - obj.PosX, b = c.y - obj.PosY;
        wa = obj.CutNormX, wb = obj.CutNormY, limit = obj.CutNormZ;
    }
    const float inside = (wa * a * a + wb * b * b < limit) ? 1.0f : 0.0f;
    return inside == obj.CutDist;
}

// Offsets of a polygon hit from corner 0 on the two axes of the projection
// with the largest area, in the polygon's file y orientation.
[[gnu::always_inline]] inline void ProjectedOffsets(const ObjRecord& obj, const Candidate& c,
                                                    float& fp, float& fq) {
    const float fx = c.x - obj.CornerX[0];
    const float fy = -c.y - obj.CornerY[0];
    const float fz = c.z - obj.CornerZ[0];
    const float code = obj.PolyEdge[5];
    if (code == 1.0f) {
        fp = fx, fq = fy;
    } else if (code == 2.0f) {
        fp = fx, fq = fz;
    } else {
        fp = fy, fq = fz;
    }
}

// Triangles and diagonal pieces. q is the cosine between the ray's travel and
// PolyNorm; a diagonal piece is met only by rays travelling along PolyNorm.
template <bool kMirror>
bool TestPolygon(const ObjRecord& obj, const float* d, const Origin& o, Candidate& c) {
    const float q = -(obj.PolyNormX * d[0] - obj.PolyNormY * d[1] + obj.PolyNormZ * d[2]);
    if (obj.Kind == KindDiagonal ? !(q > 0.0f) : q == 0.0f) return false;
    const float t = -PolygonPlaneOffset<kMirror>(obj, o) / q;
    if (!(t > 0.0f)) return false;
    const float ex = t * d[0];
    if (!Within(ex, PolygonBoxEnd<kMirror>(obj, o, 1), PolygonBoxEnd<kMirror>(obj, o, 0))) {
        return false;
    }
    const float ey = t * d[1];
    if (!Within(ey, PolygonBoxEnd<kMirror>(obj, o, 3), PolygonBoxEnd<kMirror>(obj, o, 2))) {
        return false;
    }
    const float ez = t * d[2];
    if (!Within(ez, PolygonBoxEnd<kMirror>(obj, o, 5), PolygonBoxEnd<kMirror>(obj, o, 4))) {
        return false;
    }
    c.d2 = t * t;
    c.x = o.x - ex, c.y = o.y + ey, c.z = o.z - ez;
    if (obj.Kind == KindDiagonal) return true;
    float fp, fq;
    ProjectedOffsets(obj, c, fp, fq);
    const TriangleCoords tc = FirstTriangleCoords(obj.PolyEdge, fp, fq);
    if (!InsideTriangleCoords(tc)) return false;
    c.u = tc.u, c.v = tc.v;
    return true;
}

// Quads: the plane of the triangle (0, 1, 2), then that triangle or else the
// triangle (0, 2, 3). No box test: a face along an axis has a box of no depth
// on that axis, which a rounded hit point misses as often as not; the
// triangle tests bound the face by themselves.
template <bool kMirror>
bool TestQuad(const ObjRecord& obj, const float* d, const Origin& o, Candidate& c) {
    const float* e = obj.PolyEdge;
    if (e[5] == 0.0f) return false;  // its corners were never placed
    const float q = -(obj.PolyNormX * d[0] - obj.PolyNormY * d[1] + obj.PolyNormZ * d[2]);
    if (q == 0.0f) return false;
    const float t = -PolygonPlaneOffset<kMirror>(obj, o) / q;
    if (!(t > 0.0f)) return false;
    c.x = o.x - t * d[0], c.y = o.y + t * d[1], c.z = o.z - t * d[2];
    float fp, fq;
    ProjectedOffsets(obj, c, fp, fq);
    TriangleCoords tc = FirstTriangleCoords(e, fp, fq);
    c.quadHalf = 0.0f;
    if (!InsideTriangleCoords(tc)) {
        if (e[8] == 0.0f) return false;  // no second triangle: corner 3 on the diagonal
        tc = SecondTriangleCoords(e, fp, fq);
        c.quadHalf = 1.0f;
        if (!InsideTriangleCoords(tc)) return false;
    }
    c.d2 = t * t;
    c.u = tc.u, c.v = tc.v;
    return true;
}

bool Excluded(const ObjRecord& obj, int32_t n, const Candidate& c) {
    return obj.ExcludeMode != 0 && PointInExcludedObject(n, 0.0f, 0.0f, 0.0f, c.x, c.y, c.z) != 0;
}

// The extra tests of an axis plane or disc a view ray met: the holes of
// cut-out planes, the ellipse of discs, and the cutters of those across y.
template <int32_t kBase>
[[gnu::always_inline]] inline bool PlaneKeeps(const ObjRecord& obj, int32_t n, const Candidate& c) {
    const bool kept = obj.Kind == kBase ? obj.ViewRayFlag == 0 || PlaneTexelSolid<kBase>(obj, c)
                                        : DiscKeeps(obj, c);
    if constexpr (kBase == KindPlaneY) return kept && !Excluded(obj, n, c);
    return kept;
}

// The kind's test against one candidate, with its extra tests, for a hit
// nearer than `limit`. kMirror: a reflected ray (terms from the origin,
// one-sided planes); otherwise a primary ray from the camera.
// Inlined into the candidate loops: most candidates are rejected within a few
// instructions, less than a call's register saves would cost.
template <bool kMirror>
[[gnu::always_inline]] inline bool TestCandidate(int32_t n, const Origin& o, float limit,
                                                 Candidate& c) {
    const ObjRecord& obj = Scene.ObjTable[n];
    const float* d = RayVars.RayDir;
    const float* s = RayVars.RaySlopes;
    // A hit counts when it is nearer than the limit and passes the kind's
    // extra tests, in this order.
    auto near = [&](bool hit) { return hit && c.d2 < limit; };
    switch (obj.Kind) {
        case KindSphere:
            return near(TestSphere(obj, n, kMirror ? SphereFrom(obj, o) : PreparedSphere(obj), d, o,
                                   c)) &&
                   !Excluded(obj, n, c);
        case KindEllipsoid:
            return near(TestEllipsoid(obj, n,
                                      kMirror ? EllipsoidFrom(obj, o) : PreparedEllipsoid(obj), d,
                                      o, c)) &&
                   !Excluded(obj, n, c);
        case KindCylinderZ:
        case KindCylinderY:
        case KindCylinderX:
            return near(TestCylinder<kMirror>(obj, d, o, c)) && !Excluded(obj, n, c);
        case KindPlaneY:
        case KindDiscY:
            return near(TestPlaneAs<KindPlaneY, kMirror>(obj, d, s, o, limit, c)) &&
                   PlaneKeeps<KindPlaneY>(obj, n, c);
        case KindPlaneX:
        case KindDiscX:
            return near(TestPlaneAs<KindPlaneX, kMirror>(obj, d, s, o, limit, c)) &&
                   PlaneKeeps<KindPlaneX>(obj, n, c);
        case KindPlaneZ:
        case KindDiscZ:
            return near(TestPlaneAs<KindPlaneZ, kMirror>(obj, d, s, o, limit, c)) &&
                   PlaneKeeps<KindPlaneZ>(obj, n, c);
        case KindTriangle:
            return near(TestPolygon<kMirror>(obj, d, o, c));
        case KindDiagonal:
            return near(TestPolygon<kMirror>(obj, d, o, c)) && !Excluded(obj, n, c);
        case KindQuad:
            return near(TestQuad<kMirror>(obj, d, o, c));
        default:
            return false;  // anchors, 8, 9 and 11 are never met by a view ray
    }
}

void StoreHit(int32_t n, const Candidate& c) {
    ObjRecord& obj = Scene.ObjTable[n];
    obj.HitX = c.x, obj.HitY = c.y, obj.HitZ = c.z;
    if (obj.Kind == KindTriangle) {
        obj.HitU = c.u, obj.HitV = c.v;
    } else if (obj.Kind == KindQuad) {
        obj.HitU = c.u, obj.HitV = c.v;
        obj.SurfParam390 = c.quadHalf;
    } else if (obj.Kind >= KindCylinderZ && obj.Kind <= KindCylinderX) {
        obj.HitOtherRoot = c.otherRoot;
    }
}

bool ValidObject(int32_t n) {
    return n >= 0 && n < MaxObjects;
}

bool ColumnInSpan(int32_t n, int32_t column) {
    const ScreenSpan& span = ViewPlane.ObjColumnSpan[n];
    return column >= span.First && column <= span.Last;
}

bool InMirrorSeenBox(int32_t n, int32_t column, int32_t line) {
    const MirrSeenRect& box = RenderPass.MirrSeenBox[n];
    return line >= box.Top && line <= box.Bottom && column >= box.Left && column <= box.Right;
}

Origin CameraOrigin() {
    const CameraState& cam = Motion.Camera;
    return {cam.CamX, cam.CamY, cam.CamZ};
}

Origin MirrorOrigin() {
    const float* m = Intersect.MirrRayOrigin;
    return {m[0], m[1], m[2]};
}

// Primary ray over the candidates whose column span holds `column`. Returns
// the nearest object or `none`; `index` receives its list position.
int32_t NearestPrimary(const int32_t* list, int32_t count, int32_t column, int32_t none,
                       int32_t* index) {
    const Origin o = CameraOrigin();
    int32_t nearest = none;
    Candidate c{};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t n = list[i];
        if (!ValidObject(n) || !ColumnInSpan(n, column)) continue;
        if (!TestCandidate<false>(n, o, Intersect.NearestDist2, c)) continue;
        StoreHit(n, c);
        Intersect.NearestDist2 = c.d2;
        nearest = n;
        if (index) *index = i;
    }
    return nearest;
}

// Reflected ray from MirrRayOrigin over the current mirror candidates.
// kBoxFilter: only objects whose MirrSeenBox holds (column, line).
template <bool kBoxFilter>
int32_t NearestMirror(int32_t column, int32_t line) {
    const Origin o = MirrorOrigin();
    const int32_t* list = Intersect.MirrCandList;
    const int32_t count = list ? Intersect.MirrCandCount : 0;
    int32_t nearest = SampleMissed;
    Candidate c{};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t n = list[i];
        if (!ValidObject(n)) continue;
        if (kBoxFilter && !InMirrorSeenBox(n, column, line)) continue;
        if (!TestCandidate<true>(n, o, Intersect.NearestDist2, c)) continue;
        StoreHit(n, c);
        Intersect.NearestDist2 = c.d2;
        nearest = n;
    }
    return nearest;
}

// --- Reflected rays of pass 1 over a mirror's candidate table. ---

// RoundToInt of each lane, where it stays within the int32 range: beyond,
// the lane holds INT32_MIN, and RoundToInt keeps the low half of its 64-bit
// result.
Int4 RoundLanesInRange(Float4 v) {
#if defined(__SSE2__)
    return reinterpret_cast<Int4>(_mm_cvtps_epi32(reinterpret_cast<__m128>(v)));
#else
    return Int4{RoundToInt(v[0]), RoundToInt(v[1]), RoundToInt(v[2]), RoundToInt(v[3])};
#endif
}

// The low 32 bits of each lane's product.
Int4 MultiplyLanes(Int4 x, Int4 y) {
#if defined(__SSE2__)
    const __m128i a = reinterpret_cast<__m128i>(x), b = reinterpret_cast<__m128i>(y);
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return reinterpret_cast<Int4>(
        _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                           _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0))));
#else
    return x * y;
#endif
}

// Column group of the axis planes and discs: across y, x, z; -1 the others.
int32_t PlaneGroup(int32_t kind) {
    switch (kind) {
        case KindPlaneY:
        case KindDiscY:
            return 0;
        case KindPlaneX:
        case KindDiscX:
            return 1;
        case KindPlaneZ:
        case KindDiscZ:
            return 2;
        default:
            return -1;
    }
}

bool MetByViewRays(int32_t kind) {
    switch (kind) {
        case KindSphere:
        case KindEllipsoid:
            return true;
        default:
            return PlaneGroup(kind) >= 0;
    }
}

void AddPlaneColumn(MirrPlaneColumns& p, int32_t group, const ObjRecord& obj, int32_t at) {
    const int32_t i = p.Count++;
    p.ListPos[i] = static_cast<int16_t>(at);
    p.TwoSided[i] = obj.TwoSided != 0 ? -1 : 0;
    if (group == 0) {
        p.Pos[i] = obj.PosY, p.Normal[i] = obj.NormalY;
        p.LowA[i] = obj.MinX, p.HighA[i] = obj.MaxX, p.LowB[i] = obj.MinZ, p.HighB[i] = obj.MaxZ;
    } else if (group == 1) {
        p.Pos[i] = obj.PosX, p.Normal[i] = obj.NormalX;
        p.LowA[i] = obj.MinY, p.HighA[i] = obj.MaxY, p.LowB[i] = obj.MinZ, p.HighB[i] = obj.MaxZ;
    } else {
        p.Pos[i] = obj.PosZ, p.Normal[i] = obj.NormalZ;
        p.LowA[i] = obj.MinX, p.HighA[i] = obj.MaxX, p.LowB[i] = obj.MinY, p.HighB[i] = obj.MaxY;
    }
}

// A NaN position puts the origin at no distance from the plane, which no
// ray reaches.
void PadPlaneColumns(MirrPlaneColumns& p) {
    while (p.Count % MirrPlaneLanes != 0) {
        const int32_t i = p.Count++;
        p.ListPos[i] = 0;
        p.Pos[i] = std::nanf("");
        p.Normal[i] = 0.0f, p.TwoSided[i] = 0;
        p.LowA[i] = p.HighA[i] = p.LowB[i] = p.HighB[i] = 0.0f;
    }
}

void SetFaceColumn(MirrFaceColumns& p, int32_t i, const ObjRecord& obj) {
    p.NormX[i] = obj.PolyNormX, p.NormY[i] = obj.PolyNormY, p.NormZ[i] = obj.PolyNormZ;
    p.PosX[i] = obj.PosX, p.PosY[i] = obj.PosY, p.PosZ[i] = obj.PosZ;
}

void ClearFaceColumn(MirrFaceColumns& p, int32_t i) {
    p.NormX[i] = p.NormY[i] = p.NormZ[i] = p.PosX[i] = p.PosY[i] = p.PosZ[i] = 0.0f;
}

void AddPolygonColumn(MirrPolygonColumns& p, const ObjRecord& obj, int32_t at) {
    const int32_t i = p.Count++;
    p.ListPos[i] = static_cast<int16_t>(at);
    p.Diagonal[i] = obj.Kind == KindDiagonal ? -1 : 0;
    SetFaceColumn(p, i, obj);
    p.MinX[i] = obj.MinX, p.MaxX[i] = obj.MaxX;
    p.MinY[i] = obj.MinY, p.MaxY[i] = obj.MaxY;
    p.MinZ[i] = obj.MinZ, p.MaxZ[i] = obj.MaxZ;
}

// A diagonal piece with no normal faces no ray.
void PadPolygonColumns(MirrPolygonColumns& p) {
    while (p.Count % MirrPlaneLanes != 0) {
        const int32_t i = p.Count++;
        p.ListPos[i] = 0;
        p.Diagonal[i] = -1;
        ClearFaceColumn(p, i);
        p.MinX[i] = p.MaxX[i] = p.MinY[i] = p.MaxY[i] = p.MinZ[i] = p.MaxZ[i] = 0.0f;
    }
}

void AddCylinderColumn(MirrCylinderColumns& p, const ObjRecord& obj, int32_t at) {
    const int32_t i = p.Count++;
    const CrossAxes axes = CylinderAxes(obj.Kind);
    const float pos[3] = {obj.PosX, obj.PosY, obj.PosZ};
    p.ListPos[i] = static_cast<int16_t>(at);
    p.PosA[i] = pos[axes.a], p.PosB[i] = pos[axes.b];
    p.Radius2[i] = obj.Radius2, p.CutDist[i] = obj.CutDist;
    p.Live[i] = -1;
}

void PadCylinderColumns(MirrCylinderColumns& p) {
    while (p.Count % MirrPlaneLanes != 0) {
        const int32_t i = p.Count++;
        p.ListPos[i] = 0;
        p.PosA[i] = p.PosB[i] = p.Radius2[i] = p.CutDist[i] = 0.0f;
        p.Live[i] = 0;
    }
}

void AddQuadColumn(MirrQuadColumns& p, const ObjRecord& obj, int32_t at) {
    const int32_t i = p.Count++;
    p.ListPos[i] = static_cast<int16_t>(at);
    SetFaceColumn(p, i, obj);
    p.CornerX[i] = obj.CornerX[0], p.CornerY[i] = obj.CornerY[0], p.CornerZ[i] = obj.CornerZ[0];
    for (int k = 0; k < 9; ++k) p.Edge[k][i] = obj.PolyEdge[k];
    const float code = obj.PolyEdge[5];
    p.Placed[i] = code != 0.0f ? -1 : 0;
    p.ProjectsX[i] = code == 1.0f || code == 2.0f ? -1 : 0;
    p.ProjectsXY[i] = code == 1.0f ? -1 : 0;
}

// A quad never placed is met by no ray.
void PadQuadColumns(MirrQuadColumns& p) {
    while (p.Count % MirrPlaneLanes != 0) {
        const int32_t i = p.Count++;
        p.ListPos[i] = 0;
        ClearFaceColumn(p, i);
        p.CornerX[i] = p.CornerY[i] = p.CornerZ[i] = 0.0f;
        for (auto& e : p.Edge) e[i] = 0.0f;
        p.Placed[i] = p.ProjectsX[i] = p.ProjectsXY[i] = 0;
    }
}

void BuildMirrorTable(MirrListTable& t, const int32_t* list, int32_t count) {
    t.List = list;
    t.Count = count;
    std::memset(t.Others, 0, sizeof t.Others);
    for (MirrPlaneColumns& p : t.Planes) p.Count = 0;
    t.Polygons.Count = 0;
    for (MirrCylinderColumns& p : t.Cylinders) p.Count = 0;
    t.Quads.Count = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t n = list[i];
        if (!ValidObject(n)) continue;
        const ObjRecord& obj = Scene.ObjTable[n];
        const int32_t group = PlaneGroup(obj.Kind);
        if (group >= 0) {
            AddPlaneColumn(t.Planes[group], group, obj, i);
        } else if (obj.Kind == KindTriangle || obj.Kind == KindDiagonal) {
            AddPolygonColumn(t.Polygons, obj, i);
        } else if (obj.Kind >= KindCylinderZ && obj.Kind <= KindCylinderX) {
            AddCylinderColumn(t.Cylinders[obj.Kind - KindCylinderZ], obj, i);
        } else if (obj.Kind == KindQuad) {
            AddQuadColumn(t.Quads, obj, i);
        } else if (MetByViewRays(obj.Kind)) {
            t.Others[i / 64] |= uint64_t{1} << (i % 64);
        }
    }
    for (MirrPlaneColumns& p : t.Planes) PadPlaneColumns(p);
    PadPolygonColumns(t.Polygons);
    for (MirrCylinderColumns& p : t.Cylinders) PadCylinderColumns(p);
    PadQuadColumns(t.Quads);
}

// The table of `mirror`'s list: kept while the tables are open, built afresh
// on every call otherwise.
const MirrListTable& MirrorTable(int32_t mirror, const int32_t* list, int32_t count) {
    IntersectState& s = Intersect;
    if (s.MirrTablesOpen) {
        for (const MirrListTable& t : s.MirrTables) {
            if (t.Mirror == mirror && t.Generation == s.MirrTableGeneration && t.List == list &&
                t.Count == count) {
                return t;
            }
        }
    }
    const int32_t slot = s.MirrTableNext;
    s.MirrTableNext = (slot + 1) % MirrListTableCount;
    MirrListTable& t = s.MirrTables[slot];
    BuildMirrorTable(t, list, count);
    t.Mirror = s.MirrTablesOpen ? mirror : -1;
    t.Generation = s.MirrTableGeneration;
    return t;
}

// Sets the list positions of the lanes in `bits`.
void MarkPassed(uint32_t bits, const int16_t* listPos, uint64_t* passed) {
    for (; bits != 0; bits &= bits - 1) {
        const uint32_t at = static_cast<uint16_t>(listPos[__builtin_ctz(bits)]);
        passed[at >> 6] |= uint64_t{1} << (at & 63);
    }
}

// Marks the list positions of the planes whose first tests the ray passes:
// facing side, reaching the plane, within both box spans. These are the
// plane test's rejections before its distance, computed alike.
template <int32_t kBase>
void MarkPlanesPassed(const MirrPlaneColumns& p, const Origin& o, uint64_t* passed) {
    constexpr int kAxis = kBase == KindPlaneY ? 1 : kBase == KindPlaneX ? 0 : 2;
    constexpr int kSlopeA = kBase == KindPlaneY ? 3 : kBase == KindPlaneX ? 0 : 5;
    constexpr int kSlopeB = kBase == KindPlaneY ? 2 : kBase == KindPlaneX ? 1 : 4;
    constexpr int kAxisA = kBase == KindPlaneX ? 1 : 0;
    constexpr int kAxisB = kBase == KindPlaneZ ? 1 : 2;
    const float origin[3] = {o.x, o.y, o.z};
    const Float4 oAxis = Splat(origin[kAxis]);
    const Float4 oA = Splat(origin[kAxisA]), oB = Splat(origin[kAxisB]);
    const Float4 dAxis = Splat(RayVars.RayDir[kAxis]);
    const Float4 sA = Splat(RayVars.RaySlopes[kSlopeA]), sB = Splat(RayVars.RaySlopes[kSlopeB]);
    const Float4 zero{};
    for (int32_t i = 0; i < p.Count; i += MirrPlaneLanes) {
        const Float4 off = oAxis - Lanes<Float4>(p.Pos + i);
        const Float4 along = off * dAxis;
        Int4 pass = kBase == KindPlaneY ? along < zero : along > zero;
        pass &= (Lanes<Float4>(p.Normal + i) * dAxis > zero) | Lanes<Int4>(p.TwoSided + i);
        const Float4 a = off * sA;
        pass &= (a >= Lanes<Float4>(p.LowA + i) - oA) & (a <= Lanes<Float4>(p.HighA + i) - oA);
        const Float4 b = off * sB;
        pass &= (b >= Lanes<Float4>(p.LowB + i) - oB) & (b <= Lanes<Float4>(p.HighB + i) - oB);
        MarkPassed(LaneBits(pass), p.ListPos + i, passed);
    }
}

// The ray of the face tests, lane by lane.
struct FaceRay {
    Float4 d0, d1, d2;
    Float4 ox, oy, oz;
    Float4 fileOy;  // -oy: the origin's y as object positions hold it
};

FaceRay FaceRayFrom(const Origin& o) {
    const float* d = RayVars.RayDir;
    return {Splat(d[0]), Splat(d[1]), Splat(d[2]), Splat(o.x), Splat(o.y), Splat(o.z), Splat(-o.y)};
}

// The distance along the ray to the face planes of lanes i..i+3, and q, the
// cosine between the ray's travel and each face's normal.
[[gnu::always_inline]] inline Float4 FaceDistance(const MirrFaceColumns& p, int32_t i,
                                                  const FaceRay& r, Float4& q) {
    const Float4 nx = Lanes<Float4>(p.NormX + i), ny = Lanes<Float4>(p.NormY + i),
                 nz = Lanes<Float4>(p.NormZ + i);
    q = -(nx * r.d0 - ny * r.d1 + nz * r.d2);
    const Float4 dx = r.ox - Lanes<Float4>(p.PosX + i);
    const Float4 dy = r.fileOy - Lanes<Float4>(p.PosY + i);
    const Float4 dz = r.oz - Lanes<Float4>(p.PosZ + i);
    return -(dx * nx - dy * ny + dz * nz) / q;
}

// The same for triangles and diagonal pieces: facing (diagonal pieces) or
// not parallel (triangles), ahead of the origin, within the box.
void MarkPolygonsPassed(const MirrPolygonColumns& p, const Origin& o, uint64_t* passed) {
    const FaceRay r = FaceRayFrom(o);
    const Float4 d0 = r.d0, d1 = r.d1, d2 = r.d2, ox = r.ox, oy = r.oy, oz = r.oz;
    const Float4 zero{};
    for (int32_t i = 0; i < p.Count; i += MirrPlaneLanes) {
        Float4 q;
        const Float4 t = FaceDistance(p, i, r, q);
        const Int4 diagonal = Lanes<Int4>(p.Diagonal + i);
        Int4 pass = (diagonal & (q > zero)) | (~diagonal & (q != zero));
        pass &= t > zero;
        const Float4 ex = t * d0;
        pass &= (ex >= ox - Lanes<Float4>(p.MaxX + i)) & (ex <= ox - Lanes<Float4>(p.MinX + i));
        const Float4 ey = t * d1;
        pass &=
            (ey >= -(Lanes<Float4>(p.MaxY + i) + oy)) & (ey <= -(Lanes<Float4>(p.MinY + i) + oy));
        const Float4 ez = t * d2;
        pass &= (ez >= oz - Lanes<Float4>(p.MaxZ + i)) & (ez <= oz - Lanes<Float4>(p.MinZ + i));
        MarkPassed(LaneBits(pass), p.ListPos + i, passed);
    }
}

Float4 SquareRoot(Float4 v) {
#if defined(__SSE__)
    return reinterpret_cast<Float4>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#else
    return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// The same for cylinders along one axis: the cylinder test up to its root.
template <int32_t kKind>
void MarkCylindersPassed(const MirrCylinderColumns& p, const Origin& o, uint64_t* passed) {
    const CrossAxes axes = CylinderAxes(kKind);
    const float* d = RayVars.RayDir;
    const float origin[3] = {o.x, -o.y, o.z};
    const float da = d[axes.a], db = d[axes.b];
    if (!(da * da + db * db > 0.0f)) return;
    const Float4 oA = Splat(origin[axes.a]), oB = Splat(origin[axes.b]);
    const Float4 dA = Splat(da), dB = Splat(db), dA2 = Splat(da * da), dB2 = Splat(db * db);
    const Float4 zero{}, two = Splat(2.0f);
    for (int32_t i = 0; i < p.Count; i += MirrPlaneLanes) {
        const Float4 r2 = Lanes<Float4>(p.Radius2 + i);
        const Float4 offA = oA - Lanes<Float4>(p.PosA + i), offB = oB - Lanes<Float4>(p.PosB + i);
        const Float4 qa = r2 - offA * offA, qb = r2 - offB * offB;
        const Float4 pa = dA * offA, pb = dB * offB;
        const Int4 outside = ~(qa >= zero) & ~(qb >= zero);
        Int4 pass = Lanes<Int4>(p.Live + i) & ~((pa * pb < zero) & outside);
        const Float4 disc = dA2 * qb + dB2 * qa + two * pa * pb;
        pass &= ~(disc < zero);
        const Float4 root = Lanes<Float4>(p.CutDist + i) * SquareRoot(disc);
        pass &= ~(pa + pb - root < zero);
        MarkPassed(LaneBits(pass), p.ListPos + i, passed);
    }
}

Int4 InsideTriangle(Float4 u, Float4 v) {
    return (u + v <= Splat(1.001f)) & (u >= Splat(-0.001f)) & (v >= Splat(-0.001f));
}

// The same for quads: the quad test up to its distance.
void MarkQuadsPassed(const MirrQuadColumns& p, const Origin& o, uint64_t* passed) {
    const FaceRay r = FaceRayFrom(o);
    const Float4 d0 = r.d0, d1 = r.d1, d2 = r.d2, ox = r.ox, oy = r.oy, oz = r.oz;
    const Float4 zero{};
    for (int32_t i = 0; i < p.Count; i += MirrPlaneLanes) {
        Float4 q;
        const Float4 t = FaceDistance(p, i, r, q);
        Int4 pass = Lanes<Int4>(p.Placed + i) & (q != zero);
        pass &= t > zero;
        if (LaneBits(pass) == 0) continue;
        const Float4 fx = ox - t * d0 - Lanes<Float4>(p.CornerX + i);
        const Float4 fy = -(oy + t * d1) - Lanes<Float4>(p.CornerY + i);
        const Float4 fz = oz - t * d2 - Lanes<Float4>(p.CornerZ + i);
        const Int4 alongX = Lanes<Int4>(p.ProjectsX + i), alongXY = Lanes<Int4>(p.ProjectsXY + i);
        const Float4 fp = reinterpret_cast<Float4>((reinterpret_cast<Int4>(fx) & alongX) |
                                                   (reinterpret_cast<Int4>(fy) & ~alongX));
        const Float4 fq = reinterpret_cast<Float4>((reinterpret_cast<Int4>(fy) & alongXY) |
                                                   (reinterpret_cast<Int4>(fz) & ~alongXY));
        Float4 e[9];
        for (int k = 0; k < 9; ++k) e[k] = Lanes<Float4>(p.Edge[k] + i);
        const Int4 first =
            InsideTriangle((e[0] * fq - e[1] * fp) * e[4], (e[2] * fp - e[3] * fq) * e[4]);
        const Int4 second = (e[8] != zero) & InsideTriangle((e[6] * fq - e[7] * fp) * e[8],
                                                            (e[1] * fp - e[0] * fq) * e[8]);
        pass &= first | second;
        MarkPassed(LaneBits(pass), p.ListPos + i, passed);
    }
}

int32_t NearestMirrorInTable(const MirrListTable& t) {
    const Origin o = MirrorOrigin();
    uint64_t passed[MirrListWords];
    std::memcpy(passed, t.Others, sizeof passed);
    MarkPlanesPassed<KindPlaneY>(t.Planes[0], o, passed);
    MarkPlanesPassed<KindPlaneX>(t.Planes[1], o, passed);
    MarkPlanesPassed<KindPlaneZ>(t.Planes[2], o, passed);
    MarkPolygonsPassed(t.Polygons, o, passed);
    MarkCylindersPassed<KindCylinderZ>(t.Cylinders[0], o, passed);
    MarkCylindersPassed<KindCylinderY>(t.Cylinders[1], o, passed);
    MarkCylindersPassed<KindCylinderX>(t.Cylinders[2], o, passed);
    MarkQuadsPassed(t.Quads, o, passed);
    int32_t nearest = SampleMissed;
    Candidate c{};
    const int32_t words = (t.Count + 63) / 64;
    for (int32_t w = 0; w < words; ++w) {
        for (uint64_t bits = passed[w]; bits != 0; bits &= bits - 1) {
            const int32_t n = t.List[w * 64 + __builtin_ctzll(bits)];
            if (!TestCandidate<true>(n, o, Intersect.NearestDist2, c)) continue;
            StoreHit(n, c);
            Intersect.NearestDist2 = c.d2;
            nearest = n;
        }
    }
    return nearest;
}

// --- Primary rays of pass 2 over a chunk list's table. ---

// Shorter lists, the single common object of a block above all, are walked
// as they are: building and passing a table costs them more than it spares.
constexpr int32_t kPrimTableMinCount = 16;

const uint16_t kHoleTexel = 0;

// The texture of a cut-out plane as the texel lookup reads it: a number
// outside the table, or a slot never set up, reads as a hole everywhere.
void SetCutOut(PrimPlaneRecord& r, int32_t group, const ObjRecord& obj) {
    const bool plane = obj.Kind == (group == 0 ? KindPlaneY : group == 1 ? KindPlaneX : KindPlaneZ);
    r.CutOut = plane && obj.ViewRayFlag != 0 ? -1 : 0;
    r.AddU = obj.TexAddU, r.AddV = obj.TexAddV;
    r.ScaleU = group == 1 ? obj.TexScaleFixedZ : obj.TexScaleFixedX;
    r.ScaleV = group == 0 ? obj.TexScaleFixedZ : obj.TexScaleFixedY;
    const int32_t tex = obj.Tex;
    const uint16_t* pixels =
        IsTextureNumber(tex) ? TextureTable.TexPixels[static_cast<size_t>(tex)] : nullptr;
    if (!pixels) {
        r.Pixels = &kHoleTexel;
        r.WidthMask = r.HeightMask = r.Width = 0;
        return;
    }
    r.Pixels = pixels;
    r.WidthMask = TextureTable.TexWidthMask[static_cast<size_t>(tex)];
    r.HeightMask = TextureTable.TexHeightMask[static_cast<size_t>(tex)];
    // A row starts `Width` texels after the one before it.
    r.Width = int32_t{1} << TextureTable.TexShift[static_cast<size_t>(tex)];
}

const PrimPlaneRecord& PlaneRecord(int32_t n, int32_t group) {
    IntersectState& s = Intersect;
    const uint64_t key = (uint64_t{s.MirrTableGeneration} << 32 |
                          static_cast<uint32_t>(FrameVars.Pass2FrameCounter)) +
                         1;
    PrimPlaneRecord& r = s.PlaneRecords[n];
    if (s.PlaneRecordKey[n] == key) return r;
    s.PlaneRecordKey[n] = key;
    const ObjRecord& obj = Scene.ObjTable[n];
    // RayBox ends of the plane's axis and of its in-plane axes A and B.
    const int kAxis = group == 0 ? 2 : group == 1 ? 0 : 4;
    const int kEndA = group == 1 ? 2 : 0;
    const int kEndB = group == 2 ? 2 : 4;
    r.Off = obj.RayBox[kAxis];
    r.LowA = obj.RayBox[kEndA], r.HighA = obj.RayBox[kEndA + 1];
    r.LowB = obj.RayBox[kEndB], r.HighB = obj.RayBox[kEndB + 1];
    const ScreenSpan& span = ViewPlane.ObjColumnSpan[n];
    r.First = span.First, r.Last = span.Last;
    SetCutOut(r, group, obj);
    return r;
}

void AddPrimaryPlaneColumn(PrimPlaneColumns& p, const PrimPlaneRecord& r, int32_t at) {
    const int32_t i = p.Count++;
    p.ListPos[i] = static_cast<int16_t>(at);
    p.Off[i] = r.Off, p.LowA[i] = r.LowA, p.HighA[i] = r.HighA;
    p.LowB[i] = r.LowB, p.HighB[i] = r.HighB;
    p.First[i] = r.First, p.Last[i] = r.Last, p.CutOut[i] = r.CutOut;
    p.AddU[i] = r.AddU, p.AddV[i] = r.AddV, p.ScaleU[i] = r.ScaleU, p.ScaleV[i] = r.ScaleV;
    p.Pixels[i] = r.Pixels;
    p.WidthMask[i] = r.WidthMask, p.HeightMask[i] = r.HeightMask, p.Width[i] = r.Width;
}

// An empty column span holds no column.
void PadPrimaryPlaneColumns(PrimPlaneColumns& p) {
    while (p.Count % MirrPlaneLanes != 0) {
        const int32_t i = p.Count++;
        p.ListPos[i] = 0;
        p.Off[i] = p.LowA[i] = p.HighA[i] = p.LowB[i] = p.HighB[i] = 0.0f;
        p.First[i] = 1, p.Last[i] = 0;
        p.CutOut[i] = 0;
        p.AddU[i] = p.AddV[i] = p.ScaleU[i] = p.ScaleV[i] = 0.0f;
        p.Pixels[i] = &kHoleTexel;
        p.WidthMask[i] = p.HeightMask[i] = p.Width[i] = 0;
    }
}

void BuildPrimaryTable(PrimListTable& t, const int32_t* list, int32_t count) {
    t.Count = count;
    std::memcpy(t.List, list, sizeof(int32_t) * static_cast<size_t>(count));
    std::memset(t.Others, 0, sizeof t.Others);
    for (PrimPlaneColumns& p : t.Planes) p.Count = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t n = list[i];
        t.Slot[i] = -2;
        if (!ValidObject(n)) continue;
        const int32_t kind = Scene.ObjTable[n].Kind;
        const int32_t group = PlaneGroup(kind);
        if (group >= 0) {
            PrimPlaneColumns& p = t.Planes[group];
            t.Slot[i] = static_cast<int16_t>(group * MirrPlaneCapacity + p.Count);
            AddPrimaryPlaneColumn(p, PlaneRecord(n, group), i);
        } else if (MetByViewRays(kind) || kind == KindTriangle || kind == KindDiagonal ||
                   kind == KindQuad || (kind >= KindCylinderZ && kind <= KindCylinderX)) {
            t.Slot[i] = -1;
            t.Others[i / 64] |= uint64_t{1} << (i % 64);
        }
        t.ObjSlot[n] = t.Slot[i];
    }
    t.AllValid = std::all_of(list, list + count, ValidObject);
    for (PrimPlaneColumns& p : t.Planes) PadPrimaryPlaneColumns(p);
}

// The table of the chunk list as it stands: lists are rebuilt in place for
// every block row, so a table matches by its content, and only within the
// pass 2 of the frame that built it.
const PrimListTable& PrimaryTable(const int32_t* list, int32_t count) {
    IntersectState& s = Intersect;
    const auto matches = [&](const PrimListTable& t) {
        return t.Valid && t.Generation == s.MirrTableGeneration &&
               t.FrameCounter == FrameVars.Pass2FrameCounter && t.Count == count &&
               std::memcmp(t.List, list, sizeof(int32_t) * static_cast<size_t>(count)) == 0;
    };
    if (matches(s.PrimTables[s.PrimTableLast])) return s.PrimTables[s.PrimTableLast];
    for (int32_t k = 0; k < PrimListTableCount; ++k) {
        if (matches(s.PrimTables[k])) {
            s.PrimTableLast = k;
            return s.PrimTables[k];
        }
    }
    const int32_t slot = (s.PrimTableLast + 1) % PrimListTableCount;
    PrimListTable& t = s.PrimTables[slot];
    BuildPrimaryTable(t, list, count);
    t.Valid = 1;
    t.Generation = s.MirrTableGeneration;
    t.FrameCounter = FrameVars.Pass2FrameCounter;
    s.PrimTableLast = slot;
    return t;
}

// The lanes of `lanes` whose hit (in-plane offsets a and b from the camera
// at oA, oB) lies on a zero texel, as the cut-out test of a single plane
// finds them.
template <int32_t kBase>
[[gnu::always_inline]] inline uint32_t HoleLanes(const PrimPlaneColumns& p, int32_t i,
                                                 uint32_t lanes, Float4 oA, Float4 oB, Float4 a,
                                                 Float4 b) {
    // The x planes map z (their B axis) to u, the others their A axis.
    constexpr bool kSwapped = kBase == KindPlaneX;
    const Float4 u =
        ((kSwapped ? oB + b : oA + a) - Lanes<Float4>(p.AddU + i)) * Lanes<Float4>(p.ScaleU + i);
    const Float4 v =
        ((kSwapped ? oA + a : oB + b) - Lanes<Float4>(p.AddV + i)) * Lanes<Float4>(p.ScaleV + i);
    Int4 uFixed = RoundLanesInRange(u), vFixed = RoundLanesInRange(v);
    const Int4 beyond = Int4{} + INT32_MIN;
    if (LaneBits((uFixed == beyond) | (vFixed == beyond)) & lanes) {
        for (int k = 0; k < 4; ++k) uFixed[k] = RoundToInt(u[k]), vFixed[k] = RoundToInt(v[k]);
    }
    const Int4 column = (uFixed >> 16) & Lanes<Int4>(p.WidthMask + i);
    const Int4 row = (vFixed >> 16) & Lanes<Int4>(p.HeightMask + i);
    alignas(16) int32_t at[4];
    const Int4 texel = column + MultiplyLanes(row, Lanes<Int4>(p.Width + i));
    std::memcpy(at, &texel, sizeof at);
    // Every lane reads a texel of its own texture (the padding and planes
    // without a texture the hole texel): cheaper than picking the lanes.
    uint32_t holes = 0;
    for (int k = 0; k < MirrPlaneLanes; ++k) {
        holes |= static_cast<uint32_t>(p.Pixels[i + k][at[k]] == 0) << k;
    }
    return holes & lanes;
}

// The primary plane test up to the distance, four planes at a time, and
// the holes of cut-out planes; marks the list positions of the planes that
// pass and keeps the distance and in-plane offsets of every lane for the
// ordered walk.
template <int32_t kBase, typename Mark>
[[gnu::always_inline]] inline void PassPrimaryPlanes(const PrimPlaneColumns& p, int32_t column,
                                                     const Origin& o, float limit, float* d2Out,
                                                     float* aOut, float* bOut, Mark mark) {
    constexpr int kAxis = kBase == KindPlaneY ? 1 : kBase == KindPlaneX ? 0 : 2;
    constexpr int kSlopeA = kBase == KindPlaneY ? 3 : kBase == KindPlaneX ? 0 : 5;
    constexpr int kSlopeB = kBase == KindPlaneY ? 2 : kBase == KindPlaneX ? 1 : 4;
    const float dAxis = RayVars.RayDir[kAxis];
    const Float4 dAxis4 = Splat(dAxis);
    const Int4 ahead = Int4{} + (dAxis > 0.0f ? -1 : 0), back = Int4{} + (dAxis < 0.0f ? -1 : 0);
    const Float4 sA = Splat(RayVars.RaySlopes[kSlopeA]), sB = Splat(RayVars.RaySlopes[kSlopeB]);
    const Int4 column4 = Int4{} + column;
    const Float4 zero{};
    const Float4 limit4 = Splat(limit);
    // The camera on the in-plane axes A and B.
    const Float4 oA = Splat(kBase == KindPlaneX ? o.y : o.x);
    const Float4 oB = Splat(kBase == KindPlaneZ ? o.y : o.z);
    for (int32_t i = 0; i < p.Count; i += MirrPlaneLanes) {
        const Float4 off = Lanes<Float4>(p.Off + i);
        Int4 pass = (column4 >= Lanes<Int4>(p.First + i)) & (column4 <= Lanes<Int4>(p.Last + i));
        if constexpr (kBase == KindPlaneY) {
            pass &= off * dAxis4 < zero;
        } else {
            pass &= ((off >= zero) & ahead) | ((off <= zero) & back);
        }
        const Float4 a = off * sA;
        pass &= (a >= Lanes<Float4>(p.LowA + i)) & (a <= Lanes<Float4>(p.HighA + i));
        const Float4 b = off * sB;
        pass &= (b >= Lanes<Float4>(p.LowB + i)) & (b <= Lanes<Float4>(p.HighB + i));
        const Float4 d2 = off * off + a * a + b * b;
        pass &= d2 < limit4;
        uint32_t bits = LaneBits(pass);
        if (bits != 0) {
            if (const uint32_t cutOut = LaneBits(pass & Lanes<Int4>(p.CutOut + i))) {
                bits &= ~HoleLanes<kBase>(p, i, cutOut, oA, oB, a, b);
            }
            std::memcpy(d2Out + i, &d2, sizeof d2);
            std::memcpy(aOut + i, &a, sizeof a);
            std::memcpy(bOut + i, &b, sizeof b);
        }
        mark(bits, i);
    }
}

// The column pass of all three plane groups, into PrimHits; `mark(bits,
// group, column)` receives the lanes that pass, of every four columns.
template <typename Mark>
[[gnu::always_inline]] inline void PassPrimaryTable(const PrimListTable& t, int32_t column,
                                                    const Origin& o, float limit, Mark mark) {
    PrimPlaneHits& h = Intersect.PrimHits;
    constexpr int32_t kCap = MirrPlaneCapacity;
    PassPrimaryPlanes<KindPlaneY>(t.Planes[0], column, o, limit, h.D2, h.A, h.B,
                                  [&](uint32_t bits, int32_t i) { mark(bits, 0, i); });
    PassPrimaryPlanes<KindPlaneX>(t.Planes[1], column, o, limit, h.D2 + kCap, h.A + kCap,
                                  h.B + kCap, [&](uint32_t bits, int32_t i) { mark(bits, 1, i); });
    PassPrimaryPlanes<KindPlaneZ>(t.Planes[2], column, o, limit, h.D2 + 2 * kCap, h.A + 2 * kCap,
                                  h.B + 2 * kCap,
                                  [&](uint32_t bits, int32_t i) { mark(bits, 2, i); });
}

// The rest of the primary plane test for a plane nearer than the limit: the
// hit point and the kind's extra tests but the holes, which the pass took out.
template <int32_t kBase>
bool PrimaryPlaneHit(int32_t n, float d2, float a, float b, const Origin& o, Candidate& c) {
    const ObjRecord& obj = Scene.ObjTable[n];
    c.d2 = d2;
    if constexpr (kBase == KindPlaneY) {
        c.x = o.x + a, c.y = obj.PosY, c.z = o.z + b;
    } else if constexpr (kBase == KindPlaneX) {
        c.x = obj.PosX, c.y = o.y + a, c.z = o.z + b;
    } else {
        c.x = o.x + a, c.y = o.y + b, c.z = obj.PosZ;
    }
    const bool kept = obj.Kind == kBase || DiscKeeps(obj, c);
    if constexpr (kBase == KindPlaneY) return kept && !Excluded(obj, n, c);
    return kept;
}

// PrimaryPlaneHit of the plane in a slot of PrimHits, whose group the slot
// tells.
[[gnu::always_inline]] inline bool SlotPlaneHit(int32_t slot, int32_t n, float d2, const Origin& o,
                                                Candidate& c) {
    const PrimPlaneHits& h = Intersect.PrimHits;
    constexpr int32_t kCap = MirrPlaneCapacity;
    if (slot < kCap) return PrimaryPlaneHit<KindPlaneY>(n, d2, h.A[slot], h.B[slot], o, c);
    if (slot < 2 * kCap) return PrimaryPlaneHit<KindPlaneX>(n, d2, h.A[slot], h.B[slot], o, c);
    return PrimaryPlaneHit<KindPlaneZ>(n, d2, h.A[slot], h.B[slot], o, c);
}

int32_t NearestPrimaryInTable(const PrimListTable& t, int32_t column, int32_t none,
                              int32_t* index) {
    const Origin o = CameraOrigin();
    const PrimPlaneHits& h = Intersect.PrimHits;
    // List positions to walk: the other kinds, and the planes that pass.
    uint64_t passed[MirrListWords];
    std::memcpy(passed, t.Others, sizeof passed);
    PassPrimaryTable(t, column, o, Intersect.NearestDist2,
                     [&](uint32_t bits, int32_t group, int32_t i) {
                         MarkPassed(bits, t.Planes[group].ListPos + i, passed);
                     });
    int32_t nearest = none;
    Candidate c{};
    const int32_t words = (t.Count + 63) / 64;
    for (int32_t w = 0; w < words; ++w) {
        for (uint64_t bits = passed[w]; bits != 0; bits &= bits - 1) {
            const int32_t i = w * 64 + __builtin_ctzll(bits);
            const int32_t slot = t.Slot[i];
            const int32_t n = t.List[i];
            const float limit = Intersect.NearestDist2;
            bool hit;
            if (slot >= 0) {
                const float d2 = h.D2[slot];
                if (!(d2 < limit)) continue;
                hit = SlotPlaneHit(slot, n, d2, o, c);
            } else {
                hit = ColumnInSpan(n, column) && TestCandidate<false>(n, o, limit, c);
            }
            if (!hit) continue;
            StoreHit(n, c);
            Intersect.NearestDist2 = c.d2;
            nearest = n;
            if (index) *index = i;
        }
    }
    return nearest;
}

// --- Primary rays of pass 1 over the table of their chunk list. ---

// The line table of a chunk list, while the tables are open: kept as long
// as the list is its copy in the order the rays left it, or built anew for
// the next grid line just as the table was built.
PrimListTable* PrimaryLineTable(const int32_t* list, int32_t count) {
    IntersectState& s = Intersect;
    if (!s.MirrTablesOpen || count < kPrimTableMinCount || count > MaxObjects) return nullptr;
    const size_t bytes = sizeof(int32_t) * static_cast<size_t>(count);
    PrimListTable* t = nullptr;
    for (PrimListTable& k : s.LineTables) {
        if (k.Valid && k.Source == list && k.Generation == s.MirrTableGeneration) t = &k;
    }
    if (t && t->Count == count) {
        if (std::memcmp(t->Current, list, bytes) == 0) return t->AllValid ? t : nullptr;
        if (std::memcmp(t->List, list, bytes) == 0) {
            std::memcpy(t->Current, list, bytes);
            return t->AllValid ? t : nullptr;
        }
    }
    if (!t) {
        t = &s.LineTables[s.LineTableNext];
        s.LineTableNext = (s.LineTableNext + 1) % PrimLineTableCount;
    }
    BuildPrimaryTable(*t, list, count);
    std::memcpy(t->Current, list, bytes);
    t->Source = list;
    t->Valid = 1;
    t->Generation = s.MirrTableGeneration;
    return t->AllValid ? t : nullptr;
}

// A byte per lane, 1 for the lanes set in the index.
constexpr uint8_t kLaneBytes[16][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0},
                                       {0, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}, {1, 1, 1, 0},
                                       {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1},
                                       {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};

// NearestPrimary over a line table of valid objects: the planes that fail
// the column pass are passed over by their byte, the walk keeps the list's
// order.
int32_t NearestPrimaryInLineTable(const PrimListTable& t, const int32_t* list, int32_t count,
                                  int32_t column, int32_t* index) {
    const Origin o = CameraOrigin();
    const PrimPlaneHits& h = Intersect.PrimHits;
    constexpr int32_t kCap = MirrPlaneCapacity;
    int32_t nearest = SampleMissed;
    Candidate c{};
    // The front of the list, where the last hit went, is most often what the
    // ray meets: tested first, its distance spares the column pass the holes
    // of the planes behind it.
    const int32_t front = list[0];
    if (ColumnInSpan(front, column) && TestCandidate<false>(front, o, Intersect.NearestDist2, c)) {
        StoreHit(front, c);
        Intersect.NearestDist2 = c.d2;
        nearest = front;
        *index = 0;
    }
    uint8_t* passed = Intersect.PrimHits.Passed;
    PassPrimaryTable(t, column, o, Intersect.NearestDist2,
                     [&](uint32_t bits, int32_t group, int32_t i) {
                         std::memcpy(passed + group * kCap + i, kLaneBytes[bits], MirrPlaneLanes);
                     });
    for (int32_t i = 1; i < count; ++i) {
        const int32_t n = list[i];
        const int32_t slot = t.ObjSlot[n];
        const float limit = Intersect.NearestDist2;
        bool hit;
        if (slot >= 0) {
            if (!passed[slot]) continue;
            const float d2 = h.D2[slot];
            if (!(d2 < limit)) continue;
            hit = SlotPlaneHit(slot, n, d2, o, c);
        } else if (slot == -1) {
            hit = ColumnInSpan(n, column) && TestCandidate<false>(n, o, limit, c);
        } else {
            continue;
        }
        if (!hit) continue;
        StoreHit(n, c);
        Intersect.NearestDist2 = c.d2;
        nearest = n;
        *index = i;
    }
    return nearest;
}

void Normalise(float* d) {
    const float length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (!(length2 > 0.0f)) return;
    const float inv = 1.0f / std::sqrt(length2);
    d[0] *= inv, d[1] *= inv, d[2] *= inv;
}

}  // namespace

// Every ray computes these: the quotients and products go four at a time.
void CalcRaySlopes() {
    const float* d = RayVars.RayDir;
    float* s = RayVars.RaySlopes;
    const Float4 dir{d[0], d[1], d[2], 1.0f};
    // The division is kept away from the zero components, whose quotients
    // are 0.
    const Int4 zero = dir == Float4{};
    const Float4 divisor = reinterpret_cast<Float4>((reinterpret_cast<Int4>(dir) & ~zero) |
                                                    (reinterpret_cast<Int4>(Splat(1.0f)) & zero));
    const Float4 inverse =
        reinterpret_cast<Float4>(reinterpret_cast<Int4>(Splat(1.0f) / divisor) & ~zero);
    const Float4 low =
        Float4{d[1], -d[2], d[2], d[0]} * __builtin_shufflevector(inverse, inverse, 0, 0, 1, 1);
    const Float4 high =
        Float4{d[1], -d[0], d[0], d[1]} * __builtin_shufflevector(inverse, dir, 2, 2, 4, 5);
    std::memcpy(s, &low, sizeof low);
    std::memcpy(s + 4, &high, sizeof high);
    s[8] = d[2] * d[2];
}

void RayIntersectPrimary(int32_t column) {
    RayVars.HitObj = SampleMissed;
    Intersect.NearestIndex = -1;
    Intersect.NearestDist2 = FrameVars.ViewRange2;
    const int32_t* list = RenderPass.CurChunkList;
    const int32_t count = list && RenderPass.CurChunkCount ? *RenderPass.CurChunkCount : 0;
    PrimListTable* t = list ? PrimaryLineTable(list, count) : nullptr;
    if (!t) {
        RayVars.HitObj = NearestPrimary(list, count, column, SampleMissed, &Intersect.NearestIndex);
        return;
    }
    RayVars.HitObj = NearestPrimaryInLineTable(*t, list, count, column, &Intersect.NearestIndex);
    // The hit goes to the front of the list after the ray; the table's copy
    // goes along.
    if (Intersect.NearestIndex > 0) MoveToFront(Intersect.NearestIndex, t->Current);
}

void RayIntersectPrimaryPass2(int32_t column) {
    RayVars.HitObj = SampleNone;
    RayVars.MirrHitObj = SampleNone;
    Intersect.NearestDist2 = FrameVars.ViewRange2;
    const float inv = RayVars.RayInvLength;
    for (int i = 0; i < 3; ++i) RayVars.RayDir[i] = RayVars.RayVector[i] * inv;
    CalcRaySlopes();
    const int32_t* list = RenderPass.CurChunkList;
    const int32_t count = list && RenderPass.CurChunkCount ? *RenderPass.CurChunkCount : 0;
    if (count >= kPrimTableMinCount && count <= MaxObjects) {
        const PrimListTable& t = PrimaryTable(list, count);
        RayVars.HitObj = NearestPrimaryInTable(t, column, SampleNone, nullptr);
    } else {
        RayVars.HitObj = NearestPrimary(list, count, column, SampleNone, nullptr);
    }
}

void RayIntersectMirror() {
    RayVars.MirrHitObj = SampleMissed;
    const int32_t mirror = RayVars.HitObj;
    if (!ValidObject(mirror)) {
        Intersect.MirrCandList = nullptr;
        Intersect.MirrCandCount = 0;
        return;
    }
    Intersect.MirrCandList = Preselect.MirrObjList[mirror];
    Intersect.MirrCandCount = Preselect.MirrObjCount[mirror];
    const float reach = FrameVars.ViewRange - std::sqrt(RayVars.PrimaryHitDist);
    Intersect.NearestDist2 = reach * reach;
    CalcRaySlopes();
    const int32_t* list = Intersect.MirrCandList;
    const int32_t count = Intersect.MirrCandCount;
    if (list && count > 0 && count <= MaxObjects) {
        RayVars.MirrHitObj = NearestMirrorInTable(MirrorTable(mirror, list, count));
    } else {
        RayVars.MirrHitObj = NearestMirror<false>(0, 0);
    }
}

void OpenMirrorTables() {
    ++Intersect.MirrTableGeneration;
    Intersect.MirrTablesOpen = 1;
}

void CloseMirrorTables() {
    Intersect.MirrTablesOpen = 0;
}

void RayIntersectMirrorPass2(int32_t column, int32_t line) {
    RayVars.MirrHitObj = SampleMissed;
    CalcRaySlopes();
    RayVars.MirrHitObj = NearestMirror<true>(column, line);
}

void RayMirrorWave() {
    const int32_t mirror = RayVars.HitObj;
    if (!ValidObject(mirror)) return;
    const ObjRecord& obj = Scene.ObjTable[mirror];
    const float b = obj.BumpParam;
    const float t = FrameVars.FrameTime;
    const float hx = Intersect.MirrRayOrigin[0];
    const float hy = Intersect.MirrRayOrigin[1];
    const float hz = Intersect.MirrRayOrigin[2];
    const float px = hx - obj.PosX, py = hy - obj.PosY, pz = hz - obj.PosZ;
    float* d = RayVars.RayDir;
    switch (obj.MirrKind) {
        case 2:
        case 12: {
            const float a = 0.002f * hy + 0.004f * hz + 8.0f * t;
            d[0] += b * std::sin(a);
            d[1] += b * std::sin(0.003f * hx + 0.003f * hz + 8.0f * t);
            d[2] += b * std::cos(a);
            break;
        }
        case 3:
        case 13:
            d[0] += b * (std::sin(0.02f * hx + t) + std::cos(0.03f * hx + t));
            d[1] += b * (std::sin(0.025f * hy + t) + std::cos(0.035f * hy + t));
            d[2] += b * (std::cos(0.02f * hz + t) + std::sin(0.03f * hz + t));
            break;
        case 4:
        case 14:
            d[0] += b * (std::sin(0.02f * px) + std::cos(0.03f * hx));
            d[1] += b * (std::sin(0.025f * py) + std::cos(0.035f * hy));
            d[2] += b * (std::cos(0.02f * pz) + std::sin(0.03f * hz));
            break;
        case 5:
        case 15: {
            const float s = 0.005f * (px + pz) + 4.0f * t;
            d[0] += b * std::sin(s);
            d[2] += b * std::cos(s);
            break;
        }
        default:
            break;
    }
    Normalise(d);
}
