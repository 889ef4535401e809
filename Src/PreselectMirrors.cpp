// Mirror preselection: per reflecting visible object, the objects that can
// appear in it (or, for the see-through kinds, behind it), so that reflected
// rays test only those.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PreselectGeometry.h"
#include "checkviewplane.h"
#include "raypreselect.h"
#include "rayrender.h"

using namespace preselect;

namespace {

// Corner-ray parameter towards a plane; a ray that does not run towards the
// plane gets a fixed parameter that keeps the mirror box finite.
constexpr float kAwayParameter = 10.0f;
// MirrKind 1..10: the secondary ray goes on through the object.
constexpr int32_t kThroughKindFirst = 1;
constexpr int32_t kThroughKindLast = 10;
// MirrBspState values: may be seen, excluded, searched and not hidden.
constexpr int32_t kStateOpen = -1;
// FlushMirrBspTable writes this same 0 for objects that are no candidates at all, so a state of 0
// covers both "excluded from the start" and "found hidden", and OcclusionState returns it without
// a search.
constexpr int32_t kStateHidden = 0;
constexpr int32_t kStateClear = 1;

// A zero component with a non-zero normal also takes the fixed value, so the inverse is not used
// for it. With normal -1 and component 0.5 the result is -10 whatever the inverse is, and a plane
// offset of 3 then puts the corner at parameter -30. A zero normal passes the inverse through.
float RayParameter(float inverse, float component, float normal) {
    if (normal < 0.0f && component >= 0.0f) return -kAwayParameter;
    if (normal > 0.0f && component <= 0.0f) return kAwayParameter;
    return inverse;
}

void MinMax(const float values[4], float& lo, float& hi) {
    lo = std::min(std::min(values[0], values[1]), std::min(values[2], values[3]));
    hi = std::max(std::max(values[0], values[1]), std::max(values[2], values[3]));
}

// Where the four corner rays meet the plane of m, as m's MirrBox.
void SetupCutBox(ObjRecord& m, const Camera& c) {
    const CornerRaySet& ray = Preselect.CornerRays;
    const CornerRaySet& inv = Preselect.CornerRaysInv;
    float a[4], b[4];
    switch (m.Kind) {
        case KindPlaneZ: {
            const float delta = m.MinZ - c.z;
            for (int32_t j = 0; j < 4; ++j) {
                const float s = RayParameter(inv.z[j], ray.z[j], m.NormalZ) * delta;
                a[j] = c.x + ray.x[j] * s;
                b[j] = ray.y[j] * s - c.y;
            }
            MinMax(a, m.MirrBox[0], m.MirrBox[1]);
            MinMax(b, m.MirrBox[2], m.MirrBox[3]);
            break;
        }
        case KindPlaneX: {
            const float delta = m.MinX - c.x;
            for (int32_t j = 0; j < 4; ++j) {
                const float s = RayParameter(inv.x[j], ray.x[j], m.NormalX) * delta;
                a[j] = c.z + ray.z[j] * s;
                b[j] = ray.y[j] * s - c.y;
            }
            MinMax(a, m.MirrBox[4], m.MirrBox[5]);
            MinMax(b, m.MirrBox[2], m.MirrBox[3]);
            break;
        }
        case KindPlaneY: {
            const float delta = m.MinY - c.y;
            for (int32_t j = 0; j < 4; ++j) {
                const float s = RayParameter(inv.y[j], ray.y[j], m.NormalY) * delta;
                // The sign is minus because ray.y runs in flipped y while delta is measured in the
                // camera's y, so s has the opposite sign of the distance travelled. With c.y 2,
                // MinY 0, a positive NormalY and ray.y 0.5 with inverse 2, delta is -2, s is -4
                // and x becomes c.x + 4 * ray.x.
                a[j] = c.x - ray.x[j] * s;
                b[j] = c.z - ray.z[j] * s;
            }
            MinMax(a, m.MirrBox[0], m.MirrBox[1]);
            MinMax(b, m.MirrBox[4], m.MirrBox[5]);
            break;
        }
        default:
            break;
    }
}

float ReachRadius(const ObjRecord& o) {
    return KindUsesShapeRadius[KindIndex(o.Kind)] ? o.ShapeParam2 : o.BoundRadius;
}

// Each difference is the gap on one side and is negative where the boxes overlap. The axes are
// judged separately and y not at all, so gaps of 3 in x and 3 in z pass a reach of 4 although the
// diagonal distance is about 4.24: a coarse test that keeps too much rather than too little.
bool WithinGapXZ(const ObjRecord& m, const ObjRecord& o, float reach) {
    return m.MinX - o.MaxX <= reach && o.MinX - m.MaxX <= reach && m.MinZ - o.MaxZ <= reach &&
           o.MinZ - m.MaxZ <= reach;
}

bool WithinNormBoxGaps(const ObjRecord& m, const ObjRecord& o, float reach) {
    for (int32_t slot = 0; slot < 6; slot += 2) {
        if (m.NormBox[slot] - o.NormBox[slot + 1] > reach) return false;
        if (o.NormBox[slot] - m.NormBox[slot + 1] > reach) return false;
    }
    return true;
}

// Squared shortest distance between the two boxes. An axis on which they touch or overlap adds 0,
// so gaps of 3 in x and 4 in y with overlapping z give 25.
float NormBoxGap2(const ObjRecord& m, const ObjRecord& o) {
    float gap2 = 0.0f;
    for (int32_t slot = 0; slot < 6; slot += 2) {
        const float gap = std::max(
            {m.NormBox[slot] - o.NormBox[slot + 1], o.NormBox[slot] - m.NormBox[slot + 1], 0.0f});
        gap2 += gap * gap;
    }
    return gap2;
}

// The count must have been zeroed for this mirror first, which SetupMirrObjPairTable does. Once
// the row is full, further objects are dropped silently.
void AppendMirrorObject(int32_t m, int32_t o) {
    int32_t& count = Preselect.MirrObjCount[m];
    if (count < MaxObjects) Preselect.MirrObjList[m][count++] = o;
}

// --- See-through objects ----------------------------------------------------

bool SpansOverlap(const ScreenSpan& a, const ScreenSpan& b) {
    // Both ends are inclusive: spans 3..7 and 7..9 overlap.
    return a.First <= b.Last && b.First <= a.Last;
}

// Candidates come from the visible objects, not from NearMirrList, because the ray continues
// through m and needs what overlaps m on screen. The span tests run first so that
// CheckObjectInMirrorView is called only for pairs that share columns and rows.
void SetupThroughList(int32_t m, int32_t count) {
    const PreselectState& p = Preselect;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t o = p.VisObjList[n];
        if (o == m) continue;
        if (!SpansOverlap(ViewPlane.ObjColumnSpan[m], ViewPlane.ObjColumnSpan[o])) continue;
        if (!SpansOverlap(ViewPlane.ObjRowSpan[m], ViewPlane.ObjRowSpan[o])) continue;
        if (CheckObjectInMirrorView(m, o) == 1) AppendMirrorObject(m, o);
    }
}

