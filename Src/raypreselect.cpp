// Per-frame object set-up: line rays, the corner-ray box, the objects in
// reach, their camera-relative terms, animated textures, the shadow casters
// sorted by kind and the visible objects with their screen spans. Also the
// module's state and the view-ray set-up RaySetupxyzNull.

#include "raypreselect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Config.h"
#include "EngineGlobals.h"
#include "PreselectGeometry.h"
#include "checkviewplane.h"
#include "raymath.h"

// SetupLineValues fills this table and SetupRayBox reads it back, so the lines have to be set up
// first.
LineTableColumns LineTable;
// Carries the per-frame lists from one step to the next. SetupGlobalObjTables writes RangeObjList,
// and the later steps walk only that list; GenxyzDummy then picks ShaObjList out of it for
// SortShadowsTables. An object outside the list keeps whatever its record held before.
PreselectState Preselect;

using namespace preselect;

namespace {

// The tables are megabytes: cleared in place, never through a temporary.
template <typename T>
void Clear(T& value) {
    // memset on a type with a constructor, a virtual table or owned memory would corrupt it; the
    // build stops here instead.
    static_assert(std::is_trivially_copyable_v<T>);
    std::memset(&value, 0, sizeof value);
}

// This is 128 / (2 * pi), so it turns radians into steps: a quarter turn, 1.5708, gives 32.
constexpr float kAngleSteps = 20.37183272f;  // 128 steps per turn
constexpr double kDegreesToRadians = 0.01745329251783605;
// The cosine of 45 degrees, compared with the cosine between a plane's front normal and the view
// direction.
constexpr float kFacingLimit = 0.707107f;
// The mirror distances keep this margin off the object's surface.
constexpr float kMirrorGap = 2.0f;
constexpr float kLightReachRange = 10.0f;
constexpr int32_t kDebugRangeCounter = 31;  // c32

// A plain square would turn a negative gap into a large positive distance: -3 must give 0 here,
// not 9. Callers get a negative gap when the camera is inside the margin or the bounding radius.
float PositiveSquare(float q) {
    return q >= 0.0f ? q * q : 0.0f;
}

// The reach of the lights beyond the view range: a light near the view can
// throw light or shadow onto objects the view range alone would drop.
float LightReach(const Camera& c) {
    const float range = FrameVars.ViewRange;
    // Starting from the view range means lights can only enlarge the result, never shrink it.
    float reach = range;
    for (int32_t i = 0; i < LightCount(); ++i) {
        const LightRecord& l = Scene.LightTable[i];
        if (!(l.Range > kLightReachRange)) continue;
        const Point d{l.PosX - c.x, l.PosY - c.y, l.PosZ - c.z};
        const float dist = std::sqrt(Length2(d));
        if (dist < range + l.RangeBox) {
            // Equals min(dist, range) + RangeBox. With a range of 100 and a RangeBox of 50, a
            // light 80 away gives 130 and one 120 away gives 150; one 160 away fails the test
            // above and adds nothing.
            const float a = dist >= range ? range + l.RangeBox : dist + l.RangeBox;
            reach = std::max(reach, a);
        }
    }
    return reach;
}

float ReachRadius(const ObjRecord& o) {
    return KindUsesShapeRadius[KindIndex(o.Kind)] ? o.ShapeParam2 : o.BoundRadius;
}

// --- GenxyzDummy ------------------------------------------------------------

// A sphere on a camera-riding null turns to face the camera.
bool ParentFacing(const ObjRecord& o) {
    // Parent numbers count from 1 while the table counts from 0, so parent 2 is entry 1. Values
    // below 2 count as no parent, and the upper bound keeps a stale number from indexing past the
    // objects in use.
    const int32_t p = o.Parent;
    return p >= 2 && p - 1 < ObjectCount() && Scene.ObjTable[p - 1].UnseenByRays != 0;
}

// Leaves the angle in radians in XyzDummy0 and, for spheres that rays can see, a rounded step
// count in XyzDummy1. The facing angle is written last, so it wins over the angle derived from
// time.
void SetSphereAngle(ObjRecord& o, int32_t frameIndex) {
    const bool facing = ParentFacing(o);
    if (o.UnseenByRays == 0) {
        if (!facing) o.XyzDummy0 = o.Add * FrameVars.FrameTime;
        o.XyzDummy1 = static_cast<float>(RoundToInt(o.XyzDummy0 * kAngleSteps));
    }
    if (facing) {
        const int32_t pitch = RoundToInt(Scene.CameraPath.Pitch[FrameSlot(frameIndex)]);
        // For pitches 0 to 359 the turn runs from 449 down to 90 degrees; it is not folded back
        // below 360, so XyzDummy0 can exceed 2 * pi.
        const int32_t turn = (359 - pitch) % 360 + 90;
        o.XyzDummy0 = static_cast<float>(turn * kDegreesToRadians);
    }
}

// Fills slots 2 to 10 with terms that depend only on the reference point and the object: the
// offsets in 2..4, R^2 minus each squared offset in 5..7 and the squares in 8..10. Ellipsoids and
// kinds 15 to 17 then overwrite some slots, so a slot's meaning depends on the kind.
// RaySetupxyzNull reads 2..7 back for cylinders.
void SetRelativeTerms(ObjRecord& o, const Point& ref) {
    const float dx = ref.x - o.PosX, dy = ref.y - o.PosY, dz = ref.z - o.PosZ;
    const float dx2 = dx * dx, dy2 = dy * dy, dz2 = dz * dz;
    o.XyzDummy2 = dx, o.XyzDummy3 = dy, o.XyzDummy4 = dz;
    o.XyzDummy5 = o.Radius2 - dx2, o.XyzDummy6 = o.Radius2 - dy2, o.XyzDummy7 = o.Radius2 - dz2;
    o.XyzDummy8 = dx2, o.XyzDummy9 = dy2, o.XyzDummy10 = dz2;
    if (o.Kind == KindEllipsoid) {
        const float ax = o.AxisScaleX, ay = o.AxisScaleY, az = o.AxisScaleZ;
        const float r = o.Radius2;
        o.XyzDummy2 = dx * ax, o.XyzDummy3 = dy * ay, o.XyzDummy4 = dz * az;
        // The discriminant of the ray-ellipsoid quadratic for a unit ray along x alone; the dx2
        // terms cancel, which is why only y and z appear. The next two lines do the same for y and
        // z. They need the unscaled squares, not the scaled offsets just stored.
        o.XyzDummy8 = (r - ay * dy2 - az * dz2) * ax;
        o.XyzDummy9 = (r - ax * dx2 - az * dz2) * ay;
        o.XyzDummy10 = (r - ax * dx2 - ay * dy2) * az;
    }
    if (o.Kind >= 15 && o.Kind <= 17) {
        // Replaces R^2 - dx^2 with the offset projected on the polygon's normal. The y term is
        // subtracted because the offset and PolyNormY count y in opposite directions.
        o.XyzDummy5 =
            o.XyzDummy2 * o.PolyNormX - o.XyzDummy3 * o.PolyNormY + o.XyzDummy4 * o.PolyNormZ;
    }
}

// --- GenObjectVisibility ----------------------------------------------------

struct ViewDirection {
    // Kept at the length the caller gave, so sign tests use it directly and an angle test must
    // multiply by invLength.
    Point v;
    float invLength;
};

// With checkpyramid at 0 the screen test is skipped and objects pass on distance and facing alone.
bool InView(int32_t object) {
    return Config.checkpyramid == 0 || CheckObjectInView(object) == 1;
}

// Squared distance from the camera to the nearest corner of the world box.
float NearestCornerDistance2(const ObjRecord& o, const Camera& c) {
    Point corners[8];
    BoxCorners(o.MinX - c.x, o.MaxX - c.x, o.MinY - c.y, o.MaxY - c.y, o.MinZ - c.z, o.MaxZ - c.z,
               corners);
    float best = Length2(corners[0]);
    for (int32_t i = 1; i < 8; ++i) best = std::min(best, Length2(corners[i]));
    return best;
}

// Squared distance from the camera, at the origin, to the nearest point of
// a box: a view ray reaches the object within the view distance only if
// that point lies within it.
float NearestPointDistance2(const Box& b) {
    auto gap = [](float lo, float hi) {
        // The distance from 0 to an interval: (3, 7) gives 3, (-7, -3) gives 3 and (-2, 5) gives
        // 0. The inner min and max accept the ends in either order, which matters because
        // CylinderVisible passes its y ends high first.
        return std::max({std::min(lo, hi), -std::max(lo, hi), 0.0f});
    };
    const float x = gap(b.x0, b.x1), y = gap(b.y0, b.y1), z = gap(b.z0, b.z1);
    return x * x + y * y + z * z;
}

// Whether the nearest point of a round body lies within the view distance.
bool WithinViewRange(const Point& toCentre, float radius) {
    const float reach = FrameVars.ViewRange + radius;
    return Length2(toCentre) < reach * reach;
}

// Strict here and inclusive in Inside, so a camera exactly on a box edge counts as inside in both.
bool Outside(float value, float lo, float hi) {
    return value < lo || value > hi;
}
bool Inside(float value, float lo, float hi) {
    return lo <= value && value <= hi;
}

bool SphereVisible(int32_t i, ObjRecord& o, const ViewDirection& view, const Camera& c) {
    if (o.VolSphereFlag == 0) return false;
    // The y terms are added, not subtracted, because this kind stores its centre with y negated
    // relative to the camera. PlaneVisible subtracts them, so the two forms must not be swapped.
    const Point e{o.PosX - c.x, o.PosY + c.y, o.PosZ - c.z};
    if (o.Reflect != 0) {
        if (Dot(e, view.v) >= FrameVars.HalfPi) {
            o.VisFlag = 0.0f;
        } else {
            const float q = std::sqrt(Length2(e)) - kMirrorGap - std::sqrt(o.Radius2);
            o.VisFlag = Square(std::max(0.0f, q));
        }
    }
    return WithinViewRange(e, std::sqrt(o.Radius2)) && InView(i);
}

// Tests run from cheap to dear: distance, side, facing, then the screen test. VisFlag is written
// only for a mirror that passes them all; a rejected plane keeps its earlier value, unlike
// spheres, ellipsoids and polygons, which set it before the range test.
bool PlaneVisible(int32_t i, ObjRecord& o, int32_t base, const ViewDirection& view,
                  const Camera& c) {
    const Point d{o.PosX - c.x, o.PosY - c.y, o.PosZ - c.z};
    const float reach = FrameVars.ViewRange + o.BoundRadius;
    if (!(Length2(d) < reach * reach)) return false;
    // The camera behind the plane, or the plane facing along the view. A
    // two-sided plane turns its front to the camera.
    const bool behind = CameraBehindPlane(o, c);
    if (behind && o.TwoSided == 0) return false;
    const float normal = base == 2 ? o.NormalY : base == 3 ? o.NormalX : o.NormalZ;
    const float along = base == 2 ? view.v.y : base == 3 ? view.v.x : view.v.z;
    const float side = behind ? -1.0f : 1.0f;
    // The camera is on the front side once `side` is applied, so looking within 45 degrees of the
    // front normal means looking away from the plane. With a normal of 1, a view component of 2
    // and a view length of 2 the product is 1, and the plane is dropped.
    if (side * normal * along * view.invLength > kFacingLimit || !InView(i)) return false;
    if (o.Reflect != 0) {
        const bool outX = Outside(c.x, o.MinX, o.MaxX);
        const bool outY = Outside(c.y, o.MinY, o.MaxY);
        const bool outZ = Outside(c.z, o.MinZ, o.MaxZ);
        // Outside the rectangle along both of its own axes, the nearest point is a corner, so the
        // corner distance is exact. Otherwise the distance to the centre less the bounding radius
        // serves as the estimate.
        const bool outBoth = base == 2 ? outX && outZ : base == 3 ? outY && outZ : outX && outY;
        if (Dot(d, view.v) <= 0.0f) {
            o.VisFlag = 0.0f;
        } else if (outBoth) {
            o.VisFlag = NearestCornerDistance2(o, c);
        } else {
            // A centre 12 away with a bounding radius of 5 gives 12 - 2 - 5 = 5, stored as 25.
            // Nearer than 7 it gives 0.
            const float q = std::sqrt(Length2(d)) - kMirrorGap - o.BoundRadius;
            o.VisFlag = Square(std::max(0.0f, q));
        }
    }
    return true;
}

bool CylinderVisible(int32_t i, ObjRecord& o, int32_t base, const ViewDirection& view,
                     const Camera& c) {
    const Point& v = view.v;
    const float dx = o.PosX - c.x, dz = o.PosZ - c.z;
    // Only base 6 stores its y the way the camera does; bases 5 and 7 store it negated, hence the
    // sum. A wrong sign here would put the axis point on the wrong side of the view.
    const float y = base == 6 ? c.y - o.PosY : c.y + o.PosY;
    const float w = dx * v.x + dz * v.z + y * v.y;
    // The axis point behind the camera's plane: the body may still reach in
    // front of it, by its length or its radius, so the box decides.
    const Box box{o.MinX - c.x, o.MaxX - c.x, c.y - o.MinY,
                  c.y - o.MaxY, o.MinZ - c.z, o.MaxZ - c.z};
    if (w <= 0.0f && BoxAtOrBelow(v, box)) return false;
    Point corners[8];
    BoxCorners(o.MinX - c.x, o.MaxX - c.x, c.y - o.MinY, c.y - o.MaxY, o.MinZ - c.z, o.MaxZ - c.z,
               corners);
    // The corner minimum serves only the mirror distance below. The range test uses the nearest
    // point of the whole box, which can be much closer than any corner.
    float nearest = Length2(corners[0]);
    for (const Point& p : corners) nearest = std::min(nearest, Length2(p));
    // A long cylinder can pass within the view distance between its corners.
    if (!(NearestPointDistance2(box) < FrameVars.ViewRange2) || !InView(i)) return false;
    if (o.Reflect != 0) {
        if (w <= 0.0f) {
            o.VisFlag = 0.0f;
        } else if (Inside(c.x, o.MinX, o.MaxX) || Inside(c.y, o.MinY, o.MaxY) ||
                   Inside(c.z, o.MinZ, o.MaxZ)) {
            // Weights each offset by the view component on its axis, so distance across the view
            // counts for little. Looking along (0, 0, 1) at an axis point 12 ahead with radius 5
            // gives 12 - 2 - 5 = 5, stored as 25.
            const float q = std::sqrt(Square(dx * v.x) + Square(y * v.y) + Square(dz * v.z)) -
                            kMirrorGap - o.ShapeParam2;
            o.VisFlag = PositiveSquare(q);
        } else {
            o.VisFlag = nearest;
        }
    }
    return true;
}

bool EllipsoidVisible(int32_t i, ObjRecord& o, const ViewDirection& view, const Camera& c) {
    const Point e{o.PosX - c.x, c.y + o.PosY, o.PosZ - c.z};
    if (o.Reflect != 0) {
        if (view.v.y * e.y + e.x * view.v.x + e.z * view.v.z <= 0.0f) {
            // A mirror whose centre is not in front of the camera gets distance 0, but it may
            // still be visible: the result depends only on range and the screen test.
            o.VisFlag = 0.0f;
        } else {
            const float q = std::sqrt(Length2(e)) - kMirrorGap - o.ShapeParam2;
            o.VisFlag = Square(std::max(0.0f, q));
        }
    }
    return WithinViewRange(e, o.ShapeParam2) && InView(i);
}

bool PolygonVisible(int32_t i, ObjRecord& o, const Camera& c) {
    const Point e{o.PosX - c.x, c.y + o.PosY, o.PosZ - c.z};
    const float distance = std::sqrt(Length2(e));
    if (o.Reflect != 0) o.VisFlag = PositiveSquare(distance - kMirrorGap - o.BoundRadius);
    if (!(distance < FrameVars.ViewRange + o.BoundRadius)) return false;
    // The offset runs from the camera to the polygon, so a positive product means the normal
    // points away and the back is seen. An edge-on polygon gives 0 and passes.
    if (Dot(e, Point{o.NormalX, o.NormalY, o.NormalZ}) > 0.0f) return false;
    return InView(i);
}

// Kinds that share a shape are folded onto one base number first, so a new kind needs a BaseKind
// entry that has a case here. Bases without a case are never visible.
bool ObjectVisible(int32_t i, ObjRecord& o, const ViewDirection& view, const Camera& c) {
    const int32_t base = BaseKind[KindIndex(o.Kind)];
    switch (base) {
        case 1:
            return SphereVisible(i, o, view, c);
        case 2:
        case 3:
        case 4:
            return PlaneVisible(i, o, base, view, c);
        case 5:
        case 6:
        case 7:
            return CylinderVisible(i, o, base, view, c);
        case 10:
            return EllipsoidVisible(i, o, view, c);
        case 15:
            return PolygonVisible(i, o, c);
        default:
            return false;
    }
}

// Bit k: the column span (first, last) meets chunk k. Chunk 15 runs to the
// right edge, so a width that is not a multiple of 16 loses no column (the
// passes put such columns in chunk 15 as well).
uint32_t ColumnChunkMask(int32_t first, int32_t last, int32_t width) {
    // For a width of 320 a chunk is 20 columns, and the span 15 to 45 sets bits 0, 1 and 2. For
    // 330 the chunks stay at 20 and the last one covers 300 to 329. The floor of 1 keeps widths
    // under 16 from giving empty chunks.
    const int32_t chunk = std::max(width / ColumnChunkCount, 1);
    uint32_t bits = 0;
    for (int32_t k = 0; k < ColumnChunkCount; ++k) {
        const int32_t end =
            k == ColumnChunkCount - 1 ? std::max(width, (k + 1) * chunk) : (k + 1) * chunk;
        if (first < end && last >= k * chunk) bits |= 1u << k;
    }
    return bits;
}

}  // namespace

