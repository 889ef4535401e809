/*
 * Brings the scene to one moment in time. AnimateFrame picks two table entries and a blend, then
 * sets the camera, carries objects along their parents' paths and places the lights with their
 * flare spheres. AnimateMeshGroups turns vertex ranges and passes the resulting corners to
 * CheckObjectMoved. For a given frame the mesh pass has to come after AnimateFrame, since it reads
 * anchor positions written there and sets visibility marks that AnimateFrame would reset. Camera,
 * zoom, shake counter and random seed are shared through Motion.
 */
#include "raymoveprimitive.h"

#include <algorithm>
#include <cmath>

#include "EngineGlobals.h"
#include "FrameStages.h"
#include "ViewPyramid.h"

MotionState Motion;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kShakeStep = 0.1f;

// Entry i and its neighbour j of every per-frame table, and the blend m.
struct FrameBlend {
    int32_t i = 0;
    int32_t j = 0;
    float m = 0.0f;
    // Entries 4 and 8 with m = 0.25 give (8 - 4) * 0.25 + 4 = 5; with m = 0 the result is entry i.
    float At(const float* table) const { return (table[j] - table[i]) * m + table[i]; }
};

FrameBlend BlendFor(int32_t frame, float time) {
    FrameBlend b;
    // The entries come from frame alone and only the fraction comes from time, so callers must
    // pass a matching pair. The 64-bit sum keeps frame + 1 from overflowing at the largest
    // int32_t.
    b.i = FrameSlot(frame);
    b.j = FrameSlot(int64_t{frame} + 1);
    if (Config.interpolbetweenkeys != 0) b.m = time - std::floor(time);
    return b;
}

// Unsigned, so the wrap-around is defined.
uint32_t RandomStep(uint32_t seed) {
    return seed * 22'695'477u + 1u;
}

bool HasPath(const ObjRecord& o) {
    // All three tables are required because At indexes them without a null check.
    return o.PathX && o.PathY && o.PathZ;
}

// The parent whose path an object or light follows, or null.
const ObjRecord* MovingParent(const SceneState& s, int32_t parent) {
    // Index 0 counts as no parent, so the object in slot 0 cannot carry anything.
    if (parent <= 0 || parent >= s.ObjCount) return nullptr;
    const ObjRecord& p = s.ObjTable[parent];
    return HasPath(p) ? &p : nullptr;
}

void SetBoxAround(ObjRecord& o, float radius) {
    o.MinX = o.PosX - radius;
    o.MaxX = o.PosX + radius;
    o.MinY = o.PosY - radius;
    o.MaxY = o.PosY + radius;
    o.MinZ = o.PosZ - radius;
    o.MaxZ = o.PosZ + radius;
}

void ShiftBox(ObjRecord& o, float dx, float dy, float dz) {
    o.MinX += dx;
    o.MaxX += dx;
    o.MinY += dy;
    o.MaxY += dy;
    o.MinZ += dz;
    o.MaxZ += dz;
}

// --- Camera ----------------------------------------------------------------

void AnimateCamera(const SceneState& s, const FrameBlend& t) {
    float zoom = t.At(s.ZoomTable);
    if (!(zoom > 0.0f) || !std::isfinite(zoom)) zoom = 1.0f;
    // CurrentZoom starts at 0 and zoom is positive here, so the first camera frame builds the
    // pyramid; later frames rebuild it only when the zoom changes.
    if (zoom != Motion.CurrentZoom) SetupViewPyramid(zoom);
    Motion.CurrentZoom = zoom;

    const CameraPathTables& path = s.CameraPath;
    CameraState& cam = Motion.Camera;
    cam.CamX = t.At(path.X);
    cam.CamY = t.At(path.Y);
    cam.CamZ = t.At(path.Z);
    cam.CamAngle0 = t.At(path.Heading);
    cam.CamAngle1 = t.At(path.Pitch);
    cam.CamAngle2 = t.At(path.Bank);
}

