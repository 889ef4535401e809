#include "raybool.h"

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

void SetupExcludeTable() {
    int32_t flagged[MaxObjects];
    int32_t flaggedCount = 0;
    const int32_t rangeCount = Preselect.RangeObjCount;
    for (int32_t i = 0; i < rangeCount && i < MaxObjects; ++i) {
        const int32_t n = Preselect.RangeObjList[i];
        if (n < 0 || n >= MaxObjects || Scene.ObjTable[n].ExcludeMode == 0) continue;
        flagged[flaggedCount++] = n;
        for (int32_t mode = 0; mode < ExcludeModeCount; ++mode) Exclude.ExcludeCount[mode][n] = 0;
    }
    for (int32_t i = 0; i < flaggedCount; ++i) {
        const int32_t a = flagged[i];
        const ObjRecord& oa = Scene.ObjTable[a];
        for (int32_t j = 0; j < flaggedCount; ++j) {
            const int32_t b = flagged[j];
            const ObjRecord& ob = Scene.ObjTable[b];
            if (b == a || ob.ExcludeGroup != oa.ExcludeGroup) continue;
            if (!Overlap(oa.MinX, oa.MaxX, ob.MinX, ob.MaxX) ||
                !Overlap(oa.MinZ, oa.MaxZ, ob.MinZ, ob.MaxZ)) {
                continue;
            }
            if (PartnerAffects(oa, ob)) AddPartner(a, b, ob.ExcludeMode);
        }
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
