// Light selection: which lights reach the view this frame, and per object in
// reach which lights light it, which it may shadow and where on the screen
// that shadow can fall. Also the light sample boxes and the view pyramids of
// the plane and polygon objects that the view predicates read.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Config.h"
#include "PreselectGeometry.h"
#include "checkviewplane.h"
#include "raymath.h"
#include "raypreselect.h"

using namespace preselect;

namespace {

constexpr float kBoxStart = 1e8f;
constexpr float kLightReachRange = 10.0f;
constexpr float kCosLimit = 0.7071067f;
constexpr int32_t kNodeGroupMinimum = 256;
constexpr int32_t kInView = 1;
constexpr int32_t kMirrorBit = 2;

// --- Light sample boxes -----------------------------------------------------

struct Box6 {
    float minX = kBoxStart, minY = kBoxStart, minZ = kBoxStart;
    float maxX = -kBoxStart, maxY = -kBoxStart, maxZ = -kBoxStart;
    void Grow(float x, float y, float z) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
    }
};

// A node in the camera's y orientation (the negated light y).
void GrowByNode(Box6& box, const LightRecord& l, int32_t i) {
    box.Grow(l.PosX + l.NodeX[i], -(l.PosY + l.NodeY[i]), l.PosZ + l.NodeZ[i]);
}

// Each maximal run of nodes with the same NodeOrder forms a group; every node
// of a group carries the group's box.
void SetupNodeGroupBoxes(LightRecord& l, int32_t nodes) {
    int32_t start = 0;
    while (start < nodes) {
        int32_t end = start + 1;
        while (end < nodes && l.NodeOrder[end] == l.NodeOrder[start]) ++end;
        Box6 box;
        for (int32_t i = start; i < end; ++i) GrowByNode(box, l, i);
        for (int32_t i = start; i < end; ++i) {
            l.NodeBox[0][i] = box.minX, l.NodeBox[1][i] = box.maxX;
            l.NodeBox[2][i] = box.minY, l.NodeBox[3][i] = box.maxY;
            l.NodeBox[4][i] = box.minZ, l.NodeBox[5][i] = box.maxZ;
        }
        start = end;
    }
}

// --- View pyramids ----------------------------------------------------------

// Planes through the camera along the four edges c1..c4; reversed order turns
// every normal round.
void StorePyramid(ObjRecord& o, const Point c[4], bool forward) {
    for (int32_t k = 0; k < 4; ++k) {
        const Point n = forward ? Cross(c[k], c[(k + 1) & 3]) : Cross(c[(k + 1) & 3], c[k]);
        o.ViewPyramidPlanes[0][k] = n.x;
        o.ViewPyramidPlanes[1][k] = n.y;
        o.ViewPyramidPlanes[2][k] = n.z;
    }
}

void SetupPyramid(ObjRecord& o, const Camera& cam) {
    // Plane corners hold y negated; polygon corners keep the file's y.
    const auto plane = [&cam](float x, float y, float z) {
        return Point{x - cam.x, cam.y - y, z - cam.z};
    };
    Point c[4];
    const float side = CameraSideSign(o, cam);
    switch (o.Kind) {
        case KindPlaneZ:
        case KindDiscZ:
            if (o.NormalZ == 0.0f) return;
            c[0] = plane(o.MinX, o.MinY, o.MinZ), c[1] = plane(o.MaxX, o.MinY, o.MinZ);
            c[2] = plane(o.MaxX, o.MaxY, o.MinZ), c[3] = plane(o.MinX, o.MaxY, o.MinZ);
            StorePyramid(o, c, side * o.NormalZ < 0.0f);
            return;
        case KindPlaneX:
        case KindDiscX:
            if (o.NormalX == 0.0f) return;
            c[0] = plane(o.MinX, o.MinY, o.MinZ), c[1] = plane(o.MinX, o.MinY, o.MaxZ);
            c[2] = plane(o.MinX, o.MaxY, o.MaxZ), c[3] = plane(o.MinX, o.MaxY, o.MinZ);
            StorePyramid(o, c, side * o.NormalX > 0.0f);
            return;
        case KindPlaneY:
        case KindDiscY:
            if (o.NormalY == 0.0f) return;
            c[0] = plane(o.MinX, o.MinY, o.MinZ), c[1] = plane(o.MaxX, o.MinY, o.MinZ);
            c[2] = plane(o.MaxX, o.MinY, o.MaxZ), c[3] = plane(o.MinX, o.MinY, o.MaxZ);
            StorePyramid(o, c, side * o.NormalY < 0.0f);
            return;
        case KindTriangle:
        case KindDiagonal:
        case KindQuad:
            for (int32_t k = 0; k < 4; ++k) {
                c[k] = {o.CornerX[k] - cam.x, cam.y + o.CornerY[k], o.CornerZ[k] - cam.z};
            }
            StorePyramid(o, c, true);
            return;
        default:
            return;
    }
}