void ShakeCamera(int32_t i) {
    const int32_t entry = FrameSlot(int64_t{RunVars.StartFrame} + i);
    float shake = -1.0f;
    // eff3 first, so eff1 has the last word.
    for (int32_t list = ShakeEffectLists - 1; list >= 0; --list) {
        const int32_t* code = Motion.EffectCode[list];
        const int32_t* param = Motion.EffectParam[list];
        // Each matching list adds to the counter, so two hits in one frame leave its parity, and
        // with it the shake direction, as it was.
        if (!code || !param || code[entry] != ShakeEffectCode) continue;
        shake = static_cast<float>(param[entry]);
        ++Motion.ShakeCounter;
    }
    // A parameter of 20 tilts the pitch by 2 degrees, up or down by parity. A zero or negative
    // parameter still counts as a hit but does not move the camera.
    if (shake > 0.0f) {
        const float direction = Motion.ShakeCounter % 2 == 0 ? -kShakeStep : kShakeStep;
        Motion.Camera.CamAngle1 += shake * direction;
    }
}

// --- Objects ---------------------------------------------------------------

enum class YRule { None, KeepY, NegatedY };

// Spheres, x and z cylinders, ellipsoids and diagonal pieces keep the file's
// y; planes, discs and the y cylinder hold it negated.
YRule MotionYRule(int32_t kind) {
    switch (kind) {
        case KindSphere:
        case KindCylinderZ:
        case KindCylinderX:
        case KindEllipsoid:
        case KindEllipsoidMoved:
        case KindDiagonal:
            return YRule::KeepY;
        case KindPlaneY:
        case KindPlaneX:
        case KindPlaneZ:
        case KindCylinderY:
        case KindDiscY:
        case KindDiscX:
        case KindDiscZ:
            return YRule::NegatedY;
        default:
            // None makes AnimateObjects leave the object's position alone; its visibility has been
            // reset by then.
            return YRule::None;
    }
}

void PlaceObject(ObjRecord& o, float x, float y, float z) {
    // Kept because the ellipsoid and cylinder cases measure the box's half height from the old
    // centre, after PosY has been overwritten.
    const float oldY = o.PosY;
    const float dx = x - o.PosX, dy = y - o.PosY, dz = z - o.PosZ;
    // Must return before the position is stored: MoveObjectPoints works out its own shift from the
    // old position, which would otherwise be zero.
    if (o.Kind == KindDiagonal) {
        MoveObjectPoints(o, x, y, z);
        return;
    }
    o.PosX = x;
    o.PosY = y;
    o.PosZ = z;
    switch (o.Kind) {
        case KindSphere:
            SetBoxAround(o, o.BoundRadius);
            break;
        case KindEllipsoid:
        case KindEllipsoidMoved: {
            // The half height is recovered from the box itself. With old y 1 and MinY -2 it is 3,
            // so a move to y 5 gives a box from 2 to 8.
            const float half = std::fabs(oldY - o.MinY);
            ShiftBox(o, dx, 0.0f, dz);
            o.MinY = y - half;
            o.MaxY = y + half;
            break;
        }
        case KindCylinderZ:
        case KindCylinderX: {
            // The box holds y negated: re-centre it on -y.
            const float half = std::fabs(oldY + o.MinY);
            // y is left out of the shift because the box moves against PosY. With old y 2 and MinY
            // -5 the half height is 3, and a move to y 4 gives -7 to -1, centred on -4.
            ShiftBox(o, dx, 0.0f, dz);
            o.MinY = -(y + half);
            o.MaxY = half - y;
            break;
        }
        case KindCylinderY:
            ShiftBox(o, dx, dy, dz);
            break;
        default:  // planes and discs, whose second box moves along
            ShiftBox(o, dx, dy, dz);
            o.MoveParam0 += dx;
            o.MoveParam1 += dx;
            o.MoveParam2 += dy;
            o.MoveParam3 += dy;
            o.MoveParam4 += dz;
            o.MoveParam5 += dz;
            break;
    }
}

