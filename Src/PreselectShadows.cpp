// Shadow tables: the per-light caster lists the shadow rays loop over (four
// screen quadrants for direct hits, one list for reflected hits), the list of
// all casters, and the receiver-by-caster pair table.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "PreselectGeometry.h"
#include "raypreselect.h"

using namespace preselect;

namespace {

constexpr int32_t kDirectFlags = 15;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

void Append(int32_t* list, int32_t& count, int32_t value) {
    if (count < MaxObjects) list[count++] = value;
}

int32_t FrameLights(int32_t lightCount) {
    return std::clamp(lightCount, 0, Preselect.FrameLightCount);
}

// The quadrants (index 0..3: top-left, top-right, bottom-left, bottom-right)
// a caster's shadow of one light can reach.
void AppendToQuadrants(int32_t light, int32_t object, int32_t halfWidth, int32_t halfHeight) {
    PreselectState& p = Preselect;
    const int32_t f = p.LightObjShaFlags[light][object];
    if ((f & kDirectFlags) == 0) return;
    const ObjLineRange& r = p.LightObjLineRange[light][object];
    const bool quadrant[ShadowQuadrantCount] = {
        (f & 5) == 5 && r.FirstColumn <= halfWidth && r.FirstRow <= halfHeight,
        (f & 6) == 6 && r.LastColumn >= halfWidth && r.FirstRow <= halfHeight,
        (f & 9) == 9 && r.FirstColumn <= halfWidth && r.LastRow >= halfHeight,
        (f & 10) == 10 && r.LastColumn >= halfWidth && r.LastRow >= halfHeight,
    };
    for (int32_t q = 0; q < ShadowQuadrantCount; ++q) {
        if (quadrant[q]) Append(p.QuadShaList[q][light], p.QuadShaCount[q][light], object);
    }
}

void SetupQuadrantLists(int32_t lightCount, int32_t width, int32_t height, bool mirror) {
    PreselectState& p = Preselect;
    const int32_t halfWidth = width >> 1, halfHeight = height >> 1;
    for (int32_t n = 0; n < FrameLights(lightCount); ++n) {
        const int32_t light = p.FrameLightList[n];
        for (int32_t k = 0; k < p.ShaSortCount; ++k) {
            const int32_t object = p.ShaSortList[k];
            if (mirror && p.LightObjMirrShaFlags[light][object] != 0) {
                Append(p.MirrShaList[light], p.MirrShaCount[light], object);
            }
            AppendToQuadrants(light, object, halfWidth, halfHeight);
        }
    }
}

// --- The pair test -----------------------------------------------------------

ShaPairTerms PairTermsOf(const ObjRecord& o) {
    ShaPairTerms t{};
    t.Kind = KindIndex(o.Kind);
    t.X = o.PosX, t.Y = ShaYSign[t.Kind] * o.PosY, t.Z = o.PosZ, t.PosY = o.PosY;
    t.Reach = o.ShaRange0, t.Range1 = o.ShaRange1;
    t.NormalX = o.NormalX, t.NormalY = o.NormalY, t.NormalZ = o.NormalZ;
    t.MinZ = o.MinZ, t.MaxZ = o.MaxZ;
    for (int32_t k = 0; k < 6; ++k) t.NormBox[k] = o.NormBox[k], t.ShaBox[k] = o.ShaBox[k];
    t.MeshId = o.MeshId;
    t.TwoSided = o.TwoSided;
    return t;
}

// r lies wholly on one side of c on this axis, beyond c's shadow reach or on
// the side away from every light of c.
bool SeparatedOnAxis(const ShaPairTerms& r, const ShaPairTerms& c, int32_t slot) {
    const float rMin = r.NormBox[slot], rMax = r.NormBox[slot + 1];
    const float cMin = c.NormBox[slot], cMax = c.NormBox[slot + 1];
    if (rMax <= cMin && (cMin - rMax >= c.Range1 || c.ShaBox[slot + 1] <= cMin)) return true;
    return cMax <= rMin && (rMin - cMax >= c.Range1 || cMax <= c.ShaBox[slot]);
}

// The caster lies wholly behind the receiving plane or polygon. The form of
// the test follows the receiver's kind and is chosen once per row.

// An axis plane or disc receiver at `at` on its axis: the caster lies wholly
// behind the side its normal points to. A two-sided plane receives light on
// both sides: only a caster lying in it is behind.
template <int32_t Axis>
struct BehindAxisPlane {
    float at;
    bool up, down, twoSided;

