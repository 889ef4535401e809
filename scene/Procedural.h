#pragma once
// The procedural 3-D spaces: nine small volumes of 16-bit values filled by
// generators (random sources blurred into plumes, a sine plasma, blobs,
// filaments, sparks, bubbles), the sixteen colour ramps that turn such values
// into colours, and the closed-form densities that modulate volumetric light.
//
// The spaces and ramps are allocated by the colour-ramp set-up of the scene;
// this module fills them. Every random number comes from the engine's seeded
// 15-bit sequence (Rand15), so the spaces are the same on every machine.

#include <array>
#include <cstdint>

#include "ProceduralFilter.h"
#include "raymath.h"

constexpr int32_t ProceduralSpaceCount = 9;
constexpr int32_t ColorRampCount = 16;
// A ramp: 1024 entries of four floats (flag, R, G, B), colours x 65536.
constexpr int32_t ColorRampEntries = 1024;
constexpr int32_t ColorRampFloats = ColorRampEntries * 4;
constexpr int32_t ColorRampKeyCount = 17;
constexpr int32_t DensityKindCount = 15;
constexpr int32_t SpaceParticleCount = 128;

struct RampKey {
    float r, g, b;
};
using RampKeys = std::array<RampKey, ColorRampKeyCount>;

// Particles of the spark (entries 0..31) and bubble (entries 64..127) spaces;
// they persist from call to call.
struct SpaceParticleTable {
    std::array<float, SpaceParticleCount> X{}, Y{}, Z{}, VX{}, VY{}, VZ{};
    std::array<int32_t, SpaceParticleCount> Life{};
};

struct ProceduralState {
    // Slot pointers; a null slot is skipped.
    std::array<uint16_t*, ProceduralSpaceCount> ProceduralSpaces{};
    // A set flag regenerates its slot on the next ProceduralSpacesCalc.
    std::array<int32_t, ProceduralSpaceCount> SpaceRegenFlags{};
    // Ramp positions 0..15 (objects name them 1-based).
    std::array<float*, ColorRampCount> ColorRampTables{};
    SpaceParticleTable SpaceParticles;
};

extern ProceduralState Procedural;

// Per density kind 0..14.
extern const std::array<float, DensityKindCount> DensityScale;

// Particles and regeneration flags back to their state at program start
// (slot and ramp pointers are left alone: they belong to the ramp set-up).
void ResetProceduralRunState();

// Regenerates the flagged slots, or all slots when force is non-zero (the
// warm-up: only the plume slots draw then, the particle slots advance), and
// clears every flag. time: the frame time.
void ProceduralSpacesCalc(int32_t force, float time);

// Fills a ramp's 1024 entries from 17 colour keys, 64 entries per segment,
// with one running colour over all segments; records it at `position`.
void SetSpaceColorRamp(int32_t position, float* table, const RampKeys& keys);

// F(kind, p); 1.0 for kinds outside 1..14.
float SpaceDensity(int32_t kind, const Vec3f& p);
// (F(kind, p0) - F(kind, p1)) x DensityScale[kind] + 1; 1.0 for kinds outside 1..14.
float SpaceDensityFactor(int32_t kind, const Vec3f& p0, const Vec3f& p1);

// Generators, each on one space.
// Every cell of slice y = 2: (Rand15() & mask) + base.
void SpaceRandomBlock(uint16_t* space, int32_t mask, int32_t base);
// A random disc of radius about 7 in slice y = 2.
void SpaceRandomDisc(uint16_t* space);
// Sine plasma at the given time; values 4096..28672.
void SpacePlasma(uint16_t* space, float time);
// Adds a blob of radius r and integer weight w (w r^2 at its centre); cells
// outside the space are never touched.
void SpaceSphere(uint16_t* space, float r, float cx, float cy, float cz, int32_t w);

// Four control values per axis: the cubic runs from the second to the third.
struct SpaceCurve {
    std::array<float, 4> x{}, y{}, z{};
};
// 33 blobs along the curve.
void SpaceCurveBlobs(uint16_t* space, float r, int32_t w, const SpaceCurve& curve);
// The same with the weight growing from w0 to w1.
void SpaceCurveTube(uint16_t* space, float r, int32_t w0, int32_t w1, const SpaceCurve& curve);