// --- True mirrors -----------------------------------------------------------

bool RoundCandidate(const ObjRecord& m, const ObjRecord& o, float reach) {
    return !PlaneFacesAway(m, o) && WithinGapXZ(m, o, reach);
}

// The stretch of a cylinder's axis that its reflections can show.
struct AxisWindow {
    int32_t slot;  // NormBox slot of the axis' low end
    float lo, hi;
};

// A reflection off the side of a cylinder keeps the ray's component along the axis. From a camera
// beyond one end the rays therefore keep running towards the other: with an axis of 2..6, the
// camera at 0 and a range of 10, the window is 2..10. With the camera between the ends, the
// directions to the eight box corners are stretched to the full range and their extremes along the
// axis are taken.
AxisWindow CylinderWindow(const ObjRecord& m, const Camera& c) {
    const int32_t base = Base(m);
    const int32_t slot = base == 5 ? 4 : base == 6 ? 2 : 0;
    const Point cam{c.x, -c.y, c.z};  // in the NormBox's orientation
    const float camAxis = slot == 0 ? cam.x : slot == 2 ? cam.y : cam.z;
    const float lo = m.NormBox[slot], hi = m.NormBox[slot + 1];
    const float range = FrameVars.ViewRange;
    if (camAxis < lo) return {slot, lo, camAxis + range};
    if (camAxis > hi) return {slot, camAxis - range, hi};
    Point corners[8];
    const float* b = m.NormBox;
    BoxCorners(b[0] - cam.x, b[1] - cam.x, b[2] - cam.y, b[3] - cam.y, b[4] - cam.z, b[5] - cam.z,
               corners);
    AxisWindow w{slot, 0.0f, 0.0f};
    for (int32_t i = 0; i < 8; ++i) {
        const Point& d = corners[i];
        const float length = std::sqrt(Length2(d));
        // A corner that coincides with the camera has no direction; scale 0 makes it count as the
        // camera position instead of dividing by zero. For a corner offset of (3, 0, 4) and range
        // 10 the scale is 2, so along x it reaches 6 from the camera.
        const float scale = length > 0.0f ? range / length : 0.0f;
        const float offset = slot == 0 ? d.x : slot == 2 ? d.y : d.z;
        const float value = camAxis + offset * scale;
        // The first corner seeds both ends; starting from the initial zeros would stretch the
        // window to include coordinate 0.
        w.lo = i == 0 ? value : std::min(w.lo, value);
        w.hi = i == 0 ? value : std::max(w.hi, value);
    }
    return w;
}