    static BehindAxisPlane For(const ShaPairTerms& r, float at, float normal) {
        return {at, normal > 0.0f, normal < 0.0f, r.TwoSided != 0};
    }
    // The caster lies behind a plane facing along +axis, and along -axis.
    bool BehindUp(const ShaPairTerms& c) const {
        if constexpr (Axis == 2) return at <= -c.NormBox[3];
        if constexpr (Axis == 3) return c.NormBox[1] <= at;
        if constexpr (Axis == 4) return c.MaxZ <= at;
    }
    bool BehindDown(const ShaPairTerms& c) const {
        if constexpr (Axis == 2) return -c.NormBox[2] <= at;
        if constexpr (Axis == 3) return at <= c.NormBox[0];
        if constexpr (Axis == 4) return at <= c.MinZ;
    }
    bool operator()(const ShaPairTerms& c) const {
        if (twoSided) return BehindUp(c) && BehindDown(c);
        return (up && BehindUp(c)) || (down && BehindDown(c));
    }
};

struct BehindPolygon {
    const ShaPairTerms& r;

    bool operator()(const ShaPairTerms& c) const {
        const float* b = c.NormBox;
        const Box box{b[0] - r.X, b[1] - r.X, b[2] - r.PosY, b[3] - r.PosY, b[4] - r.Z, b[5] - r.Z};
        if (BoxAtOrBelow(Point{r.NormalX, r.NormalY, r.NormalZ}, box)) return true;
        // Faces of one mesh never shadow each other.
        return r.Kind != KindDiagonal && c.MeshId != -1 && c.MeshId == r.MeshId;
    }
};

struct NeverBehind {
    bool operator()(const ShaPairTerms&) const { return false; }
};

// Calls `f` with the behind test of the receiver's kind.
template <class F>
void WithBehindTest(const ShaPairTerms& r, F&& f) {
    switch (r.Kind) {
        case KindPlaneY:
        case KindDiscY:
            return f(BehindAxisPlane<2>::For(r, r.PosY, r.NormalY));
        case KindPlaneX:
        case KindDiscX:
            return f(BehindAxisPlane<3>::For(r, r.X, r.NormalX));
        case KindPlaneZ:
        case KindDiscZ:
            return f(BehindAxisPlane<4>::For(r, r.Z, r.NormalZ));
        case KindTriangle:
        case KindDiagonal:
        case KindQuad:
            return f(BehindPolygon{r});
        default:
            return f(NeverBehind{});
    }
}

// A plane caster whose lit side holds the whole receiver.
bool ReceiverOnLitSide(const ShaPairTerms& r, const ShaPairTerms& c, int32_t casterAxis) {
    switch (casterAxis) {
        case 2:
            return (c.NormalY > 0.0f && c.NormBox[2] <= r.NormBox[2]) ||
                   (c.NormalY < 0.0f && r.NormBox[3] <= c.NormBox[3]);
        case 3:
            return (c.NormalX > 0.0f && r.NormBox[0] >= c.X) ||
                   (c.NormalX < 0.0f && c.X >= r.NormBox[1]);
        case 4:
            return (c.NormalZ > 0.0f && r.NormBox[4] >= c.Z) ||
                   (c.NormalZ < 0.0f && c.Z >= r.NormBox[5]);
        default:
            return false;
    }
}

float NormalOn(const ShaPairTerms& o, int32_t axis) {
    return axis == 2 ? o.NormalY : axis == 3 ? o.NormalX : o.NormalZ;
}

bool PlaneCasterExcludes(const ShaPairTerms& r, const ShaPairTerms& c) {
    const int32_t casterAxis = ShaPlaneKind[c.Kind];
    // A two-sided plane is lit, and so casts shadows, from either side.
    if (casterAxis == 0 || c.TwoSided != 0) return false;
    const int32_t receiverAxis = ShaPlaneKind[r.Kind];
    // A plane receiver and a caster plane of its own axis: only parallel
    // planes facing the same way may shadow each other, or any parallel plane
    // a two-sided receiver.
    if (receiverAxis == casterAxis) {
        return r.TwoSided == 0 && NormalOn(c, casterAxis) != NormalOn(r, casterAxis);
    }
    return ReceiverOnLitSide(r, c, casterAxis);
}

// The reach test first: the cheapest and the one most pairs fail. Then the
// rules besides reach: box separation, the caster behind the receiver, the
// receiver on a plane caster's lit side. Any of them drops the pair.
template <class Behind>
bool PairMayShadow(const ShaPairTerms& r, float radius, int32_t receiver, int32_t c,
                   const Behind& behind) {
    const ShaPairTerms& t = Preselect.ShaCasterTerms[c];
    const Point d{r.X - t.X, t.Y - r.Y, r.Z - t.Z};
    if (c == receiver || !(Length2(d) < Square(radius + t.Reach))) return false;
    if (SeparatedOnAxis(r, t, 0) || SeparatedOnAxis(r, t, 4) || SeparatedOnAxis(r, t, 2)) {
        return false;
    }
    return !behind(t) && !PlaneCasterExcludes(r, t);
}

// The receiver's row overlaps the union of its own lights' boxes.
bool ReceiverLit(const ObjRecord& r) {
    const float reach = r.ShaRange1;
    if (reach == 0.0f) return false;
    for (int32_t slot = 0; slot < 6; slot += 2) {
        if (r.NormBox[slot] - r.ShaBox[slot + 1] > reach) return false;
        if (r.ShaBox[slot] - r.NormBox[slot + 1] > reach) return false;
    }
    return true;
}

float ReceiverRadius(const ObjRecord& o) {
    const int32_t kind = KindIndex(o.Kind);
    const bool round = kind == 5 || kind == 6 || kind == 7 || kind == 10 || kind == 11;
    return round ? o.ShapeParam2 : o.BoundRadius;
}

// --- The casters by the sides of their lights ----------------------------------
//
// SeparatedOnAxis drops every pair whose receiver lies wholly on the lights'
// side of the caster's box. Sorted by that side, the casters a receiver can
// pair with on one axis are a prefix of each sorted list: the rows test only
// those, on the axis that leaves the fewest.

// The sides of the caster's box its lights all lie beyond; false when there
// are none.
bool SetupSides(const ShaPairTerms& t, ShaCasterSides& sides) {
    bool any = false;
    for (int32_t axis = 0; axis < 3; ++axis) {
        const float min = t.NormBox[2 * axis], max = t.NormBox[2 * axis + 1];
        const bool low = t.ShaBox[2 * axis + 1] <= min, high = max <= t.ShaBox[2 * axis];
        sides.Low[axis] = low ? min : -kInfinity;
        sides.High[axis] = high ? max : kInfinity;
        any = any || low || high;
    }
    return any;
}

void SortCasterAxis(ShaCasterAxis& a, int32_t axis, const int32_t* casters, int32_t count) {
    const PreselectState& p = Preselect;
    a.LowCount = a.HighCount = a.FreeCount = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t c = casters[k];
        const ShaCasterSides& sides = p.ShaCasterSideBounds[c];
        if (sides.Low[axis] != -kInfinity) {
            a.Low[a.LowCount++] = {sides.Low[axis], c};
        } else if (sides.High[axis] != kInfinity) {
            a.High[a.HighCount++] = {sides.High[axis], c};
        } else {
            a.Free[a.FreeCount++] = c;
        }
    }
    std::sort(a.Low, a.Low + a.LowCount,
              [](const ShaCasterBound& x, const ShaCasterBound& y) { return x.Bound < y.Bound; });
    std::sort(a.High, a.High + a.HighCount,
              [](const ShaCasterBound& x, const ShaCasterBound& y) { return x.Bound > y.Bound; });
}

