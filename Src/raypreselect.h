#pragma once
// Preselection: every frame, before a ray is traced, restrict the render
// passes to the objects, mirrors, lights and shadow casters that can matter.
// Per-frame object set-up (line rays, corner-ray box, objects in range,
// camera-relative terms, animated textures, shadow casters sorted by kind,
// visible objects with their screen spans and column chunks), the BSP removal
// of objects hidden behind large planes, the mirror candidate lists, the light
// selection with its per-light shadow flags and screen ranges, and the shadow
// candidate tables the shadow rays loop over.
//
// Also here: RaySetupxyzNull, the camera-relative set-up the view-ray tests
// read.
//
// The lists hold object numbers (indices into Scene.ObjTable) with a separate
// count, rebuilt every frame in ascending object order unless said otherwise;
// the render modules only read them.
//
// The stages are declared in FrameStages.h, exactly as the frame driver calls
// them; this module defines:
//   SetupLineValues, SetupRayBox, SetupGlobalObjTables, SetupNormBoxes,
//   GenActTexture, GenxyzDummy, SortShadowsTables, GenObjectVisibility,
//   BspSetupTable, BspRemoveUnseen, BspSearchHidden, BspUpdateLRTopTable,
//   PreselectMirrorInitTables, CheckCalcMirr, SetupPlaneCutBoxes,
//   FlushMirrBspTable, SetupNearMirrTable, SetupMirrObjPairTable,
//   SetupLightSampleBoxes, SetupBspViewPyramidPositions, LightSelectInit,
//   LightSelectShadows, InitObjOkTable, LightShadowInitTables,
//   SetupShadowAllTable, SetupShadowAllTableMirr, SetupShadowObjObjTable,
//   RaySetupxyzNull.

#include <cstdint>

#include "FrameStages.h"
#include "FrameValues.h"
#include "SceneTables.h"

// Entries of the line table: lines 0 .. render height inclusive.
inline constexpr int32_t MaxScreenLines = 1201;
// The screen is split into this many column chunks of width / 16 columns.
inline constexpr int32_t ColumnChunkCount = 16;
// Screen quadrants of the shadow lists: 1 top-left, 2 top-right, 3 bottom-left,
// 4 bottom-right, stored at index quadrant - 1.
inline constexpr int32_t ShadowQuadrantCount = 4;
// LightObjShaFlags / LightObjMirrShaFlags: 31 (may cast a shadow) or 0; bit 4
// alone survives a shadow range that lies off the screen.
inline constexpr int32_t ShaFlagsAll = 31;
inline constexpr int32_t ShaFlagsOffScreen = 16;
// Counters zeroed by PreselectMirrorInitTables.
inline constexpr int32_t MirrorCounterCount = 6;

// Per ObjKind (0..17).
// Sign with which the camera y enters an object-relative y.
inline constexpr float KindYSign[ObjKindCount] = {0, +1, -1, -1, -1, +1, -1, +1, 0,
                                                  0, +1, +1, -1, -1, -1, +1, +1, +1};
// 1: the kind's reach radius is ShapeParam2, else BoundRadius.
inline constexpr uint8_t KindUsesShapeRadius[ObjKindCount] = {0, 0, 0, 0, 0, 1, 1, 1, 0,
                                                              0, 1, 1, 0, 0, 0, 0, 0, 0};
// 1: NormBox keeps (MinY, MaxY), else (-MaxY, -MinY).
inline constexpr uint8_t KindKeepsY[ObjKindCount] = {0, 1, 0, 0, 0, 0, 0, 0, 0,
                                                     0, 1, 1, 0, 0, 0, 1, 1, 1};
inline constexpr uint8_t BaseKind[ObjKindCount] = {0, 1,  2,  3, 4, 5, 6,  7,  0,
                                                   0, 10, 10, 2, 3, 4, 15, 15, 15};
// Light selection's kind group; 0 = none (the light never reaches the kind).
inline constexpr uint8_t LightKindGroup[ObjKindCount] = {0, 1,  2,  3, 4, 5, 5,  5,  0,
                                                         0, 10, 10, 2, 3, 4, 15, 15, 15};
// Sign of the object y in the shadow reach of light selection: KindYSign, but
// -1 for kind 9, which no builder makes. The x and z cylinders keep the
// file's y in their position like spheres.
inline constexpr float KindShaYSign[ObjKindCount] = {0,  +1, -1, -1, -1, +1, -1, +1, 0,
                                                     -1, +1, +1, -1, -1, -1, +1, +1, +1};
// Shadow pair tests: the axis of a plane caster (2 y, 3 x, 4 z; 0 none) and the
// negated KindYSign.
inline constexpr uint8_t ShaPlaneKind[ObjKindCount] = {0, 0, 2, 3, 4, 0, 0, 0, 0,
                                                       0, 0, 0, 2, 3, 4, 0, 0, 0};
