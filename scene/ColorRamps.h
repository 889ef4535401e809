#pragma once
// Set-up of the procedural 3-D spaces and the colour ramps for a run: the
// nine spaces and sixteen ramps are allocated, ramps 0-10 filled from their
// presets, the spaces warmed up into their running state, and the textured
// spheres pointed at the space and ramp they name.

#include <array>
#include <cstdint>

#include "Procedural.h"
#include "SceneState.h"

// Bytes of one ramp buffer: the ramp layout needs 1024 x 4 floats (16,384
// bytes); the buffers keep the room of 1024 x 5 floats that older set-ups
// allocated.
constexpr uint32_t ColorRampBytes = 20'480;
static_assert(ColorRampBytes >= ColorRampFloats * sizeof(float));

constexpr int32_t ColorRampPresetCount = 11;
constexpr int32_t SpaceWarmUpCalls = 256;
// Spheres whose texture is this wide carry a procedural space.
constexpr int32_t SpaceTextureWidth = 1024;
// The spaces are warmed up from this point of the random sequence, so every
// run and every machine starts from the same spaces.
constexpr uint32_t SpaceRandomSeed = 1;

// The colour keys of ramps 0-10.
extern const std::array<RampKeys, ColorRampPresetCount> ColorRampPresets;

// Needs the texture table (the sphere test reads texture widths). Replaces
// the spaces and ramps of an earlier set-up.
void SetupColorRamps(SceneState& s);
void SetupColorRamps();
// Releases the spaces and ramps and clears the spheres' pointers to them.
void FreeColorRamps(SceneState& s);
void FreeColorRamps();
