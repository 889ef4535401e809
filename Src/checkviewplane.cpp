/*
 * Decides what can be left out before tracing: objects, lights, shadows and mirrored objects are
 * tested against planes through the camera, and objects get the range of screen rows or columns
 * they may cover. The yes/no tests answer 0 when something can be dropped and 1 when it must stay,
 * and an invalid index mostly answers 1, so doubt costs time and not picture. Positions are first
 * made relative to the camera, which reduces each plane test to the sign of a dot product. Scene,
 * the camera and the frustum rows must therefore be current before a call. Only the span
 * calculation stores its result, in ViewPlane.
 */
#include "checkviewplane.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "PreselectGeometry.h"
#include "raypreselect.h"

ViewPlaneState ViewPlane;

void ResetViewPlaneState() {
    // memset is defined only for trivially copyable types, so a member such as a std::vector would
    // stop the build here. Zeroing also drops the span valid flags, so spans must be calculated
    // again after a reset.
    static_assert(std::is_trivially_copyable_v<ViewPlaneState>);
    std::memset(&ViewPlane, 0, sizeof ViewPlane);
}

using namespace preselect;

namespace {

constexpr float kSqrt2 = 1.4142135f;

const ObjRecord& Obj(int32_t o) {
    return Scene.ObjTable[o];
}

// All points must lie below the same plane. Points that are outside different planes can still
// have the view between them, so that case answers false; false therefore means "not proven
// outside", not "visible".
bool OutsideSomeSidePlane(const Point* p, int32_t count) {
    for (int32_t row : SideRowList) {
        if (AllBelow(FrustumRow(row), p, count)) return true;
    }
    return false;
}
bool OutsideSomeSidePlane(const Box& box) {
    for (int32_t row : SideRowList) {
        if (BoxBelow(FrustumRow(row), box)) return true;
    }
    return false;
}

// --- Mirror views ---------------------------------------------------------

// Camera-space y extent: negated for the kinds that keep the file's y.
void YcamExtent(const ObjRecord& o, float& lo, float& hi) {
    if (BoxYSign(o.Kind) > 0.0f) {
        // Negating swaps the ends: MinY 2 and MaxY 5 become -5 and -2, which keeps lo <= hi.
        lo = -o.MaxY, hi = -o.MinY;
    } else {
        lo = o.MinY, hi = o.MaxY;
    }
}

// o lies on the camera's side of m on this axis, so it cannot be seen
// through m. `strict` chooses < or <= for the comparisons with o.
bool SameSide(float cam, float mLo, float mHi, float oLo, float oHi, bool strict) {
    // With the camera at 0 and m at 10, an object spanning 3 to 8 is on the camera's side. One
    // spanning 3 to 10 touches m and counts only when not strict. A camera within m's own extent
    // satisfies neither half, so the answer is false.
    if (strict) return (cam < mLo && oHi < mLo) || (mHi < cam && mHi < oLo);
    return (cam < mLo && oHi <= mLo) || (mHi < cam && mHi <= oLo);
}

// One separating axis is enough. The y extents go through YcamExtent first because c.y has the
// opposite sign to the file's y, while x and z compare directly.
bool SameSideAnyAxis(const ObjRecord& m, const ObjRecord& o, const Camera& c, bool strict) {
    if (SameSide(c.z, m.MinZ, m.MaxZ, o.MinZ, o.MaxZ, strict)) return true;
    if (SameSide(c.x, m.MinX, m.MaxX, o.MinX, o.MaxX, strict)) return true;
    float mLo, mHi, oLo, oHi;
    YcamExtent(m, mLo, mHi);
    YcamExtent(o, oLo, oHi);
    return SameSide(c.y, mLo, mHi, oLo, oHi, strict);
}

// The plane tests of a round object m (sphere, ellipsoid, cylinder) against a
// plane candidate o; `cylinder` switches to the cylinders' y comparisons. A
// two-sided o faces m from either side.
int32_t RoundMirrorPlaneTest(const ObjRecord& m, const ObjRecord& o, bool cylinder) {
    if (o.TwoSided != 0) return 1;
    switch (BaseKind[KindIndex(o.Kind)]) {
        // On y the extents of spheres and ellipsoids have the opposite sign to the plane's and are
        // negated before comparing; the cylinders' are used as they are. An object that just
        // touches the plane gives 0 here, whereas on x and z touching still gives 1.
        case 2:
            if (o.NormalY > 0.0f) {
                const bool above = cylinder ? m.MinY < o.MaxY : -m.MaxY < o.MaxY;
                return above ? 1 : 0;
            }
            if (o.NormalY < 0.0f && (cylinder ? m.MaxY <= o.MinY : -m.MinY <= o.MinY)) return 0;
            return 1;
        case 3:
            // A plane facing +x shows its front only to something that reaches its x. With the
            // plane at 5, an m spanning 1 to 4 gives 0 and one spanning 1 to 6 gives 1.
            if (o.NormalX > 0.0f && m.MaxX < o.MinX) return 0;
            if (o.NormalX < 0.0f && o.MaxX < m.MinX) return 0;
            return 1;
        case 4:
            if (o.NormalZ > 0.0f && m.MaxZ < o.MinZ) return 0;
            if (o.NormalZ < 0.0f && o.MinZ < m.MinZ) return 0;
            return 1;
        default:
            return 1;
    }
}

int32_t PlaneMirrorView(const ObjRecord& m, const ObjRecord& o, const Camera& c) {
    const int32_t axis = BaseKind[KindIndex(m.Kind)];
    float lo, hi;
    ExtentOnAxis(o, axis, lo, hi);
    // The pyramid planes decide only for an object wholly behind the mirror plane; one that
    // crosses it goes straight to the side test. The inside of these pyramids is the below side,
    // so lying above a single plane is enough to drop the object. PolygonMirrorView's pyramids
    // face the other way and drop on below.
    if (WhollyBehindPlane(m, axis, lo, hi)) {
        const Box box = WorldBoxOf(o, BoxYSign(o.Kind), c);
        for (int32_t k = 0; k < 4; ++k) {
            if (BoxAbove(PyramidPlane(m, k), box)) return 0;
        }
    }
    return SameSideAnyAxis(m, o, c, true) ? 0 : 1;
}

int32_t PolygonMirrorView(const ObjRecord& m, const ObjRecord& o, const Camera& c) {
    const float s = BoxYSign(o.Kind);
    const Box relative{o.MinX - m.PosX,     o.MaxX - m.PosX, s * o.MinY - m.PosY,
                       s * o.MaxY - m.PosY, o.MinZ - m.PosZ, o.MaxZ - m.PosZ};
    // The box is taken relative to the mirror's position, so the sign against the normal tells the
    // side. An object wholly on the normal's side, or touching the plane from there, cannot be
    // seen through the face.
    if (BoxAtOrAbove(Point{m.NormalX, m.NormalY, m.NormalZ}, relative)) return 0;
    const Box box = WorldBoxOf(o, s, c);
    for (int32_t k = 0; k < 4; ++k) {
        if (BoxBelow(PyramidPlane(m, k), box)) return 0;
    }
    if (SameSideAnyAxis(m, o, c, true)) return 0;
    // Through the face only the fronts of planes lying wholly beyond it show.
    return PlaneFacesAway(m, o) ? 0 : 1;
}

// Clips [lo, hi] by the range [a, b]; false once nothing is left.
bool Clip(float& lo, float& hi, float a, float b) {
    // Clipping 0..4 by 6..9 leaves lo 6 and hi 4, hence false; by 4..9 it leaves the single value
    // 4, which still counts. lo and hi are changed even when the result is false.
    lo = std::max(lo, a);
    hi = std::min(hi, b);
    return lo <= hi;
}

// --- Screen planes --------------------------------------------------------

struct ScreenPlanes {
    Point a, b;  // the edge rows the planes interpolate between
    float step;  // 1 / render size on the axis
};

ScreenPlanes PlanesOfAxis(int32_t axis) {
    if (axis == ScreenAxisRows) {
        return {FrustumRow(RowPlaneRowA), FrustumRow(RowPlaneRowB), FrameVars.ScreenStepY};
    }
    return {FrustumRow(ColumnPlaneRowA), FrustumRow(ColumnPlaneRowB), FrameVars.ScreenStepX};
}

// N(k) = t R_b - (1 - t) R_a, t = k step: the screen plane at index k.
Point ScreenPlane(const ScreenPlanes& s, int32_t k) {
    // At k = 0 the plane is -R_a, and at k = render size it is R_b. With 100 columns, k = 25 gives
    // 0.25 R_b - 0.75 R_a.
    const float t = static_cast<float>(k) * s.step;
    const float u = 1.0f - t;
    return {t * s.b.x - u * s.a.x, t * s.b.y - u * s.a.y, t * s.b.z - u * s.a.z};
}
// M(k) = t' R_a - (1 - t') R_b, t' = 1 - k step: the plane at k facing back.
Point MirroredScreenPlane(const ScreenPlanes& s, int32_t k) {
    // Apart from rounding this is -N(k): for k step = 0.25 it is 0.75 R_a - 0.25 R_b. What lies
    // below one plane lies above the other, which lets the same below test find both ends of a
    // span.
    const float t = 1.0f - static_cast<float>(k) * s.step;
    const float u = 1.0f - t;
    return {t * s.a.x - u * s.b.x, t * s.a.y - u * s.b.y, t * s.a.z - u * s.b.z};
}

// The points an object is tested by on the screen planes. Round objects add
// six points around their centre whose hull holds the sphere more tightly
// than the box where the box corners alone would keep it.
struct SpanPoints {
    bool isBox = false;
    Box box{};
    Point corners[4];
    int32_t cornerCount = 0;
    Point round[6];
    bool hasRound = false;
};

bool OutsidePlane(const Point& n, const SpanPoints& p) {
    // The box and the round points each enclose the object by themselves, so either set lying
    // wholly below the plane proves the object outside.
    if (p.isBox ? BoxBelow(n, p.box) : AllBelow(n, p.corners, p.cornerCount)) return true;
    return p.hasRound && AllBelow(n, p.round, 6);
}

void CollectSpanPoints(const ObjRecord& o, const Camera& c, SpanPoints& p) {
    const int32_t kind = o.Kind;
    // These kinds are tested by their four corners. isBox stays false, which sends OutsidePlane to
    // the corner list instead of the box.
    if (kind >= 15 && kind <= 17) {
        for (int32_t i = 0; i < 4; ++i) {
            p.corners[i] = {o.CornerX[i] - c.x, c.y + o.CornerY[i], o.CornerZ[i] - c.z};
        }
        p.cornerCount = 4;
        return;
    }
    p.box = NormBoxOf(o, c);
    p.isBox = true;
    if (kind == 1 || kind == 10) {
        const float* b = o.NormBox;
        const Point m{(b[0] + b[1]) * 0.5f - c.x, c.y + (b[2] + b[3]) * 0.5f,
                      (b[4] + b[5]) * 0.5f - c.z};
        // The slanted faces between these points lie r / sqrt(2) from the centre, exactly
        // BoundRadius. For a radius of 10, r is 14.14 and the face x + y = 14.14 touches the
        // sphere at distance 10; a smaller factor would cut into the sphere and clip its span.
        const float r = o.BoundRadius * kSqrt2;
        p.round[0] = {m.x, m.y - r, m.z};
        p.round[1] = {m.x + r, m.y, m.z + r};
        p.round[2] = {m.x + r, m.y, m.z - r};
        p.round[3] = {m.x - r, m.y, m.z + r};
        p.round[4] = {m.x - r, m.y, m.z - r};
        p.round[5] = {m.x, m.y + r, m.z};
        p.hasRound = true;
    }
}

// First index the object can cover: walks down from `limit` in halving steps.
int32_t SearchFirst(const ScreenPlanes& s, const SpanPoints& p, int32_t limit) {
    // The index moves down while the object is not outside, and the step halves when it is, so
    // each pass shrinks one of the two and the loop ends. With limit 640 and a first index of 100,
    // i goes 320, 160, 120, 100, and then the shrinking steps all fail. If every probe is outside,
    // the result stays at limit.
    int32_t i = limit;
    int32_t step = limit / 2;
    do {
        const int32_t k = i - step;
        if (OutsidePlane(ScreenPlane(s, k), p)) {
            step /= 2;
        } else {
            i = k;
        }
    } while (i > 0 && step != 0);
    return i;
}

// Last index the object can cover: walks up from 0 by the mirrored planes.
int32_t SearchLast(const ScreenPlanes& s, const SpanPoints& p, int32_t limit) {
    // Mirror image of SearchFirst. With limit 640 and a last index of 500, j goes 320, 480, 500.
    // If every probe is outside, the result stays 0.
    int32_t j = 0;
    int32_t step = limit / 2;
    do {
        const int32_t k = j + step;
        if (OutsidePlane(MirroredScreenPlane(s, k), p)) {
            step /= 2;
        } else {
            j = k;
        }
    } while (j < limit && step != 0);
    return j;
}

// --- Lights ---------------------------------------------------------------

Point LightPosition(const LightRecord& l, const Camera& c) {
    return LightToCamera(l.PosX, l.PosY, l.PosZ, c);
}

}  // namespace