inline constexpr float ShaYSign[ObjKindCount] = {0, -1, +1, +1, +1, -1, +1, -1, 0,
                                                 0, -1, -1, +1, +1, +1, -1, -1, -1};

// Per screen line: the left-edge ray minus the origin, the right-edge ray minus
// the left one, and the line's start offset in the sample buffer.
struct LineTableColumns {
    float LineRayX[MaxScreenLines];
    float LineRayY[MaxScreenLines];
    float LineRayZ[MaxScreenLines];
    float LineDeltaX[MaxScreenLines];
    float LineDeltaY[MaxScreenLines];
    float LineDeltaZ[MaxScreenLines];
    int32_t LineOffset[MaxScreenLines];  // line number x row pitch
};

extern LineTableColumns LineTable;

// x, y, z of the four corner rays, in the order top-left, top-right,
// bottom-left, bottom-right.
struct CornerRaySet {
    float x[4];
    float y[4];
    float z[4];
};

// Screen area an object's shadow of one light can reach (inclusive).
struct ObjLineRange {
    int32_t FirstColumn;
    int32_t LastColumn;
    int32_t FirstRow;
    int32_t LastRow;
};

// What the shadow pair test reads of one object, gathered once per call so
// that the rows test from a small table.
struct ShaPairTerms {
    float X, Y, Z;  // position, Y turned by ShaYSign
    float PosY;     // the stored y
    float Reach;    // ShaRange0
    float Range1;   // ShaRange1
    float NormalX, NormalY, NormalZ;
    float MinZ, MaxZ;
    float NormBox[6];
    float ShaBox[6];
    int32_t Kind;
    int32_t MeshId;
    uint8_t TwoSided;
};

// A caster whose lights all lie on one side of its box on one axis shadows
// only receivers reaching past that side of the box: `Bound` is that side.
struct ShaCasterBound {
    float Bound;
    int32_t Caster;
};

// One axis of the casters of a call, by the side their lights lie on: below
// the box (Low, ascending by the box minimum), else above it (High,
// descending by the box maximum), else neither (Free). A receiver's
// candidates are a prefix of Low and of High, and all of Free.
struct ShaCasterAxis {
    ShaCasterBound Low[MaxObjects];
    ShaCasterBound High[MaxObjects];
    int32_t Free[MaxObjects];
    int32_t LowCount;
    int32_t HighCount;
    int32_t FreeCount;
};

// Per caster and NormBox axis (x, y, z): the side of its box its lights all
// lie beyond (Low: below the minimum, High: above the maximum), -inf / +inf
// when they do not. A receiver must reach past it to be shadowed.
struct ShaCasterSides {
    float Low[3];
    float High[3];
};

// Light-relative terms of one object for the point-light and radiosity shadow
// tests (see LightSelectShadows for their per-kind meaning).
struct LightObjRelTerms {
    float Rx, Ry, Rz;
    float Sx, Sy, Sz;
};

struct PreselectState {
    // --- Per-frame object set-up ---
    CornerRaySet CornerRays;
    CornerRaySet CornerRaysInv;  // 1 / each component
    float CornerRayBox[6];       // min x, max x, min y, max y, min z, max z
    // Objects within reach of the camera.
    int32_t RangeObjList[MaxObjects];
    int32_t RangeObjCount;
    // Shadow casters: built by GenxyzDummy, rewritten by SetupShadowObjObjTable.
    int32_t ShaObjList[MaxObjects];
    int32_t ShaObjCount;
    // ShaObjList grouped by kind 1..17, list order kept within a kind.
    int32_t ShaSortList[MaxObjects];
    int32_t ShaSortCount;
    // Visible objects; the BSP stages shrink them, the volumetric stages
    // reuse VisObjList for the volumetric spheres after the render passes.
    int32_t VisObjList[MaxObjects];
    int32_t VisObjCount;
    // Visible objects whose first screen row lies at or above the middle row.
    int32_t TopVisObjList[MaxObjects];
    int32_t TopVisObjCount;
    // Per object, bit k: the column span meets chunk k (low 16 bits).
    uint32_t ColumnChunkBits[MaxObjects];

    // --- BSP visibility ---
    int32_t BspPlaneList[MaxObjects];
    int32_t BspPlaneCount;
    uint8_t BspObjMarks[MaxObjects];  // bit 1: in TopVisObjList, bit 2: in VisObjList

