/*
 * Lights the glow of volumetric spheres into a per-pixel channel buffer, on the coarse grid set by
 * the block size. Light settings are first copied onto the sphere objects; a collecting pass then
 * fills the shared VisObjList and sets densities, and a row walk crosses the grid rays with the
 * listed spheres. The direct walk needs VolSetupVerticalInit after collecting, and drops spheres
 * from the list as it moves down. The reflected walk overwrites VolDist and MoveParam0 of the
 * spheres it crosses, so a direct walk after it needs VolSetupObjParams2 again. Rows where a
 * channel rose are marked for smoothing.
 */
#include "RayVolumCalc.h"

#include <algorithm>
#include <cmath>

#include "FrameValues.h"
#include "Procedural.h"
#include "RayIntersect.h"
#include "RenderBuffers.h"
#include "SceneState.h"
#include "checkviewplane.h"
#include "rayglowdepth.h"
#include "raymappinglight.h"
#include "raymath.h"
#include "raymoveprimitive.h"
#include "raypreselect.h"
#include "rayrender.h"

VolumetricState Volumetric;

void ResetVolumetricState() {
    Volumetric = VolumetricState{};
}

namespace {

// Grid rows above and below a lit row that the smoothing must visit.
constexpr int32_t kVolRowReach = 2;
// Channel values stay within int32 whatever the density.
constexpr float kChannelMax = 2147483520.0f;

bool ValidObject(int32_t object) {
    return object >= 0 && object < MaxObjects;
}

// A ray through the volumetric spheres: the engine keeps x and z of view
// directions negated, so the point at parameter t is (Ox - t Dx, Oy + t Dy,
// Oz - t Dz).
struct VolRay {
    float ox, oy, oz;
    float dx, dy, dz;
    // Squared length of the direction: turns a squared span of the ray parameter into a squared
    // distance.
    float len2;
};

VolRay MakeVolRay(float ox, float oy, float oz, float dx, float dy, float dz) {
    return {ox, oy, oz, dx, dy, dz, dx * dx + dy * dy + dz * dz};
}

// Chord of the sphere along the ray, with C the ray origin's offset from the
// sphere in the same convention as the direction.
struct Chord {
    float m;  // D . C
    float h;  // half the chord, in ray parameter
};

// |D x C| is the distance from the centre to the ray for a unit direction, so Radius2 minus its
// square is the square of half the chord. With Radius2 25 and a distance of 3, h is 4; with D . C
// = 10 the chord runs from 6 to 14. A tangent ray passes with h = 0.
bool CrossSphere(const VolRay& r, const ObjRecord& s, float cx, float cy, float cz, Chord& c) {
    const float ax = r.dy * cz - r.dz * cy;
    const float ay = r.dz * cx - r.dx * cz;
    const float az = r.dx * cy - r.dy * cx;
    const float disc = s.Radius2 - (ax * ax + ay * ay + az * az);
    // Written as a negation so that a NaN is refused as well, before the root.
    if (!(disc >= 0.0f)) return false;
    c.h = std::sqrt(disc);
    c.m = r.dx * cx + r.dy * cy + r.dz * cz;
    return true;
}

// The density space drifts with the frame time, the same on all three axes.
Vec3f SpacePoint(const VolRay& r, const ObjRecord& s, float t) {
    // PosY is added below where PosX and PosZ are subtracted: an object's stored y runs against
    // the ray's y, so all three terms are offsets from the centre.
    const float k = FrameVars.FrameTime * s.VolSpaceDrift;
    const float scale = s.VolSpaceScale;
    return {(r.ox - t * r.dx - s.PosX + k) * scale, (r.oy + t * r.dy + s.PosY + k) * scale,
            (r.oz - t * r.dz - s.PosZ + k) * scale};
}

// Both callers compare with VolMinIntensity before this, so the factor may bring a glow below that
// threshold and it is still drawn.
float WithDensitySpace(float intensity, const VolRay& r, const ObjRecord& s, float entry,
                       float exit) {
    if (s.VolSpaceKind == 0) return intensity;
    return intensity *
           SpaceDensityFactor(s.VolSpaceKind, SpacePoint(r, s, entry), SpacePoint(r, s, exit));
}

// The clamp must come before the rounding, since converting a float beyond the int32 range is
// undefined. The limit is the largest float below 2^31.
int32_t Channel(float value) {
    return RoundToInt(std::clamp(value, -kChannelMax, kChannelMax));
}

// The channel maximum of the pixel and the sphere's colour at intensity I.
bool RaiseToColour(VolPixel& pixel, const ObjRecord& s, float intensity) {
    const int32_t v[3] = {Channel(intensity * s.VolColorR), Channel(intensity * s.VolColorG),
                          Channel(intensity * s.VolColorB)};
    // Channels are compared one by one, so a pixel can mix the values of several spheres: (100,
    // 40, 0) met by (80, 60, 0) becomes (100, 60, 0). Overlapping glows do not add up, and an
    // equal value does not count as growth.
    bool grew = false;
    for (int32_t k = 0; k < 3; ++k) {
        if (v[k] > pixel.words[k]) {
            pixel.words[k] = v[k];
            grew = true;
        }
    }
    return grew;
}

// Fills VisObjList with the volumetric spheres in reach of the camera and
// sets their per-frame density.
void CollectVolumetricSpheres(bool viewTest) {
    PreselectState& ps = Preselect;
    const CameraState& cam = Motion.Camera;
    const FrameValues& v = FrameVars;
    const int32_t count = std::clamp(ps.RangeObjCount, 0, MaxObjects);
    ps.VisObjCount = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t o = ps.RangeObjList[k];
        if (!ValidObject(o)) continue;
        ObjRecord& s = Scene.ObjTable[o];
        if (s.Kind != KindSphere || s.VolSphereFlag != 0) continue;
        const float cx = s.PosX - cam.CamX, cy = s.PosY + cam.CamY, cz = s.PosZ - cam.CamZ;
        const float d2 = cx * cx + cy * cy + cz * cz;
        // The squares are added, not the lengths: at range 10, distance 7 with radius 7 passes (98
        // < 100) although the sphere reaches past the range. A passing centre is itself within the
        // range, which keeps the fade below positive when VolDist is this distance.
        if (!(d2 + s.Radius2 < v.ViewRange2)) continue;
        // Without the view test VolDist is not refreshed, and the fade uses the value already
        // stored in the object.
        if (viewTest) {
            if (CheckObjectInView(o) == 0) continue;
            s.VolDist = std::sqrt(d2);
        }
        ps.VisObjList[ps.VisObjCount++] = o;
        const float fade = 1.0f - s.VolDist / v.ViewRange;
        if (s.VolDensityMode == 0) {
            s.MoveParam0 = s.VolRadiusFactor * s.Glow * fade;
        } else {
            // Dividing by Radius2 makes the glow independent of size: a ray through the centre has
            // a squared chord of 4 Radius2, so its intensity is 4 times the fade for a radius of 2
            // or 10 alike.
            s.MoveParam0 = s.Radius2 > 0.0f ? fade / s.Radius2 : 0.0f;
        }
    }
}