bool CylinderCandidate(const ObjRecord& m, const ObjRecord& o, const AxisWindow& w, float reach) {
    if (o.NormBox[w.slot + 1] < w.lo || o.NormBox[w.slot] > w.hi) return false;
    return RoundCandidate(m, o, reach);
}

// Moves o's box into coordinates relative to the polygon's position, in flipped y. Kinds that
// already store y that way are only shifted, the others are negated too: PosY 1 and MinY 2 give
// -3. A box with nothing in front of the polygon's plane cannot be reflected by it.
bool PolygonCandidate(const ObjRecord& m, const ObjRecord& o, float reach) {
    const bool keepsY = KindKeepsY[KindIndex(o.Kind)] != 0;
    const float y0 = keepsY ? o.MinY - m.PosY : -(m.PosY + o.MinY);
    const float y1 = keepsY ? o.MaxY - m.PosY : -(m.PosY + o.MaxY);
    const Box box{o.MinX - m.PosX, o.MaxX - m.PosX, y0, y1, o.MinZ - m.PosZ, o.MaxZ - m.PosZ};
    if (BoxAtOrBelow(Point{m.NormalX, m.NormalY, m.NormalZ}, box)) return false;
    return RoundCandidate(m, o, reach);
}

int32_t* MirrorStates(int32_t axis) {
    PreselectState& p = Preselect;
    return axis == 2 ? p.MirrBspStateY : axis == 3 ? p.MirrBspStateX : p.MirrBspStateZ;
}

// Whether a plane occluder of one of the other two axes hides o; the answer
// does not depend on the mirror, so it is kept for the frame.
int32_t OcclusionState(int32_t o, int32_t axis) {
    // A reference into the table, so the assignments in the return statements below also store the
    // answer. The occluder list must be complete before the first call of a frame, or an answer
    // from a partial list would be kept.
    int32_t& state = MirrorStates(axis)[o];
    // An object whose base is the mirror's own axis is not searched: its state stays open, which
    // the caller treats as not hidden.
    if (state != kStateOpen || Base(Scene.ObjTable[o]) == axis) return state;
    const PreselectState& p = Preselect;
    for (int32_t n = 0; n < p.PlaneOccluderCount; ++n) {
        const int32_t occluder = p.PlaneOccluderList[n];
        const int32_t occluderAxis = OccluderAxis(Scene.ObjTable[occluder].Kind);
        if (occluderAxis == 0 || occluderAxis == axis) continue;
        if (CheckObjectNotHidden(occluder, o) == 0) return state = kStateHidden;
    }
    return state = kStateClear;
}

