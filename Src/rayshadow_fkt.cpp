#include "rayshadow_fkt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "FloatLanes.h"
#include "PolygonCoords.h"
#include "RayCalclight.h"
#include "SceneState.h"
#include "TexelLookup.h"
#include "raybool.h"
#include "raymath.h"
#include "rayrender.h"

// The shadow tests work on the light vector of the hit lighting and the
// shadow tables of the preselection; their own state is the reach table of
// the node walks' candidate selection.

NodeReachState NodeReach;

namespace {

// The segment of one test: from the origin O (the light, or the node) along
// -D towards the lit point, LightDist2 away.
struct ShadowRay {
    float dx, dy, dz;  // unit direction from the lit point towards O
    float len2;        // Dx² + Dy² + Dz²
    float ox, oy, oz;
    float dist2;
};

// Where a candidate meets the segment, and the triangle coordinates there:
// along corners 1 and 2, or for a quad's second triangle along 2 and 3.
struct OccluderPoint {
    float qx = 0.0f, qy = 0.0f, qz = 0.0f;
    float bu = 0.0f, bv = 0.0f;
    int32_t corner = 1;
};

[[gnu::always_inline]] inline ShadowRay MakeRay(float ox, float oy, float oz) {
    const HitLightState& h = HitLight;
    ShadowRay r;
    r.dx = h.LightVecX * h.LightInvDist;
    r.dy = h.LightVecY * h.LightInvDist;
    r.dz = h.LightVecZ * h.LightInvDist;
    r.len2 = r.dx * r.dx + r.dy * r.dy + r.dz * r.dz;
    r.ox = ox;
    r.oy = oy;
    r.oz = oz;
    r.dist2 = h.LightDist2;
    return r;
}

[[gnu::always_inline]] inline ShadowRay LightRay(int32_t light) {
    const LightRecord& l = Scene.LightTable[light];
    return MakeRay(l.PosX, l.PosY, l.PosZ);
}

ShadowRay NodeRay(int32_t light, int32_t node) {
    const LightRecord& l = Scene.LightTable[light];
    return MakeRay(l.PosX + l.NodeX[node], l.PosY + l.NodeY[node], l.PosZ + l.NodeZ[node]);
}

bool InRange(float v, float lo, float hi) {
    return v >= lo && v <= hi;
}

// Boolean objects: the point Q is handed over as the vector from O to Q with
// its x and z negated, plus O.
bool CutAway(int32_t c, const ObjRecord& o, const ShadowRay& r, const OccluderPoint& q) {
    if (o.ExcludeMode == 0) return false;
    return PointInExcludedObject(c, r.ox - q.qx, q.qy - r.oy, r.oz - q.qz, r.ox, r.oy, r.oz) != 0;
}

// inside = (wp p² + wq q² < threshold) as 1 or 0 must equal CutDist.
bool InEllipseRegion(const ObjRecord& o, float p, float q, float wp, float wq, float threshold) {
    const float inside = wp * p * p + wq * q * q < threshold ? 1.0f : 0.0f;
    return inside == o.CutDist;
}

// The occluder point s along the segment from O, for the boolean test of the
// round kinds.
OccluderPoint PointAlong(const ShadowRay& r, float s) {
    OccluderPoint q;
    q.qx = r.ox - s * r.dx;
    q.qy = r.oy - s * r.dy;
    q.qz = r.oz - s * r.dz;
    return q;
}

// The first step of the spheres' test; the scan of the copies takes it four
// lanes at a time (BlockKeeps).
[[gnu::always_inline]] inline float SphereFirstDisc(float dx, float dy, float rx, float ry,
                                                    float radius2) {
    const float cross = dx * ry - dy * rx;
    return radius2 - cross * cross;
}

[[gnu::always_inline]] inline bool SphereOccludes(const ShadowRay& r, const ObjRecord& o, float rx,
                                                  float ry, float rz, float& s) {
    float disc = SphereFirstDisc(r.dx, r.dy, rx, ry, o.Radius2);
    if (disc < 0.0f) return false;
    float cross = r.dy * rz - r.dz * ry;
    disc -= cross * cross;
    if (disc < 0.0f) return false;
    cross = r.dz * rx - r.dx * rz;
    disc -= cross * cross;
    if (disc < 0.0f) return false;
    s = r.dx * rx + r.dy * ry + r.dz * rz - o.CutDist * std::sqrt(disc);
    return s > 0.0f && s * s * r.len2 < r.dist2;
}

// A ray parallel to a plane never meets it.
[[gnu::always_inline]] inline bool PlaneYOccludes(const ShadowRay& r, const ObjRecord& o,
                                                  OccluderPoint& q) {
    if (r.dy == 0.0f) return false;
    const float h = o.PosY - r.oy;
    if (!((h > 0.0f && r.dy < 0.0f) || (h < 0.0f && r.dy > 0.0f))) return false;
    const float rdy = 1.0f / r.dy;
    const float ex = h * r.dx * rdy;
    const float ez = h * r.dz * rdy;
    q.qx = r.ox + ex;
    if (!InRange(q.qx, o.MinX, o.MaxX)) return false;
    q.qz = r.oz + ez;
    if (!InRange(q.qz, o.MinZ, o.MaxZ)) return false;
    q.qy = r.oy + h;
    return ex * ex + h * h + ez * ez < r.dist2;
}

[[gnu::always_inline]] inline bool PlaneXOccludes(const ShadowRay& r, const ObjRecord& o,
                                                  OccluderPoint& q) {
    if (r.dx == 0.0f) return false;
    const float h = r.ox - o.PosX;
    if ((h < 0.0f && r.dx > 0.0f) || (h > 0.0f && r.dx < 0.0f)) return false;
    const float rdx = 1.0f / r.dx;
    const float ey = h * r.dy * rdx;
    const float ez = h * r.dz * rdx;
    q.qy = r.oy - ey;
    if (!InRange(q.qy, o.MinY, o.MaxY)) return false;
    q.qz = r.oz - ez;
    if (!InRange(q.qz, o.MinZ, o.MaxZ)) return false;
    q.qx = r.ox - h;
    return h * h + ey * ey + ez * ez < r.dist2;
}

[[gnu::always_inline]] inline bool PlaneZOccludes(const ShadowRay& r, const ObjRecord& o,
                                                  OccluderPoint& q) {
    if (r.dz == 0.0f) return false;
    const float h = r.oz - o.PosZ;
    if ((h < 0.0f && r.dz > 0.0f) || (h > 0.0f && r.dz < 0.0f)) return false;
    const float rdz = 1.0f / r.dz;
    const float ex = h * r.dx * rdz;
    const float ey = h * r.dy * rdz;
    q.qy = r.oy - ey;
    if (!InRange(q.qy, o.MinY, o.MaxY)) return false;
    q.qx = r.ox - ex;
    if (!InRange(q.qx, o.MinX, o.MaxX)) return false;
    q.qz = r.oz - h;
    return ex * ex + ey * ey + h * h < r.dist2;
}

// The point s along the segment lies in the cylinder's box.
[[gnu::always_inline]] inline bool CylinderPointInBox(const ShadowRay& r, const ObjRecord& o,
                                                      float s, OccluderPoint& q) {
    q.qx = r.ox - s * r.dx;
    if (!InRange(q.qx, o.MinX, o.MaxX)) return false;
    q.qy = r.oy - s * r.dy;
    if (!InRange(q.qy, o.MinY, o.MaxY)) return false;
    q.qz = r.oz - s * r.dz;
    return InRange(q.qz, o.MinZ, o.MaxZ);
}

// (a, b): the two axes across the cylinder; the terms hold Radius2 - R².
[[gnu::always_inline]] inline bool CylinderOccludes(const ShadowRay& r, const ObjRecord& o,
                                                    float da, float db, float ra, float rb,
                                                    float sa, float sb, OccluderPoint& q) {
    const float disc = sb * da * da + 2.0f * da * db * ra * rb + sa * db * db;
    if (disc < 0.0f) return false;
    const float across = da * da + db * db;
    if (across == 0.0f) return false;
    const float root = o.CutDist * std::sqrt(disc);
    float s = (da * ra + db * rb - root) / across;
    if (s < 0.0f) return false;
    if (!CylinderPointInBox(r, o, s, q)) {
        // Cut away (a side word) or past an open end: the segment may still
        // meet the other wall.
        s = (da * ra + db * rb + root) / across;
        if (s < 0.0f || !CylinderPointInBox(r, o, s, q)) return false;
    }
    return s * s * r.len2 < r.dist2;
}

// The terms hold the axis-weighted R and the weighted Radius2 remainders, so
// the discriminant B² - AC comes out in its expanded form.
[[gnu::always_inline]] inline bool EllipsoidOccludes(const ShadowRay& r, const ObjRecord& o,
                                                     const LightObjRelTerms& t, float& s) {
    const float a =
        o.AxisScaleX * r.dx * r.dx + o.AxisScaleY * r.dy * r.dy + o.AxisScaleZ * r.dz * r.dz;
    const float px = t.Rx * r.dx, py = t.Ry * r.dy, pz = t.Rz * r.dz;
    const float disc = t.Sx * r.dx * r.dx + t.Sy * r.dy * r.dy + t.Sz * r.dz * r.dz +
                       2.0f * (px * py + px * pz + py * pz);
    if (disc < 0.0f || a == 0.0f) return false;
    s = (px + py + pz - o.CutDist * std::sqrt(disc)) / a;
    return s > 0.0f && s * s * r.len2 < r.dist2;
}

// Kinds 15, 16 and 17: the plane of PolyNorm, then (kBoxed) the box in the
// polygons' own y orientation. Point-light tests take only rays running along
// the normal's back side; node tests take every crossing ahead of the node.
// Quads skip the box, as their view-ray test does: a face along an axis has a
// box of no depth there, which a rounded point misses as often as not.
// The plane term N.R is read only for rays the facing test lets through.
template <bool kBoxed, typename PlaneTerm>
[[gnu::always_inline]] inline bool PolygonPlaneOccludes(const ShadowRay& r, const ObjRecord& o,
                                                        PlaneTerm nr, bool nodeTest,
                                                        OccluderPoint& q) {
    const float nd = o.PolyNormX * r.dx + o.PolyNormY * r.dy + o.PolyNormZ * r.dz;
    if (nodeTest ? nd == 0.0f : nd >= 0.0f) return false;
    const float s = nr() / nd;
    if (nodeTest && !(s > 0.0f)) return false;
    q.qx = r.ox - s * r.dx;
    if (kBoxed && !InRange(q.qx, o.MinX, o.MaxX)) return false;
    q.qy = r.oy - s * r.dy;
    if (kBoxed && !InRange(-q.qy, o.MinY, o.MaxY)) return false;
    q.qz = r.oz - s * r.dz;
    if (kBoxed && !InRange(q.qz, o.MinZ, o.MaxZ)) return false;
    return s * s * r.len2 < r.dist2;
}

// The occluder point's offsets from corner 0 on the two axes PolyEdge[5]
// keeps; false for a polygon without projection data.
[[gnu::always_inline]] inline bool ProjectedOffsets(const ObjRecord& o, const OccluderPoint& q,
                                                    float& fp, float& fq) {
    const float code = o.PolyEdge[5];
    const float px = q.qx, py = -q.qy, pz = q.qz;
    if (code == 1.0f) {
        fp = px - o.CornerX[0], fq = py - o.CornerY[0];
    } else if (code == 2.0f) {
        fp = px - o.CornerX[0], fq = pz - o.CornerZ[0];
    } else if (code == 3.0f) {
        fp = py - o.CornerY[0], fq = pz - o.CornerZ[0];
    } else {
        return false;
    }
    return true;
}

[[gnu::always_inline]] inline bool InsideTriangle(const ObjRecord& o, OccluderPoint& q) {
    float fp, fq;
    if (!ProjectedOffsets(o, q, fp, fq)) return false;
    const TriangleCoords c = FirstTriangleCoords(o.PolyEdge, fp, fq);
    q.bu = c.u, q.bv = c.v;
    q.corner = 1;
    return InsideTriangleCoords(c);
}

// A quad occludes as its triangle (0, 1, 2) or else its triangle (0, 2, 3).
[[gnu::always_inline]] inline bool InsideQuad(const ObjRecord& o, OccluderPoint& q) {
    float fp, fq;
    if (!ProjectedOffsets(o, q, fp, fq)) return false;
    TriangleCoords c = FirstTriangleCoords(o.PolyEdge, fp, fq);
    q.corner = 1;
    if (!InsideTriangleCoords(c)) {
        if (o.PolyEdge[8] == 0.0f) return false;  // corner 3 on the diagonal
        c = SecondTriangleCoords(o.PolyEdge, fp, fq);
        q.corner = 2;
        if (!InsideTriangleCoords(c)) return false;
    }
    q.bu = c.u, q.bv = c.v;
    return true;
}

// The light-relative terms of an object of light kind group kGroup (the
// LightKindGroup of its kind) from the origin (ox, oy, oz). The node tests
// form them inline for each node; CalcLightObjRel picks the group.
template <int32_t kGroup>
[[gnu::always_inline]] inline LightObjRelTerms RelTermsOf(const ObjRecord& o, float ox, float oy,
                                                          float oz) {
    const float rx = ox - o.PosX, ry = oy + o.PosY, rz = oz - o.PosZ;
    LightObjRelTerms t{rx, ry, rz, rx * rx, ry * ry, rz * rz};
    if constexpr (kGroup == 5) {
        t.Sx = o.Radius2 - t.Sx;
        t.Sy = o.Radius2 - t.Sy;
        t.Sz = o.Radius2 - t.Sz;
    } else if constexpr (kGroup == 10) {
        const float ax = o.AxisScaleX, ay = o.AxisScaleY, az = o.AxisScaleZ;
        const float x2 = rx * rx, y2 = ry * ry, z2 = rz * rz;
        t.Rx = rx * ax;
        t.Ry = ry * ay;
        t.Rz = rz * az;
        t.Sx = (o.Radius2 - ay * y2 - az * z2) * ax;
        t.Sy = (o.Radius2 - ax * x2 - az * z2) * ay;
        t.Sz = (o.Radius2 - ax * x2 - ay * y2) * az;
    } else if constexpr (kGroup == 15) {
        t.Rx = o.PolyNormX * rx + o.PolyNormY * ry + o.PolyNormZ * rz;
    }
    return t;
}

// Per-test differences: which light-relative terms, which candidates, what
// marks an occluder leaves, and which kinds let light through a mask.
struct TestKind {
    bool nodeTest;
    bool triangleMask;  // kinds 15 and 17 with ShaRayFlag are transparent too
};

constexpr TestKind kPointTest{false, true};
constexpr TestKind kNodeTestPass1{true, true};
// The pass-2 node tests see through masks of the axis planes only.
constexpr TestKind kNodeTestPass2{true, false};

bool Dark(const ShadowFilter& f) {
    return f.R == 0.0f && f.G == 0.0f && f.B == 0.0f;
}

// The walk's scan for the next candidate to test from position p on, or
// count: a valid object that `accept` takes. It calls nothing, so that its
// loop keeps the filter's terms in registers.
template <typename Accept>
auto ListScan(const int32_t* list, int32_t count, Accept accept) {
    return [=](int32_t p) {
        for (; p < count; ++p) {
            const int32_t c = list[p];
            if (static_cast<uint32_t>(c) < static_cast<uint32_t>(MaxObjects) && accept(c)) break;
        }
        return p;
    };
}

// One instance per test kind: the walk runs per lit pixel, and the choices
// of the kind must not be made per candidate. `next` is the scan (see
// ListScan); a scan may also pass over candidates whose test would fail,
// which changes nothing, except for a filter dark from the start, where the
// first test ends the walk.
template <TestKind kind, typename Next, typename Mark>
[[gnu::always_inline]] inline void ShadowWalk(const ShadowRay& ray, int32_t light, int32_t count,
                                              const int32_t* list, int32_t& code,
                                              ShadowFilter& filter, Next&& next, Mark&& mark) {
    const LightObjRelTerms* rel = Preselect.LightObjRel[light];
    // Every test that accepts a candidate has set the point's fields its
    // occluder handling reads, so one point serves the whole walk.
    OccluderPoint q;
    // Only an occluder changes the filter, so the walk looks for a dark one
    // after each occluder; a caller's filter that is dark from the start
    // ends the walk after the first candidate tested.
    const bool darkFromStart = Dark(filter);
    for (int32_t p = next(0); p < count; p = next(p + 1)) {
        const int32_t c = list[p];
        const ObjRecord& o = Scene.ObjTable[c];
        // The node tests form the light-relative terms from the node, and only
        // those their kind needs; the point tests read light selection's.
        auto relative = [&](float& rx, float& ry, float& rz) {
            rx = ray.ox - o.PosX, ry = ray.oy + o.PosY, rz = ray.oz - o.PosZ;
        };
        auto polygonTerm = [&] {
            if constexpr (kind.nodeTest) {
                float rx, ry, rz;
                relative(rx, ry, rz);
                return o.PolyNormX * rx + o.PolyNormY * ry + o.PolyNormZ * rz;
            } else {
                return rel[c].Rx;
            }
        };
        bool hit = false;
        bool mask = false;
        // Polygons fill most lists: they are told apart before the switch.
        const int32_t objKind = o.Kind;
        if (objKind == KindTriangle) {
            hit = PolygonPlaneOccludes<true>(ray, o, polygonTerm, kind.nodeTest, q) &&
                  InsideTriangle(o, q);
            mask = kind.triangleMask && o.ShaRayFlag != 0;
        } else if (objKind == KindQuad) {
            hit = PolygonPlaneOccludes<false>(ray, o, polygonTerm, kind.nodeTest, q) &&
                  InsideQuad(o, q);
            mask = kind.triangleMask && o.ShaRayFlag != 0;
        } else {
            switch (objKind) {
                case KindSphere: {
                    float s = 0.0f;
                    if constexpr (kind.nodeTest) {
                        float rx, ry, rz;
                        relative(rx, ry, rz);
                        hit = SphereOccludes(ray, o, rx, ry, rz, s);
                    } else {
                        hit = SphereOccludes(ray, o, rel[c].Rx, rel[c].Ry, rel[c].Rz, s);
                    }
                    if (hit && o.ExcludeMode != 0) hit = !CutAway(c, o, ray, PointAlong(ray, s));
                    break;
                }
                case KindPlaneY:
                    hit = PlaneYOccludes(ray, o, q) && !CutAway(c, o, ray, q);
                    break;
                case KindDiscY:
                    hit = PlaneYOccludes(ray, o, q) &&
                          InEllipseRegion(o, q.qx - o.PosX, q.qz - o.PosZ, o.CutNormX, o.CutNormZ,
                                          o.CutNormY) &&
                          !CutAway(c, o, ray, q);
                    break;
                case KindPlaneX:
                    hit = PlaneXOccludes(ray, o, q);
                    mask = o.ShaRayFlag != 0;
                    break;
                case KindDiscX:
                    hit = PlaneXOccludes(ray, o, q) &&
                          InEllipseRegion(o, q.qy - o.PosY, q.qz - o.PosZ, o.CutNormY, o.CutNormZ,
                                          o.CutNormX);
                    break;
                case KindPlaneZ:
                    hit = PlaneZOccludes(ray, o, q);
                    mask = o.ShaRayFlag != 0;
                    break;
                case KindDiscZ:
                    hit = PlaneZOccludes(ray, o, q) &&
                          InEllipseRegion(o, q.qx - o.PosX, q.qy - o.PosY, o.CutNormX, o.CutNormY,
                                          o.CutNormZ);
                    break;
                case KindCylinderZ:
                case KindCylinderY:
                case KindCylinderX: {
                    const LightObjRelTerms t =
                        kind.nodeTest ? RelTermsOf<5>(o, ray.ox, ray.oy, ray.oz) : rel[c];
                    if (o.Kind == KindCylinderZ) {
                        hit = CylinderOccludes(ray, o, ray.dx, ray.dy, t.Rx, t.Ry, t.Sx, t.Sy, q);
                    } else if (o.Kind == KindCylinderY) {
                        hit = CylinderOccludes(ray, o, ray.dx, ray.dz, t.Rx, t.Rz, t.Sx, t.Sz, q);
                    } else {
                        hit = CylinderOccludes(ray, o, ray.dy, ray.dz, t.Ry, t.Rz, t.Sy, t.Sz, q);
                    }
                    hit = hit && !CutAway(c, o, ray, q);
                    break;
                }
                case KindEllipsoid: {
                    float s = 0.0f;
                    hit = EllipsoidOccludes(
                        ray, o, kind.nodeTest ? RelTermsOf<10>(o, ray.ox, ray.oy, ray.oz) : rel[c],
                        s);
                    if (hit && o.ExcludeMode != 0) hit = !CutAway(c, o, ray, PointAlong(ray, s));
                    break;
                }
                case KindDiagonal:
                    hit = PolygonPlaneOccludes<true>(ray, o, polygonTerm, kind.nodeTest, q) &&
                          !CutAway(c, o, ray, q);
                    break;
                default:  // 0, 8, 9, 11 and anything outside the kinds
                    break;
            }
        }
        if (hit) {
            if (!mask) {
                code = p;
                filter = ShadowFilter{0.0f, 0.0f, 0.0f};
                mark(c);
            } else if (RayShadowTexelTest(c, p, q.qx, q.qy, q.qz, q.bu, q.bv, q.corner, code,
                                          filter) != 0) {
                mark(c);
            }
        }
        if ((hit || darkFromStart) && Dark(filter)) return;
    }
}

// How far an accepted point can stray from the exact segment through the
// rounding of the direction, the ray parameter and the point itself: some
// ten float epsilons of the coordinates' size. The margin is kept far above
// that, so that only candidates well clear of every segment are dropped.
float ReachMargin(const float reach[6]) {
    float size = 0.0f;
    for (int32_t k = 0; k < 6; ++k) size = std::max(size, std::fabs(reach[k]));
    return size * 1.0e-3f + 1.0e-3f;
}

// A box with a NaN or infinite end cannot bound anything.
bool FiniteBox(const float box[6]) {
    bool finite = true;
    for (int32_t k = 0; k < 6; ++k) finite &= std::isfinite(box[k]);
    return finite;
}

bool ValidLight(int32_t light) {
    return light >= 0 && light < MaxLights;
}
bool ValidNode(int32_t node) {
    return node >= 0 && node < MaxLightNodes;
}
bool ValidObject(int32_t object) {
    return object >= 0 && object < MaxObjects;
}

const auto kAll = [](int32_t) { return true; };
const auto kNoMark = [](int32_t) {};

// --- The copies of the pass-1 lists -----------------------------------------

// The copy slot of a line list of pass 1, -1 for any other list.
int32_t LineCopySlot(const int32_t* list, int32_t light) {
    static_assert(LineCopySlots == ScreenHalfCount * MaxLights);
    for (int32_t half = 0; half < ScreenHalfCount; ++half) {
        if (list == RenderPass.LineShaList[half][light]) return light * ScreenHalfCount + half;
    }
    return -1;
}

// The copy slot of a light's list of the reflected hits, -1 for any other
// list.
int32_t MirrorCopySlot(const int32_t* list, int32_t light) {
    return list == Preselect.MirrShaList[light] ? LineCopySlots + light : -1;
}

void CopyCaster(CasterCopy& k, int32_t p, int32_t c, int32_t light, bool mirror) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    k.Objects[p] = c;
    // Other kinds hold a NaN radius, which fails the comparison of the step.
    k.Rx[p] = k.Ry[p] = 0.0f;
    k.Radius2[p] = std::numeric_limits<float>::quiet_NaN();
    // Kinds without a test occlude nowhere.
    for (int32_t axis = 0; axis < 3; ++axis) k.ReachLo[axis][p] = kInf, k.ReachHi[axis][p] = -kInf;
    // Outside every column: the scan passes it over, as the list walk does.
    k.FirstColumn[p] = std::numeric_limits<int32_t>::max();
    k.LastColumn[p] = std::numeric_limits<int32_t>::min();
    if (!ValidObject(c)) return;
    if (mirror) {
        if (Preselect.LightObjMirrShaFlags[light][c] == 0) return;
        k.FirstColumn[p] = std::numeric_limits<int32_t>::min();
        k.LastColumn[p] = std::numeric_limits<int32_t>::max();
    } else {
        const ObjLineRange& columns = Preselect.LightObjLineRange[light][c];
        k.FirstColumn[p] = columns.FirstColumn;
        k.LastColumn[p] = columns.LastColumn;
    }
    const NodeReachEntry& e = NodeReach.Entries[c];
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (e.Reach == NodeReachAnywhere) {
            k.ReachLo[axis][p] = -kInf, k.ReachHi[axis][p] = kInf;
        } else if (e.Reach == NodeReachBounded) {
            k.ReachLo[axis][p] = e.Lo[axis], k.ReachHi[axis][p] = e.Hi[axis];
        }
    }
    const ObjRecord& o = Scene.ObjTable[c];
    if (o.Kind != KindSphere) return;
    const LightObjRelTerms& rel = Preselect.LightObjRel[light][c];
    k.Rx[p] = rel.Rx, k.Ry[p] = rel.Ry, k.Radius2[p] = o.Radius2;
    ++k.Spheres;
}