// Object e counts as hidden only when it lies wholly behind occluder c as seen from the camera and
// its box stays within all four planes through the occluder's edges. A single plane crossed means
// part of it may show, so the answer is 1.
int32_t CheckObjectNotHidden(int32_t c, int32_t e) {
    if (!ValidObject(c) || !ValidObject(e)) return 1;
    const ObjRecord& occluder = Obj(c);
    const ObjRecord& object = Obj(e);
    const int32_t axis = OccluderAxis(occluder.Kind);
    if (axis == 0) return 1;
    float lo, hi;
    ExtentOnAxis(object, axis, lo, hi);
    const Camera camera = CurrentCamera();
    if (!WhollyBehindPlane(occluder, axis, lo, hi, CameraSideSign(occluder, camera))) return 1;
    const Box box = WorldBoxOf(object, BoxYSign(object.Kind), camera);
    for (int32_t k = 0; k < 4; ++k) {
        if (!BoxAtOrBelow(PyramidPlane(occluder, k), box)) return 1;
    }
    return 0;
}

// Looks from the camera's mirror image through the visible part of mirror m: whatever lies in that
// pyramid can appear in the reflection. The answer is 0 only when the object's box is wholly
// outside one of the pyramid's four planes; the early exits all keep the object.
int32_t CheckObjectInPlaneMirror(int32_t m, int32_t e) {
    if (!ValidObject(m) || !ValidObject(e)) return 1;
    const ObjRecord& mirror = Obj(m);
    const ObjRecord& object = Obj(e);
    const int32_t axis = OccluderAxis(mirror.Kind);
    if (axis == 0) return 1;

    // Side test: only an object whose far side lies exactly in the mirror
    // plane fails it, and a failing object is kept.
    float lo, hi;
    ExtentOnAxis(object, axis, lo, hi);
    const float q = axis == 4 ? mirror.MinZ : axis == 3 ? mirror.MinX : -mirror.MinY;
    const float normal = axis == 4 ? mirror.NormalZ : axis == 3 ? mirror.NormalX : mirror.NormalY;
    if (hi == q && (normal >= 0.0f || lo >= q)) return 1;

    // The part of the mirror that can be on the screen.
    const float* view = Preselect.CornerRayBox;
    const float* mb = mirror.MirrBox;
    float x0 = view[0], x1 = view[1], y0 = view[2], y1 = view[3], z0 = view[4], z1 = view[5];
    // A plane mirror is flat on its own axis, so only the other two are clipped, by the view's ray
    // box, the mirror's extent and its MirrBox. If nothing is left there is no pyramid to test,
    // and the object is kept.
    const bool usesX = axis != 3, usesY = axis != 2, usesZ = axis != 4;
    if (usesX && !(Clip(x0, x1, mirror.MinX, mirror.MaxX) && Clip(x0, x1, mb[0], mb[1]))) {
        return 1;
    }
    if (usesY && !(Clip(y0, y1, -mirror.MaxY, -mirror.MinY) && Clip(y0, y1, mb[2], mb[3]))) {
        return 1;
    }
    if (usesZ && !(Clip(z0, z1, mirror.MinZ, mirror.MaxZ) && Clip(z0, z1, mb[4], mb[5]))) {
        return 1;
    }

    // The camera reflected in the mirror plane, y held negated like the camera.
    Camera mc = CurrentCamera();
    // For a mirror at z = 10 and a camera at z = 4 the image lies at 2 x 10 - 4 = 16, and the
    // rectangle is then at z = 10 - 16 = -6 relative to it.
    if (axis == 4) mc.z = 2.0f * mirror.PosZ - mc.z;
    if (axis == 3) mc.x = 2.0f * mirror.PosX - mc.x;
    if (axis == 2) mc.y = 2.0f * mirror.PosY - mc.y;

    // The rectangle's corners relative to the mirrored camera, in order round it.
    Point rect[4];
    if (axis == 4) {
        const float z = mirror.MinZ - mc.z;
        rect[0] = {x0 - mc.x, mc.y + y0, z};
        rect[1] = {x1 - mc.x, mc.y + y0, z};
        rect[2] = {x1 - mc.x, mc.y + y1, z};
        rect[3] = {x0 - mc.x, mc.y + y1, z};
    } else if (axis == 3) {
        const float x = mirror.MinX - mc.x;
        rect[0] = {x, mc.y + y0, z0 - mc.z};
        rect[1] = {x, mc.y + y0, z1 - mc.z};
        rect[2] = {x, mc.y + y1, z1 - mc.z};
        rect[3] = {x, mc.y + y1, z0 - mc.z};
    } else {
        // MinY has the same sign sense as the camera's y and is subtracted; y0 and y1 were negated
        // during clipping, so the other branches add them.
        const float y = mc.y - mirror.MinY;
        rect[0] = {x0 - mc.x, y, z0 - mc.z};
        rect[1] = {x1 - mc.x, y, z0 - mc.z};
        rect[2] = {x1 - mc.x, y, z1 - mc.z};
        rect[3] = {x0 - mc.x, y, z1 - mc.z};
    }
    const Box box = WorldBoxOf(object, BoxYSign(object.Kind), mc);
    for (int32_t k = 0; k < 4; ++k) {
        // Each plane runs through the mirrored camera and one edge of the rectangle. Which way the
        // cross product points depends on the axis and the mirror's side, so the opposite corner,
        // known to be inside, fixes the sign. The & 3 wraps round: edge 3 joins corners 3 and 0
        // and is checked with corner 1.
        Point n = Cross(rect[k], rect[(k + 1) & 3]);
        // Inside the mirrored view pyramid counts as >= 0.
        if (Dot(n, rect[(k + 2) & 3]) < 0.0f) n = {-n.x, -n.y, -n.z};
        if (BoxBelow(n, box)) return 0;
    }
    return 1;
}