// --- Light selection --------------------------------------------------------

// The reach step of a light: -1 when out of reach (nothing is recorded);
// otherwise the light enters FrameLightList and the result is its view bit
// plus the mirror bit.
int32_t SelectLight(float reachFactor, int32_t light, int32_t mirrorFlag) {
    PreselectState& p = Preselect;
    const LightRecord& l = Scene.LightTable[light];
    const Camera c = CurrentCamera();
    const float d2 = Square(l.PosX - c.x) + Square(l.PosY - c.y) + Square(l.PosZ - c.z);
    const float d = std::sqrt(d2);
    if ((1.0f - reachFactor) * l.Range + FrameVars.ViewRange <= d ||
        !(l.Range > kLightReachRange)) {
        return -1;
    }
    if (p.FrameLightCount < MaxLights) p.FrameLightList[p.FrameLightCount++] = light;
    int32_t v = kInView;
    if (!(d2 <= l.Falloff2)) {
        v = (CheckLightBoxInView(light) == 1 && CheckLightRangeInView(light) == 1) ? kInView : 0;
    }
    if (v != 0 && CheckLightNotHidden(light, p.PlaneOccluderList, p.PlaneOccluderCount,
                                      &p.LightHiddenCount) == 0) {
        v = 0;
    }
    if (mirrorFlag != 0) v += kMirrorBit;
    return v;
}

// The seven tests of a box-like object: half extents, half face diagonals
// and the bounding radius, each widened by the light's reach.
bool BoxReached(const ObjRecord& o, const Point& d, float range, float radius) {
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    return ax <= o.AxisScaleX + range && ay <= o.AxisScaleY + range && az <= o.AxisScaleZ + range &&
           std::sqrt(d.x * d.x + d.y * d.y) <= o.AxisScale2X + range &&
           std::sqrt(d.x * d.x + d.z * d.z) <= o.AxisScale2Y + range &&
           std::sqrt(d.y * d.y + d.z * d.z) <= o.AxisScale2Z + range &&
           std::sqrt(Length2(d)) <= radius + range;
}

// A point light behind the polygon's face (an area light may reach round it).
bool LightBehindPolygon(const ObjRecord& o, const LightRecord& l) {
    const Point sum{l.PosX - o.PosX, l.PosY + o.PosY, l.PosZ - o.PosZ};
    return l.NodeCount <= 1 && o.NormalZ * sum.z + o.NormalX * sum.x - o.NormalY * sum.y < 0.0f;
}

// The light's box lies wholly behind the plane's lit side. A two-sided plane
// is lit from either side.
bool LightBehindPlaneOfGroup(const ObjRecord& o, int32_t group, const LightRecord& l) {
    if (o.TwoSided != 0) return false;
    const float* b = l.Box;
    switch (group) {
        case 2:
            return (o.NormalY < 0.0f && -b[1] <= o.PosY) || (o.NormalY > 0.0f && o.PosY <= -b[4]);
        case 3:
            return (o.NormalX > 0.0f && o.PosX > b[3]) || (o.NormalX < 0.0f && b[0] > o.PosX);
        case 4:
            return (o.NormalZ > 0.0f && b[5] < o.PosZ) || (o.NormalZ < 0.0f && o.PosZ < b[2]);
        default:
            return false;
    }
}