// The copy of `list` in its slot, made again when the list changed or the
// passes took their tables again since.
const CasterCopy& CurrentCopy(int32_t slot, const int32_t* list, int32_t count, int32_t light) {
    CasterCopy& k = NodeReach.Copies[slot];
    if (k.Generation == NodeReach.Generation && k.Count == count &&
        std::memcmp(k.Objects, list, static_cast<size_t>(count) * sizeof(int32_t)) == 0) {
        return k;
    }
    const bool mirror = slot >= LineCopySlots;
    k.Spheres = 0;
    for (int32_t p = 0; p < count; ++p) CopyCaster(k, p, list[p], light, mirror);
    for (int32_t p = count; p < (count + 3) / 4 * 4; ++p) CopyCaster(k, p, -1, light, mirror);
    k.Count = count;
    k.Generation = NodeReach.Generation;
    return k;
}

// Over a line list the scan of its copy pays where spheres fill at least
// half of it: over other kinds it costs more than the list scan. Where they
// do not fill half of all casters, pass 1 takes no line copies.
bool LineCopyPays(const CasterCopy& k) {
    return 2 * k.Spheres >= k.Count;
}

int32_t SpheresFillHalf(const int32_t* casters, int32_t count) {
    count = std::clamp(count, 0, MaxObjects);
    int32_t spheres = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t c = casters[k];
        if (ValidObject(c) && Scene.ObjTable[c].Kind == KindSphere) ++spheres;
    }
    return count > 0 && 2 * spheres >= count ? 1 : 0;
}