void ResetPreselectState() {
    Clear(LineTable);
    Clear(Preselect);
}

// Clears the screen spans too, since GenObjectVisibility writes them alongside its own lists.
void ResetPreselectionState() {
    ResetPreselectState();
    ResetViewPlaneState();
}

void SetupLineValues(float step, float ox, float oy, float oz, float x0, float x1, float x2,
                     float x3, float y0, float y1, float y2, float y3, float z0, float z1, float z2,
                     float z3, int32_t rowPitch, int32_t lastLine) {
    LineTableColumns& t = LineTable;
    // The cap keeps writes inside the fixed-size columns; a negative lastLine writes nothing.
    const int32_t last = std::min(lastLine, MaxScreenLines - 1);
    for (int32_t k = 0; k <= last; ++k) {
        const float s = static_cast<float>(k) * step;
        const float lx = x0 + (x2 - x0) * s, ly = y0 + (y2 - y0) * s, lz = z0 + (z2 - z0) * s;
        const float rx = x1 + (x3 - x1) * s, ry = y1 + (y3 - y1) * s, rz = z1 + (z3 - z1) * s;
        t.LineRayX[k] = lx - ox;
        t.LineRayY[k] = ly - oy;
        t.LineRayZ[k] = lz - oz;
        t.LineDeltaX[k] = rx - lx;
        t.LineDeltaY[k] = ry - ly;
        t.LineDeltaZ[k] = rz - lz;
        t.LineOffset[k] = k * rowPitch;
    }
}