int32_t CheckObjectInMirrorView(int32_t m, int32_t o) {
    if (!ValidObject(m) || !ValidObject(o)) return 1;
    const ObjRecord& mirror = Obj(m);
    const ObjRecord& object = Obj(o);
    const Camera c = CurrentCamera();
    // Spheres and ellipsoids use the strict side test, so an object only touching the mirror's
    // extent is kept; cylinders also drop the touching one. Kinds without a case here are kept.
    switch (mirror.Kind) {
        case 1:
        case 10:
            if (SameSideAnyAxis(mirror, object, c, true)) return 0;
            return RoundMirrorPlaneTest(mirror, object, false);
        case 5:
        case 6:
        case 7:
            if (SameSideAnyAxis(mirror, object, c, false)) return 0;
            return RoundMirrorPlaneTest(mirror, object, true);
        case 2:
        case 3:
        case 4:
        case 12:
        case 13:
        case 14:
            return PlaneMirrorView(mirror, object, c);
        case 15:
        case 16:
        case 17:
            return PolygonMirrorView(mirror, object, c);
        default:
            return 1;
    }
}

// A light is hidden when one listed object alone covers its whole range; partial covers by several
// objects are not combined. The loop goes on after a hit because counter is raised for each object
// the light lies wholly behind, so leaving early would change the count. The counter is added to,
// not reset.
int32_t CheckLightNotHidden(int32_t light, const int32_t* list, int32_t count, int32_t* counter) {
    if (!ValidLight(light) || list == nullptr) return 1;
    const LightRecord& l = Scene.LightTable[light];
    const Camera c = CurrentCamera();
    const float r = l.RangeBox;
    const float lx = l.PosX - c.x, ly = c.y - l.PosY, lz = l.PosZ - c.z;
    const Box box{lx - r, lx + r, ly - r, ly + r, lz - r, lz + r};
    const float d = r * kSqrt2;
    const Point sixPoints[6] = {{lx + d, ly + d, lz - d}, {lx + d, ly + d, lz},
                                {lx + d, ly - d, lz + d}, {lx + d, ly, lz + d},
                                {lx - d, ly + d, lz + d}, {lx, ly + d, lz + d}};
    int32_t result = 1;
    for (int32_t i = 0; i < std::min(count, MaxObjects); ++i) {
        if (!ValidObject(list[i])) continue;
        const ObjRecord& p = Obj(list[i]);
        const int32_t axis = OccluderAxis(p.Kind);
        float lo, hi;
        if (axis == 4) {
            lo = l.PosZ - r, hi = l.PosZ + r;
        } else if (axis == 3) {
            lo = l.PosX - r, hi = l.PosX + r;
        } else {
            // Same range with the sign of y turned: PosY 30 and r 10 give -40 to -20.
            lo = -(l.PosY + r), hi = r - l.PosY;
        }
        if (!WhollyBehindPlane(p, axis, lo, hi, CameraSideSign(p, c))) continue;
        if (counter != nullptr) *counter += 1;
        bool hidden = true;
        for (int32_t k = 0; k < 4 && hidden; ++k) hidden = BoxBelow(PyramidPlane(p, k), box);
        // The six points are a second outline of the light's range, tried only if the box sticks
        // out of the pyramid. Either outline fitting inside all four planes is enough.
        if (!hidden) {
            hidden = true;
            for (int32_t k = 0; k < 4 && hidden; ++k) {
                hidden = AllBelow(PyramidPlane(p, k), sixPoints, 6);
            }
        }
        if (hidden) result = 0;
    }
    return result;
}