// What one walk's scan of a copy compares with, in every lane: the column,
// and the ray for the spheres' step or the box every point the test can
// accept lies in.
struct ScanLanes {
    Int4 column;
    Float4 dx, dy;
    Float4 lo[3], hi[3];
};

ScanLanes ScanLanesOf(const ShadowRay& r, int32_t column) {
    ScanLanes s;
    s.column = Int4{column, column, column, column};
    s.dx = Splat(r.dx);
    s.dy = Splat(r.dy);
    return s;
}

// A point test's segment runs from the lit point to O, but the polygons'
// plane test also takes crossings as far beyond O: the box holds both, grown
// by the node tests' rounding margin (ReachMargin); a box with a NaN or
// infinite end bounds nothing (FiniteBox). Worked out in the lanes x, y, z.
[[gnu::always_inline]] inline ScanLanes ReachLanesOf(const ShadowRay& r, int32_t column) {
    const HitLightState& h = HitLight;
    const Float4 o{r.ox, r.oy, r.oz, 0.0f};
    const Float4 v{h.LightVecX, h.LightVecY, h.LightVecZ, 0.0f};
    const Float4 lit = o - v, beyond = o + v;
    const Float4 lo = beyond < lit ? beyond : lit;  // std::min(lit, beyond)
    const Float4 hi = lit < beyond ? beyond : lit;  // std::max(lit, beyond)
    const auto magnitude = [](Float4 x) {
        return reinterpret_cast<Float4>(reinterpret_cast<Int4>(x) & 0x7FFFFFFF);
    };
    const Float4 size = magnitude(hi) < magnitude(lo) ? magnitude(lo) : magnitude(hi);
    ScanLanes s = ScanLanesOf(r, column);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    if (LaneBits(size <= std::numeric_limits<float>::max()) != 0xFu) {
        for (int32_t axis = 0; axis < 3; ++axis)
            s.lo[axis] = Splat(-kInf), s.hi[axis] = Splat(kInf);
        return s;
    }
    const float margin = std::max({size[0], size[1], size[2]}) * 1.0e-3f + 1.0e-3f;
    for (int32_t axis = 0; axis < 3; ++axis) {
        s.lo[axis] = Splat(lo[axis] - margin);
        s.hi[axis] = Splat(hi[axis] + margin);
    }
    return s;
}