void SetupCasterAxes() {
    PreselectState& p = Preselect;
    int32_t sided[MaxObjects];
    int32_t sidedCount = 0;
    p.ShaOpenCasterCount = 0;
    for (int32_t k = 0; k < p.ShaCasterCount; ++k) {
        const int32_t c = p.ShaCasterList[k];
        if (SetupSides(p.ShaCasterTerms[c], p.ShaCasterSideBounds[c])) {
            sided[sidedCount++] = c;
        } else {
            p.ShaOpenCasters[p.ShaOpenCasterCount++] = c;
        }
    }
    for (int32_t axis = 0; axis < 3; ++axis) {
        SortCasterAxis(p.ShaCasterAxes[axis], axis, sided, sidedCount);
    }
}

// The receiver's box (finite) reaches past the lit sides of the caster's box
// on all three axes.
bool ReachesPastSides(const ShaCasterSides& s, const float* box) {
    return (s.Low[0] < box[1]) & (box[0] < s.High[0]) & (s.Low[1] < box[3]) & (box[2] < s.High[1]) &
           (s.Low[2] < box[5]) & (box[4] < s.High[2]);
}

// The masks that clear a row's entries of the casters tested for it.
void SetupRowKeepMasks() {
    PreselectState& p = Preselect;
    std::memset(p.ShaRowKeep, 0xFF, sizeof p.ShaRowKeep);
    std::memset(p.ShaChangedKeep, 0xFF, sizeof p.ShaChangedKeep);
    for (int32_t k = 0; k < p.ShaCasterCount; ++k) p.ShaRowKeep[p.ShaCasterList[k]] = 0;
    for (int32_t k = 0; k < p.ShaChangedCount; ++k) p.ShaChangedKeep[p.ShaChangedList[k]] = 0;
}