int32_t CheckObjectShadowInView(int32_t object, int32_t light) {
    if (!ValidObject(object) || !ValidLight(light)) return 1;
    const ObjRecord& o = Obj(object);
    const LightRecord& l = Scene.LightTable[light];
    const Camera c = CurrentCamera();
    const Box box = NormBoxOf(o, c);
    Point shadow[8];
    bool shadowFormed = false;
    // The shadow can be dropped only if the object and the far end of its shadow are outside the
    // same plane, since everything between them is then outside too. The far corners are built
    // once, at the first plane that has the object outside.
    for (int32_t row : SideRowList) {
        const Point n = FrustumEdge(row);
        if (!BoxBelow(n, box)) continue;
        if (!shadowFormed) {
            // Each corner pushed from the light towards the corner by the
            // object's reach plus the light's: the far end of its shadow.
            const float reach =
                (KindUsesShapeRadius[KindIndex(o.Kind)] ? o.ShapeParam2 : o.BoundRadius) +
                l.RangeBox;
            const Point lc = LightPosition(l, c);
            const float* b = o.NormBox;
            Point world[8];
            BoxCorners(b[0], b[1], b[2], b[3], b[4], b[5], world);
            for (int32_t j = 0; j < 8; ++j) {
                const Point d{l.PosX - world[j].x, -l.PosY - world[j].y, l.PosZ - world[j].z};
                const float len = std::sqrt(Length2(d));
                // A corner 50 from the light with a reach of 200 gets scale 4 and lands 200 from
                // the light on the line through that corner; scale 1 would give the corner itself.
                // A corner exactly at the light gets scale 0 and stays there, avoiding a division
                // by zero.
                const float scale = len > 0.0f ? reach / len : 0.0f;
                shadow[j] = {lc.x - d.x * scale, lc.y - d.y * scale, lc.z - d.z * scale};
            }
            shadowFormed = true;
        }
        if (AllBelow(n, shadow, 8)) return 0;
    }
    return 1;
}

