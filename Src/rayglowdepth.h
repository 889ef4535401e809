#pragma once
// Object glow: after both render passes, every grid point whose primary hit
// (or hit seen in a mirror) is a glowing object gets a light colour from the
// object's glow texture, faded with the squared distance of the hit, in
// Buffers.VolPixelBuffer; the light smoothing and the volumetric paint then
// spread it and add it to the frame. GlowFlag is FrameVars.GlowFlags[0].
//
// Stages defined here (declared in FrameStages.h): RayInitObjectGlow,
// RayCalcObjectGlow.

#include <cstdint>

#include "FrameStages.h"

// Lines with a volumetric flag (more than any screen has).
inline constexpr int32_t LineVolFlagCount = 1280;

struct GlowState {
    // Per frame line: glow or volumetric values to smooth on this line (written
    // by the glow and the volumetric light, read by the light smoothing).
    int32_t LineVolFlag[LineVolFlagCount];
};

extern GlowState Glow;

// Back to the state at program start.
void ResetGlowState();

// Sets LineVolFlag for the lines row - reach x step .. row + reach x step,
// every step-th, that exist (0..LineVolFlagCount - 1). The glow marks four
// grid rows around a lit row, the volumetric light two.
void MarkVolumeLines(int32_t row, int32_t step, int32_t reach);
