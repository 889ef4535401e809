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

// Pass 1 traces the reflected rays of a mirror against the mirror's whole
// candidate list, mostly axis planes that the ray misses. Their first tests
// read a few fields each, kept here in columns by plane axis so that four
// planes are rejected at once; the planes that pass, and the other kinds,
// are then tested one by one in list order.
constexpr int32_t MirrPlaneLanes = 4;
constexpr int32_t MirrPlaneCapacity =
    (MaxObjects + MirrPlaneLanes - 1) / MirrPlaneLanes * MirrPlaneLanes;
constexpr int32_t MirrListWords = (MaxObjects + 63) / 64;
constexpr int32_t MirrListTableCount = 4;

struct MirrPlaneColumns {
    int32_t Count;  // a multiple of MirrPlaneLanes; the padding never passes
    alignas(16) float Pos[MirrPlaneCapacity];  // the plane's coordinate on its axis
    alignas(16) float Normal[MirrPlaneCapacity];
    alignas(16) int32_t TwoSided[MirrPlaneCapacity];  // -1 two-sided, else 0
    // World box ends of the two in-plane axes.
    alignas(16) float LowA[MirrPlaneCapacity];
    alignas(16) float HighA[MirrPlaneCapacity];
    alignas(16) float LowB[MirrPlaneCapacity];
    alignas(16) float HighB[MirrPlaneCapacity];
    int16_t ListPos[MirrPlaneCapacity];
};

// The planes of triangles, diagonal pieces and quads: normal and position.
struct MirrFaceColumns {
    int32_t Count;  // a multiple of MirrPlaneLanes; the padding never passes
    alignas(16) float NormX[MirrPlaneCapacity];
    alignas(16) float NormY[MirrPlaneCapacity];
    alignas(16) float NormZ[MirrPlaneCapacity];
    alignas(16) float PosX[MirrPlaneCapacity];
    alignas(16) float PosY[MirrPlaneCapacity];
    alignas(16) float PosZ[MirrPlaneCapacity];
};

// Triangles and diagonal pieces, for the tests before their triangle test.
struct MirrPolygonColumns : MirrFaceColumns {
    alignas(16) float MinX[MirrPlaneCapacity];
    alignas(16) float MaxX[MirrPlaneCapacity];
    alignas(16) float MinY[MirrPlaneCapacity];
    alignas(16) float MaxY[MirrPlaneCapacity];
    alignas(16) float MinZ[MirrPlaneCapacity];
    alignas(16) float MaxZ[MirrPlaneCapacity];
    alignas(16) int32_t Diagonal[MirrPlaneCapacity];  // -1 a diagonal piece, else 0
    int16_t ListPos[MirrPlaneCapacity];
};

// Cylinders along one axis, for the tests before their box: the ray comes
// near enough to the axis, and the root CutDist picks lies ahead.
struct MirrCylinderColumns {
    int32_t Count;                              // a multiple of MirrPlaneLanes
    alignas(16) float PosA[MirrPlaneCapacity];  // the axis on the two cross axes,
    alignas(16) float PosB[MirrPlaneCapacity];  // in the file's y orientation
    alignas(16) float Radius2[MirrPlaneCapacity];
    alignas(16) float CutDist[MirrPlaneCapacity];
    alignas(16) int32_t Live[MirrPlaneCapacity];  // -1 a cylinder, 0 the padding
    int16_t ListPos[MirrPlaneCapacity];
};

// Quads, for their whole test up to the distance: ahead of the origin and
// inside either triangle.
struct MirrQuadColumns : MirrFaceColumns {
    alignas(16) float CornerX[MirrPlaneCapacity];  // corner 0
    alignas(16) float CornerY[MirrPlaneCapacity];
    alignas(16) float CornerZ[MirrPlaneCapacity];
    alignas(16) float Edge[9][MirrPlaneCapacity];       // PolyEdge, entry by entry
    alignas(16) int32_t Placed[MirrPlaneCapacity];      // -1 a projection code, else 0
    alignas(16) int32_t ProjectsX[MirrPlaneCapacity];   // -1 codes 1 and 2: p along x
    alignas(16) int32_t ProjectsXY[MirrPlaneCapacity];  // -1 code 1: q along y
    int16_t ListPos[MirrPlaneCapacity];
};

struct MirrListTable {
    int32_t Mirror;  // -1 none
    uint32_t Generation;
    const int32_t* List;
    int32_t Count;
    // List positions tested one by one: every kind a view ray can meet but
    // spheres and ellipsoids.
    uint64_t Others[MirrListWords];
    MirrPlaneColumns Planes[3];  // planes across y, x, z
    MirrPolygonColumns Polygons;
    MirrCylinderColumns Cylinders[3];  // cylinders along z, y, x
    MirrQuadColumns Quads;
};