// A receiver's candidates on one axis: the prefixes of Low and High whose
// side the receiver reaches past.
struct AxisCandidates {
    const ShaCasterAxis* axis;
    int32_t low, high;
    int32_t Count() const { return low + high + axis->FreeCount; }
};

AxisCandidates CandidatesOn(const ShaCasterAxis& a, float min, float max) {
    const auto* lowEnd = std::partition_point(
        a.Low, a.Low + a.LowCount, [max](const ShaCasterBound& e) { return e.Bound < max; });
    const auto* highEnd = std::partition_point(
        a.High, a.High + a.HighCount, [min](const ShaCasterBound& e) { return e.Bound > min; });
    return {&a, static_cast<int32_t>(lowEnd - a.Low), static_cast<int32_t>(highEnd - a.High)};
}

bool BoxFinite(const float* box) {
    for (int32_t k = 0; k < 6; ++k) {
        if (!std::isfinite(box[k])) return false;
    }
    return true;
}

// Clears the entries whose mask byte is 0, eight at a time.
void ClearTestedEntries(uint8_t* row, const uint8_t* keep) {
    const int32_t words = (ObjectCount() + 7) / 8;
    for (int32_t w = 0; w < words; ++w) {
        uint64_t entries, mask;
        std::memcpy(&entries, row + 8 * w, 8);
        std::memcpy(&mask, keep + 8 * w, 8);
        entries &= mask;
        std::memcpy(row + 8 * w, &entries, 8);
    }
}

// The candidates on the axis that leaves the fewest.
AxisCandidates FewestCandidates(const float* box) {
    const PreselectState& p = Preselect;
    AxisCandidates best = CandidatesOn(p.ShaCasterAxes[0], box[0], box[1]);
    for (int32_t axis = 1; axis < 3; ++axis) {
        const AxisCandidates c =
            CandidatesOn(p.ShaCasterAxes[axis], box[2 * axis], box[2 * axis + 1]);
        if (c.Count() < best.Count()) best = c;
    }
    return best;
}

// Sets the entries of the tested casters (mask `keep` 0) that may shadow the
// receiver to 1 and all others of them to 0; entries of other objects stay.
void RebuildRow(int32_t receiver, const uint8_t* keep, const int32_t* list, int32_t count) {
    const PreselectState& p = Preselect;
    const ObjRecord& o = Scene.ObjTable[receiver];
    const ShaPairTerms r = PairTermsOf(o);
    const float radius = ReceiverRadius(o);
    uint8_t* row = Preselect.ShadowPairFlags[receiver];
    ClearTestedEntries(row, keep);
    WithBehindTest(r, [&](const auto& behind) {
        // The sides cut nothing for a box that is not finite.
        if (!BoxFinite(r.NormBox)) {
            for (int32_t n = 0; n < count; ++n) {
                const int32_t c = list[n];
                if (keep[c] == 0 && PairMayShadow(r, radius, receiver, c, behind)) row[c] = 1;
            }
            return;
        }
        const auto test = [&](int32_t c) {
            if (keep[c] == 0 && ReachesPastSides(p.ShaCasterSideBounds[c], r.NormBox) &&
                PairMayShadow(r, radius, receiver, c, behind)) {
                row[c] = 1;
            }
        };
        for (int32_t n = 0; n < p.ShaOpenCasterCount; ++n) {
            const int32_t c = p.ShaOpenCasters[n];
            if (keep[c] == 0 && PairMayShadow(r, radius, receiver, c, behind)) row[c] = 1;
        }
        const AxisCandidates best = FewestCandidates(r.NormBox);
        const ShaCasterAxis& a = *best.axis;
        for (int32_t n = 0; n < best.low; ++n) test(a.Low[n].Caster);
        for (int32_t n = 0; n < best.high; ++n) test(a.High[n].Caster);
        for (int32_t n = 0; n < a.FreeCount; ++n) test(a.Free[n]);
    });
}

// Brings the receiver's row up to date: whole, or for the changed casters
// alone when the receiver stood still and its row is from the previous call.
void UpdateReceiverRow(int32_t r, int32_t previousCall) {
    const PreselectState& p = Preselect;
    SceneState& s = Scene;
    if (!ReceiverLit(s.ObjTable[r])) return;
    const bool keptRow = s.ObjVisible[r] == 0 && s.ObjShaPairStamp[r] == previousCall;
    if (keptRow) {
        RebuildRow(r, p.ShaChangedKeep, p.ShaChangedList, p.ShaChangedCount);
    } else {
        RebuildRow(r, p.ShaRowKeep, p.ShaCasterList, p.ShaCasterCount);
    }
    // Only a row rebuilt here is current; any other is rebuilt whole next time.
    s.ObjShaPairStamp[r] = s.ShaPairStamp;
}

