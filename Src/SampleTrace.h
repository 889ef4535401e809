#pragma once
// Steps of tracing one sample point that both render passes take: where its
// record is, its ray vector, its light codes, and whether and where its
// reflected ray goes. Internal to the render passes.

#include <cstdint>

#include "RenderBuffers.h"
#include "raypreselect.h"

// The work buffers hold a render of this size (and the line table its lines).
bool RenderFitsBuffers(int32_t width, int32_t height);

// Sample index (record number) of pixel (x, y) through the line table, or -1
// when it falls outside the sample buffer.
inline int32_t SamplePixelIndex(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || y >= MaxScreenLines) return -1;
    const int64_t index = int64_t{LineTable.LineOffset[y]} + x;
    const int64_t count = int64_t{Buffers.width} * Buffers.height;
    if (!Buffers.SampleBuffer || index < 0 || index >= count) return -1;
    return static_cast<int32_t>(index);
}

// RayVars.RayVector and RayInvLength for column x of line y: the line's
// left-edge ray plus the column multiple times its left-to-right step.
void SetPixelRayVector(int32_t y, float columnMultiple);

// Light codes into words first .. first + 2 from LightSum:
// nearest((LightSum x LightScale + LightAdd) x factor).
void StoreLightCodes(SampleRecord& record, int32_t first, float factor);

// Distance fade of a hit at squared distance d2 (not clamped: beyond the
// view range it turns negative).
float FadeFactor(float d2);

// The hit object reflects here: it has a reflectivity, reflections are on,
// and its mirror map is set at the record's (u, v).
bool TracesReflection(int32_t object, const SampleRecord& record);

// Starts the reflected ray at the hit point of the mirror (RayVars.HitObj),
// remembering the primary hit's squared distance: bent through the object
// for MirrKind 1..10, else along the reflection vector; waved for MirrKind 2
// and above.
void AimReflectedRay(float primaryDist2);
