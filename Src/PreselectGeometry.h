#pragma once
// Camera-relative geometry shared by the view predicates and the
// preselection stages (internal to engine_core).
//
// Camera space follows the engine's flipped-y rule: a world point (x, y, z)
// becomes (x - CamX, CamY + sigma * y, z - CamZ). The camera and the lights
// hold y negated, so sigma is +1 for values already in the scene file's
// orientation (NormBox, the boxes of spheres, ellipsoids and polygons) and -1
// for values held negated (the boxes of planes and cylinders, light positions).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "FrameValues.h"
#include "SceneState.h"
#include "raymoveprimitive.h"
#include "raypreselect.h"

namespace preselect {

struct Point {
    float x, y, z;
};

inline float Dot(const Point& a, const Point& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float Length2(const Point& a) {
    return Dot(a, a);
}
inline Point Cross(const Point& a, const Point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Square(float v) {
    return v * v;
}

// Counts held within their tables, so a damaged count never walks past them.
inline int32_t ObjectCount() {
    return std::clamp(Scene.ObjCount, 0, MaxObjects);
}
inline int32_t LightCount() {
    return std::clamp(Scene.LightCount, 0, MaxLights);
}
inline int32_t NodeCount(const LightRecord& l) {
    return std::clamp(l.NodeCount, 0, MaxLightNodes);
}
inline bool ValidObject(int32_t o) {
    return o >= 0 && o < ObjectCount();
}
inline bool ValidLight(int32_t l) {
    return l >= 0 && l < LightCount();
}
// A kind as an index of the per-kind tables; an unknown code reads as kind 0.
inline int32_t KindIndex(int32_t kind) {
    return (kind >= 0 && kind < ObjKindCount) ? kind : 0;
}

// Sign of a world-box y in camera space: +1 for the kinds whose box keeps
// the file's y (spheres, ellipsoids, polygons), -1 for the others.
inline float BoxYSign(int32_t kind) {
    return (kind == 1 || kind == 10 || kind == 15 || kind == 16 || kind == 17) ? 1.0f : -1.0f;
}

struct Camera {
    float x, y, z;
};
inline Camera CurrentCamera() {
    return {Motion.Camera.CamX, Motion.Camera.CamY, Motion.Camera.CamZ};
}

// Row `row` of the frustum table as a plane normal through the camera.
inline Point FrustumRow(int32_t row) {
    const FrustumTable& f = FrameVars.FrustumPointTable;
    return {f.x[row], f.y[row], f.z[row]};
}
// The derived vector P[row] - P[row - 1] of an edge row.
inline Point FrustumEdge(int32_t row) {
    const FrustumTable& f = FrameVars.FrustumPointTable;
    return {f.dx[row], f.dy[row], f.dz[row]};
}

// The eight corners of the box [x0, x1] x [y0, y1] x [z0, z1].
inline void BoxCorners(float x0, float x1, float y0, float y1, float z0, float z1, Point out[8]) {
    for (int i = 0; i < 8; ++i) {
        out[i] = {(i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0};
    }
}

// An axis-aligned box by the two ends of each range, in either order.
struct Box {
    float x0, x1, y0, y1, z0, z1;
};

// The corner of the box with the largest (smallest) dot product with n. Each
// term is the larger (smaller) of the corners' two products, summed in the
// order of Dot, so the result equals the extreme over all eight corners
// exactly: one dot product decides a test of all eight.
inline Point FarCorner(const Point& n, const Box& b) {
    return {n.x * b.x1 >= n.x * b.x0 ? b.x1 : b.x0, n.y * b.y1 >= n.y * b.y0 ? b.y1 : b.y0,
            n.z * b.z1 >= n.z * b.z0 ? b.z1 : b.z0};
}
inline Point NearCorner(const Point& n, const Box& b) {
    return {n.x * b.x1 <= n.x * b.x0 ? b.x1 : b.x0, n.y * b.y1 <= n.y * b.y0 ? b.y1 : b.y0,
            n.z * b.z1 <= n.z * b.z0 ? b.z1 : b.z0};
}
// All eight corners strictly below the plane n . p = 0, at or below it,
// strictly above it, at or above it.
inline bool BoxBelow(const Point& n, const Box& b) {
    return Dot(n, FarCorner(n, b)) < 0.0f;
}
inline bool BoxAtOrBelow(const Point& n, const Box& b) {
    return Dot(n, FarCorner(n, b)) <= 0.0f;
}
inline bool BoxAbove(const Point& n, const Box& b) {
    return Dot(n, NearCorner(n, b)) > 0.0f;
}
inline bool BoxAtOrAbove(const Point& n, const Box& b) {
    return Dot(n, NearCorner(n, b)) >= 0.0f;
}

// An object's NormBox in camera space.
inline Box NormBoxOf(const ObjRecord& o, const Camera& c) {
    const float* b = o.NormBox;
    return {b[0] - c.x, b[1] - c.x, c.y + b[2], c.y + b[3], b[4] - c.z, b[5] - c.z};
}

// An object's world box relative to the camera `c`, y scaled by ySign.
inline Box WorldBoxOf(const ObjRecord& o, float ySign, const Camera& c) {
    return {o.MinX - c.x,         o.MaxX - c.x, c.y + ySign * o.MinY,
            c.y + ySign * o.MaxY, o.MinZ - c.z, o.MaxZ - c.z};
}

// A light (or node) position in camera space; lights hold y negated.
inline Point LightToCamera(float x, float y, float z, const Camera& c) {
    return {x - c.x, c.y - y, z - c.z};
}

// All points strictly below the plane n . p = 0; the first point that is not
// ends the loop.
inline bool AllBelow(const Point& n, const Point* p, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (Dot(n, p[i]) >= 0.0f) return false;
    }
    return true;
}

// Plane k (0..3) of an object's view pyramid.
inline Point PyramidPlane(const ObjRecord& o, int32_t k) {
    return {o.ViewPyramidPlanes[0][k], o.ViewPyramidPlanes[1][k], o.ViewPyramidPlanes[2][k]};
}

// The axis of a plane occluder: 2 (y), 3 (x) or 4 (z) for kinds 2, 3, 4
// exactly; 0 for every other kind.
inline int32_t OccluderAxis(int32_t kind) {
    return (kind == 2 || kind == 3 || kind == 4) ? kind : 0;
}

// Whether the camera lies behind an axis plane (kinds 2-4 and 12-14): on the
// side its normal turns away from. A camera in the plane counts as in front.
inline bool CameraBehindPlane(const ObjRecord& o, const Camera& c) {
    switch (o.Kind) {
        case 2:
        case 12:
            return (o.NormalY < 0.0f && o.PosY - c.y > 0.0f) ||
                   (o.NormalY > 0.0f && o.PosY - c.y < 0.0f);
        case 3:
        case 13:
            return (o.NormalX > 0.0f && o.PosX - c.x > 0.0f) ||
                   (o.NormalX < 0.0f && o.PosX - c.x < 0.0f);
        case 4:
        case 14:
            return (o.NormalZ > 0.0f && o.PosZ - c.z > 0.0f) ||
                   (o.NormalZ < 0.0f && o.PosZ - c.z < 0.0f);
        default:
            return false;
    }
}

// -1 when the camera sees a two-sided plane from behind: the preselection
// then takes the camera's side as the plane's front. +1 otherwise.
inline float CameraSideSign(const ObjRecord& o, const Camera& c) {
    return o.TwoSided != 0 && CameraBehindPlane(o, c) ? -1.0f : 1.0f;
}

// Whether the extent [lo, hi] on the plane's normal axis lies wholly behind
// the axis plane c (as seen from its front side; `side` -1 turns the front
// round). y extents are compared in the file's orientation, against -MinY of
// the plane.
inline bool WhollyBehindPlane(const ObjRecord& c, int32_t axis, float lo, float hi,
                              float side = 1.0f) {
    float q = 0.0f, n = 0.0f;
    switch (axis) {
        case 4:
            q = c.MinZ, n = c.NormalZ;
            break;
        case 3:
            q = c.MinX, n = c.NormalX;
            break;
        case 2:
            q = -c.MinY, n = c.NormalY;
            break;
        default:
            return false;
    }
    n *= side;
    return (n < 0.0f && q < lo && q < hi) || (n > 0.0f && lo < q && hi < q);
}

// An object's world extent on a plane axis, y in the file's orientation.
inline void ExtentOnAxis(const ObjRecord& e, int32_t axis, float& lo, float& hi) {
    if (axis == 4) {
        lo = e.MinZ, hi = e.MaxZ;
    } else if (axis == 3) {
        lo = e.MinX, hi = e.MaxX;
    } else {
        const float s = BoxYSign(e.Kind);
        lo = s * e.MinY, hi = s * e.MaxY;
    }
}

inline int32_t Base(const ObjRecord& o) {
    return BaseKind[KindIndex(o.Kind)];
}

inline bool IsAxisPlane(int32_t base) {
    return base == 2 || base == 3 || base == 4;
}

// NormBox slot of the low end on a plane axis: y 2, x 0, z 4.
inline int32_t NormBoxSlot(int32_t axis) {
    return axis == 2 ? 2 : axis == 3 ? 0 : 4;
}

inline float NormalOnAxis(const ObjRecord& o, int32_t axis) {
    return axis == 2 ? o.NormalY : axis == 3 ? o.NormalX : o.NormalZ;
}

// A one-sided plane candidate o whose front faces away from m (m wholly
// behind it), so nothing seen from m's side shows that front.
inline bool PlaneFacesAway(const ObjRecord& m, const ObjRecord& o) {
    const int32_t axis = Base(o);
    if (!IsAxisPlane(axis) || o.TwoSided != 0) return false;
    const int32_t lo = NormBoxSlot(axis);
    const float n = NormalOnAxis(o, axis);
    return (n > 0.0f && m.NormBox[lo + 1] <= o.NormBox[lo]) ||
           (n < 0.0f && o.NormBox[lo + 1] <= m.NormBox[lo]);
}

}  // namespace preselect