void AnimateObjects(SceneState& s, const FrameBlend& t) {
    for (int32_t obj = 0; obj < s.ObjCount; ++obj) {
        // Starts each frame from the base value, so a mark left by an earlier move does not linger
        // once the object stops.
        s.ObjVisible[obj] = s.ObjVisibleBase[obj];
        ObjRecord& o = s.ObjTable[obj];
        const YRule rule = MotionYRule(o.Kind);
        if (rule == YRule::None) continue;
        const ObjRecord* parent = MovingParent(s, o.Parent);
        if (!parent) continue;
        const float lx = t.At(parent->PathX), ly = t.At(parent->PathY), lz = t.At(parent->PathZ);
        // The object keeps its rest offset from the parent. If the parent goes from y 2 to 5, a
        // KeepY object resting at 1 goes to 4, and a negated one resting at -1 goes to -1 + 2 - 5
        // = -4, the same height with its sign turned.
        const float x = o.RestX - (parent->RestX - lx);
        const float z = o.RestZ - (parent->RestZ - lz);
        const float y =
            rule == YRule::KeepY ? o.RestY - (parent->RestY - ly) : o.RestY + parent->RestY - ly;
        // Has to be compared before PlaceObject overwrites the old position.
        const bool moved = x != o.PosX || y != o.PosY || z != o.PosZ;
        PlaceObject(o, x, y, z);
        if (moved) s.ObjVisible[obj] = 1;
    }
}

// --- Lights ----------------------------------------------------------------

void PlaceFlareSphere(ObjRecord& sphere, const LightRecord& l) {
    sphere.PosX = l.PosX;
    // Lights hold y negated while spheres keep the file's sign, so it is turned here.
    sphere.PosY = -l.PosY;
    sphere.PosZ = l.PosZ;
    SetBoxAround(sphere, sphere.BoundRadius);
    sphere.Glow = l.FlareOpacity;
}

void SizeFlareSphere(ObjRecord& sphere, const LightRecord& l) {
    // Depends on Range, so this runs after the flicker has set the new range; it also replaces the
    // box that PlaceFlareSphere made with the previous radius.
    const float r = l.FlareIntensity * l.Range;
    sphere.BoundRadius = r;
    sphere.InvRadius = SafeInverse(r);
    sphere.InvRadius2 = SafeInverse(r * r);
    sphere.MapScale = SafeDivide(0.5f * 128.0f, r);
    sphere.Radius2 = r * r;
    sphere.VolRadiusFactor = SafeDivide(0.25f, r * r);
    SetBoxAround(sphere, r);
}

void AnimateLights(SceneState& s, const FrameBlend& t, float rangeBoxFactor) {
    for (int32_t index = 0; index < s.LightCount; ++index) {
        LightRecord& l = s.LightTable[index];
        s.LightMovedFlag[index] = 0;
        s.LightRangeChangedFlag[index] = 0;

        // The current position is the fallback: a light whose parent has no path stays where it
        // is.
        float x = l.PosX, y = l.PosY, z = l.PosZ;
        if (l.Parent < 1) {
            x = t.At(l.PathX);
            y = t.At(l.PathY);
            z = t.At(l.PathZ);
        } else if (const ObjRecord* parent = MovingParent(s, l.Parent)) {
            x = l.RestX - (parent->RestX - t.At(parent->PathX));
            z = l.RestZ - (parent->RestZ - t.At(parent->PathZ));
            y = l.RestY + parent->RestY - t.At(parent->PathY);
        }
        const bool moved = x != l.PosX || y != l.PosY || z != l.PosZ;
        l.PosX = x;
        l.PosY = y;
        l.PosZ = z;
        ObjRecord* sphere =
            l.FlareObj >= 0 && l.FlareObj < s.ObjCount ? &s.ObjTable[l.FlareObj] : nullptr;
        if (sphere) PlaceFlareSphere(*sphere, l);

        // Light 0 at entry 1 gets seed 2049, FlickerValue turns that into 21451, and the remainder
        // is 51. A Flicker of 10 then scales the range by 1.51.
        const int32_t seed = t.i + index * 65'536 + t.i * (index + 1) * 2'048;
        Motion.RandomSeed = seed;
        const int32_t r = FlickerValue(seed);
        const float flicker = static_cast<float>((r % 100) * l.Flicker) * 0.001f + 1.0f;
        // The envelope is read at entry i without blending, so the range changes in steps from
        // frame to frame even when positions are interpolated.
        const float range = flicker * l.RangeEnvelope[t.i];
        const bool rangeChanged = range != l.Range;
        const float keep = 1.0f - rangeBoxFactor;
        l.Range = range;
        l.Falloff2 = range * range;
        // With range 10 and a factor of 0.1, RangeBox is 9, Falloff 81 and Falloff2 100.
        l.RangeBox = range * keep;
        l.Falloff = range * range * (keep * keep);
        l.InvRange2 = SafeInverse(range * range);
        if (sphere) SizeFlareSphere(*sphere, l);

        s.LightMovedFlag[index] = moved ? 1 : 0;
        s.LightRangeChangedFlag[index] = rangeChanged ? 1 : 0;
    }
}