// The cosine below which a round object counts as outside the view cone
// for a light: that of the light's own direction, at most 45 degrees.
float ViewConeLimit(const LightRecord& l, const Point& view, const Camera& c) {
    const Vec3f toLight{l.PosX - c.x, c.y - l.PosY, l.PosZ - c.z};
    return std::min(VectorCosAngle(Vec3f{view.x, view.y, view.z}, toLight), kCosLimit);
}

// A round object that lies wholly outside the view cone while the light lies
// well inside it casts no shadow onto a direct hit.
bool RoundOutOfViewCone(const ObjRecord& o, float radius, float limit, const Point& view,
                        const Camera& c) {
    const Vec3f v{view.x, view.y, view.z};
    const Point m{o.PosX - c.x, c.y + o.PosY, o.PosZ - c.z};
    const Point points[7] = {m,
                             {m.x + radius, m.y, m.z},
                             {m.x - radius, m.y, m.z},
                             {m.x, m.y + radius, m.z},
                             {m.x, m.y - radius, m.z},
                             {m.x, m.y, m.z + radius},
                             {m.x, m.y, m.z - radius}};
    for (const Point& p : points) {
        if (!(VectorCosAngle(v, Vec3f{p.x, p.y, p.z}) < limit)) return false;
    }
    return true;
}

enum class Reach { None, Reached, ReachedNoDirectShadow };

Reach LightReachesObject(const ObjRecord& o, int32_t group, const LightRecord& l, float coneLimit,
                         const Point& view, const Camera& c) {
    const float range = l.RangeBox;
    const Point sum{l.PosX - o.PosX, l.PosY + o.PosY, l.PosZ - o.PosZ};
    switch (group) {
        case 1:
        case 10: {
            if (group == 1 && o.VolSphereFlag == 0) return Reach::None;
            const float radius = group == 1 ? o.BoundRadius : o.ShapeParam2;
            if (!(Length2(sum) <= Square(radius + range))) return Reach::None;
            return RoundOutOfViewCone(o, radius, coneLimit, view, c) ? Reach::ReachedNoDirectShadow
                                                                     : Reach::Reached;
        }
        case 2:
        case 3:
        case 4: {
            if (LightBehindPlaneOfGroup(o, group, l)) return Reach::None;
            const Point d{l.PosX - o.PosX, l.PosY - o.PosY, l.PosZ - o.PosZ};
            return BoxReached(o, d, range, o.BoundRadius) ? Reach::Reached : Reach::None;
        }
        case 5: {
            const Point d{sum.x, o.Kind == KindCylinderY ? l.PosY - o.PosY : sum.y, sum.z};
            return BoxReached(o, d, range, o.ShapeParam2) ? Reach::Reached : Reach::None;
        }
        case 15: {
            if (LightBehindPolygon(o, l)) return Reach::None;
            return Length2(sum) <= Square(o.BoundRadius + range) ? Reach::Reached : Reach::None;
        }
        default:
            return Reach::None;
    }
}