    // --- Mirror preselection ---
    // Per reflecting visible object, the objects that can be seen in it.
    int32_t MirrObjList[MaxObjects][MaxObjects];
    int32_t MirrObjCount[MaxObjects];
    // Visible axis planes (kind 2, 3 or 4) flagged BspCandidate.
    int32_t PlaneOccluderList[MaxObjects];
    int32_t PlaneOccluderCount;
    int32_t NearMirrList[MaxObjects];
    int32_t NearMirrCount;
    // Per mirror axis: -1 while the object may still be seen, 0 once excluded
    // (hidden behind a plane occluder), 1 once searched and found not hidden.
    int32_t MirrBspStateY[MaxObjects];
    int32_t MirrBspStateX[MaxObjects];
    int32_t MirrBspStateZ[MaxObjects];
    uint8_t ObjOk[MaxObjects];
    int32_t MirrorCounters[MirrorCounterCount];
    // InitObjOkTable: entry i = i x render width.
    float ObjOkLineStarts[kMaxScreenWidth];

    // --- Light selection ---
    int32_t FrameLightList[MaxLights];
    int32_t FrameLightCount;
    // Lights for a direct hit and for a hit seen in a reflection, per object.
    int32_t ObjLightList[MaxObjects][MaxLights];
    int32_t ObjLightCount[MaxObjects];
    int32_t MirrObjLightList[MaxObjects][MaxLights];
    int32_t MirrObjLightCount[MaxObjects];
    // Per light and object: may the object cast a shadow of the light on
    // direct / reflected hits (ShaFlagsAll or 0), and where on the screen.
    int32_t LightObjShaFlags[MaxLights][MaxObjects];
    int32_t LightObjMirrShaFlags[MaxLights][MaxObjects];
    ObjLineRange LightObjLineRange[MaxLights][MaxObjects];
    LightObjRelTerms LightObjRel[MaxLights][MaxObjects];
    // Counter handed to CheckLightNotHidden; cleared by LightSelectInit.
    int32_t LightHiddenCount;

    // --- Shadow tables ---
    int32_t QuadShaList[ShadowQuadrantCount][MaxLights][MaxObjects];
    int32_t QuadShaCount[ShadowQuadrantCount][MaxLights];
    // Per light, the casters for hits seen in a reflection.
    int32_t MirrShaList[MaxLights][MaxObjects];
    int32_t MirrShaCount[MaxLights];
    // The casters whose pair rows are computed, and those of them that changed.
    int32_t ShaCasterList[MaxObjects];
    int32_t ShaCasterCount;
    int32_t ShaChangedList[MaxObjects];
    int32_t ShaChangedCount;
    // Per object: the ShaPairStamp of the last call that had it in
    // ShaCasterList; a caster new since the previous call counts as changed.
    int32_t ShaCasterStamp[MaxObjects];
    // Per caster of the current call: what the pair test reads of it.
    ShaPairTerms ShaCasterTerms[MaxObjects];
    // The casters of the current call per NormBox axis (x, y, z).
    ShaCasterAxis ShaCasterAxes[3];
    ShaCasterSides ShaCasterSideBounds[MaxObjects];
    // The casters with lights on both sides of their box on every axis (in
    // no axis above): every receiver tests them.
    int32_t ShaOpenCasters[MaxObjects];
    int32_t ShaOpenCasterCount;
    // Masks a row's entries with: 0 for the casters of the call (whole rows)
    // or for its changed casters (kept rows), 0xFF for every other object.
    uint8_t ShaRowKeep[MaxObjects];
    uint8_t ShaChangedKeep[MaxObjects];
    // Row = receiving object, column = casting object. Bit value 1: the caster
    // may shadow the receiver (rebuilt here); 2 and 4 are added by the pass-1
    // shadow rays for direct and reflected hits. Rows persist across frames.
    uint8_t ShadowPairFlags[MaxObjects][MaxObjects];
};

extern PreselectState Preselect;

// Back to the state at program start: the line table and the preselection
// tables of this module.
void ResetPreselectState();
// The whole preselection: this module and the view-plane spans.
void ResetPreselectionState();

// Light selection for one light (the reach step of LightSelectShadows): 0 when
// out of reach; otherwise the light is appended to FrameLightList and the
// result is its visibility bit (0 or 1), plus 2 when flag is non-zero.
int32_t CheckLightRange(float reach, int32_t light, int32_t flag);

// Whether the light lies behind the face of the axis plane, disc or polygon
// `o` (for a plane its whole sample box, for a polygon a point light): it
// neither lights that face nor makes the object cast its shadow. False for
// every other kind.
bool LightBehindSurface(const ObjRecord& o, const LightRecord& light);

// The pair test a row entry of ShadowPairFlags holds (bit 1) for a receiver
// and a caster of the last SetupShadowObjObjTable, tested on its own.
bool ShadowPairMayShadow(int32_t receiver, int32_t caster);