// What a pass needs of the work buffers, within their allocation.
struct VolumeBuffers {
    SampleRecord* samples;
    VolPixel* vol;
    // Two floats per pixel, both squared distances: 2p for the direct view, 2p + 1 the limit of
    // the reflected ray.
    const float* depth;
    const RayDirEntry* dirs;
    int64_t pixels;
    size_t dirCount;
    int32_t width, height, stepX, stepY;

    // The column is not checked against the line's width, only the final index against the buffer;
    // callers keep y below the height so that LineOffset may be read.
    bool Pixel(int32_t x, int32_t y, int64_t& p) const {
        p = static_cast<int64_t>(LineTable.LineOffset[y]) + x;
        return p >= 0 && p < pixels;
    }
    bool Direction(int32_t x, int32_t y, RayDirEntry& d) const {
        const size_t i = RayDirGridIndex(x, y, width);
        if (i >= dirCount) return false;
        d = dirs[i];
        return true;
    }
};

bool GetVolumeBuffers(int32_t width, int32_t height, VolumeBuffers& vb) {
    const RenderBuffers& b = Buffers;
    if (!b.SampleBuffer || !b.VolPixelBuffer || !b.DepthBuffer || !b.RayDirGrid) return false;
    vb = {b.SampleBuffer.get(),
          b.VolPixelBuffer.get(),
          b.DepthBuffer.get(),
          b.RayDirGrid.get(),
          static_cast<int64_t>(b.width) * b.height,
          b.rayDirEntries,
          std::min(width, b.width),
          std::min({height, b.height, MaxScreenLines}),
          FrameVars.BlockSizeX,
          FrameVars.BlockSizeY};
    // The grid loops advance by these steps, so a step of zero would never end.
    return vb.stepX > 0 && vb.stepY > 0;
}