// --- Meshes ----------------------------------------------------------------

void UpdatePolygonShape(ObjRecord& o, int32_t count) {
    o.MinX = o.MaxX = o.CornerX[0];
    o.MinY = o.MaxY = o.CornerY[0];
    o.MinZ = o.MaxZ = o.CornerZ[0];
    for (int k = 1; k < 4; ++k) {
        o.MinX = std::min(o.MinX, o.CornerX[k]);
        o.MaxX = std::max(o.MaxX, o.CornerX[k]);
        o.MinY = std::min(o.MinY, o.CornerY[k]);
        o.MaxY = std::max(o.MaxY, o.CornerY[k]);
        o.MinZ = std::min(o.MinZ, o.CornerZ[k]);
        o.MaxZ = std::max(o.MaxZ, o.CornerZ[k]);
    }
    CalcPolygonNormal(o);
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    // Averages only the real corners. A mesh triangle repeats its third corner in slot 3, so x
    // values 0, 3, 6, 6 must give 9 / 3 = 3, not 15 / 4. The box and radius loops can run over all
    // four, as a repeated corner changes neither.
    for (int k = 0; k < count; ++k) {
        sx += o.CornerX[k];
        sy += o.CornerY[k];
        sz += o.CornerZ[k];
    }
    const auto n = static_cast<float>(count);
    o.PosX = sx / n;
    o.PosY = sy / n;
    o.PosZ = sz / n;
    float largest = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const float dx = o.CornerX[k] - o.PosX, dy = o.CornerY[k] - o.PosY,
                    dz = o.CornerZ[k] - o.PosZ;
        largest = std::max(largest, dx * dx + dy * dy + dz * dz);
    }
    o.Radius2 = largest;
    o.BoundRadius = std::sqrt(largest);
    if (count == 4) {
        CalcQuadProjection(o);
    } else {
        CalcPolygonProjection(o);
    }
}