// The light-relative terms the point-light and radiosity shadow tests read.
LightObjRelTerms RelativeTerms(const ObjRecord& o, int32_t group, const LightRecord& l) {
    LightObjRelTerms t{};
    t.Rx = l.PosX - o.PosX, t.Ry = l.PosY + o.PosY, t.Rz = l.PosZ - o.PosZ;
    const float sx = t.Rx * t.Rx, sy = t.Ry * t.Ry, sz = t.Rz * t.Rz;
    t.Sx = sx, t.Sy = sy, t.Sz = sz;
    if (group == 5) {
        t.Sx = o.Radius2 - sx, t.Sy = o.Radius2 - sy, t.Sz = o.Radius2 - sz;
    } else if (group == 10) {
        const float ax = o.AxisScaleX, ay = o.AxisScaleY, az = o.AxisScaleZ;
        t.Rx *= ax, t.Ry *= ay, t.Rz *= az;
        t.Sx = (o.Radius2 - ay * sy - az * sz) * ax;
        t.Sy = (o.Radius2 - ax * sx - az * sz) * ay;
        t.Sz = (o.Radius2 - ax * sx - ay * sy) * az;
    } else if (group == 15) {
        t.Rx = o.PolyNormX * t.Rx + o.PolyNormY * t.Ry + o.PolyNormZ * t.Rz;
    }
    return t;
}

void GrowShadowReach(ObjRecord& o, const LightRecord& l) {
    const int32_t kind = KindIndex(o.Kind);
    o.ShaRange1 = std::max(o.ShaRange1, l.RangeBox);
    const float r = (kind >= 5 && kind <= 7) ? o.ShapeParam2 : o.BoundRadius;
    const float dy = o.PosY * KindShaYSign[kind] + l.PosY;
    const float e =
        l.RangeBox - std::sqrt(Square(l.PosX - o.PosX) + dy * dy + Square(l.PosZ - o.PosZ));
    o.ShaRange0 = std::max(o.ShaRange0, e > 0.0f ? r + e : r);
    const float* b = l.Box;
    o.ShaBox[0] = std::min(o.ShaBox[0], b[0]);
    o.ShaBox[1] = std::max(o.ShaBox[1], b[3]);
    o.ShaBox[2] = std::min(o.ShaBox[2], b[1]);
    o.ShaBox[3] = std::max(o.ShaBox[3], b[4]);
    o.ShaBox[4] = std::min(o.ShaBox[4], b[2]);
    o.ShaBox[5] = std::max(o.ShaBox[5], b[5]);
}

// Clears a direct-hit shadow that cannot reach the view.
int32_t ShadowViewTest(int32_t object, int32_t light, int32_t flags) {
    if (CheckObjectInView(object) == 1) return flags;
    const bool lightInView = CheckLightSamplesInView(light) == 1;
    if (Scene.LightTable[light].NodeCount < 2) {
        if (lightInView || CheckObjectShadowInView(object, light) == 0) return 0;
        return flags;
    }
    return lightInView ? 0 : flags;
}

// The screen area the object's shadow can cover: from the object's own span
// wherever the light lies beyond that edge, else to the screen edge. The
// light is tested against the screen plane just outside the span (which the
// object lies wholly beyond): one between the object's edge and the span's
// plane would throw the shadow past the span by up to a column or row.
void SetupShadowLineRange(int32_t object, int32_t light, int32_t width, int32_t height) {
    PreselectState& p = Preselect;
    ViewPlaneState& v = ViewPlane;
    ObjLineRange& r = p.LightObjLineRange[light][object];
    r = {0, width, 0, height};
    if (v.ObjColumnSpanValid[object] == 0) CalcObjectScreenSpan(object, width, ScreenAxisColumns);
    if (v.ObjRowSpanValid[object] == 0) CalcObjectScreenSpan(object, height, ScreenAxisRows);
    const ScreenSpan columns = v.ObjColumnSpan[object];
    const ScreenSpan rows = v.ObjRowSpan[object];
    const float stepX = FrameVars.ScreenStepX, stepY = FrameVars.ScreenStepY;
    const auto at = [](int32_t index, float step) { return static_cast<float>(index) * step; };
    if (CheckLightSideOfEdgePlane(light, 2, 0, at(columns.First - 1, stepX), 0)) {
        r.FirstColumn = columns.First;
    }
    if (CheckLightSideOfEdgePlane(light, 0, 2, at(columns.Last + 1, stepX), 1)) {
        r.LastColumn = columns.Last;
    }
    if (CheckLightSideOfEdgePlane(light, 4, 6, at(rows.First - 1, stepY), 0)) {
        r.FirstRow = rows.First;
    }
    if (CheckLightSideOfEdgePlane(light, 6, 4, at(rows.Last + 1, stepY), 1)) {
        r.LastRow = rows.Last;
    }
    if (r.FirstColumn >= width || r.LastColumn < 0 || r.FirstRow >= height || r.LastRow < 0) {
        p.LightObjShaFlags[light][object] &= ShaFlagsOffScreen;
    }
}