// The lanes of the block of four from `base` whose candidates lie in their
// columns and, with kReach, can occlude in the walk's box, else are not
// spheres that fail their first test step (few spheres fill the lists that
// take the reach).
template <bool kReach>
[[gnu::always_inline]] inline uint32_t BlockKeeps(const CasterCopy& k, int32_t base,
                                                  const ScanLanes& s) {
    const auto lanes = [base](const float* v) { return Lanes<Float4>(v + base); };
    Int4 drop = (Lanes<Int4>(k.FirstColumn + base) > s.column) |
                (s.column > Lanes<Int4>(k.LastColumn + base));
    if constexpr (kReach) {
        drop |= (lanes(k.ReachLo[0]) > s.hi[0]) | (lanes(k.ReachHi[0]) < s.lo[0]) |
                (lanes(k.ReachLo[1]) > s.hi[1]) | (lanes(k.ReachHi[1]) < s.lo[1]) |
                (lanes(k.ReachLo[2]) > s.hi[2]) | (lanes(k.ReachHi[2]) < s.lo[2]);
    } else {
        const Float4 cross = s.dx * lanes(k.Ry) - s.dy * lanes(k.Rx);
        drop |= lanes(k.Radius2) - cross * cross < 0.0f;
    }
    return ~LaneBits(drop) & 0xFu;
}

