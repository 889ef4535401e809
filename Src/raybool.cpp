#include "raybool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "SceneState.h"
#include "raypreselect.h"

ExcludeState Exclude;

void ResetExcludeState() {
    static_assert(std::is_trivially_copyable_v<ExcludeState>);
    std::memset(&Exclude, 0, sizeof Exclude);
}

namespace {

enum ExcludeRole : int32_t { RoleCutter = 1, RoleBody = 2, RoleMember = 3 };

bool IsFlaggedKind(int32_t kind, std::initializer_list<int32_t> kinds) {
    for (int32_t k : kinds) {
        if (kind == k) return true;
    }
    return false;
}

bool Overlap(float minA, float maxA, float minB, float maxB) {
    return maxA >= minB && minA <= maxB;
}

// A y-plane partner at y = B.MinY reaches A when A extends to its back side.
bool YPlaneSideTest(float aMin, float aMax, float planeY, float normalY) {
    if (normalY > 0.0f) return aMin <= planeY;
    if (normalY < 0.0f) return aMax >= planeY;
    return false;
}

bool IsSphereLike(int32_t kind) {
    return kind == KindSphere || kind == KindEllipsoid;
}
bool IsCylinder(int32_t kind) {
    return kind == KindCylinderZ || kind == KindCylinderY || kind == KindCylinderX;
}
bool IsYPlane(int32_t kind) {
    return kind == KindPlaneY || kind == KindDiscY;
}

// Can partner b affect the surface of object a? (x and z overlap already hold.)
bool PartnerAffects(const ObjRecord& a, const ObjRecord& b) {
    const int32_t ka = a.Kind, kb = b.Kind;
    if (IsFlaggedKind(kb, {8, 9, 11, KindTriangle})) return false;
    if (IsFlaggedKind(ka, {KindPlaneY, KindPlaneX, KindDiscY, KindDiscX, KindDiagonal})) {
        return true;
    }
    if (ka == KindPlaneZ || ka == KindDiscZ) {
        if (IsYPlane(kb)) return YPlaneSideTest(a.MinY, a.MaxY, b.MinY, b.NormalY);
        return IsFlaggedKind(
            kb, {KindSphere, 3, 4, 5, 6, 7, KindEllipsoid, KindDiscX, KindDiscZ, KindDiagonal});
    }
    if (IsCylinder(ka)) {
        if (IsCylinder(kb)) return Overlap(a.MinY, a.MaxY, b.MinY, b.MaxY);
        if (IsSphereLike(kb)) return Overlap(a.MinY, a.MaxY, -b.MaxY, -b.MinY);
        if (IsYPlane(kb)) return YPlaneSideTest(a.MinY, a.MaxY, b.MinY, b.NormalY);
        return IsFlaggedKind(kb, {KindPlaneX, KindPlaneZ, KindDiscX, KindDiscZ, KindDiagonal});
    }
    if (IsSphereLike(ka)) {
        if (IsSphereLike(kb)) return Overlap(a.MinY, a.MaxY, b.MinY, b.MaxY);
        if (IsCylinder(kb)) return Overlap(a.MinY, a.MaxY, -b.MaxY, -b.MinY);
        if (IsYPlane(kb)) return YPlaneSideTest(a.MinY, a.MaxY, -b.MinY, b.NormalY);
        return IsFlaggedKind(kb, {KindPlaneX, KindPlaneZ, KindDiscX, KindDiscZ, KindDiagonal});
    }
    return false;  // anchors, 8, 9, 11, triangles and quads have no lists
}

void AddPartner(int32_t a, int32_t b, int32_t mode) {
    if (mode < RoleCutter || mode > RoleMember) return;
    int32_t& count = Exclude.ExcludeCount[mode - 1][a];
    // A row holds eight partners; further ones are dropped.
    if (count >= ExcludeRowSize) return;
    Exclude.ExcludeList[mode - 1][a][count] = b;
    ++count;
}

struct Point {
    float x, y, z;
};

// Solid partners (spheres, cylinders, ellipsoids); strict, so the surface
// itself counts as outside. y offsets from a partner are p.y + PosY: these
// kinds hold their centre y in the scene file's orientation, or their box y
// in the point's orientation (the y cylinder).
bool InsideSolid(const ObjRecord& q, const Point& p) {
    const float dx = q.PosX - p.x, dy = p.y + q.PosY, dz = q.PosZ - p.z;
    switch (q.Kind) {
        case KindSphere:
            return dx * dx + dy * dy + dz * dz < q.Radius2;
        case KindCylinderZ:
            return q.MinZ < p.z && p.z < q.MaxZ && dx * dx + dy * dy < q.Radius2;
        case KindCylinderY:
            return q.MinY < p.y && p.y < q.MaxY && dx * dx + dz * dz < q.Radius2;
        case KindCylinderX:
            return q.MinX < p.x && p.x < q.MaxX && dy * dy + dz * dz < q.Radius2;
        case KindEllipsoid:
            return q.AxisScaleX * dx * dx + q.AxisScaleY * dy * dy + q.AxisScaleZ * dz * dz <
                   q.Radius2;
        default:
            return false;
    }
}

// Intersection members also treat planes as half-spaces: the side behind
// their normal.
bool InsideMember(const ObjRecord& q, const Point& p) {
    const float dx = q.PosX - p.x, dy = p.y + q.PosY, dz = q.PosZ - p.z;
    switch (q.Kind) {
        case KindPlaneY:
        case KindDiscY:
            return (p.y - q.PosY) * q.NormalY > 0.0f;
        case KindPlaneX:
        case KindDiscX:
            return q.NormalX * dx > 0.0f;
        case KindPlaneZ:
        case KindDiscZ:
            return q.NormalZ * dz > 0.0f;
        case KindDiagonal:
            return q.NormalX * dx + q.NormalZ * dz + q.NormalY * dy > 0.0f;
        default:
            return InsideSolid(q, p);
    }
}

// Whether p lies inside any partner of the object's list for `mode`.
bool InsideAnyPartner(int32_t object, int32_t mode, const Point& p) {
    const int32_t count = Exclude.ExcludeCount[mode - 1][object];
    const int32_t* row = Exclude.ExcludeList[mode - 1][object];
    for (int32_t i = 0; i < count && i < ExcludeRowSize; ++i) {
        if (InsideSolid(Scene.ObjTable[row[i]], p)) return true;
    }
    return false;
}

int32_t MemberResult(int32_t object, const Point& p) {
    const int32_t count = Exclude.ExcludeCount[RoleMember - 1][object];
    const int32_t* row = Exclude.ExcludeList[RoleMember - 1][object];
    int32_t result = Scene.ObjTable[object].ExcludeAny == 1 ? 1 : count;
    for (int32_t i = 0; i < count && i < ExcludeRowSize && result != 0; ++i) {
        if (InsideMember(Scene.ObjTable[row[i]], p)) --result;
    }
    return result;
}

}  // namespace

