/*
 * Carries one sample through the steps around intersection and lighting, with shared globals as
 * the link: the ray goes into RayVars, the sums in HitLight become integer codes in the sample
 * record, and the hit object's record supplies the origin of the next ray. TracesReflection reads
 * the record's u and v, so they must be stored before it is called. AimReflectedRay indexes by
 * RayVars.HitObj unchecked, so it needs a valid hit.
 */
#include "SampleTrace.h"

#include <cmath>

#include "Config.h"
#include "FrameValues.h"
#include "RayCalclight.h"
#include "RayIntersect.h"
#include "TexelLookup.h"
#include "raymappinglight.h"
#include "raymath.h"
#include "raypreselect.h"
#include "rayrender.h"

bool RenderFitsBuffers(int32_t width, int32_t height) {
    return Buffers.Allocated() && width > 0 && height > 0 && width <= Buffers.width &&
           height <= Buffers.height && width <= kMaxScreenWidth && height < MaxScreenLines;
}

void SetPixelRayVector(int32_t y, float columnMultiple) {
    const LineTableColumns& t = LineTable;
    float* r = RayVars.RayVector;
    r[0] = t.LineRayX[y] + t.LineDeltaX[y] * columnMultiple;
    r[1] = t.LineRayY[y] + t.LineDeltaY[y] * columnMultiple;
    r[2] = t.LineRayZ[y] + t.LineDeltaZ[y] * columnMultiple;
    const float length2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    // A zero-length vector gets an inverse length of 0 instead of a division by zero.
    RayVars.RayInvLength = length2 > 0.0f ? 1.0f / std::sqrt(length2) : 0.0f;
}

void StoreLightCodes(SampleRecord& record, int32_t first, float factor) {
    const FrameValues& v = FrameVars;
    for (int k = 0; k < 3; ++k) {
        record.words[first + k] =
            RoundToInt((HitLight.LightSum[k] * v.LightScale + v.LightAdd) * factor);
    }
}

float FadeFactor(float d2) {
    // With FadeScale 1 and FadeFalloff 0.01, d2 = 50 gives 0.5 and d2 = 200 gives -1.
    return FrameVars.FadeScale - d2 * FrameVars.FadeFalloff;
}

bool TracesReflection(int32_t object, const SampleRecord& record) {
    if (object < 0 || object >= MaxObjects || Config.reflection == 0) return false;
    const ObjRecord& o = Scene.ObjTable[object];
    return o.Reflect > 0 &&
           TextureTexelFixed(o.MirrTex, record.words[SampleU], record.words[SampleV]) != 0;
}

void AimReflectedRay(float primaryDist2) {
    const ObjRecord& o = Scene.ObjTable[RayVars.HitObj];
    RayVars.PrimaryHitDist = primaryDist2;
    Intersect.MirrRayOrigin[0] = o.HitX;
    Intersect.MirrRayOrigin[1] = o.HitY;
    Intersect.MirrRayOrigin[2] = o.HitZ;
    // Kind 1 is bent only, kinds 2 to 10 are bent and then waved, and kinds above 10 are waved
    // after taking the reflection vector.
    if (o.MirrKind >= 1 && o.MirrKind <= 10) {
        RayPerturbNormal();
    } else {
        const float* b = Surface.ReflectVector;
        RayVars.RayDir[0] = b[0];
        RayVars.RayDir[1] = -b[1];
        RayVars.RayDir[2] = b[2];
    }
    if (o.MirrKind >= 2) RayMirrorWave();
}