// The walk's scan over a copy: the next candidate, in list order, that its
// block keeps and `accept` takes. Blocks are tested as the walk gets to them;
// the scan goes on from the candidate it found last, as the walk asks for
// the next one each time (the position it names is the one after it).
template <bool kReach, typename Accept>
class CopyScan {
  public:
    CopyScan(const CasterCopy& k, const ScanLanes& s, Accept accept)
        : k_(k), s_(s), accept_(accept) {}

    [[gnu::always_inline]] int32_t operator()(int32_t) {
        for (;;) {
            while (pending_ == 0) {
                base_ += 4;
                if (base_ >= k_.Count) return k_.Count;
                pending_ = BlockKeeps<kReach>(k_, base_, s_);
            }
            const int32_t q = base_ + __builtin_ctz(pending_);
            pending_ &= pending_ - 1;
            if (accept_(k_.Objects[q])) return q;
        }
    }

  private:
    const CasterCopy& k_;
    const ScanLanes& s_;
    Accept accept_;
    int32_t base_ = -4;     // the block of pending_
    uint32_t pending_ = 0;  // its lanes kept and not yet offered
};

template <bool kReach, typename Accept>
CopyScan<kReach, Accept> ScanOfCopy(const CasterCopy& k, const ScanLanes& s, Accept accept) {
    return CopyScan<kReach, Accept>(k, s, accept);
}