int32_t CheckObjectInView(int32_t object) {
    if (!ValidObject(object)) return 1;
    return OutsideSomeSidePlane(NormBoxOf(Obj(object), CurrentCamera())) ? 0 : 1;
}

int32_t CheckLightBoxInView(int32_t light) {
    if (!ValidLight(light)) return 1;
    const LightRecord& l = Scene.LightTable[light];
    const Point p = LightPosition(l, CurrentCamera());
    const float r = l.RangeBox;
    return OutsideSomeSidePlane(Box{p.x - r, p.x + r, p.y - r, p.y + r, p.z - r, p.z + r}) ? 0 : 1;
}

int32_t CheckLightRangeInView(int32_t light) {
    if (!ValidLight(light)) return 1;
    const LightRecord& l = Scene.LightTable[light];
    const Point p = LightPosition(l, CurrentCamera());
    // Six points on the axes replace the box corners of CheckLightBoxInView, so the two tests can
    // disagree about a light near the edge of the view.
    const float r = l.RangeBox * kSqrt2;
    const Point points[6] = {{p.x - r, p.y, p.z}, {p.x + r, p.y, p.z}, {p.x, p.y - r, p.z},
                             {p.x, p.y + r, p.z}, {p.x, p.y, p.z - r}, {p.x, p.y, p.z + r}};
    return OutsideSomeSidePlane(points, 6) ? 0 : 1;
}