void SetupRayBox(int32_t lastLine, float span) {
    PreselectState& p = Preselect;
    const FrameValues& v = FrameVars;
    const float range = std::sqrt(v.ViewRange2);
    // The block size indexes ColumnRamp, so it is clamped before use.
    const int32_t block = std::clamp(v.BlockSizeX, 0, kMaxScreenWidth);
    const float scale = v.ColumnRamp[static_cast<size_t>(block)] * span;
    const auto& o = v.RayOrigin;
    float* box = p.CornerRayBox;
    // Starting from the eye keeps the camera itself inside the box; the corner rays can then only
    // widen it.
    box[0] = box[1] = o[0];
    box[2] = box[3] = -o[1];
    box[4] = box[5] = o[2];
    const auto widen = [box](int32_t slot, float value) {
        box[slot] = std::min(box[slot], value);
        box[slot + 1] = std::max(box[slot + 1], value);
    };
    // Line 0 gives the top corners, the last line the bottom ones; a single
    // line makes one pass.
    const int32_t last = std::min(lastLine, MaxScreenLines - 1);
    for (int32_t k = 0, corner = 0; k <= last; k += std::max(last, 1), corner += 2) {
        const Point l{LineTable.LineRayX[k], LineTable.LineRayY[k], LineTable.LineRayZ[k]};
        const Point r{l.x + LineTable.LineDeltaX[k] * scale, l.y + LineTable.LineDeltaY[k] * scale,
                      l.z + LineTable.LineDeltaZ[k] * scale};
        p.CornerRays.x[corner] = l.x, p.CornerRays.y[corner] = l.y, p.CornerRays.z[corner] = l.z;
        p.CornerRays.x[corner + 1] = r.x, p.CornerRays.y[corner + 1] = r.y;
        p.CornerRays.z[corner + 1] = r.z;
        // The line rays point from the eye back to the screen: the view runs
        // along their negation.
        for (const Point& ray : {l, r}) {
            // With the eye at x = 10, a ray x of 0.5 and a range of 100, this reaches -40, so the
            // x slots become -40 and 10.
            widen(0, o[0] - ray.x * range);
            widen(2, -ray.y * range - o[1]);
            widen(4, o[2] - ray.z * range);
        }
    }
    for (int32_t j = 0; j < 4; ++j) {
        // A ray parallel to an axis plane has a zero component, and its reciprocal becomes an
        // infinity in IEEE arithmetic.
        p.CornerRaysInv.x[j] = 1.0f / p.CornerRays.x[j];
        p.CornerRaysInv.y[j] = 1.0f / p.CornerRays.y[j];
        p.CornerRaysInv.z[j] = 1.0f / p.CornerRays.z[j];
    }
}