void AppendLight(int32_t* list, int32_t& count, int32_t light) {
    if (count < MaxLights) list[count++] = light;
}

// A light in reach of the view, with what its objects' tests share.
struct SelectedLight {
    int32_t light;
    int32_t v;  // view bit and mirror bit
    float coneLimit;
};

void SelectLightForObject(int32_t i, ObjRecord& o, const SelectedLight& s, int32_t width,
                          int32_t height, const Point& view, const Camera& c) {
    PreselectState& p = Preselect;
    const int32_t light = s.light;
    const LightRecord& l = Scene.LightTable[light];
    int32_t& flags = p.LightObjShaFlags[light][i];
    int32_t& mirrFlags = p.LightObjMirrShaFlags[light][i];
    if (o.UnseenByCamera != 0 || o.Kind == KindAnchor) {
        flags = mirrFlags = 0;
        return;
    }
    flags = mirrFlags = o.RadioSource != 0 ? ShaFlagsAll : 0;
    const int32_t group = LightKindGroup[KindIndex(o.Kind)];
    const Reach reach = LightReachesObject(o, group, l, s.coneLimit, view, c);
    if (reach == Reach::ReachedNoDirectShadow) flags = 0;
    if (reach == Reach::None || o.RadioSource == 0 || l.ShadowType == 0) {
        flags = mirrFlags = 0;
    }
    if (reach == Reach::None) return;
    // Always refreshed: the terms of an object and a light that both stay
    // still would otherwise never be written at all.
    p.LightObjRel[light][i] = RelativeTerms(o, group, l);
    AppendLight(p.MirrObjLightList[i], p.MirrObjLightCount[i], light);
    GrowShadowReach(o, l);
    if ((s.v & kInView) != 0 && flags != 0 && Config.checkpyramidsha != 0) {
        flags = ShadowViewTest(i, light, flags);
    }
    if (flags != 0) SetupShadowLineRange(i, light, width, height);
    if ((s.v & kInView) != 0) AppendLight(p.ObjLightList[i], p.ObjLightCount[i], light);
}

bool ShadowSituationKept(const ObjRecord& o) {
    for (int32_t k = 0; k < 6; ++k) {
        if (o.ShaBox2[k] != o.ShaBox[k]) return false;
    }
    return o.ShaRange2 >= o.ShaRange0 && o.ShaRange3 >= o.ShaRange1 &&
           o.ShaRange2 - o.ShaRange0 <= 0.1f * o.ShaRange2 &&
           o.ShaRange3 - o.ShaRange1 <= 0.1f * o.ShaRange3;
}

}  // namespace

void SetupLightSampleBoxes() {
    for (int32_t n = 0; n < LightCount(); ++n) {
        LightRecord& l = Scene.LightTable[n];
        const int32_t nodes = NodeCount(l);
        Box6 box;
        if (l.NodeCount < 2) {
            box.Grow(l.PosX, -l.PosY, l.PosZ);
        } else {
            for (int32_t i = 0; i < nodes; ++i) GrowByNode(box, l, i);
        }
        l.Box[0] = box.minX, l.Box[1] = box.minY, l.Box[2] = box.minZ;
        l.Box[3] = box.maxX, l.Box[4] = box.maxY, l.Box[5] = box.maxZ;
        if (l.NodeCount >= kNodeGroupMinimum) SetupNodeGroupBoxes(l, nodes);
    }
}