// Box comparisons come first, and the calls that examine the pair more closely come last. The
// separate test for a reach of zero or less is needed because squaring would turn a reach of -3
// into a valid-looking 9.
bool PlaneMirrorCandidate(int32_t mi, int32_t oi, float reach, const Camera& c) {
    const ObjRecord& m = Scene.ObjTable[mi];
    const ObjRecord& o = Scene.ObjTable[oi];
    const int32_t axis = Base(m);
    const float cam[3] = {c.x, -c.y, c.z};  // NormBox orientation, by slot / 2
    // The camera and o beyond the same edge of the mirror.
    for (int32_t slot = 0; slot < 6; slot += 2) {
        if (slot == NormBoxSlot(axis)) continue;
        const float v = cam[slot / 2];
        const float mLo = m.NormBox[slot], mHi = m.NormBox[slot + 1];
        // A ray from the camera to the mirror moves away from that edge and keeps doing so after
        // the reflection, since only the component along the normal is reversed. With a mirror
        // spanning x 2..5, the camera at 0 and o ending at 1, no reflected ray can return to o.
        if ((mLo > v && mLo > o.NormBox[slot + 1]) || (mHi < v && mHi < o.NormBox[slot])) {
            return false;
        }
    }
    // o must reach the mirror's front.
    const int32_t lo = NormBoxSlot(axis);
    const float n = NormalOnAxis(m, axis);
    if (n > 0.0f && !(m.NormBox[lo] <= o.NormBox[lo + 1])) return false;
    if (n < 0.0f && !(o.NormBox[lo] <= m.NormBox[lo + 1])) return false;
    // Within the view distance left beyond the mirror. A reflected ray may
    // leave from any point of the mirror, so the gap between the boxes
    // counts, not the distance between the centres.
    if (!(NormBoxGap2(m, o) < reach * reach) || reach <= 0.0f) return false;
    const int32_t otherAxis = Base(o);
    if (o.TwoSided != 0) {
        // Seen from either side.
    } else if (otherAxis == axis) {
        // A one-sided parallel plane with the same normal turns its back to the mirror.
        if (NormalOnAxis(o, axis) == n) return false;
    } else if (IsAxisPlane(otherAxis)) {
        const bool away =
            otherAxis == 2 ? PlaneFacesAway(m, o)
            : otherAxis == 3
                ? (o.NormalX > 0.0f && m.MaxX <= o.PosX) || (o.NormalX < 0.0f && o.PosX <= m.MinX)
                : (o.NormalZ > 0.0f && m.MaxZ <= o.PosZ) || (o.NormalZ < 0.0f && o.PosZ <= m.MinZ);
        if (away) return false;
    }
    if (CheckObjectInPlaneMirror(mi, oi) != 1) return false;
    // Asked last, as the first query for an object may walk the whole occluder list.
    if (OcclusionState(oi, axis) == kStateHidden) return false;
    return WithinNormBoxGaps(m, o, reach);
}

// Candidates come from NearMirrList, so objects outside the screen can be reflected too. A mirror
// whose base is not listed in the switch gets an empty list.
void SetupTrueMirrorList(int32_t mi, float reach) {
    const PreselectState& p = Preselect;
    const ObjRecord& m = Scene.ObjTable[mi];
    const Camera c = CurrentCamera();
    const int32_t base = Base(m);
    const AxisWindow window = (base >= 5 && base <= 7) ? CylinderWindow(m, c) : AxisWindow{};
    for (int32_t n = 0; n < p.NearMirrCount; ++n) {
        const int32_t oi = p.NearMirrList[n];
        if (oi == mi) continue;
        const ObjRecord& o = Scene.ObjTable[oi];
        bool keep = false;
        switch (base) {
            case 1:
            case 10:
                keep = RoundCandidate(m, o, reach);
                break;
            case 2:
            case 3:
            case 4:
                keep = PlaneMirrorCandidate(mi, oi, reach, c);
                break;
            case 5:
            case 6:
            case 7:
                keep = CylinderCandidate(m, o, window, reach);
                break;
            case 15:
                keep = PolygonCandidate(m, o, reach);
                break;
            default:
                break;
        }
        if (keep) AppendMirrorObject(mi, oi);
    }
}

}  // namespace

void PreselectMirrorInitTables() {
    PreselectState& p = Preselect;
    std::memset(p.MirrorCounters, 0, sizeof p.MirrorCounters);
    std::memset(p.ObjOk, 0, sizeof p.ObjOk);
    // Lists of an earlier frame must not outlive a frame without mirrors.
    p.PlaneOccluderCount = 0;
    std::memset(p.MirrObjCount, 0, sizeof p.MirrObjCount);
}

// Returns 1 if at least one of the first count visible objects reflects, otherwise 0. It also
// rebuilds the occluder list that OcclusionState reads, so it has to run before
// SetupMirrObjPairTable.
int32_t CheckCalcMirr(int32_t count) {
    PreselectState& p = Preselect;
    p.PlaneOccluderCount = 0;
    int32_t mirror = 0;
    const int32_t n = std::clamp(count, 0, p.VisObjCount);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t v = p.VisObjList[k];
        ObjRecord& o = Scene.ObjTable[v];
        if (OccluderAxis(o.Kind) != 0 && o.BspCandidate != 0) {
            p.PlaneOccluderList[p.PlaneOccluderCount++] = v;
        }
        if (o.Reflect != 0) {
            // The factor is 1/256, so a SurfParam0 of 128 gives 0.5. ReflInv is the complement in
            // the same 256 steps: Reflect 64 leaves 192.
            o.ReflScale = o.SurfParam0 * 0.00390625f;
            o.ReflInv = 256 - o.Reflect;
            mirror = 1;
        }
        p.ObjOk[v] = 1;
    }
    return mirror;
}