// Collects, in ascending table order, the objects whose bounding sphere overlaps the sphere of
// light and view reach around the camera. It has to run before the other object steps of the
// frame, which loop over its result.
void SetupGlobalObjTables() {
    PreselectState& p = Preselect;
    const Camera c = CurrentCamera();
    const float reach = LightReach(c);
    p.RangeObjCount = 0;
    const int32_t count = ObjectCount();
    for (int32_t i = 0; i < count; ++i) {
        const ObjRecord& o = Scene.ObjTable[i];
        const int32_t kind = KindIndex(o.Kind);
        const Point d{o.PosX - c.x, o.PosY + c.y * KindYSign[kind], o.PosZ - c.z};
        const float r = ReachRadius(o) + reach;
        if (Length2(d) < r * r) p.RangeObjList[p.RangeObjCount++] = i;
    }
    // Packs two counts in one number: 42 objects in reach out of 7000 read as 700000042.
    FrameVars.DebugCounters[kDebugRangeCounter] = p.RangeObjCount + 100'000 * Scene.ObjCount;
}

void SetupNormBoxes() {
    const PreselectState& p = Preselect;
    for (int32_t n = 0; n < p.RangeObjCount; ++n) {
        ObjRecord& o = Scene.ObjTable[p.RangeObjList[n]];
        // Written for every object in reach, not only for those that moved: a
        // mesh face that never moves would otherwise never get its box.
        o.NormBox[0] = o.MinX;
        o.NormBox[1] = o.MaxX;
        if (KindKeepsY[KindIndex(o.Kind)]) {
            o.NormBox[2] = o.MinY;
            o.NormBox[3] = o.MaxY;
        } else {
            // Negation reverses the order, so the ends swap to keep the lower one first: 2 to 5
            // becomes -5 to -2.
            o.NormBox[2] = -o.MaxY;
            o.NormBox[3] = -o.MinY;
        }
        o.NormBox[4] = o.MinZ;
        o.NormBox[5] = o.MaxZ;
    }
}

