#pragma once
// What the shading needs at a hit: texture coordinates by object kind, the
// per-frame texture offsets of the plane kinds, the surface normal and the
// mirror reflection vector with texture or procedural bump, the bent
// directions of mirror rays, and the textured colour a light projects.
//
// Stage defined here (declared in FrameStages.h): CalcTextureAdd.

#include <cstdint>

#include "FrameStages.h"
#include "SceneTables.h"
#include "raymath.h"

struct SurfaceState {
    // Unit surface normal N at the current hit (directions keep y negated).
    float SurfaceNormal[3];
    // Unit mirror direction B at the hit, y stored negated; the passes trace
    // (Bx, -By, Bz).
    float ReflectVector[3];
};

extern SurfaceState Surface;

// Back to the state at program start.
void ResetSurfaceState();

// Writes u, v (16.16) of the object's hit into words `word` and `word` + 1 of
// the current sample record. Every kind maps from its stored hit point
// (HitX/HitY/HitZ, HitU/HitV): spheres and ellipsoids by the angle and height
// of the hit around their centre, which for a view ray is the point its root
// SphereRayT gives, and for a radiosity sample the sample itself.
void CalcObjectMapping(int32_t word, int32_t object);
// Sets SurfaceNormal and ReflectVector of the object's hit, with bump; `word`
// is the record word of its (u, v).
void RayCalcSurfaceColor(int32_t object, int32_t word);
// Procedural bump vector of bump kinds 2..6 (0 for others).
Vec3f CalcProceduralBump(int32_t object, const Vec3f& pos, const Vec3f& hit);
// Bends RayVars.RayDir by the hit object's BumpParam (mirror kinds 1..10).
void RayPerturbNormal();
// Reflects RayVars.RayDir at MirrRayOrigin by the hit object's kind and adds
// the procedural bump (volumetric mirror pass).
void RayBumpNormal();
// Adds the light's projected texture colour to LightSum.
void AddTexelColor(int32_t light);