// 16.16 texel coordinate of a plane point, as a signed 16-bit integer part.
int32_t PlaneTexel(float coordinate, float add, float scale) {
    return static_cast<int16_t>(RoundToInt((coordinate - add) * scale) >> 16);
}

}  // namespace

LightObjRelTerms CalcLightObjRel(const ObjRecord& o, float ox, float oy, float oz) {
    const int32_t kind = o.Kind >= 0 && o.Kind < ObjKindCount ? o.Kind : 0;
    switch (LightKindGroup[kind]) {
        case 5:
            return RelTermsOf<5>(o, ox, oy, oz);
        case 10:
            return RelTermsOf<10>(o, ox, oy, oz);
        case 15:
            return RelTermsOf<15>(o, ox, oy, oz);
        default:
            return RelTermsOf<0>(o, ox, oy, oz);
    }
}

// Where the node tests of ShadowWalk can accept object `o`: kinds without a
// test never, spheres and ellipsoids anywhere (no box is checked), the other
// kinds only at a point whose coordinates they held to the object's box, on
// a plane's own axis to the plane's position, for polygons to the box in
// their own y orientation.
NodeReachEntry NodeReachOf(const ObjRecord& o) {
    NodeReachEntry e{};
    auto bounded = [&e](float x0, float x1, float y0, float y1, float z0, float z1) {
        e.Lo[0] = x0, e.Hi[0] = x1, e.Lo[1] = y0, e.Hi[1] = y1, e.Lo[2] = z0, e.Hi[2] = z1;
        e.Reach = NodeReachBounded;
    };
    switch (o.Kind) {
        case KindSphere:
        case KindEllipsoid:
            e.Reach = NodeReachAnywhere;
            break;
        case KindPlaneY:
        case KindDiscY:
            bounded(o.MinX, o.MaxX, o.PosY, o.PosY, o.MinZ, o.MaxZ);
            break;
        case KindPlaneX:
        case KindDiscX:
            bounded(o.PosX, o.PosX, o.MinY, o.MaxY, o.MinZ, o.MaxZ);
            break;
        case KindPlaneZ:
        case KindDiscZ:
            bounded(o.MinX, o.MaxX, o.MinY, o.MaxY, o.PosZ, o.PosZ);
            break;
        case KindCylinderZ:
        case KindCylinderY:
        case KindCylinderX:
            bounded(o.MinX, o.MaxX, o.MinY, o.MaxY, o.MinZ, o.MaxZ);
            break;
        case KindTriangle:
        case KindDiagonal:
            bounded(o.MinX, o.MaxX, -o.MaxY, -o.MinY, o.MinZ, o.MaxZ);
            break;
        case KindQuad: {
            // Its test takes no box: the point may stray past it by the
            // triangle tests' tolerance, 0.001 of an edge.
            const float m = 0.002f * std::max({o.MaxX - o.MinX, o.MaxY - o.MinY, o.MaxZ - o.MinZ});
            bounded(o.MinX - m, o.MaxX + m, -o.MaxY - m, -o.MinY + m, o.MinZ - m, o.MaxZ + m);
            break;
        }
        default:
            e.Reach = NodeReachNever;
            break;
    }
    return e;
}