void GenActTexture(int32_t frame) {
    const PreselectState& p = Preselect;
    for (int32_t n = 0; n < p.RangeObjCount; ++n) {
        ObjRecord& o = Scene.ObjTable[p.RangeObjList[n]];
        // Skipping still objects leaves their textures as they are and keeps the remainder below
        // from dividing by zero.
        if (o.Ani == 0) continue;
        int32_t m = frame % o.Ani;
        // The remainder takes the sign of the frame: frame -1 with 4 pictures gives -1, moved here
        // to 3. Frame 10 gives 2 directly.
        if (m < 0) m += std::abs(o.Ani);
        // The textures of an animation are expected at consecutive numbers after their base.
        // Adding to the base, never to the current value, makes a repeated call for the same frame
        // harmless.
        o.Tex = o.TexBase + m;
        o.GlowTex = o.GloBase + m;
        o.MirrTex = o.MirBase + m;
        o.BumpTex = o.BumBase + m;
        o.DiffTex = o.PhtBase + m;
        o.SpecTex = o.DftBase + m;
        o.ShgTex = o.Shg + m;
    }
}

// Needs the reach list, and must run before SortShadowsTables, which sorts the casters gathered
// here, and before RaySetupxyzNull, which reads the relative terms of cylinders.
void GenxyzDummy(int32_t frameIndex, float ox, float oy, float oz) {
    PreselectState& p = Preselect;
    const Camera c = CurrentCamera();
    const Point ref{c.x + ox, oy - c.y, c.z + oz};
    p.ShaObjCount = 0;
    for (int32_t n = 0; n < p.RangeObjCount; ++n) {
        const int32_t i = p.RangeObjList[n];
        ObjRecord& o = Scene.ObjTable[i];
        // Done before the skip below, so spheres hidden from the camera keep turning. Such objects
        // get no fresh relative terms and do not enter the caster list.
        if (o.Kind == KindSphere) SetSphereAngle(o, frameIndex);
        if (o.UnseenByCamera != 0) continue;
        SetRelativeTerms(o, ref);
        if (o.RadioSource != 0) p.ShaObjList[p.ShaObjCount++] = i;
    }
}