void AnimateMeshGroup(SceneState& s, const MeshGroup& g, float time) {
    // Angles are computed from time and applied to the unturned coordinates, so rounding errors do
    // not add up over frames. The Rot values must be ready before the faces below read them.
    RotatePoints(s, time * g.RateH + g.BaseAngleH, time * g.RateP + g.BaseAngleP,
                 time * g.RateB + g.BaseAngleB, g.FirstVertex, g.EndVertex);
    Point3 origin{g.BasePosX, g.BasePosY, g.BasePosZ};
    // A valid anchor replaces the base position; the two are not added.
    if (g.AnchorObj >= 0 && g.AnchorObj < s.ObjCount) {
        const ObjRecord& anchor = s.ObjTable[g.AnchorObj];
        origin = {anchor.PosX, anchor.PosY, anchor.PosZ};
    }
    const int32_t first = std::max(g.FirstObj, 0);
    const int32_t end = std::min(g.EndObj, s.ObjCount);
    for (int32_t obj = first; obj < end; ++obj) {
        // Objects and faces run in step: with FirstObj 10 and FirstFace 40, object 12 takes face
        // 42. Counting from g.FirstObj, not the clamped start, keeps the pairing when the range is
        // cut.
        const int64_t face = int64_t{g.FirstFace} + (obj - g.FirstObj);
        if (face < 0 || face >= MaxMeshFaces) break;
        const MeshFace& f = s.MeshFaceTable[face];
        Point3 corners[4];
        bool valid = true;
        for (int k = 0; k < 4; ++k) {
            // A bad vertex index skips the whole face, leaving the object's corners and visibility
            // unchanged.
            if (f.V[k] >= MaxMeshVertices) valid = false;
            if (!valid) break;
            const MeshVertex& v = s.MeshVertexTable[f.V[k]];
            corners[k] = {origin.x + v.RotX, origin.y + v.RotY, origin.z + v.RotZ};
        }
        if (valid) CheckObjectMoved(s, obj, corners, f.V[2] == f.V[3] ? 3 : 4);
    }
}

}  // namespace

void ResetMotionState() {
    // Also drops the effect timelines, so there is no shake until they are set again, and clears
    // the zoom, so the next camera frame rebuilds the pyramid.
    Motion = MotionState{};
}

void AnimateFrame(SceneState& s, int32_t frame, int32_t cameraFlag, float rangeBoxFactor,
                  float time) {
    const FrameBlend t = BlendFor(frame, time);
    if (cameraFlag != 0 && Config.editor == 0) {
        AnimateCamera(s, t);
        // AnimateCamera has just rewritten the pitch from its table, so the shake is an offset for
        // this frame and does not pile up.
        if (Config.demoeffects != 0) ShakeCamera(t.i);
    }
    AnimateObjects(s, t);
    // Runs after the objects so that a flare sphere ends up at its light, even if AnimateObjects
    // moved it along a parent.
    AnimateLights(s, t, rangeBoxFactor);
}

void AnimateFrame(int32_t frame, int32_t cameraFlag, float rangeBoxFactor, float time) {
    AnimateFrame(Scene, frame, cameraFlag, rangeBoxFactor, time);
}

void AnimateMeshGroups(SceneState& s, float time) {
    const int32_t count = std::clamp(s.MeshGroupCount, 0, MaxMeshGroups);
    for (int32_t g = 0; g < count; ++g) AnimateMeshGroup(s, s.MeshGroups[g], time);
}

void AnimateMeshGroups(float time) {
    AnimateMeshGroups(Scene, time);
}

void SetCameraValues(float x, float y, float z, float heading, float pitch, float bank) {
    // These values last until AnimateFrame next runs its camera step, which overwrites all six.
    CameraState& cam = Motion.Camera;
    cam.CamX = x;
    cam.CamY = y;
    cam.CamZ = z;
    cam.CamAngle0 = heading;
    cam.CamAngle1 = pitch;
    cam.CamAngle2 = bank;
}

int32_t NextRandom() {
    const uint32_t next = RandomStep(static_cast<uint32_t>(Motion.RandomSeed));
    Motion.RandomSeed = static_cast<int32_t>(next);
    return Motion.RandomSeed >> 16;
}

// The flicker of a frame depends only on the frame and the light, not on how
// many frames were drawn before it, so every run shows the same ranges.
int32_t FlickerValue(int32_t seed) {
    return static_cast<int32_t>((RandomStep(static_cast<uint32_t>(seed)) >> 16) & 0x7FFFu);
}