namespace {

// What the partner search reads of the flagged objects in reach, gathered
// once, grouped by ExcludeGroup with the list order kept within each group:
// partners are appended in that order, and a row keeps only the first
// ExcludeRowSize of them.
struct FlaggedTable {
    int32_t object[MaxObjects];
    int32_t group[MaxObjects];
    int32_t mode[MaxObjects];
    float minX[MaxObjects], maxX[MaxObjects], minZ[MaxObjects], maxZ[MaxObjects];
    int32_t count;
};

void GatherFlagged(FlaggedTable& t) {
    int32_t found[MaxObjects];
    int32_t count = 0;
    const int32_t rangeCount = Preselect.RangeObjCount;
    for (int32_t i = 0; i < rangeCount && i < MaxObjects; ++i) {
        const int32_t n = Preselect.RangeObjList[i];
        if (n < 0 || n >= MaxObjects || Scene.ObjTable[n].ExcludeMode == 0) continue;
        found[count++] = n;
        for (int32_t mode = 0; mode < ExcludeModeCount; ++mode) Exclude.ExcludeCount[mode][n] = 0;
    }
    int32_t order[MaxObjects];
    for (int32_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order, order + count, [&](int32_t x, int32_t y) {
        const int32_t gx = Scene.ObjTable[found[x]].ExcludeGroup;
        const int32_t gy = Scene.ObjTable[found[y]].ExcludeGroup;
        return gx != gy ? gx < gy : x < y;
    });
    for (int32_t i = 0; i < count; ++i) {
        const int32_t n = found[order[i]];
        const ObjRecord& o = Scene.ObjTable[n];
        t.object[i] = n, t.group[i] = o.ExcludeGroup, t.mode[i] = o.ExcludeMode;
        t.minX[i] = o.MinX, t.maxX[i] = o.MaxX, t.minZ[i] = o.MinZ, t.maxZ[i] = o.MaxZ;
    }
    t.count = count;
}

// Whether b's partner list of a (by b's mode) can take no more entries, so
// that testing the pair cannot change anything.
bool ListClosed(int32_t a, int32_t mode) {
    if (mode < RoleCutter || mode > RoleMember) return true;
    return Exclude.ExcludeCount[mode - 1][a] >= ExcludeRowSize;
}

bool ExtentsOverlap(const FlaggedTable& t, int32_t i, int32_t j) {
    return Overlap(t.minX[i], t.maxX[i], t.minX[j], t.maxX[j]) &&
           Overlap(t.minZ[i], t.maxZ[i], t.minZ[j], t.maxZ[j]);
}

void TestPartner(const FlaggedTable& t, int32_t i, int32_t j) {
    const int32_t a = t.object[i], b = t.object[j];
    if (b == a || ListClosed(a, t.mode[j])) return;
    if (PartnerAffects(Scene.ObjTable[a], Scene.ObjTable[b])) AddPartner(a, b, t.mode[j]);
}

bool TakesPartners(int32_t mode) {
    return mode >= RoleCutter && mode <= RoleMember;
}

// The overlapping pairs (member, partner) of members first..end-1, sorted by
// member and then partner, so that each member meets its partners in list
// order. The members are swept in order of MinX: a member's sweep ends at
// the first one starting beyond its MaxX. One without a MinX overlaps
// nothing. -1 when the pairs do not fit.
int32_t OverlappingPairs(const FlaggedTable& t, int32_t first, int32_t end) {
    int32_t byMinX[MaxObjects];
    int32_t members = 0;
    for (int32_t k = first; k < end; ++k) {
        if (!std::isnan(t.minX[k])) byMinX[members++] = k;
    }
    std::sort(byMinX, byMinX + members, [&](int32_t x, int32_t y) {
        return t.minX[x] != t.minX[y] ? t.minX[x] < t.minX[y] : x < y;
    });
    ExcludePair* pairs = Exclude.OverlapPairs;
    int32_t count = 0;
    for (int32_t s = 0; s < members; ++s) {
        const int32_t i = byMinX[s];
        for (int32_t e = s + 1; e < members && t.minX[byMinX[e]] <= t.maxX[i]; ++e) {
            const int32_t j = byMinX[e];
            if (!ExtentsOverlap(t, i, j)) continue;
            if (count + 2 > ExcludePairCapacity) return -1;
            if (TakesPartners(t.mode[j])) pairs[count++] = {i, j};
            if (TakesPartners(t.mode[i])) pairs[count++] = {j, i};
        }
    }
    std::sort(pairs, pairs + count, [](const ExcludePair& x, const ExcludePair& y) {
        return x.first != y.first ? x.first < y.first : x.second < y.second;
    });
    return count;
}

// Below this many possible partners in a group, each member simply looks at
// all of them.
constexpr int32_t kSweptPartners = 64;

void ListGroupPartners(const FlaggedTable& t, int32_t first, int32_t end) {
    // Members of a mode no list takes are nobody's partners.
    int32_t partners[MaxObjects];
    int32_t partnerCount = 0;
    for (int32_t k = first; k < end; ++k) {
        if (TakesPartners(t.mode[k])) partners[partnerCount++] = k;
    }
    if (partnerCount == 0) return;
    const int32_t count = partnerCount < kSweptPartners ? -1 : OverlappingPairs(t, first, end);
    if (count >= 0) {
        for (int32_t k = 0; k < count; ++k) {
            TestPartner(t, Exclude.OverlapPairs[k].first, Exclude.OverlapPairs[k].second);
        }
        return;
    }
    for (int32_t i = first; i < end; ++i) {
        for (int32_t n = 0; n < partnerCount; ++n) {
            if (ExtentsOverlap(t, i, partners[n])) TestPartner(t, i, partners[n]);
        }
    }
}

}  // namespace

void SetupExcludeTable() {
    FlaggedTable flagged;
    GatherFlagged(flagged);
    for (int32_t first = 0; first < flagged.count;) {
        int32_t end = first + 1;
        while (end < flagged.count && flagged.group[end] == flagged.group[first]) ++end;
        ListGroupPartners(flagged, first, end);
        first = end;
    }
}

int32_t PointInExcludedObject(int32_t object, float a, float b, float c, float ox, float oy,
                              float oz) {
    if (object < 0 || object >= MaxObjects) return 0;
    const Point p{ox - a, b + oy, oz - c};
    const int32_t mode = Scene.ObjTable[object].ExcludeMode;
    switch (mode) {
        case 0:
            return 0;
        case RoleBody:
            // A body's surface disappears inside a cutter.
            return InsideAnyPartner(object, RoleCutter, p) ? 1 : 0;
        case RoleCutter:
            // A cutter shows only inside a body and outside the other cutters.
            if (!InsideAnyPartner(object, RoleBody, p)) return 1;
            return InsideAnyPartner(object, RoleCutter, p) ? 1 : 0;
        case RoleMember:
            return MemberResult(object, p);
        default:
            return mode;
    }
}