// A counting sort by kind. Casters of kinds 3, 1, 3 give start 0 for kind 1 and start 1 for kind
// 3, so the kind 1 object comes first and the other two follow in their original order.
void SortShadowsTables() {
    PreselectState& p = Preselect;
    // Zeroed before the early return, so a frame with shadows off leaves an empty list, not the
    // previous one.
    p.ShaSortCount = 0;
    if (Config.shadows == 0) return;
    int32_t start[ObjKindCount + 1] = {};
    for (int32_t n = 0; n < p.ShaObjCount; ++n) {
        const int32_t kind = Scene.ObjTable[p.ShaObjList[n]].Kind;
        // Counting one slot up makes the running sum below yield where each kind begins; hence the
        // extra array element. The range check must match the one in the filling loop, or the
        // starts would not fit what is stored.
        if (kind >= 1 && kind < ObjKindCount) ++start[kind + 1];
    }
    for (int32_t k = 1; k < ObjKindCount; ++k) start[k + 1] += start[k];
    for (int32_t n = 0; n < p.ShaObjCount; ++n) {
        const int32_t object = p.ShaObjList[n];
        const int32_t kind = Scene.ObjTable[object].Kind;
        if (kind < 1 || kind >= ObjKindCount) continue;
        p.ShaSortList[start[kind]++] = object;
        ++p.ShaSortCount;
    }
}

