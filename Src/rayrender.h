#pragma once
// The two tracing passes of a frame and the renderer's per-pixel ray state.
//
// Pass 1 traces one primary ray (and one reflected ray on mirrors) through
// every grid point into the sample buffer, rebuilding per grid line the shadow
// candidates of every light and sixteen column-chunk object lists. Pass 2
// fills the frame block by block: by interpolation where the four corner
// samples agree, by tracing inner points, half-size sub-blocks and single
// pixels where they do not.
//
// The sample buffer, the depth buffer and the ray-direction grid are work
// buffers of the shell (Buffers in RenderBuffers.h); the frame constants
// (LightScale, LightAdd, FadeScale, FadeFalloff, ViewRange2, RayOrigin, the
// grid values) are in FrameVars.
//
// Stages defined here (declared in FrameStages.h): RayRenderPass1,
// RayRenderPass2, ResetFrameCounters.

#include <cstddef>
#include <cstdint>

#include "FrameStages.h"
#include "FrameValues.h"
#include "RenderBuffers.h"
#include "SceneTables.h"
#include "raypreselect.h"

// Words of a SampleRecord.
enum SampleWord : int32_t {
    SampleObj = 0,            // object hit by the primary ray
    SampleMirrObj = 1,        // object seen in the mirror
    SampleLightBits = 2,      // per light: shadowed at the direct hit
    SampleMirrLightBits = 3,  // per light: did not fully reach the reflected hit
    SampleU = 4,              // 16.16
    SampleV = 5,
    SampleMirrU = 6,
    SampleMirrV = 7,
    SampleLightR = 8,  // light codes, 65536 = full intensity
    SampleLightG = 9,
    SampleLightB = 10,
    SampleMirrLightR = 11,
    SampleMirrLightG = 12,
    SampleMirrLightB = 13,
    SampleLitBits = 14,  // per light: reached the direct hit (pass 1)
};
// Word 0: nothing hit (and, for pass 2's own points, not traced yet).
// Word 1: no reflected ray traced.
inline constexpr int32_t SampleNone = -2;
// Word 1: the reflected ray hit nothing. Also HitObj / MirrHitObj: no hit.
inline constexpr int32_t SampleMissed = -1;

// Screen halves of the per-line shadow candidates: 0 left, 1 right.
inline constexpr int32_t ScreenHalfCount = 2;
// InterpolateBlock's result when all five inner points were interpolated.
inline constexpr int32_t InnerPointsDone = 31;
inline constexpr int32_t InnerPointCount = 5;

// The renderer's state of the current ray and pixel (one instance, no threads).
struct RayState {
    float RayDir[3];     // unit direction of the current ray
    float RaySlopes[9];  // dy/dx, -dz/dx, dz/dy, dx/dy, dy/dz, -dx/dz, dx², dy², dz²
    int32_t HitObj;      // nearest object of the primary ray (SampleMissed none)
    int32_t MirrHitObj;  // nearest object of the reflected ray
    // 32-bit word index of the current record in the sample buffer (16 x pixel).
    int32_t SampleIndex;
    // NearestDist2 of the primary ray, stored before the reflected ray is traced.
    float PrimaryHitDist;
    // Pass 2: the current (unnormalised) ray vector and its inverse length,
    // from which RayIntersectPrimaryPass2 derives RayDir.
    float RayVector[3];
    float RayInvLength;
};

extern RayState RayVars;

// Mirror box on the screen in which an object was seen in a mirror this frame.
struct MirrSeenRect {
    int32_t Top;
    int32_t Bottom;
    int32_t Left;
    int32_t Right;
};

// A pixel column's chunk list in pass 2.
struct ColumnChunkEntry {
    int32_t* Count;
    int32_t* List;
};

struct RenderPassState {
    // --- Pass 1 ---
    // Shadow candidates of the current grid line per screen half and light.
    int32_t LineShaList[ScreenHalfCount][MaxLights][MaxObjects];
    int32_t LineShaCount[ScreenHalfCount][MaxLights];
    int32_t ShaListHalf;  // which half the lighting uses for the current pixel
    // Visible objects of the current grid line per column chunk.
    int32_t ChunkObjList[ColumnChunkCount][MaxObjects];
    int32_t ChunkObjCount[ColumnChunkCount];
    // Pointers to the sixteen counts and lists, set before pass 1.
    int32_t* ChunkCountTable[ColumnChunkCount];
    int32_t* ChunkListTable[ColumnChunkCount];
    // The candidates the primary-ray intersection scans (pass 1: the pixel's
    // chunk; pass 2: the list it supplies).
    int32_t* CurChunkList;
    int32_t* CurChunkCount;
    // Row of Buffers.ShaGridLineTable for the current grid line (800 bytes):
    // the occluders that cast a shadow on it.
    uint8_t* ShaLineRow;
    // Per screen line: a reflected ray of the line hit an object.
    uint8_t LineMirrorFlag[MaxScreenLines];
    // Per object: the screen box in which it was seen in a mirror this frame
    // (initialised by the mirror preselection, widened by pass 1).
    MirrSeenRect MirrSeenBox[MaxObjects];
    // Per (mirror, object): bit 0 seen in the mirror in pass 1 (cleared by pass
    // 2), bit 1 set by the pass-1 mirror lighting. The mirror preselection
    // clears the rows of reflecting objects.
    uint8_t MirrPairFlags[MaxObjects][MaxObjects];
    // Toggled by every pass-1 call: 1, 2, 1, 2, ...
    uint8_t LightRenderFlag;
    // Traced primary rays of the frame and of the run.
    int32_t TracedRayCount;
    int64_t TracedRayTotal;