// Direct view: one grid pixel against one sphere.
bool LightPixelBySphere(const VolRay& r, int32_t object, float depth, VolPixel& pixel) {
    ObjRecord& s = Scene.ObjTable[object];
    Chord c;
    if (!CrossSphere(r, s, s.XyzDummy2, s.XyzDummy3, s.XyzDummy4, c)) return false;
    // Set before the depth test: a sphere hidden behind an object still counts as crossed.
    // Otherwise the row walk would drop it before it comes out again further down.
    Volumetric.VolLineHit[object] = 1;
    const float far = c.m + c.h;
    const float density = s.MoveParam0;
    float intensity, entry;
    // From outside, the whole chord counts: near 6 and far 14 at density 0.01 give 64 * 0.01 =
    // 0.64, provided 36 is below the stored depth. From inside, only the part from the eye to the
    // far end counts.
    if (s.BoundRadius <= s.VolDist) {
        const float near = c.m - c.h;
        // A chord starting behind the eye counts whole.
        if (!((near > 0.0f || (near < 0.0f && far > 0.0f)) && near * near < depth)) return false;
        intensity = (near - far) * (near - far) * r.len2 * density;
        entry = near;
    } else {
        intensity = far * far * r.len2 * density;
        // Inside the sphere the density space is sampled from parameter 1 on, not from the eye
        // itself.
        entry = 1.0f;
    }
    if (!(intensity > VolMinIntensity)) return false;
    intensity = WithDensitySpace(intensity, r, s, entry, far);
    return RaiseToColour(pixel, s, intensity);
}

// Reflected view: the ray leaves the mirror point with its own strength.
bool LightMirrorPixelBySphere(const VolRay& r, int32_t object, float limit, float strength,
                              VolPixel& pixel) {
    ObjRecord& s = Scene.ObjTable[object];
    // The same offset that the direct view reads from XyzDummy2..4, taken from the mirror point.
    // Its y is negated so that D . C is the parameter of the point nearest the centre.
    const float cx = r.ox - s.PosX, cy = -(r.oy + s.PosY), cz = r.oz - s.PosZ;
    Chord c;
    if (!CrossSphere(r, s, cx, cy, cz, c)) return false;
    const float dist = std::sqrt(cx * cx + cy * cy + cz * cz);
    s.VolDist = dist;
    const float density =
        (1.0f - dist / FrameVars.ViewRange) * s.VolRadiusFactor * s.Glow * strength;
    s.MoveParam0 = density;
    float intensity;
    if (s.BoundRadius <= dist) {
        const float near = c.m - c.h, far = c.m + c.h;
        // Only a chord that starts ahead of the mirror point is held against the limit. One that
        // spans the point counts whole, and one wholly behind it is dropped.
        if (near > 0.0f) {
            if (!(near * near < limit)) return false;
        } else if (!(near < 0.0f && far > 0.0f)) {
            return false;
        }
        intensity = (near - far) * (near - far) * r.len2 * density;
        if (!(intensity > VolMinIntensity)) return false;
        intensity = WithDensitySpace(intensity, r, s, near, far);
    } else {
        const float far = c.m + c.h;
        intensity = far * far * r.len2 * density;
        if (!(intensity > VolMinIntensity)) return false;
    }
    return RaiseToColour(pixel, s, intensity);
}

// The mirror's reflected direction at P, as the mirror pass bends it.
void ReflectAtMirror(int32_t mirror, const RayDirEntry& d, float px, float py, float pz) {
    // The bending routines take no arguments: the incoming direction, the mirror and the point go
    // in through RayVars and Intersect, and the caller reads the new direction from
    // RayVars.RayDir. Both globals are overwritten, so the caller has to save them.
    RayVars.RayDir[0] = d.x;
    RayVars.RayDir[1] = d.y;
    RayVars.RayDir[2] = d.z;
    RayVars.HitObj = mirror;
    Intersect.MirrRayOrigin[0] = px;
    Intersect.MirrRayOrigin[1] = py;
    Intersect.MirrRayOrigin[2] = pz;
    const int32_t kind = Scene.ObjTable[mirror].MirrKind;
    if (kind == 0 || kind > 10) {
        RayBumpNormal();
    } else {
        RayPerturbNormal();
    }
}