void GenObjectVisibility(float vx, float vy, float vz, int32_t width, int32_t height,
                         int32_t* visObjCount, int32_t* topVisObjCount) {
    PreselectState& p = Preselect;
    ViewPlaneState& spans = ViewPlane;
    const Camera c = CurrentCamera();
    const float length = std::sqrt(vx * vx + vy * vy + vz * vz);
    // A zero view vector gets a factor of 0, which avoids a division by zero and lets planes pass
    // the facing test.
    const ViewDirection view{{vx, vy, vz}, length > 0.0f ? 1.0f / length : 0.0f};
    p.VisObjCount = 0;
    p.TopVisObjCount = 0;
    for (int32_t n = 0; n < p.RangeObjCount; ++n) {
        const int32_t i = p.RangeObjList[n];
        ObjRecord& o = Scene.ObjTable[i];
        // Reset to the full screen and marked not valid for objects in reach before any rejection,
        // so an invisible one does not keep last frame's spans or chunk bits.
        spans.ObjRowSpan[i] = {0, height};
        spans.ObjColumnSpan[i] = {0, width};
        spans.ObjRowSpanValid[i] = 0;
        spans.ObjColumnSpanValid[i] = 0;
        p.ColumnChunkBits[i] = 0;
        if (!ObjectVisible(i, o, view, c)) continue;
        // Unseen objects leave here, not only in the BSP block, which
        // checkvisibles may switch off.
        if (o.Kind == KindAnchor || o.VolSphereFlag == 0 || o.UnseenByCamera != 0) continue;
        CalcObjectScreenSpan(i, height, ScreenAxisRows);
        CalcObjectScreenSpan(i, width, ScreenAxisColumns);
        // Read only after both calls; copies taken earlier would hold the full-screen defaults.
        const ScreenSpan rows = spans.ObjRowSpan[i];
        const ScreenSpan columns = spans.ObjColumnSpan[i];
        p.ColumnChunkBits[i] = ColumnChunkMask(columns.First, columns.Last, width);
        // Keeps objects whose rows meet the upper half, middle row included. With height 480, rows
        // 200 to 300 qualify and 241 to 300 do not. These objects also stay in the full list.
        if (rows.First <= height / 2 && rows.Last >= 0) {
            p.TopVisObjList[p.TopVisObjCount++] = i;
        }
        p.VisObjList[p.VisObjCount++] = i;
    }
    if (visObjCount != nullptr) *visObjCount = p.VisObjCount;
    if (topVisObjCount != nullptr) *topVisObjCount = p.TopVisObjCount;
}

