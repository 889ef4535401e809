/*
 * Works out texture coordinates, normals and reflected directions for traced hits, and tints light
 * by a texture. CalcTextureAdd prepares offsets that CalcObjectMapping needs for plane and
 * diagonal kinds, so it has to run before tracing uses them. CalcObjectMapping stores u and v in
 * the current sample record, and RayCalcSurfaceColor, given the same word, reads them back for a
 * texture bump. Its normal and reflection go into Surface, where RayPerturbNormal picks up the
 * reflection to bend the ray. RayBumpNormal leaves Surface alone and turns RayVars.RayDir
 * directly, while AddTexelColor adds to HitLight.LightSum.
 */
#include "raymappinglight.h"

#include <cmath>

#include "FrameValues.h"
#include "ObjectBuilders.h"
#include "RayCalclight.h"
#include "RayIntersect.h"
#include "RenderBuffers.h"
#include "SceneState.h"
#include "TexelLookup.h"
#include "raypreselect.h"
#include "rayrender.h"

SurfaceState Surface;

void ResetSurfaceState() {
    Surface = SurfaceState{};
}

namespace {

// 64 / pi: one full turn of a sphere spans 128 texels.
constexpr float kTexelsPerRadian = 20.37183272f;
constexpr float kFixedOne = 65536.0f;
constexpr float kSphereRowCentre = 64.0f;
constexpr float kBumpStep = 0.01f;
constexpr float kDefaultBumpCell = 1000.0f;

bool ValidObject(int32_t n) {
    return n >= 0 && n < MaxObjects;
}

float Dot(const Vec3f& a, const Vec3f& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A zero vector, or one containing NaN, fails the test and comes back unchanged, so callers cannot
// count on unit length for such input.
[[gnu::always_inline]] inline Vec3f Normalised(const Vec3f& v) {
    const float length2 = Dot(v, v);
    if (!(length2 > 0.0f)) return v;
    const float inv = 1.0f / std::sqrt(length2);
    return {v.x * inv, v.y * inv, v.z * inv};
}

// Mirror image of d about the unit normal n (both in the same orientation).
Vec3f Reflected(const Vec3f& d, const Vec3f& n) {
    // For d = (0.6, 0.8, 0) and n = (0, 1, 0), k is 1.6 and the result is (0.6, -0.8, 0). A normal
    // that is not of unit length would scale the correction wrongly.
    const float k = 2.0f * Dot(d, n);
    return {d.x - k * n.x, d.y - k * n.y, d.z - k * n.z};
}

Vec3f ToVec(const float* v) {
    return {v[0], v[1], v[2]};
}
void Store(float* out, const Vec3f& v) {
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

// SampleIndex advances by 16 per record, so 35 falls in record 2. The result is null without a
// buffer, or when the index is negative or past the frame, and callers must test for it.
int32_t* CurrentRecordWords() {
    SampleRecord* samples = Buffers.SampleBuffer.get();
    if (!samples) return nullptr;
    const int32_t index = RayVars.SampleIndex;
    if (index < 0) return nullptr;
    const size_t record = static_cast<size_t>(index) / 16;
    if (record >= static_cast<size_t>(Buffers.width) * static_cast<size_t>(Buffers.height)) {
        return nullptr;
    }
    return samples[record].words;
}

// Sphere and ellipsoid mapping from the hit's offset r to the centre, with x
// and z negated and y in the ordinary orientation (the direction convention).
void SphereMapping(const ObjRecord& o, float& u, float& v) {
    const float rx = o.PosX - o.HitX;
    const float ry = o.HitY + o.PosY;
    const float rz = o.PosZ - o.HitZ;
    // Coordinates are 16.16 fixed point: a hit level with the centre gives 64 * 65536 = 4194304,
    // and a shift right by 16 recovers row 64.
    v = (ry * o.MapScale + kSphereRowCentre) * kFixedOne;
    u = (AngleTableLookup(rz, rx) + o.XyzDummy0) * kTexelsPerRadian * kFixedOne;
}

// Texture coordinates of a triangle hit from three corners' coordinates.
void TriangleMapping(const ObjRecord& o, int c0, int c1, int c2, float& u, float& v) {
    // HitU and HitV weigh the edges from corner c0 to c1 and to c2. Corner values 0, 10 and 20
    // with HitU 0.5 and HitV 0.25 give 0 + 5 + 5 = 10 before the fixed-point factor.
    v = (o.UvV[c0] + (o.UvV[c1] - o.UvV[c0]) * o.HitU + (o.UvV[c2] - o.UvV[c0]) * o.HitV) *
        kFixedOne;
    u = (o.UvU[c0] + (o.UvU[c1] - o.UvU[c0]) * o.HitU + (o.UvU[c2] - o.UvU[c0]) * o.HitV) *
        kFixedOne;
}

// The linear kinds multiply by a TexScaleFixed value, which already carries the fixed-point
// factor; spheres and triangles apply kFixedOne themselves. Cylinders measure from the box
// minimum, planes from the offsets of CalcTextureAdd. A kind without a case maps to (0, 0).
void ObjectMapping(const ObjRecord& o, float& u, float& v) {
    const float hx = o.HitX, hy = o.HitY, hz = o.HitZ;
    u = v = 0.0f;
    switch (o.Kind) {
        case KindCylinderZ:
        case KindCylinderX:
            v = (hz - o.MinZ) * o.TexScaleFixedZ;
            u = (hx - o.MinX) * o.TexScaleFixedX;
            break;
        case KindCylinderY:
            v = (hy - o.MinY) * o.TexScaleFixedY;
            u = (hx - o.MinX) * o.TexScaleFixedX;
            break;
        case KindSphere:
        case KindEllipsoid:
            SphereMapping(o, u, v);
            break;
        case KindPlaneY:
        case KindDiscY:
            v = (hz - o.TexAddV) * o.TexScaleFixedZ;
            u = (hx - o.TexAddU) * o.TexScaleFixedX;
            break;
        case KindPlaneX:
        case KindDiscX:
            v = (hy - o.TexAddV) * o.TexScaleFixedY;
            u = (hz - o.TexAddU) * o.TexScaleFixedZ;
            break;
        case KindPlaneZ:
        case KindDiscZ:
            v = (hy - o.TexAddV) * o.TexScaleFixedY;
            u = (hx - o.TexAddU) * o.TexScaleFixedX;
            break;
        case KindTriangle:
            TriangleMapping(o, 0, 1, 2, u, v);
            break;
        case KindDiagonal:
            // Tet selects the two world axes that carry the texture, but the scales stay
            // TexScaleFixedX for u and TexScaleFixedZ for v whichever axes those are. Another Tet
            // value leaves (0, 0).
            if (o.Tet == 0) {
                v = (hz - o.TexAddV) * o.TexScaleFixedZ;
                u = (hx - o.TexAddU) * o.TexScaleFixedX;
            } else if (o.Tet == 1) {
                v = (hy - o.TexAddV) * o.TexScaleFixedZ;
                u = (hx - o.TexAddU) * o.TexScaleFixedX;
            } else if (o.Tet == 2) {
                v = (hz - o.TexAddV) * o.TexScaleFixedZ;
                u = (hy - o.TexAddU) * o.TexScaleFixedX;
            }
            break;
        case KindQuad:
            // A quad is mapped as two triangles sharing the edge from corner 0 to corner 2;
            // SurfParam390 tells which of them HitU and HitV refer to.
            if (o.SurfParam390 == 0.0f) {
                TriangleMapping(o, 0, 1, 2, u, v);
            } else {
                TriangleMapping(o, 0, 2, 3, u, v);
            }
            break;
        default:
            break;
    }
}

// Offsets of the plane kinds: where texel (Tx1, Ty1) starts.
void SetTextureOffsets(ObjRecord& o, float minU, float scaleU, float fixedU, float minV,
                       float scaleV, float fixedV) {
    // Folding the start texel into the offset saves an addition per hit: (h - add) * scale equals
    // (h - min) * scale + fixed. With min 100, scale 2 and fixed 50 the offset is 75, and a hit at
    // 100 maps to 50.
    o.TexAddU = minU - SafeDivide(fixedU, scaleU);
    o.TexAddV = minV - SafeDivide(fixedV, scaleV);
}

// --- Surface normals (scene file y orientation) ---

Vec3f SphereNormal(const ObjRecord& o, float hx, float hy, float hz) {
    // Centre in ordinary coordinates is (PosX, -PosY, PosZ); y flipped back.
    const Vec3f r = Normalised({hx - o.PosX, -(hy + o.PosY), hz - o.PosZ});
    // CutDist multiplies the unit vector, so a negative value turns the normal inward and a
    // magnitude other than 1 would change its length.
    return {o.CutDist * r.x, o.CutDist * r.y, o.CutDist * r.z};
}

// The component along the cylinder's axis stays 0, so the normal points straight away from the
// axis. Hit y is negated because PosY is held in the opposite orientation.
Vec3f CylinderNormal(const ObjRecord& o, float hx, float hy, float hz) {
    Vec3f r{};
    if (o.Kind == KindCylinderZ) {
        r = {hx - o.PosX, -hy - o.PosY, 0.0f};
    } else if (o.Kind == KindCylinderY) {
        r = {hx - o.PosX, 0.0f, hz - o.PosZ};
    } else {
        r = {0.0f, -hy - o.PosY, hz - o.PosZ};
    }
    r = Normalised(r);
    return {o.CutDist * r.x, o.CutDist * r.y, o.CutDist * r.z};
}

// Normal of the object at a point, or false for kinds without one.
[[gnu::always_inline]] inline bool NormalAt(const ObjRecord& o, float hx, float hy, float hz,
                                            Vec3f& n) {
    // When this returns false n has not been written, so callers must check the result before
    // using it.
    switch (o.Kind) {
        case KindSphere:
        case KindEllipsoid:
        case KindEllipsoidMoved:
            n = SphereNormal(o, hx, hy, hz);
            return true;
        case KindPlaneY:
        case KindDiscY:
            n = {0.0f, o.NormalY, 0.0f};
            return true;
        case KindPlaneX:
        case KindDiscX:
            n = {o.NormalX, 0.0f, 0.0f};
            return true;
        case KindPlaneZ:
        case KindDiscZ:
            n = {0.0f, 0.0f, o.NormalZ};
            return true;
        case KindCylinderZ:
        case KindCylinderY:
        case KindCylinderX:
            n = CylinderNormal(o, hx, hy, hz);
            return true;
        case KindTriangle:
        case KindDiagonal:
        case KindQuad:
            n = {o.NormalX, o.NormalY, o.NormalZ};
            return true;
        default:
            return false;
    }
}

int32_t BlueAt(int32_t tex, int32_t x, int32_t y) {
    return TextureTexel(tex, x, y) & 0x1F;
}

// Texture bump: the blue-channel slope of the bump map, added to the two
// in-plane components of the plane kinds.
void ApplyTextureBump(const ObjRecord& o, int32_t word, Vec3f& n, Vec3f& b) {
    const int32_t* w = CurrentRecordWords();
    // The upper limit is 14, not 15, because word + 1 is read as well and a record has 16 words.
    if (!w || word < 0 || word > 14) return;
    const int32_t x = w[word] >> 16, y = w[word + 1] >> 16;
    const float scale = static_cast<float>(o.Bup2) * kBumpStep;
    // The slope is the difference between the two neighbours, each a blue value of 0 to 31. Blue
    // values 20 and 12 with Bx 1 and Bup2 5 give du = 8 * 1 * 0.05 = 0.4. The v slope has the
    // opposite sign.
    const float du = static_cast<float>(BlueAt(o.BumpTex, x + 1, y) - BlueAt(o.BumpTex, x - 1, y)) *
                     static_cast<float>(o.Bx) * scale;
    const float dv = static_cast<float>(BlueAt(o.BumpTex, x, y + 1) - BlueAt(o.BumpTex, x, y - 1)) *
                     static_cast<float>(o.By) * -scale;
    float Vec3f::*first;
    float Vec3f::*second;
    switch (BaseKind[o.Kind]) {
        case KindPlaneZ:
            first = &Vec3f::x, second = &Vec3f::y;
            break;
        case KindPlaneX:
            first = &Vec3f::z, second = &Vec3f::y;
            break;
        case KindPlaneY:
            first = &Vec3f::x, second = &Vec3f::z;
            break;
        default:
            return;
    }
    // The normal and the reflection get the same tilt, so shading and mirror image show the same
    // bumps. Both lose unit length by it and are normalised again.
    n.*first += du, n.*second += dv;
    b.*first += du, b.*second += dv;
    n = Normalised(n);
    b = Normalised(b);
}

// Cell value of bump kinds 2 and 3 on one axis: the distance to the nearest
// cell wall, cells 2 s0 wide. Computed in double so huge inputs cannot trap.
float CellOffset(float pos, float hit, float s0) {
    // With s0 = 10 and a distance of 23, scaled is 230 and modulus 200; the remainder 30 gives 3,
    // and the result is |3 - 10| = 7. The result is 10 at distances 0 and 20, and 0 at 10 and 30.
    // Infinite or NaN input gives 0.
    const double scaled = std::nearbyint(std::fabs(static_cast<double>(pos) - hit) * s0);
    const double modulus = std::nearbyint(2.0 * static_cast<double>(s0) * s0);
    if (!(modulus > 0.0) || !std::isfinite(scaled)) return 0.0f;
    const double m = std::fmod(scaled, modulus) / s0;
    return static_cast<float>(std::fabs(m - s0));
}

}  // namespace

// On a missing record, a bad object or a word above 14 nothing is written, so the record keeps its
// earlier values.
void CalcObjectMapping(int32_t word, int32_t object) {
    int32_t* w = CurrentRecordWords();
    if (!w || !ValidObject(object) || word < 0 || word > 14) return;
    float u, v;
    ObjectMapping(Scene.ObjTable[object], u, v);
    w[word] = RoundToInt(u);
    w[word + 1] = RoundToInt(v);
}

// Works from the range list and ObjVisible, which must be current for the frame; objects skipped
// here keep the offsets they had.
void CalcTextureAdd() {
    const int32_t count = Preselect.RangeObjCount;
    for (int32_t i = 0; i < count && i < MaxObjects; ++i) {
        const int32_t n = Preselect.RangeObjList[i];
        if (!ValidObject(n) || Scene.ObjVisible[n] == 0) continue;
        ObjRecord& o = Scene.ObjTable[n];
        switch (o.Kind) {
            case KindPlaneY:
            case KindDiscY:
                SetTextureOffsets(o, o.MinX, o.TexScaleFixedX, o.Tx1Fixed, o.MinZ, o.TexScaleFixedZ,
                                  o.Ty1Fixed);
                break;
            case KindPlaneX:
            case KindDiscX:
                // On these planes u runs along z and v along y, as in ObjectMapping, so the z
                // extent and scale come first.
                SetTextureOffsets(o, o.MinZ, o.TexScaleFixedZ, o.Ty1Fixed, o.MinY, o.TexScaleFixedY,
                                  o.Tx1Fixed);
                break;
            case KindPlaneZ:
            case KindDiscZ:
                SetTextureOffsets(o, o.MinX, o.TexScaleFixedX, o.Tx1Fixed, o.MinY, o.TexScaleFixedY,
                                  o.Ty1Fixed);
                break;
            case KindDiagonal:
                // The axis pair for each Tet has to match the one in ObjectMapping, or the texture
                // would start at the wrong place.
                if (o.Tet == 0) {
                    SetTextureOffsets(o, o.MinX, o.TexScaleFixedX, o.Tx1Fixed, o.MinZ,
                                      o.TexScaleFixedZ, o.Ty1Fixed);
                } else if (o.Tet == 1) {
                    SetTextureOffsets(o, o.MinX, o.TexScaleFixedX, o.Tx1Fixed, o.MinY,
                                      o.TexScaleFixedZ, o.Ty1Fixed);
                } else if (o.Tet == 2) {
                    SetTextureOffsets(o, o.MinY, o.TexScaleFixedX, o.Tx1Fixed, o.MinZ,
                                      o.TexScaleFixedZ, o.Ty1Fixed);
                }
                break;
            default:
                break;
        }
    }
}

void RayCalcSurfaceColor(int32_t object, int32_t word) {
    if (!ValidObject(object)) return;
    const ObjRecord& o = Scene.ObjTable[object];
    Vec3f n;
    // For a kind without a normal Surface still holds the result of an earlier hit.
    if (!NormalAt(o, o.HitX, o.HitY, o.HitZ, n)) return;
    // A hit on the other root is on the cylinder's inner wall, so the normal must face the other
    // way. The range test relies on the three cylinder kinds being numbered in a row from
    // KindCylinderZ to KindCylinderX.
    if (o.HitOtherRoot != 0 && o.Kind >= KindCylinderZ && o.Kind <= KindCylinderX) {
        n = {-n.x, -n.y, -n.z};
    }
    const Vec3f d = ToVec(RayVars.RayDir);
    // A two-sided plane seen from behind shows its other face; the
    // reflection is the same for either face.
    if (o.TwoSided != 0 && Dot(d, n) < 0.0f) n = {-n.x, -n.y, -n.z};
    Vec3f b = Reflected(d, n);
    // With a normal of 1 or -1 along one axis, reflecting merely changes the sign of one component
    // and keeps the length, so the square root is spent on the other kinds alone.
    if (BaseKind[o.Kind] != KindPlaneY && BaseKind[o.Kind] != KindPlaneX &&
        BaseKind[o.Kind] != KindPlaneZ) {
        b = Normalised(b);
    }
    // From here b has the y orientation opposite to n. The bumps below are added after this flip,
    // and RayPerturbNormal allows for it, so moving the line would change both.
    b.y = -b.y;
    // Bmn 1 needs the coordinates CalcObjectMapping stored at this word; 2 and above need just the
    // positions, and lower values add no bump.
    if (o.Bmn == 1) {
        ApplyTextureBump(o, word, n, b);
    } else if (o.Bmn >= 2) {
        const Vec3f bump =
            CalcProceduralBump(object, {o.PosX, o.PosY, o.PosZ}, {o.HitX, o.HitY, o.HitZ});
        const float k = o.BumpParam2;
        n = Normalised({n.x + k * bump.x, n.y + k * bump.y, n.z + k * bump.z});
        b = Normalised({b.x + k * bump.x, b.y + k * bump.y, b.z + k * bump.z});
    }
    Store(Surface.SurfaceNormal, n);
    Store(Surface.ReflectVector, b);
}

// Returns an offset to add to a direction, not a unit vector; callers scale it and normalise the
// sum. A bad object or an unlisted Bmn yields zero, which leaves the direction as it was apart
// from that normalising.
Vec3f CalcProceduralBump(int32_t object, const Vec3f& pos, const Vec3f& hit) {
    if (!ValidObject(object)) return {};
    const ObjRecord& o = Scene.ObjTable[object];
    const float a = static_cast<float>(o.Bup2);
    const float t = FrameVars.FrameTime;
    const float px = hit.x, py = hit.y, pz = hit.z;
    switch (o.Bmn) {
        case 2:
        case 3: {
            const float s0 = o.Bup != 0 ? static_cast<float>(o.Bup) : kDefaultBumpCell;
            const float ex = CellOffset(pos.x, px, s0);
            const float ey = CellOffset(pos.y, py, s0);
            const float ez = CellOffset(pos.z, pz, s0);
            if (o.Bmn == 2) {
                // The phase grows with the square of the distance from the points where all three
                // offsets are 0, which gives rings in each cell. The r values lie between 0 and e,
                // so this bump never points to a negative side.
                const float k = a / s0;
                const float s = k * k * (ex * ex + ey * ey + ez * ez);
                const float sn = std::sin(s), cs = std::cos(s);
                const float r1 = sn * sn * std::exp(sn), r3 = cs * cs * std::exp(cs);
                return {r1 / 4.0f, r1 * r3 / 8.0f, r3 / 4.0f};
            }
            // Adding the plain offsets instead of their squares keeps the phase constant on flat
            // facets, so the bands are angular, not round.
            const float s = (a / s0) * (ex + ey + ez);
            const float sn = std::sin(s), cs = std::cos(s);
            const float q = (sn + cs) / 2.0f;
            const float r1 = sn * sn * std::exp(sn);
            const float r2 = q * q * std::exp(q);
            const float r3 = cs * cs * std::exp(cs);
            return {r2 * r3 / 8.0f, r1 * r3 / 8.0f, r1 * r2 / 8.0f};
        }
        case 4:
            // The time term makes the waves travel: a cycle takes 2 pi / 8, about 0.79 units of
            // FrameTime. Each component stays within a.
            return {a * std::sin(0.004f * px + 0.002f * py + 8.0f * t),
                    a * std::sin(0.003f * px + 0.003f * py + 8.0f * t),
                    a * std::cos(0.004f * pz + 0.002f * pz + 8.0f * t)};
        case 5:
            // Two waves of different length are summed per axis, so a component can reach twice a.
            return {a * (std::sin(0.02f * px + t) + std::cos(0.03f * px + t)),
                    a * (std::sin(0.025f * py + t) + std::cos(0.035f * py + t)),
                    a * (std::cos(0.02f * pz + t) + std::sin(0.03f * pz + t))};
        case 6:
            // One wave is tied to the object's position and the other to world space, so the
            // pattern stands still with time but changes when the object moves.
            return {a * (std::sin(0.02f * (px - pos.x)) + std::cos(0.03f * px)),
                    a * (std::sin(0.025f * (py - pos.y)) + std::cos(0.035f * py)),
                    a * (std::cos(0.02f * (pz - pos.z)) + std::sin(0.03f * pz))};
        default:
            return {};
    }
}

// Needs the ReflectVector that RayCalcSurfaceColor stored for this same hit. A BumpParam that is
// zero, negative or NaN leaves the ray untouched.
void RayPerturbNormal() {
    const int32_t object = RayVars.HitObj;
    if (!ValidObject(object)) return;
    const float k = Scene.ObjTable[object].BumpParam;
    if (!(k > 0.0f)) return;
    const float* b = Surface.ReflectVector;
    float* d = RayVars.RayDir;
    // The y term is added while x and z are subtracted because ReflectVector's y was flipped when
    // it was stored.
    const Vec3f bent = Normalised({d[0] - k * b[0], d[1] + k * b[1], d[2] - k * b[2]});
    Store(d, bent);
}

void RayBumpNormal() {
    const int32_t object = RayVars.HitObj;
    if (!ValidObject(object)) return;
    const ObjRecord& o = Scene.ObjTable[object];
    const float* m = Intersect.MirrRayOrigin;
    Vec3f d = ToVec(RayVars.RayDir);
    Vec3f n;
    // For a kind without a normal the ray is not reflected, but a procedural bump and the
    // normalising below still apply.
    if (NormalAt(o, m[0], m[1], m[2], n)) d = Reflected(d, n);
    if (o.Bmn >= 2) {
        const Vec3f bump = CalcProceduralBump(object, {o.PosX, o.PosY, o.PosZ}, {m[0], m[1], m[2]});
        // A quarter of the strength used in RayCalcSurfaceColor, for the same bump function.
        const float k = 0.25f * o.BumpParam2;
        d = {d.x + k * bump.x, d.y + k * bump.y, d.z + k * bump.z};
    }
    Store(RayVars.RayDir, Normalised(d));
}

void AddTexelColor(int32_t light) {
    if (light < 0 || light >= MaxLights) return;
    const int32_t flare = Scene.LightTable[light].FlareObj;
    if (!ValidObject(flare)) return;
    const ObjRecord& o = Scene.ObjTable[flare];
    const HitLightState& h = HitLight;
    const int32_t column =
        AngleCodeLookup(h.LightVecZ, h.LightVecX) + static_cast<int32_t>(o.XyzDummy1);
    // A light vector with y of 0 reads row 64, the centre row that SphereMapping uses as well.
    const int32_t row = RoundToInt(h.LightVecY * o.BoundRadius * o.MapScale * h.LightInvDist) + 64;
    const uint32_t texel = TextureTexel(o.GlowTex, column, row);
    // Each field is shifted to the top of 16 bits: red and blue reach 63488, green 64512. On this
    // scale the 4096 used below for an empty channel is about a sixteenth of full.
    uint32_t channel[3] = {texel & 0xF800u, (texel & 0x7E0u) << 5, (texel & 0x1Fu) << 11};
    const float factor = static_cast<float>(Scene.LightCount) * h.LightDist2;
    for (int k = 0; k < 3; ++k) {
        // A channel without colour still lets some light through.
        const float value = channel[k] == 0 ? 4096.0f : static_cast<float>(channel[k]);
        HitLight.LightSum[k] += factor * value;
    }
}