// Pass 2 traces many primary rays in the few columns of a block against the
// chunk list of their block row: axis planes in the main. Their tests up to
// the distance (column span, reaching the plane, within the box) read the
// prepared camera terms, kept here in columns by plane axis.
struct PrimPlaneColumns {
    int32_t Count;  // a multiple of MirrPlaneLanes; the padding never passes
    alignas(16) float Off[MirrPlaneCapacity];  // the camera's offset across the plane
    alignas(16) float LowA[MirrPlaneCapacity];
    alignas(16) float HighA[MirrPlaneCapacity];
    alignas(16) float LowB[MirrPlaneCapacity];
    alignas(16) float HighB[MirrPlaneCapacity];
    alignas(16) int32_t First[MirrPlaneCapacity];  // column span
    alignas(16) int32_t Last[MirrPlaneCapacity];
    // Cut-out planes: the texture mapping of the hit's in-plane offsets, so
    // that the pass takes out the rays through a hole (a zero texel).
    alignas(16) int32_t CutOut[MirrPlaneCapacity];  // -1 a plane with the view-ray flag, else 0
    alignas(16) float AddU[MirrPlaneCapacity];
    alignas(16) float AddV[MirrPlaneCapacity];
    alignas(16) float ScaleU[MirrPlaneCapacity];
    alignas(16) float ScaleV[MirrPlaneCapacity];
    const uint16_t* Pixels[MirrPlaneCapacity];  // a zero texel where no texture is set up
    alignas(16) int32_t WidthMask[MirrPlaneCapacity];
    alignas(16) int32_t HeightMask[MirrPlaneCapacity];
    alignas(16) int32_t Width[MirrPlaneCapacity];
    int16_t ListPos[MirrPlaneCapacity];
};

// One plane's column of the primary tables (see PrimPlaneColumns), worked
// out once per object from the frame's camera terms and copied into every
// table of a list that holds the plane.
struct PrimPlaneRecord {
    float Off, LowA, HighA, LowB, HighB;
    int32_t First, Last, CutOut;
    float AddU, AddV, ScaleU, ScaleV;
    const uint16_t* Pixels;
    int32_t WidthMask, HeightMask, Width;
};

// A chunk list as it was when its table was built: in pass 2 of one frame,
// or in pass 1 (a line table), where the list is built anew for every grid
// line and reordered after a hit; its table serves while the list holds the
// same objects.
struct PrimListTable {
    int32_t Valid;
    uint32_t Generation;   // MirrTableGeneration: the pass 1 of the frame
    int32_t FrameCounter;  // FrameVars.Pass2FrameCounter
    int32_t Count;
    int32_t List[MaxObjects];
    // Per list position: the plane's place in PrimPlaneHits (its group's
    // first column plus its column); -1 the other kinds a view ray can
    // meet, -2 the rest.
    int16_t Slot[MaxObjects];
    // The same per object on the list, for pass 1's walk in the list's
    // order of the moment.
    int16_t ObjSlot[MaxObjects];
    // Pass 1: the list the table was built from, and its order of the moment.
    const int32_t* Source;
    int32_t AllValid;  // every entry a valid object number
    int32_t Current[MaxObjects];
    uint64_t Others[MirrListWords];  // the list positions of slot -1
    PrimPlaneColumns Planes[3];      // planes across y, x, z
};
constexpr int32_t PrimListTableCount = 4;
constexpr int32_t PrimLineTableCount = 16;  // a chunk list each

// What a ray's column pass found for the planes of a table, per group and
// column: the distance and the in-plane offsets of the hit, for the planes
// it marked passed.
struct PrimPlaneHits {
    alignas(16) float D2[3 * MirrPlaneCapacity];
    alignas(16) float A[3 * MirrPlaneCapacity];
    alignas(16) float B[3 * MirrPlaneCapacity];
    // Pass 1: 1 for the planes that passed, per group and column.
    alignas(16) uint8_t Passed[3 * MirrPlaneCapacity];
};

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
    // Candidate tables of the mirrors pass 1 has met, valid while
    // MirrTablesOpen for the pass that built them (MirrTableGeneration).
    MirrListTable MirrTables[MirrListTableCount];
    uint32_t MirrTableGeneration;
    int32_t MirrTablesOpen;
    int32_t MirrTableNext;
    PrimListTable PrimTables[PrimListTableCount];
    int32_t PrimTableLast;
    // The tables of pass 1's chunk lists, kept while MirrTablesOpen.
    PrimListTable LineTables[PrimLineTableCount];
    int32_t LineTableNext;
    PrimPlaneHits PrimHits;
    // The plane records and when they were worked out: valid for the pass 1
    // (MirrTableGeneration) and pass 2 (FrameVars.Pass2FrameCounter) of
    // their frame, as the tables are.
    PrimPlaneRecord PlaneRecords[MaxObjects];
    uint64_t PlaneRecordKey[MaxObjects];  // 0 none, else the key plus 1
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
// Pass 1 keeps the candidate tables of its mirrors and of its chunk lists
// from its first ray to its end: the mirror lists and the objects stay as
// they are meanwhile.
void OpenMirrorTables();
void CloseMirrorTables();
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