NodeCandidateFilter::NodeCandidateFilter(const float reach[6]) : bounded_(FiniteBox(reach)) {
    const float margin = ReachMargin(reach);
    for (int32_t axis = 0; axis < 3; ++axis) {
        lo_[axis] = reach[2 * axis] - margin;
        hi_[axis] = reach[2 * axis + 1] + margin;
    }
}

void TakeNodeReach() {
    for (int32_t c = 0; c < MaxObjects; ++c) NodeReach.Entries[c] = NodeReachOf(Scene.ObjTable[c]);
    ++NodeReach.Generation;
    NodeReach.SphereCasters = SpheresFillHalf(Preselect.ShaSortList, Preselect.ShaSortCount);
    NodeReach.Valid = 1;
}

void DropNodeReach() {
    NodeReach.Valid = 0;
}

void ResetNodeReachState() {
    std::memset(&NodeReach, 0, sizeof NodeReach);
}

int32_t SelectNodeCandidates(const int32_t* list, int32_t count, const float reach[6],
                             int32_t* out) {
    const NodeCandidateFilter filter(reach);
    int32_t kept = 0;
    for (int32_t p = 0; p < count; ++p) {
        const int32_t c = list[p];
        if (static_cast<uint32_t>(c) >= static_cast<uint32_t>(MaxObjects)) continue;
        if (filter.Keeps(c)) out[kept++] = c;
    }
    return kept;
}

int32_t RayShadowTexelTest(int32_t candidate, int32_t position, float qx, float qy, float qz,
                           float bu, float bv, int32_t corner, int32_t& code,
                           ShadowFilter& filter) {
    const ObjRecord& o = Scene.ObjTable[candidate];
    int32_t u = 0, v = 0;
    if (o.Kind == KindPlaneX) {
        u = PlaneTexel(qz, o.TexAddU, o.TexScaleFixedZ);
        v = PlaneTexel(qy, o.TexAddV, o.TexScaleFixedY);
    } else if (o.Kind == KindPlaneZ) {
        u = PlaneTexel(qx, o.TexAddU, o.TexScaleFixedX);
        v = PlaneTexel(qy, o.TexAddV, o.TexScaleFixedY);
    } else {
        const int32_t k = corner == 2 ? 2 : 1;
        u = RoundToInt(o.UvU[0] + (o.UvU[k] - o.UvU[0]) * bu + (o.UvU[k + 1] - o.UvU[0]) * bv);
        v = RoundToInt(o.UvV[0] + (o.UvV[k] - o.UvV[0]) * bu + (o.UvV[k + 1] - o.UvV[0]) * bv);
    }
    if (TextureTexel(o.ShgTex, u, v) == 0) return 0;
    code = position;
    if (o.MirrKind >= 1 && o.MirrKind <= 10) {
        const uint32_t t = TextureTexel(o.MirrTex, u, v);
        if (t != 0) {
            filter.R *= static_cast<float>((t & 0xF800u) >> 8) * o.ReflScale;
            filter.G *= static_cast<float>((t & 0x07E0u) >> 3) * o.ReflScale;
            filter.B *= static_cast<float>((t & 0x001Fu) * 8u) * o.ReflScale;
            return 1;
        }
    }
    filter = ShadowFilter{0.0f, 0.0f, 0.0f};
    return 1;
}

void RayShadowTestPass1(int32_t count, int32_t light, int32_t& code, const int32_t* list,
                        uint8_t* lineRow, int32_t column, ShadowFilter& filter) {
    const int32_t receiver = RayVars.HitObj;
    if (count <= 0 || !ValidLight(light) || !ValidObject(receiver)) return;
    const uint8_t* pairs = Preselect.ShadowPairFlags[receiver];
    const auto mark = [&](int32_t c) {
        Preselect.ShadowPairFlags[receiver][c] |= 2;
        if (lineRow) lineRow[c] = 1;
    };
    const ShadowRay ray = LightRay(light);
    const bool copies = NodeReach.Valid != 0 && NodeReach.SphereCasters != 0 && !Dark(filter);
    const int32_t slot = copies ? LineCopySlot(list, light) : -1;
    if (slot >= 0) {
        // The copy decides the columns and the spheres' first step.
        const CasterCopy& copy = CurrentCopy(slot, list, count, light);
        if (LineCopyPays(copy)) {
            const ScanLanes lanes = ScanLanesOf(ray, column);
            ShadowWalk<kPointTest>(
                ray, light, count, list, code, filter,
                ScanOfCopy<false>(copy, lanes, [=](int32_t c) { return pairs[c] != 0; }), mark);
            return;
        }
    }
    // One branch for the three conditions: most candidates fail one of them,
    // and which one varies from pixel to pixel.
    const ObjLineRange* ranges = Preselect.LightObjLineRange[light];
    ShadowWalk<kPointTest>(ray, light, count, list, code, filter,
                           ListScan(list, count,
                                    [=](int32_t c) {
                                        return (pairs[c] != 0) & (ranges[c].FirstColumn <= column) &
                                               (column <= ranges[c].LastColumn);
                                    }),
                           mark);
}