void RotatePoints(SceneState& s, float heading, float pitch, float bank, int32_t first,
                  int32_t end) {
    const float h = heading * kDegreesToRadians, p = pitch * kDegreesToRadians,
                b = bank * kDegreesToRadians;
    const float sH = std::sin(h), cH = std::cos(h);
    const float sP = std::sin(p), cP = std::cos(p);
    const float sB = std::sin(b), cB = std::cos(b);
    // Angles of 0 do not give the identity: yy is then -1, so (1, 2, 3) becomes (1, -2, 3), with y
    // negated.
    const float xx = cB * cP, xy = sB * cH + sP * sH * cB, xz = sP * cH * cB - sB * sH;
    const float yx = sB * cP, yy = sP * sH * sB - cB * cH, yz = cB * sH + sP * cH * sB;
    const float zx = sP, zy = cP * sH, zz = cP * cH;
    first = std::max(first, 0);
    end = std::min(end, MaxMeshVertices);
    for (int32_t i = first; i < end; ++i) {
        MeshVertex& v = s.MeshVertexTable[i];
        v.RotX = v.X * xx + v.Y * xy - v.Z * xz;
        v.RotY = v.X * yx + v.Y * yy - v.Z * yz;
        v.RotZ = v.X * zx - v.Y * zy + v.Z * zz;
    }
}

void CheckObjectMoved(SceneState& s, int32_t obj, const Point3 corners[4], int32_t count) {
    if (obj < 0 || obj >= MaxObjects) return;
    ObjRecord& o = s.ObjTable[obj];
    bool changed = false;
    for (int k = 0; k < 4; ++k) {
        // Every corner is stored even after a difference is found, so the next call compares
        // against a complete set.
        changed |= o.CornerX[k] != corners[k].x || o.CornerY[k] != corners[k].y ||
                   o.CornerZ[k] != corners[k].z;
        o.CornerX[k] = corners[k].x;
        o.CornerY[k] = corners[k].y;
        o.CornerZ[k] = corners[k].z;
    }
    if (!changed) {
        s.ObjVisible[obj] = 0;
        return;
    }
    s.ObjVisible[obj] = 1;
    UpdatePolygonShape(o, count == 3 ? 3 : 4);
}

void MoveObjectPoints(ObjRecord& o, float x, float y, float z) {
    // The shift is taken from the old centre. Since the centre is rederived from the box below, it
    // lands on the target, within rounding, only if it was the box's middle before.
    const float dx = x - o.PosX, dy = y - o.PosY, dz = z - o.PosZ;
    for (int k = 0; k < 4; ++k) {
        o.CornerX[k] += dx;
        o.CornerY[k] += dy;
        o.CornerZ[k] += dz;
    }
    CalcPolygonNormal(o);
    o.MinX = std::min({o.CornerX[0], o.CornerX[1], o.CornerX[2], o.CornerX[3]});
    o.MaxX = std::max({o.CornerX[0], o.CornerX[1], o.CornerX[2], o.CornerX[3]});
    o.MinY = std::min({o.CornerY[0], o.CornerY[1], o.CornerY[2], o.CornerY[3]});
    o.MaxY = std::max({o.CornerY[0], o.CornerY[1], o.CornerY[2], o.CornerY[3]});
    o.MinZ = std::min({o.CornerZ[0], o.CornerZ[1], o.CornerZ[2], o.CornerZ[3]});
    o.MaxZ = std::max({o.CornerZ[0], o.CornerZ[1], o.CornerZ[2], o.CornerZ[3]});
    o.PosX = (o.MinX + o.MaxX) * 0.5f;
    o.PosY = (o.MinY + o.MaxY) * 0.5f;
    o.PosZ = (o.MinZ + o.MaxZ) * 0.5f;
    const float ex = o.MaxX - o.MinX, ey = o.MaxY - o.MinY, ez = o.MaxZ - o.MinZ;
    // Half the box diagonal, so a 3 x 4 x 0 box gives 2.5; UpdatePolygonShape instead uses the
    // distance to the farthest corner.
    o.BoundRadius = 0.5f * std::sqrt(ex * ex + ey * ey + ez * ez);
    o.Radius2 = o.BoundRadius * o.BoundRadius;
}