// The seen box starts inverted, so growing it by minimum and maximum takes over the first hit
// completely: height 480 and blockY 8 start the rows at 480 and -9. Invalid indices in the list
// are skipped.
void SetupPlaneCutBoxes(int32_t count, const int32_t* list, int32_t width, int32_t height,
                        int32_t blockX, int32_t blockY) {
    if (list == nullptr) return;
    const Camera c = CurrentCamera();
    for (int32_t n = 0; n < std::min(count, MaxObjects); ++n) {
        const int32_t m = list[n];
        if (!ValidObject(m)) continue;
        SetupCutBox(Scene.ObjTable[m], c);
        // Empty: the render passes grow it round every reflected hit.
        RenderPass.MirrSeenBox[m] = {height, -1 - blockY, width, -1 - blockX};
    }
}

// Must run each frame before the pair table is built, because OcclusionState keeps its answers
// here and they hold only for one camera position and occluder list.
void FlushMirrBspTable() {
    PreselectState& p = Preselect;
    for (int32_t n = 0; n < p.RangeObjCount; ++n) {
        const int32_t i = p.RangeObjList[n];
        const ObjRecord& o = Scene.ObjTable[i];
        const int32_t state = (o.VolSphereFlag != 0 && o.UnseenByCamera == 0) ? kStateOpen : 0;
        p.MirrBspStateY[i] = p.MirrBspStateX[i] = p.MirrBspStateZ[i] = state;
    }
}

void SetupNearMirrTable() {
    PreselectState& p = Preselect;
    const Camera c = CurrentCamera();
    p.NearMirrCount = 0;
    for (int32_t n = 0; n < p.RangeObjCount; ++n) {
        const int32_t i = p.RangeObjList[n];
        const ObjRecord& o = Scene.ObjTable[i];
        if (o.VolSphereFlag == 0 || o.Kind == KindAnchor || o.UnseenByCamera != 0) continue;
        // KindYSign brings the camera's y into the orientation in which this kind stores PosY, so
        // the sum is a true difference.
        const Point d{o.PosX - c.x, KindYSign[KindIndex(o.Kind)] * c.y + o.PosY, o.PosZ - c.z};
        const float r = ReachRadius(o) + FrameVars.ViewRange;
        // Keeps an object if its sphere touches the view range: radius 2 and range 10 admit
        // centres up to 12 away, the limit included.
        if (Length2(d) <= r * r) p.NearMirrList[p.NearMirrCount++] = i;
    }
}

// Needs NearMirrList, the occluder list and the reset states of this frame. For true mirrors the
// reach is what remains of the view distance, with VisFlag read as a squared distance: ViewRange2
// 10000 and VisFlag 900 leave 100 - 30 = 70. A negative VisFlag counts as 0, which keeps the
// square root valid.
void SetupMirrObjPairTable(int32_t count) {
    PreselectState& p = Preselect;
    const float range = std::sqrt(FrameVars.ViewRange2);
    const int32_t visible = std::clamp(count, 0, p.VisObjCount);
    const size_t rowBytes = static_cast<size_t>(ObjectCount());
    for (int32_t k = 0; k < visible; ++k) {
        const int32_t m = p.VisObjList[k];
        const ObjRecord& o = Scene.ObjTable[m];
        // Cleared before the Reflect test, so an object that does not reflect ends with an empty
        // list instead of an old one.
        p.MirrObjCount[m] = 0;
        if (o.Reflect == 0) continue;
        if (o.MirrKind >= kThroughKindFirst && o.MirrKind <= kThroughKindLast) {
            SetupThroughList(m, visible);
        } else {
            // The view distance left beyond the mirror.
            SetupTrueMirrorList(m, range - std::sqrt(std::max(0.0f, o.VisFlag)));
        }
        std::memset(RenderPass.MirrPairFlags[m], 0, rowBytes);
    }
}
