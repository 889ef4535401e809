#pragma once
// Nearest object along a view ray: the primary ray of a pixel from the eye, or
// the reflected ray that starts on a mirror. Four routines share the per-kind
// tests and differ in their candidates, origin and distance limit; their
// results are the ray state (RayVars.HitObj, RayVars.MirrHitObj, the hit
// object's HitX/HitY/HitZ, HitU/HitV and SurfParam390) and the values below.
//
// Candidates of kind 0, 8, 9 and 11 are never hit by a view ray. A quad is hit
// as its two triangles (0, 1, 2) and (0, 2, 3): HitU/HitV are the coordinates
// in the triangle met and SurfParam390 says which (0 the first, 1 the second).
//
// Directions: RayVars.RayDir holds the unit direction with x and z negated
// against the ordinary (camera) coordinates, y as it is there; as a triple it
// is the negated direction in the scene file's orientation. A ray therefore
// reaches (Ox - t Dx, Oy + t Dy, Oz - t Dz) from its origin O. Hit points
// (HitX/HitY/HitZ) are stored in ordinary coordinates for every kind.
//
// The primary routines start at the camera position and read the per-frame
// camera-relative terms (RayBox, RayNull1, XyzDummy2..10); the mirror routines
// derive the same terms from MirrRayOrigin.

#include <cstdint>

#include "SceneTables.h"
#include "rayrender.h"

struct IntersectState {
    // Start of the reflected ray: the hit point on the mirror.
    float MirrRayOrigin[3];
    // Squared distance of the nearest hit so far; starts at the routine's
    // limit and ends as the hit's (or the unchanged limit).
    float NearestDist2;
    // Position of the nearest hit in the candidate list (-1 none); pass 1 only.
    int32_t NearestIndex;
    // The current mirror candidates: RayIntersectMirror leaves its list here,
    // and pass 2 sets them before RayIntersectMirrorPass2.
    const int32_t* MirrCandList;
    int32_t MirrCandCount;
    // Ray parameter of the last sphere or ellipsoid root computed per object,
    // read by the mapping.
    float SphereRayT[MaxObjects];
};

extern IntersectState Intersect;

// Back to the state at program start.
void ResetIntersectState();

// RaySlopes of the current RayVars.RayDir (a quotient over a zero component
// is stored as 0; the plane tests refuse such rays before reading it).
void CalcRaySlopes();

// Pass 1, primary ray along RayVars.RayDir from FrameVars.RayOrigin over
// RenderPass.CurChunkList; objects whose column span holds `column`.
void RayIntersectPrimary(int32_t column);
// Pass 1, reflected ray from MirrRayOrigin over the MirrObjList row of HitObj,
// limit (R - d)² with d the primary hit's distance.
void RayIntersectMirror();
// Pass 2, primary ray from RayVars.RayVector over RenderPass.CurChunkList.
void RayIntersectPrimaryPass2(int32_t column);
// Pass 2, reflected ray over the current mirror candidates, objects whose
// MirrSeenBox holds (column, line), limit NearestDist2 as pass 2 set it.
void RayIntersectMirrorPass2(int32_t column, int32_t line);
// Bends RayVars.RayDir by the MirrKind of HitObj and renormalises it.
void RayMirrorWave();