// Whether some light of the frame gives a non-zero flag in the table.
bool AnyLightFlag(const int32_t (*flags)[MaxObjects], int32_t object, int32_t mask) {
    const PreselectState& p = Preselect;
    for (int32_t n = 0; n < p.FrameLightCount; ++n) {
        if ((flags[p.FrameLightList[n]][object] & mask) != 0) return true;
    }
    return false;
}

}  // namespace

void LightShadowInitTables() {
    PreselectState& p = Preselect;
    for (int32_t n = 0; n < p.FrameLightCount; ++n) {
        const int32_t light = p.FrameLightList[n];
        p.MirrShaCount[light] = 0;
        for (int32_t q = 0; q < ShadowQuadrantCount; ++q) p.QuadShaCount[q][light] = 0;
    }
}

void SetupShadowAllTable(int32_t lightCount, int32_t width, int32_t height) {
    SetupQuadrantLists(lightCount, width, height, false);
}

void SetupShadowAllTableMirr(int32_t lightCount, int32_t width, int32_t height) {
    SetupQuadrantLists(lightCount, width, height, true);
}

void SetupShadowObjObjTable(int32_t mirrorFlag) {
    PreselectState& p = Preselect;
    SceneState& s = Scene;
    const int32_t previousCall = s.ShaPairStamp;
    p.ShaObjCount = p.ShaCasterCount = 0;
    for (int32_t k = 0; k < p.ShaSortCount; ++k) {
        const int32_t o = p.ShaSortList[k];
        if (s.ObjTable[o].ShaRange0 == 0.0f) continue;
        if (AnyLightFlag(p.LightObjShaFlags, o, kDirectFlags)) {
            Append(p.ShaObjList, p.ShaObjCount, o);
            if (mirrorFlag == 0) Append(p.ShaCasterList, p.ShaCasterCount, o);
        }
        if (mirrorFlag != 0 && AnyLightFlag(p.LightObjMirrShaFlags, o, ~0)) {
            Append(p.ShaCasterList, p.ShaCasterCount, o);
        }
    }

    // A caster that was not one in the previous call has no valid entry in
    // the rows kept from then, so it counts as changed as well.
    p.ShaChangedCount = 0;
    for (int32_t k = 0; k < p.ShaCasterCount; ++k) {
        const int32_t c = p.ShaCasterList[k];
        p.ShaCasterTerms[c] = PairTermsOf(s.ObjTable[c]);
        const bool newCaster = p.ShaCasterStamp[c] != previousCall;
        p.ShaCasterStamp[c] = previousCall + 1;
        if (s.ObjVisible[c] != 0 || s.ObjShaChanged[c] == 1 || newCaster) {
            p.ShaChangedList[p.ShaChangedCount++] = c;
        }
    }

    SetupCasterAxes();
    SetupRowKeepMasks();

    s.ShaPairStamp = previousCall + 1;
    for (int32_t k = 0; k < p.VisObjCount; ++k) UpdateReceiverRow(p.VisObjList[k], previousCall);
    if (mirrorFlag == 0) return;
    // A hit seen in a mirror reads its receiver's row too, and an object seen
    // only in a mirror is no visible receiver: its row would be stale. The
    // stamp skips rows this call already brought up to date.
    for (int32_t k = 0; k < p.VisObjCount; ++k) {
        const int32_t m = p.VisObjList[k];
        if (s.ObjTable[m].Reflect == 0) continue;
        for (int32_t n = 0; n < p.MirrObjCount[m]; ++n) {
            const int32_t r = p.MirrObjList[m][n];
            if (s.ObjShaPairStamp[r] != s.ShaPairStamp) UpdateReceiverRow(r, previousCall);
        }
    }
}

bool ShadowPairMayShadow(int32_t receiver, int32_t caster) {
    if (!ValidObject(receiver) || !ValidObject(caster)) return false;
    const ObjRecord& o = Scene.ObjTable[receiver];
    const ShaPairTerms r = PairTermsOf(o);
    bool pair = false;
    WithBehindTest(r, [&](const auto& behind) {
        pair = PairMayShadow(r, ReceiverRadius(o), receiver, caster, behind);
    });
    return pair;
}