void SetupBspViewPyramidPositions() {
    const PreselectState& p = Preselect;
    const Camera c = CurrentCamera();
    for (int32_t n = 0; n < p.RangeObjCount; ++n) {
        ObjRecord& o = Scene.ObjTable[p.RangeObjList[n]];
        if (o.BspCandidate != 0 || o.Reflect != 0) SetupPyramid(o, c);
    }
}

void LightSelectInit() {
    PreselectState& p = Preselect;
    for (int32_t n = 0; n < p.RangeObjCount; ++n) {
        const int32_t i = p.RangeObjList[n];
        ObjRecord& o = Scene.ObjTable[i];
        std::memcpy(o.ShaBox2, o.ShaBox, sizeof o.ShaBox);
        o.ShaBox[0] = o.ShaBox[2] = o.ShaBox[4] = kBoxStart;
        o.ShaBox[1] = o.ShaBox[3] = o.ShaBox[5] = -kBoxStart;
        o.ShaRange2 = o.ShaRange0;
        o.ShaRange3 = o.ShaRange1;
        o.ShaRange0 = o.ShaRange1 = 0.0f;
        p.ObjLightCount[i] = 0;
        p.MirrObjLightCount[i] = 0;
    }
    p.LightHiddenCount = 0;
}

void LightSelectShadows(float reach, int32_t mirrorFlag, int32_t width, int32_t height, float vx,
                        float vy, float vz) {
    PreselectState& p = Preselect;
    p.FrameLightCount = 0;
    const Point view{vx, vy, vz};
    const Camera c = CurrentCamera();
    SelectedLight selected[MaxLights];
    int32_t selectedCount = 0;
    for (int32_t light = 0; light < LightCount(); ++light) {
        LightRecord& l = Scene.LightTable[light];
        const int32_t flare = l.FlareObj;
        l.Active = (flare >= 0 && flare < ObjectCount() && Scene.ObjTable[flare].GlowTex >= 1);
        const int32_t v = SelectLight(reach, light, mirrorFlag);
        // Out of reach or neither in view nor mirrored: last frame's flags stay.
        if (v > 0) selected[selectedCount++] = {light, v, ViewConeLimit(l, view, c)};
    }
    // Object by object, each with every selected light in light order: the
    // same lists as light by light, with each record read once.
    for (int32_t n = 0; n < p.RangeObjCount; ++n) {
        const int32_t i = p.RangeObjList[n];
        ObjRecord& o = Scene.ObjTable[i];
        for (int32_t k = 0; k < selectedCount; ++k) {
            SelectLightForObject(i, o, selected[k], width, height, view, c);
        }
        Scene.ObjShaChanged[i] = ShadowSituationKept(o) ? 0 : 1;
    }
}

bool LightBehindSurface(const ObjRecord& o, const LightRecord& light) {
    const int32_t group = LightKindGroup[KindIndex(o.Kind)];
    return group == 15 ? LightBehindPolygon(o, light) : LightBehindPlaneOfGroup(o, group, light);
}

int32_t CheckLightRange(float reach, int32_t light, int32_t flag) {
    if (!ValidLight(light)) return 0;
    const int32_t v = SelectLight(reach, light, flag);
    return v < 0 ? 0 : v;
}

void InitObjOkTable() {
    PreselectState& p = Preselect;
    std::memset(p.ObjOk, 1, static_cast<size_t>(ObjectCount()));
    // The stage takes no width; it is the one the frame driver set the column
    // step from.
    const float step = FrameVars.ScreenStepX;
    const int32_t width = step > 0.0f ? std::clamp(RoundToInt(1.0f / step), 0, kMaxScreenWidth) : 0;
    for (int32_t i = 0; i < width; ++i) {
        p.ObjOkLineStarts[i] = static_cast<float>(i) * static_cast<float>(width);
    }
}