int32_t CheckLightSamplesInView(int32_t light) {
    if (!ValidLight(light)) return 1;
    const LightRecord& l = Scene.LightTable[light];
    const Camera c = CurrentCamera();
    const int32_t nodes = NodeCount(l);
    if (l.NodeCount < 2) {
        const Point p = LightPosition(l, c);
        return OutsideSomeSidePlane(&p, 1) ? 0 : 1;
    }
    for (int32_t i = 0; i < nodes; ++i) {
        const Point p =
            LightToCamera(l.PosX + l.NodeX[i], l.PosY + l.NodeY[i], l.PosZ + l.NodeZ[i], c);
        for (int32_t row : SideRowList) {
            // Stricter than the tests above: one node on or below any side plane already gives 0,
            // so 1 means that all nodes are inside the view.
            if (Dot(FrustumRow(row), p) <= 0.0f) return 0;
        }
    }
    return 1;
}

int32_t CheckLightSideOfEdgePlane(int32_t light, int32_t a, int32_t b, float t, int32_t flag) {
    if (!ValidLight(light)) return 1;
    const LightRecord& l = Scene.LightTable[light];
    const Camera c = CurrentCamera();
    const float u = 1.0f - t;
    // flag swaps the two weights: t = 0.25 gives 0.25 ra - 0.75 rb without it and 0.75 ra - 0.25
    // rb with it. Setting flag and also exchanging a and b therefore yields the same plane facing
    // back.
    const float t1 = flag != 0 ? u : t;
    const float t2 = flag != 0 ? 1.0f - u : u;
    const Point ra = FrustumRow(a + 6), rb = FrustumRow(b + 6);
    const Point n{ra.x * t1 - rb.x * t2, ra.y * t1 - rb.y * t2, ra.z * t1 - rb.z * t2};
    // A light with a single point passes when it lies exactly on the plane, while a node on the
    // plane fails the whole light.
    if (l.NodeCount < 2) return Dot(n, LightPosition(l, c)) >= 0.0f ? 1 : 0;
    const int32_t nodes = NodeCount(l);
    for (int32_t i = 0; i < nodes; ++i) {
        const Point p =
            LightToCamera(l.PosX + l.NodeX[i], l.PosY + l.NodeY[i], l.PosZ + l.NodeZ[i], c);
        if (Dot(n, p) <= 0.0f) return 0;
    }
    return 1;
}

