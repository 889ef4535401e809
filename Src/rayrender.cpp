/*
 * Traces a frame's grid points line by line, top to bottom, and leaves the result in shared tables
 * for later stages. For a line, the shadow casters and visible objects whose rows meet it are
 * gathered first, so that each ray scans only the short list of its column chunk. A point then
 * goes through ray set-up, nearest hit, texture mapping, lighting and, where the surface reflects,
 * a second ray with its own lighting. Rays, hits and lists pass between these steps through the
 * globals RayVars, Intersect and RenderPass, so the order of calls matters and two points cannot
 * be traced at once.
 */
#include "rayrender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Config.h"
#include "Procedural.h"
#include "RayCalclight.h"
#include "RayIntersect.h"
#include "RayVolumCalc.h"
#include "SampleTrace.h"
#include "checkviewplane.h"
#include "raybool.h"
#include "rayglowdepth.h"
#include "raymappinglight.h"
#include "raymath.h"
#include "rayshadow_fkt.h"

RayState RayVars;
RenderPassState RenderPass;

namespace {

// The tables are megabytes: cleared in place, never through a temporary.
template <typename T>
void Clear(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memset(&value, 0, sizeof value);
}

bool ValidObject(int32_t n) {
    return n >= 0 && n < MaxObjects;
}

// Chunk of a pixel column; columns past the sixteenth chunk (widths that are
// not a multiple of 16) stay with the last one.
int32_t ChunkOfColumn(int32_t column, int32_t chunkWidth) {
    // At width 1000 a chunk is 62 columns, so column 999 gives 16 and is held at 15.
    return std::min(column / chunkWidth, ColumnChunkCount - 1);
}

// The shadow candidates of every light on grid line y, per screen half: the
// casters of the light's quadrant list whose shadow rows hold y.
void BuildLineShadowLists(int32_t y, int32_t height) {
    RenderPassState& r = RenderPass;
    std::memset(r.LineShaCount, 0, sizeof r.LineShaCount);
    const int32_t firstQuadrant = y < height / 2 ? 0 : 2;
    const int32_t lights = std::min(Preselect.FrameLightCount, MaxLights);
    for (int32_t i = 0; i < lights; ++i) {
        const int32_t light = Preselect.FrameLightList[i];
        if (light < 0 || light >= MaxLights) continue;
        for (int32_t half = 0; half < ScreenHalfCount; ++half) {
            const int32_t q = firstQuadrant + half;
            const int32_t count = std::min(Preselect.QuadShaCount[q][light], MaxObjects);
            const int32_t* list = Preselect.QuadShaList[q][light];
            int32_t* out = r.LineShaList[half][light];
            int32_t n = 0;
            for (int32_t k = 0; k < count; ++k) {
                const int32_t o = list[k];
                if (!ValidObject(o)) continue;
                const ObjLineRange& range = Preselect.LightObjLineRange[light][o];
                if (range.FirstRow <= y && y <= range.LastRow) out[n++] = o;
            }
            r.LineShaCount[half][light] = n;
        }
    }
}

// Appends the objects of `list` whose screen rows meet [top, bottom] to the
// chunk lists of their column chunks.
void FillChunkLists(const int32_t* list, int32_t count, int32_t top, int32_t bottom,
                    int32_t (*lists)[MaxObjects], int32_t* counts) {
    std::fill(counts, counts + ColumnChunkCount, 0);
    for (int32_t i = 0; i < std::min(count, MaxObjects); ++i) {
        const int32_t o = list[i];
        if (!ValidObject(o)) continue;
        const ScreenSpan& rows = ViewPlane.ObjRowSpan[o];
        if (rows.First > bottom || rows.Last < top) continue;
        // Each turn takes the lowest set bit and clears it: 0110 yields chunk 1, then chunk 2, so
        // an object spanning several chunks enters each list. The mask keeps k below 16, the size
        // of the tables.
        for (uint32_t bits = Preselect.ColumnChunkBits[o] & 0xFFFFu; bits != 0; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            if (counts[k] < MaxObjects) lists[k][counts[k]++] = o;
        }
    }
}

void BuildLineChunkLists(int32_t y, int32_t height) {
    const bool upper = y < height / 2;
    // An upper line can skip objects that start below the middle row; a lower line needs the full
    // list, since an object that starts higher up may reach down to it.
    const int32_t* list = upper ? Preselect.TopVisObjList : Preselect.VisObjList;
    const int32_t count = upper ? Preselect.TopVisObjCount : Preselect.VisObjCount;
    FillChunkLists(list, count, y, y, RenderPass.ChunkObjList, RenderPass.ChunkObjCount);
}

void MarkUntraced(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (x >= width || y >= height) return;
    const int32_t p = SamplePixelIndex(x, y);
    if (p >= 0) Buffers.SampleBuffer[p].words[SampleObj] = SampleNone;
}

void StoreRayDirection(int32_t x, int32_t y, int32_t width) {
    // Negative coordinates give the largest size_t, which the bounds test below rejects along with
    // entries past the end.
    const size_t entry = RayDirGridIndex(x, y, width);
    if (!Buffers.RayDirGrid || entry >= Buffers.rayDirEntries) return;
    RayDirEntry& e = Buffers.RayDirGrid[entry];
    e.x = RayVars.RayDir[0], e.y = RayVars.RayDir[1], e.z = RayVars.RayDir[2];
}

struct Pass1Grid {
    int32_t width, height, stepX, stepY, halfX, halfY, pitch;
    uint32_t* frame;
    bool drawPixels;  // no pass 2 follows: the grid points are the frame
};

// The reflected ray of a grid point on a mirror, and the lighting of what it meets.
void TraceGridReflection(SampleRecord& record, int32_t x, int32_t y, const Pass1Grid& g, float d2,
                         int32_t p) {
    // The primary distance comes in as d2 because the reflected trace leaves its own distance in
    // Intersect.NearestDist2.
    AimReflectedRay(d2);
    RayIntersectMirror();
    const float mirrorD2 = Intersect.NearestDist2;
    // Each pixel owns two floats, the primary distance squared and then the reflected one.
    Buffers.DepthBuffer[2 * static_cast<size_t>(p) + 1] = mirrorD2;
    const int32_t seen = RayVars.MirrHitObj;
    if (seen < 0) return;
    RenderPassState& r = RenderPass;
    r.MirrPairFlags[RayVars.HitObj][seen] |= 1;
    r.LineMirrorFlag[y] = 1;
    MirrSeenRect& box = r.MirrSeenBox[seen];
    box.Top = std::min(box.Top, y - g.stepY);
    box.Bottom = std::max(box.Bottom, y);
    box.Left = std::min(box.Left, x - g.stepX);
    box.Right = std::max(box.Right, x);
    CalcObjectMapping(SampleMirrU, seen);
    RayCalcMirrorHitLightsPass1();
    // Fading works on squared distance, so the two lengths are added before squaring: 9 and 16
    // give (3 + 4) squared = 49, not 25.
    const float path = std::sqrt(d2) + std::sqrt(mirrorD2);
    StoreLightCodes(record, SampleMirrLightR, FadeFactor(path * path));
}

void TraceGridPoint(int32_t x, int32_t y, const Pass1Grid& g) {
    SetPixelRayVector(y, FrameVars.ColumnRamp[static_cast<size_t>(x)]);
    for (int i = 0; i < 3; ++i) RayVars.RayDir[i] = RayVars.RayVector[i] * RayVars.RayInvLength;
    StoreRayDirection(x, y, g.width);
    CalcRaySlopes();

    // The half-step neighbours lose any result of an earlier frame, so pass 2 sees them as not
    // traced yet. At step 1 they are the next grid points, which are traced later and overwrite
    // the mark.
    MarkUntraced(x, y + g.halfY, g.width, g.height);
    MarkUntraced(x + g.halfX, y + g.halfY, g.width, g.height);
    MarkUntraced(x + g.halfX, y, g.width, g.height);
    const int32_t p = SamplePixelIndex(x, y);
    if (p < 0) return;
    SampleRecord& record = Buffers.SampleBuffer[p];
    int32_t* w = record.words;
    // Cleared before tracing, so a ray that hits nothing leaves an empty record.
    w[SampleObj] = w[SampleMirrObj] = SampleNone;
    w[SampleLightBits] = w[SampleMirrLightBits] = w[SampleLitBits] = 0;
    RayVars.SampleIndex = p * 16;

    RayIntersectPrimary(x);
    const float d2 = Intersect.NearestDist2;
    Buffers.DepthBuffer[2 * static_cast<size_t>(p)] = d2;
    ++RenderPass.TracedRayCount;
    const int32_t hit = RayVars.HitObj;
    if (hit >= 0) {
        // A hit at index 0 is already in front. The chunk lists are rebuilt for the next line, so
        // a changed order lasts for this line at most.
        if (Intersect.NearestIndex > 0)
            MoveToFront(Intersect.NearestIndex, RenderPass.CurChunkList);
        CalcObjectMapping(SampleU, hit);
        RayCalcHitLightsPass1(x, y);
        StoreLightCodes(record, SampleLightR, FadeFactor(d2));
        // Without this, a surface that traces no reflection would store the object left over from
        // an earlier point.
        RayVars.MirrHitObj = SampleNone;
        if (TracesReflection(hit, record)) TraceGridReflection(record, x, y, g, d2, p);
        w[SampleObj] = hit;
        w[SampleMirrObj] = RayVars.MirrHitObj;
    }
    if (g.drawPixels && g.frame)
        g.frame[x + static_cast<ptrdiff_t>(y) * g.pitch] = ShadeSampleRecord(record);
}

void TraceGridLine(int32_t y, int32_t splitColumn, const Pass1Grid& g) {
    RenderPassState& r = RenderPass;
    BuildLineShadowLists(y, g.height);
    r.LineMirrorFlag[y] = 0;
    r.ShaLineRow = Buffers.ShaGridLineTable
                       ? Buffers.ShaGridLineTable.get() + static_cast<size_t>(y) * kGridLineRowBytes
                       : nullptr;
    BuildLineChunkLists(y, g.height);
    r.ShaListHalf = 0;
    int32_t chunk = 0;
    r.CurChunkList = r.ChunkListTable[0];
    r.CurChunkCount = r.ChunkCountTable[0];
    // At least 1, or widths below 16 would divide by zero.
    const int32_t chunkWidth = std::max(g.width / ColumnChunkCount, 1);
    for (int32_t x = 0; x < g.width; x += g.stepX) {
        const int32_t k = ChunkOfColumn(x, chunkWidth);
        // x only rises, so the chunk never goes back. A step wider than a chunk can skip some,
        // hence the jump to k instead of counting up.
        if (k > chunk) {
            chunk = k;
            r.CurChunkList = r.ChunkListTable[k];
            r.CurChunkCount = r.ChunkCountTable[k];
        }
        if (x >= splitColumn) r.ShaListHalf = 1;
        TraceGridPoint(x, y, g);
    }
}

}  // namespace