void MoveCasterToFront(int32_t position, int32_t light, int32_t* list) {
    MoveToFront(position, list);
    if (position <= 0 || !ValidLight(light)) return;
    const int32_t lineSlot = LineCopySlot(list, light);
    const int32_t slot = lineSlot >= 0 ? lineSlot : MirrorCopySlot(list, light);
    if (slot < 0) return;
    CasterCopy& k = NodeReach.Copies[slot];
    if (position >= k.Count) return;
    const auto move = [position](auto* column) {
        const auto value = column[position];
        std::memmove(column + 1, column, static_cast<size_t>(position) * sizeof value);
        column[0] = value;
    };
    move(k.Objects), move(k.FirstColumn), move(k.LastColumn);
    for (int32_t axis = 0; axis < 3; ++axis) move(k.ReachLo[axis]), move(k.ReachHi[axis]);
    move(k.Rx), move(k.Ry), move(k.Radius2);
}

void RayShadowTest(int32_t count, int32_t light, int32_t& code, int32_t receiver,
                   const int32_t* shaFlagsRow, const int32_t* list, ShadowFilter& filter) {
    if (count <= 0 || !ValidLight(light) || !ValidObject(receiver)) return;
    const uint8_t* pairs = Preselect.ShadowPairFlags[receiver];
    ShadowWalk<kPointTest>(
        LightRay(light), light, count, list, code, filter,
        ListScan(list, count,
                 [&](int32_t c) { return (pairs[c] & 2) != 0 && shaFlagsRow[c] != 0; }),
        kNoMark);
}

void RayMirrShadowTestPass1(int32_t count, int32_t light, int32_t& code, int32_t receiver,
                            const int32_t* mirrShaFlagsRow, const int32_t* list,
                            ShadowFilter& filter) {
    if (count <= 0 || !ValidLight(light) || !ValidObject(receiver)) return;
    uint8_t* pairs = Preselect.ShadowPairFlags[receiver];
    const auto mark = [&](int32_t c) { pairs[c] |= 4; };
    const ShadowRay ray = LightRay(light);
    // The copy holds the light flags of the light's own row.
    const bool copies = NodeReach.Valid != 0 && !Dark(filter) &&
                        mirrShaFlagsRow == Preselect.LightObjMirrShaFlags[light];
    const int32_t slot = copies ? MirrorCopySlot(list, light) : -1;
    if (slot >= 0) {
        // The copy decides the light flags and the reach.
        const CasterCopy& copy = CurrentCopy(slot, list, count, light);
        const ScanLanes lanes = ReachLanesOf(ray, 0);
        ShadowWalk<kPointTest>(
            ray, light, count, list, code, filter,
            ScanOfCopy<true>(copy, lanes, [=](int32_t c) { return pairs[c] != 0; }), mark);
        return;
    }
    ShadowWalk<kPointTest>(
        ray, light, count, list, code, filter,
        ListScan(list, count, [&](int32_t c) { return pairs[c] != 0 && mirrShaFlagsRow[c] != 0; }),
        mark);
}

void RayMirrShadowTest(int32_t count, int32_t light, int32_t& code, int32_t receiver,
                       const int32_t* mirrShaFlagsRow, const int32_t* list, ShadowFilter& filter) {
    if (count <= 0 || !ValidLight(light) || !ValidObject(receiver)) return;
    const uint8_t* pairs = Preselect.ShadowPairFlags[receiver];
    ShadowWalk<kPointTest>(
        LightRay(light), light, count, list, code, filter,
        ListScan(list, count,
                 [&](int32_t c) { return (pairs[c] & 4) != 0 && mirrShaFlagsRow[c] != 0; }),
        kNoMark);
}

void RayAreaShadowTestPass1(int32_t count, int32_t light, int32_t node, int32_t& code,
                            int32_t receiver, const int32_t* list, uint8_t* lineRow,
                            ShadowFilter& filter) {
    if (count <= 0 || !ValidLight(light) || !ValidNode(node) || !ValidObject(receiver)) return;
    uint8_t* pairs = Preselect.ShadowPairFlags[receiver];
    ShadowWalk<kNodeTestPass1>(NodeRay(light, node), light, count, list, code, filter,
                               ListScan(list, count, kAll), [&](int32_t c) {
                                   pairs[c] |= 2;
                                   if (lineRow) lineRow[c] = 1;
                               });
}

void RayAreaShadowTest(int32_t count, int32_t light, int32_t node, int32_t& code, int32_t receiver,
                       const int32_t* list, ShadowFilter& filter) {
    if (count <= 0 || !ValidLight(light) || !ValidNode(node) || !ValidObject(receiver)) return;
    ShadowWalk<kNodeTestPass2>(NodeRay(light, node), light, count, list, code, filter,
                               ListScan(list, count, kAll), kNoMark);
}

void RayMirrAreaShadowTestPass1(int32_t count, int32_t light, int32_t node, int32_t& code,
                                int32_t receiver, const int32_t* list, ShadowFilter& filter) {
    if (count <= 0 || !ValidLight(light) || !ValidNode(node) || !ValidObject(receiver)) return;
    uint8_t* pairs = Preselect.ShadowPairFlags[receiver];
    ShadowWalk<kNodeTestPass1>(NodeRay(light, node), light, count, list, code, filter,
                               ListScan(list, count, kAll), [&](int32_t c) { pairs[c] |= 4; });
}

void RayMirrAreaShadowTest(int32_t count, int32_t light, int32_t node, int32_t& code,
                           int32_t receiver, const int32_t* list, ShadowFilter& filter) {
    if (count <= 0 || !ValidLight(light) || !ValidNode(node) || !ValidObject(receiver)) return;
    ShadowWalk<kNodeTestPass2>(NodeRay(light, node), light, count, list, code, filter,
                               ListScan(list, count, kAll), kNoMark);
}

void RayRadioShadowTest(int32_t count, int32_t light, int32_t& code, const int32_t* list,
                        ShadowFilter& filter) {
    if (count <= 0 || !ValidLight(light)) return;
    ShadowWalk<kPointTest>(LightRay(light), light, count, list, code, filter,
                           ListScan(list, count, kAll), kNoMark);
}
