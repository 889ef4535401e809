#pragma once
// Volumetric light: glowing, foggy spheres (flare spheres of lights) add a
// soft colour to every grid pixel whose view ray crosses them, in proportion
// to the squared length of the ray's path inside, optionally modulated by a
// procedural density; the same for rays reflected by mirrors. The channel
// maximum goes into Buffers.VolPixelBuffer, the lines into Glow.LineVolFlag.
//
// From VolSetupObjDist / VolSetupObjParams2 on, Preselect.VisObjList holds the
// volumetric spheres of the frame.
//
// Stages defined here (declared in FrameStages.h): VolSetupLightParams,
// VolSetupObjParams, VolSetupObjDist, VolCalcMirrorLights, VolSetupObjParams2,
// VolSetupVerticalInit, VolCalcLights.

#include <cstdint>

#include "FrameStages.h"
#include "SceneTables.h"

// ColumnChunkBits of a volumetric sphere: reaches the left (right) half of
// the screen.
inline constexpr uint32_t VolLeftHalfBit = 0x08;
inline constexpr uint32_t VolRightHalfBit = 0x10;
// Frustum rows of the two half tests.
inline constexpr int32_t VolLeftHalfRow = 20;
inline constexpr int32_t VolRightHalfRow = 18;
// Contributions at or below this add nothing.
inline constexpr float VolMinIntensity = 0.0039f;

struct VolumetricState {
    // Per object: 1 when a ray of the current (previous) grid line crossed the
    // sphere, -1 otherwise.
    int32_t VolLineHit[MaxObjects];
    int32_t VolPrevLineHit[MaxObjects];
    // The light whose flare sphere the object is (set by VolSetupLightParams).
    int32_t VolSphereLight[MaxObjects];
};

extern VolumetricState Volumetric;

// Back to the state at program start.
void ResetVolumetricState();