void MarkLitRow(int32_t y, int32_t stepY) {
    FrameVars.VolumetricDrawnFlag = 1;
    MarkVolumeLines(y, stepY, kVolRowReach);
}

}  // namespace

void VolSetupLightParams(float /*invVolNodes*/) {
    const int32_t lights = std::clamp(Scene.LightCount, 0, MaxLights);
    // Colours are divided by the full light count: with 4 lights a red of 200 becomes 50. The loop
    // runs only when the count is at least 1, so the divisor is never zero there.
    const float share = static_cast<float>(Scene.LightCount);
    for (int32_t light = 0; light < lights; ++light) {
        const LightRecord& l = Scene.LightTable[light];
        const int32_t o = l.FlareObj;
        // Lights without a valid object are passed over. If two lights name the same object, the
        // later one's values stay.
        if (o < 0 || o >= Scene.ObjCount || o >= MaxObjects) continue;
        ObjRecord& s = Scene.ObjTable[o];
        s.VolColorR = l.ColorR / share;
        s.VolColorG = l.ColorG / share;
        s.VolColorB = l.ColorB / share;
        s.VolSpaceKind = l.StreakIntensity;
        s.VolSpaceScale = l.StreakDensity * s.InvRadius;
        s.VolSpaceDrift = l.StreakSharpness;
        s.VolDensityMode = static_cast<uint8_t>(l.FadeFlag);
        s.SpaceIndex = static_cast<int8_t>(l.StarFilter);
        s.RampIndex = static_cast<int8_t>(l.FlareRotation);
        Volumetric.VolSphereLight[o] = light;
    }
}

// The values of the shadowed light-shaft model; no stage of the frame draws
// that model, so there is nothing to prepare.
void VolSetupObjParams() {}

// Keeps spheres outside the view, which a mirror can still show. The reflected walk works out
// VolDist and MoveParam0 itself before using them.
void VolSetupObjDist() {
    CollectVolumetricSpheres(false);
}

// For the direct view, which reads the VolDist and MoveParam0 set here.
void VolSetupObjParams2() {
    CollectVolumetricSpheres(true);
}

void VolSetupVerticalInit() {
    PreselectState& ps = Preselect;
    const int32_t count = std::clamp(ps.VisObjCount, 0, MaxObjects);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t o = ps.VisObjList[k];
        if (!ValidObject(o)) continue;
        // With both at -1 the first grid line cannot drop the sphere, as dropping needs an earlier
        // crossing.
        Volumetric.VolLineHit[o] = -1;
        Volumetric.VolPrevLineHit[o] = -1;
        uint32_t& bits = ps.ColumnChunkBits[o];
        // Only the two half bits are rewritten; the other bits of the word keep their values.
        bits = CheckObjectOnViewRowSide(o, 1.0f, VolLeftHalfRow) != 0 ? bits | VolLeftHalfBit
                                                                      : bits & ~VolLeftHalfBit;
        bits = CheckObjectOnViewRowSide(o, 1.0f, VolRightHalfRow) != 0 ? bits | VolRightHalfBit
                                                                       : bits & ~VolRightHalfBit;
    }
}