    // --- Pass 2 ---
    // Visible objects of the current block row per column chunk.
    int32_t BlockChunkList[ColumnChunkCount][MaxObjects];
    int32_t BlockChunkCount[ColumnChunkCount];
    // Per pixel column, the chunk list it reads; rebuilt only when the width or
    // step changed.
    ColumnChunkEntry ColumnChunkTable[kMaxScreenWidth];
    int32_t ColumnChunkTableWidth;
    int32_t ColumnChunkTableStep;
    // VisObjList split by SplitVisibleByHalf (an object may be in both).
    int32_t UpperHalfObjList[MaxObjects];
    int32_t UpperHalfObjCount;
    int32_t LowerHalfObjList[MaxObjects];
    int32_t LowerHalfObjCount;
    // Radiosity sources marked on the two lines of the current block row.
    int32_t RowRadioList[MaxObjects];
    int32_t RowRadioCount;
    // Per mirror, the shadow casters of its reflected hits (SetupMirrorSeenLists).
    int32_t MirrObjShaList[MaxObjects][MaxObjects];
    int32_t MirrObjShaCount[MaxObjects];
    // Block corners for the pass-2 lighting, in the order top-left, top-right,
    // bottom-right, bottom-left (not the sample order of the passes).
    uint32_t CornerShadowMask[4];      // word 2 of each corner
    uint32_t CornerMirrShadowMask[4];  // word 3 of each corner
    // Words 0 and 1 of each corner: a corner's shadow bits tell only of the
    // object it hit.
    int32_t CornerObj[4];
    int32_t CornerMirrObj[4];
    // Word 2 (word 3) when all four corners hit the same object and agree on
    // it, else -1.
    int32_t BlockShadowMask;
    int32_t BlockMirrShadowMask;
    uint32_t LitUnion;  // OR of word 14 of the four corners

    // Pass-2 grid of the frame: block columns (step) and lines, the
    // sub-block halves, and the shifts the fills divide by.
    int32_t BlockStep;
    int32_t BlockLines;
    int32_t HalfStep;
    int32_t HalfLines;
    int32_t StepShift;
    int32_t LineShift;
    int32_t HalfStepShift;
    int32_t HalfLineShift;
};

extern RenderPassState RenderPass;

// Back to the state at program start.
void ResetRenderPassState();
// The whole ray-tracing core: every module's state, and the run state of the
// procedural spaces (their slots and ramps belong to the scene set-up).
void ResetRayTracingState();

// Entry of Buffers.RayDirGrid for grid point (x, y) of a render `width` wide:
// the 4-step grid packed (W/4 entries a row), one entry per pixel at
// gridsize 1. Pass 1 writes, the volumetric light reads; both must go
// through this. Pass 1 stores only entries below Buffers.rayDirEntries.
size_t RayDirGridIndex(int32_t x, int32_t y, int32_t width);

// --- Pass 2 block fills: (column, row) of the block's top-left corner ---
// The corners are the records at the block's grid points (BlockStep x
// BlockLines apart; HalfStep x HalfLines for the half fills). Pixels are
// written at column + row x pitch.
// Corners agree, no reflection (word 1 = -2 everywhere).
void TexBlockFill(int32_t column, int32_t row, int32_t pitch, uint32_t* frame);
// Corners agree on a mirror that reflects nothing (word 1 = -1).
void TexBlockFillDark(int32_t column, int32_t row, int32_t pitch, uint32_t* frame);
// Corners agree on the same reflected object.
void TexBlockFillMirror(int32_t column, int32_t row, int32_t pitch, uint32_t* frame);
// The same three for a sub-block (half block in both directions).
void TexBlockFillHalf(int32_t column, int32_t row, int32_t pitch, uint32_t* frame);
void TexBlockFillHalfDark(int32_t column, int32_t row, int32_t pitch, uint32_t* frame);
void TexBlockFillHalfMirror(int32_t column, int32_t row, int32_t pitch, uint32_t* frame);
// Any of the six from the corner records the caller holds: top-left,
// top-right, bottom-left, bottom-right; `half` for the sub-block size.
void TexBlockFillCorners(const SampleRecord* const corners[4], int32_t column, int32_t row,
                         int32_t pitch, uint32_t* frame, bool half);

// Fills `target` from two agreeing records and writes its pixel.
void InterpolateTexel(int32_t object, int32_t mirrObject, uint32_t lightBits,
                      uint32_t mirrLightBits, int32_t pixel, uint32_t* frame, SampleRecord* target,
                      const SampleRecord* a, const SampleRecord* b);
// Fills only the mirror words of `target` from two records.
void InterpolateMirrorTexel(int32_t mirrObject, uint32_t mirrLightBits, SampleRecord* target,
                            const SampleRecord* a, const SampleRecord* b);
// Interpolates the five inner points from agreeing corner pairs; one bit per
// point done, InnerPointsDone when all five are.
int32_t InterpolateBlock(int32_t column, int32_t row, int32_t pitch, uint32_t* frame);
// Write the pixel of the current record; the second also stores HitObj and
// MirrHitObj into words 0 and 1.
void ShadeGridPixel(int32_t pixel, uint32_t* frame);
void ShadeTracedPixel(int32_t pixel, uint32_t* frame);

// The 0x00RRGGBB pixel of a record by the texel and pixel rule: the object's
// texture blended bilinearly at (u, v) times the light codes, the mirror's
// share mixed in, channels clamped at 248, 252, 248. Black without an object.
uint32_t ShadeSampleRecord(const SampleRecord& record);

// --- Pass 2 row set-up ---
void SplitVisibleByHalf(int32_t blockSize, int32_t height);
void SetupColumnChunkTable(int32_t width, int32_t step);
void SetupMirrorSeenLists();
void SetupBlockRowLists(int32_t blockSize, int32_t row, int32_t height);