void ResetRenderPassState() {
    Clear(RayVars);
    Clear(RenderPass);
}

void ResetRayTracingState() {
    ResetRenderPassState();
    ResetIntersectState();
    ResetExcludeState();
    ResetSurfaceState();
    ResetCalcLightState();
    ResetNodeReachState();
    ResetGlowState();
    ResetVolumetricState();
    ResetProceduralRunState();
}

void ResetFrameCounters() {
    // The run total takes in a frame's rays only here, before the count restarts.
    RenderPass.TracedRayTotal += RenderPass.TracedRayCount;
    RenderPass.TracedRayCount = 0;
}

size_t RayDirGridIndex(int32_t x, int32_t y, int32_t width) {
    if (x < 0 || y < 0 || width < 0) return static_cast<size_t>(-1);
    const size_t ux = static_cast<size_t>(x), uy = static_cast<size_t>(y);
    if (Config.gridsize <= 1) return uy * static_cast<size_t>(width) + ux;
    // Sixteen pixels share an entry: at width 640, point (8, 12) gives 3 x 160 + 2 = 482.
    return (uy >> 2) * (static_cast<size_t>(width) >> 2) + (ux >> 2);
}

void RayRenderPass1(int32_t width, int32_t height, int32_t lineLimit, int32_t pitch,
                    int32_t splitColumn, uint32_t* frame) {
    RenderPassState& r = RenderPass;
    r.LightRenderFlag = r.LightRenderFlag >= 2 ? 1 : r.LightRenderFlag + 1;
    for (int32_t k = 0; k < ColumnChunkCount; ++k) {
        r.ChunkCountTable[k] = &r.ChunkObjCount[k];
        r.ChunkListTable[k] = r.ChunkObjList[k];
    }
    // A size that does not fit traces nothing, yet the flag has toggled and the chunk pointers are
    // set.
    if (!RenderFitsBuffers(width, height)) return;
    Pass1Grid g{};
    g.width = width, g.height = height, g.pitch = pitch, g.frame = frame;
    g.stepX = std::max(FrameVars.BlockSizeX, 1);
    g.stepY = std::max(FrameVars.BlockSizeY, 1);
    // A step of 4 gives 2; a step of 1 stays 1, since halving it to 0 would point back at the grid
    // point itself.
    g.halfX = g.stepX > 1 ? g.stepX / 2 : g.stepX;
    g.halfY = g.stepY > 1 ? g.stepY / 2 : g.stepY;
    // Without pass 2 (grid step 1, or the grid alone) nothing else draws the
    // frame, so the grid points go straight into it.
    g.drawPixels = g.stepX == 1 || Config.gridonly != 0;
    const int32_t lines = std::min(lineLimit, height);
    // The line loop runs inside both pairs of calls, closed in reverse order. The early return
    // above comes before either is opened; one added below would leave them open.
    TakeNodeReach();
    OpenMirrorTables();
    for (int32_t y = 0; y < lines; y += g.stepY) TraceGridLine(y, splitColumn, g);
    CloseMirrorTables();
    DropNodeReach();
}