void VolCalcLights(int32_t width, int32_t height) {
    VolumeBuffers vb;
    if (!GetVolumeBuffers(width, height, vb)) return;
    PreselectState& ps = Preselect;
    VolumetricState& vs = Volumetric;
    const auto& eye = FrameVars.RayOrigin;
    const int32_t middle = vb.width / 2;
    // First grid column at or past the middle: width 100 and step 8 give middle 50 and start 56.
    // Starting at 50 would leave the grid.
    const int32_t rightStart = (middle + vb.stepX - 1) / vb.stepX * vb.stepX;
    int32_t left[MaxObjects], right[MaxObjects];
    for (int32_t y = 0; y < vb.height; y += vb.stepY) {
        // Spheres crossed on earlier lines but no longer are behind us.
        int32_t kept = 0;
        const int32_t count = std::clamp(ps.VisObjCount, 0, MaxObjects);
        for (int32_t k = 0; k < count; ++k) {
            const int32_t o = ps.VisObjList[k];
            if (!ValidObject(o) || (vs.VolPrevLineHit[o] >= 0 && vs.VolLineHit[o] < 0)) continue;
            ps.VisObjList[kept++] = o;
        }
        ps.VisObjCount = kept;
        int32_t leftCount = 0, rightCount = 0;
        for (int32_t k = 0; k < kept; ++k) {
            const int32_t o = ps.VisObjList[k];
            vs.VolPrevLineHit[o] = vs.VolLineHit[o];
            vs.VolLineHit[o] = -1;
            // A sphere reaching over the middle goes into both lists.
            if ((ps.ColumnChunkBits[o] & VolLeftHalfBit) != 0) left[leftCount++] = o;
            if ((ps.ColumnChunkBits[o] & VolRightHalfBit) != 0) right[rightCount++] = o;
        }
        if (kept == 0) continue;
        // A half without spheres is skipped. When both are empty, start is not below end and the
        // column loop does not run.
        const int32_t start = leftCount > 0 ? 0 : rightStart;
        const int32_t end = rightCount > 0 ? vb.width : middle;
        bool grew = false;
        for (int32_t x = start; x < end; x += vb.stepX) {
            const bool leftHalf = x < middle;
            const int32_t* list = leftHalf ? left : right;
            const int32_t n = leftHalf ? leftCount : rightCount;
            int64_t p;
            RayDirEntry d;
            if (n == 0 || !vb.Pixel(x, y, p) || !vb.Direction(x, y, d)) continue;
            const VolRay r = MakeVolRay(eye[0], eye[1], eye[2], d.x, d.y, d.z);
            const float depth = vb.depth[2 * p];
            for (int32_t k = 0; k < n; ++k) {
                // The |= calls the function for each sphere even once grew is true; a
                // short-circuiting || would skip the rest.
                grew |= LightPixelBySphere(r, list[k], depth, vb.vol[p]);
            }
        }
        if (grew) MarkLitRow(y, vb.stepY);
    }
}

void VolCalcMirrorLights(int32_t width, int32_t height) {
    VolumeBuffers vb;
    if (!GetVolumeBuffers(width, height, vb)) return;
    const PreselectState& ps = Preselect;
    const int32_t count = std::clamp(ps.VisObjCount, 0, MaxObjects);
    if (count == 0) return;
    const auto& eye = FrameVars.RayOrigin;
    // The mirror pass bends the renderer's current ray; it gets it back.
    const RayState savedRay = RayVars;
    float savedOrigin[3];
    std::copy(std::begin(Intersect.MirrRayOrigin), std::end(Intersect.MirrRayOrigin), savedOrigin);
    for (int32_t y = 0; y < vb.height; y += vb.stepY) {
        if (RenderPass.LineMirrorFlag[y] == 0) continue;
        bool grew = false;
        for (int32_t x = 0; x < vb.width; x += vb.stepX) {
            int64_t p;
            RayDirEntry d;
            if (!vb.Pixel(x, y, p)) continue;
            const int32_t* rec = vb.samples[p].words;
            const int32_t mirror = rec[SampleObj];
            if (rec[SampleMirrObj] < 0 || !ValidObject(mirror) || !vb.Direction(x, y, d)) continue;
            // The stored depth is squared, so its root is the ray parameter of the mirror point
            // for a unit direction.
            const float dist = std::sqrt(vb.depth[2 * p]);
            const float px = eye[0] - dist * d.x, py = eye[1] + dist * d.y,
                        pz = eye[2] - dist * d.z;
            ReflectAtMirror(mirror, d, px, py, pz);
            const VolRay r =
                MakeVolRay(px, py, pz, RayVars.RayDir[0], RayVars.RayDir[1], RayVars.RayDir[2]);
            const float limit = vb.depth[2 * p + 1];
            // A Reflect of 112 gives 128 / 256 = 0.5; from 240 on the strength stays at 1.
            const float strength =
                std::min(static_cast<float>(Scene.ObjTable[mirror].Reflect + 16) / 256.0f, 1.0f);
            // The whole list is tried at each mirror pixel: after the reflection, the line and the
            // half of the screen no longer tell which spheres can be met.
            for (int32_t k = 0; k < count; ++k) {
                const int32_t o = ps.VisObjList[k];
                if (ValidObject(o))
                    grew |= LightMirrorPixelBySphere(r, o, limit, strength, vb.vol[p]);
            }
        }
        if (grew) MarkLitRow(y, vb.stepY);
    }
    // The loops above have no return, so this restore is reached whenever the ray was changed.
    RayVars = savedRay;
    std::copy(savedOrigin, savedOrigin + 3, Intersect.MirrRayOrigin);
}