int32_t CheckObjectOnViewRowSide(int32_t object, float ySign, int32_t row) {
    // Unlike the other tests, an invalid object or row answers 0 here. A result of 1 means that
    // some of the box rises above the row's plane.
    if (!ValidObject(object) || row < 0 || row >= kFrustumRows) return 0;
    return BoxAtOrBelow(FrustumRow(row), WorldBoxOf(Obj(object), ySign, CurrentCamera())) ? 0 : 1;
}

void CalcObjectScreenSpan(int32_t object, int32_t limit, int32_t axis) {
    // An index outside the table writes nothing, as it would miss the span arrays. An invalid
    // object or an untested kind inside the table still gets the full span 0 to limit and is
    // marked valid, so it is not ruled out anywhere.
    if (object < 0 || object >= MaxObjects) return;
    ScreenSpan span{0, limit};
    if (ValidObject(object)) {
        const ObjRecord& o = Obj(object);
        const int32_t kind = o.Kind;
        const bool tested = (kind >= 1 && kind <= 7) || kind == 10 || (kind >= 12 && kind <= 17);
        if (tested) {
            SpanPoints points;
            CollectSpanPoints(o, CurrentCamera(), points);
            const ScreenPlanes planes = PlanesOfAxis(axis);
            span = {SearchFirst(planes, points, limit), SearchLast(planes, points, limit)};
        }
    }
    if (axis == ScreenAxisRows) {
        ViewPlane.ObjRowSpan[object] = span;
        ViewPlane.ObjRowSpanValid[object] = 1;
    } else {
        ViewPlane.ObjColumnSpan[object] = span;
        ViewPlane.ObjColumnSpanValid[object] = 1;
    }
}

int32_t ProjectPointToScreen(int32_t limit, int32_t axis, float x, float y, float z) {
    const Camera c = CurrentCamera();
    SpanPoints point;
    point.corners[0] = {x - c.x, c.y - y, z - c.z};
    point.cornerCount = 1;
    const ScreenPlanes planes = PlanesOfAxis(axis);
    // The two searches close in on the point from both sides. For a point between 100 and 101 they
    // give 101 and 100, and the halved sum rounds down to 100.
    return (SearchFirst(planes, point, limit) + SearchLast(planes, point, limit)) >> 1;
}