// Moves each object's bounds relative to the camera so ray tests need not subtract it again. The
// meaning of the six RayBox slots depends on the kind: planes and discs use the pair of their own
// axis for the offset and its square, the others hold plain bounds.
void RaySetupxyzNull(float camX, float camY, float camZ) {
    const PreselectState& p = Preselect;
    for (int32_t n = 0; n < p.RangeObjCount; ++n) {
        ObjRecord& o = Scene.ObjTable[p.RangeObjList[n]];
        float* b = o.RayBox;
        switch (o.Kind) {
            case KindPlaneY:
            case KindDiscY: {
                const float dy = camY - o.PosY;
                b[0] = o.MinX - camX, b[1] = o.MaxX - camX, b[2] = dy, b[3] = dy * dy;
                b[4] = o.MinZ - camZ, b[5] = o.MaxZ - camZ;
                // The coordinate along the normal is the same for any hit on this plane, so it is
                // stored once here. The x and z planes do likewise with theirs.
                o.HitY = o.PosY;
                break;
            }
            case KindPlaneX:
            case KindDiscX: {
                const float dx = camX - o.PosX;
                b[0] = dx, b[1] = dx * dx, b[2] = o.MinY - camY, b[3] = o.MaxY - camY;
                b[4] = o.MinZ - camZ, b[5] = o.MaxZ - camZ;
                o.HitX = o.PosX;
                break;
            }
            case KindPlaneZ:
            case KindDiscZ: {
                const float dz = camZ - o.PosZ;
                b[0] = o.MinX - camX, b[1] = o.MaxX - camX, b[2] = o.MinY - camY;
                b[3] = o.MaxY - camY, b[4] = dz, b[5] = dz * dz;
                o.HitZ = o.PosZ;
                break;
            }
            case KindCylinderZ:
            case KindCylinderY:
            case KindCylinderX: {
                b[0] = o.MinX - camX, b[1] = o.MaxX - camX, b[2] = o.MinY - camY;
                b[3] = o.MaxY - camY, b[4] = o.MinZ - camZ, b[5] = o.MaxZ - camZ;
                // The two axes across the cylinder: offsets 2..4 and R^2 - offset^2 5..7.
                const float offsets[3] = {o.XyzDummy2, o.XyzDummy3, o.XyzDummy4};
                const float terms[3] = {o.XyzDummy5, o.XyzDummy6, o.XyzDummy7};
                // Picks the two cross axes: y and z for a cylinder along x, x and z along y, x and
                // y along z.
                const int32_t a = o.Kind == KindCylinderX ? 1 : 0;
                const int32_t c = o.Kind == KindCylinderZ ? 1 : 2;
                o.RayNull0 = static_cast<uint8_t>((offsets[a] >= 0.0f) + (offsets[c] >= 0.0f));
                // Counts the cross axes on which the reference point lies within the radius. With
                // R^2 = 25 and offsets 3 and 6 the terms are 16 and -11, giving 1. A count below 2
                // puts the point outside the cylinder, but 2 does not prove it inside: offsets 4
                // and 4 also give 2.
                o.RayNull1 = static_cast<uint8_t>((terms[a] >= 0.0f) + (terms[c] >= 0.0f));
                break;
            }
            case KindTriangle:
            case KindDiagonal:
            case KindQuad:
                // Here the bound is subtracted from the camera, the reverse of the other kinds,
                // with the camera's y negated to match the stored bounds. A camera at 10 between 4
                // and 12 gives 6 and -2; opposite signs mean it lies between the two.
                b[0] = camX - o.MinX, b[1] = camX - o.MaxX, b[2] = -(o.MinY + camY);
                b[3] = -(o.MaxY + camY), b[4] = camZ - o.MinZ, b[5] = camZ - o.MaxZ;
                break;
            default:
                break;
        }
    }
}
