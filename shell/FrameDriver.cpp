/*
 * Renders one frame by running a fixed table of fifteen timed blocks, in order, over one
 * FrameContext. RenderFrame checks the size, computes the view values, moves the scene on and
 * rotates the view pyramid; then the blocks run, their times are added up and the overlays are
 * drawn. The blocks pass results on through the global FrameVars, the work buffers and the
 * pointers in FrameLinks, so their order matters: the mirror flag set by block 4 steers blocks 5
 * and 11, and the prelude of block 9 fixes the grid size that the later blocks use. The request's
 * own target stays unchanged, while the context's target may move down to the letterbox band.
 */
#include "FrameDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "EngineGlobals.h"
#include "RenderBuffers.h"
#include "StageTable.h"
#include "raymath.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr float kAmbientLightUnit = 655.3344140625f;
constexpr uint32_t kMaskColour = 0x3F2F1F;
constexpr int32_t kPass2CounterWrap = 32'768;
// Each row listed here takes the edge running to it from the row before, so row 6 holds point 6
// minus point 5.
constexpr int32_t kEdgeRows[] = {6, 8, 10, 12};
constexpr int32_t kDepthOfFieldBlock = 4;
constexpr int32_t kDebugTextX = 264;
constexpr int32_t kDebugTextRowStep = 6;

FrameBlockHook gFrameBlockHook = nullptr;

// Shorthand for the global frame values. It returns a reference, so what one block writes here the
// later blocks read.
FrameValues& V() {
    return FrameVars;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return std::min(std::max(value, low), high);
}

// --- Prologue ------------------------------------------------------------

void SetViewValues(const FrameContext& ctx) {
    FrameValues& v = V();
    v.ScreenStepX = 1.0f / static_cast<float>(ctx.width);
    v.ScreenStepY = 1.0f / static_cast<float>(ctx.height);
    v.FrameTime = static_cast<float>(ctx.request.frameIndex) * 0.01f;
    // The view range comes from a table by frame slot. ViewRange is the root of its square, so the
    // sign of the entry is lost, and the inverse values need an entry other than zero.
    const float range = ctx.links.viewRangeTable[FrameSlot(ctx.request.frameIndex)];
    v.ViewRange2 = range * range;
    v.ViewRange = std::sqrt(v.ViewRange2);
    v.InvViewRange2 = 1.0f / v.ViewRange2;
    v.ViewRange2Scale = 65536.0f / v.ViewRange2;
    v.InvViewRange = 1.0f / v.ViewRange;
    // Depends on the render width only; filled before the first block reads it.
    for (int32_t c = 0; c <= ctx.width; ++c) {
        // The loop includes c == width, so width + 1 entries are written, the last being about 1.
        // Entry 1 equals ScreenStepX and is what RenderingPass2Block passes on.
        v.ColumnRamp[static_cast<size_t>(c)] = static_cast<float>(c) * v.ScreenStepX;
    }
}

// Rotates the view pyramid rows by the camera angles into the frustum table.
void RotateFrustum(const FrameLinks& links) {
    FrustumTable& f = V().FrustumPointTable;
    const float a = *links.camAngle0 * kDegreesToRadians;
    const float b = *links.camAngle1 * kDegreesToRadians;
    const float c = *links.camAngle2 * kDegreesToRadians;
    const float ca = std::cos(a), sa = std::sin(a);
    const float cb = std::cos(b), sb = std::sin(b);
    const float cc = std::cos(c), sc = std::sin(c);
    // The rows are turned about x by angle 0, then about y by angle 1, then about z by angle 2.
    // Changing that order changes the view. With all three angles zero every row comes out as it
    // went in.
    for (int row = 0; row < kRotatedFrustumRows; ++row) {
        const float x = links.viewPyramidX[row];
        const float y = links.viewPyramidY[row];
        const float z = links.viewPyramidZ[row];
        const float x1 = x;
        const float y1 = -y * ca - z * sa;
        const float z1 = z * ca - y * sa;
        const float x2 = x1 * cb - z1 * sb;
        // y1 was computed with its sign turned, and this turns it back: y2 is y * ca + z * sa, the
        // usual rotation about x.
        const float y2 = -y1;
        const float z2 = z1 * cb + x1 * sb;
        f.x[row] = y2 * sc + x2 * cc;
        f.y[row] = y2 * cc - x2 * sc;
        f.z[row] = z2;
    }
    // The edges are differences of rotated points, so this loop has to follow the rotation above.
    // len2 is the squared length of the edge.
    for (int32_t row : kEdgeRows) {
        const float dx = f.x[row] - f.x[row - 1];
        const float dy = f.y[row] - f.y[row - 1];
        const float dz = f.z[row] - f.z[row - 1];
        f.dx[row] = dx;
        f.dy[row] = dy;
        f.dz[row] = dz;
        f.len2[row] = dx * dx + dy * dy + dz * dz;
    }
    // Row 0 is an offset from the camera position. Adding it gives the ray origin in the
    // coordinates of the camera.
    V().RayOrigin = {*links.camX + f.x[0], *links.camY + f.y[0], *links.camZ + f.z[0]};
}

// Combines the whole frame number with the fraction of framePosition, cut to thousandths. Frame 7
// with position 12.25 gives 12250 % 1000 = 250, hence 7.25; the whole part of the position is
// ignored.
float MeshGroupTime(const FrameRequest& request) {
    const auto thousandths = static_cast<int64_t>(request.framePosition * 1000.0f) % 1000;
    return static_cast<float>(request.frameIndex) + static_cast<float>(thousandths) * 0.001f;
}

// --- Block work ------------------------------------------------------------

void SetGridValues(int32_t gridsize) {
    FrameValues& v = V();
    v.BlockSizeX = v.BlockSizeY = gridsize;
    // A grid of 1 keeps a half size of 1 instead of rounding down to 0.
    v.HalfBlockSizeX = v.HalfBlockSizeY = gridsize > 1 ? gridsize / 2 : gridsize;
    // The level is the base-two logarithm of the grid size, for 4, 8 and 16. At other sizes it is
    // 0 here, and the two level fields keep the values they had.
    int32_t level = gridsize == 4 ? 2 : gridsize == 8 ? 3 : gridsize == 16 ? 4 : 0;
    if (level != 0) {
        v.GridLevel = level;
        v.GridLevelMinus1 = level - 1;
    }
}

// Sets the constants and the values that depend on the configuration. SetViewValues must have run
// first, because FadeFalloff divides by this frame's ViewRange2.
void InitVariables(FrameContext& ctx) {
    FrameValues& v = V();
    const int32_t lightCount = *ctx.links.lightCount;
    v.Pi = kPi;
    v.InvPi = 1.0f / kPi;
    v.HalfInvPi = 0.5f / kPi;
    v.HalfPi = kPi * 0.5f;
    v.QuarterPi = kPi * 0.25f;
    v.InvHalfPiSquared = (1.0f / (kPi * 0.5f)) * (1.0f / (kPi * 0.5f));
    v.InvPiSquared = (1.0f / kPi) * (1.0f / kPi);
    // Ambient is a percentage: 20 scales the lights to 0.8, and the added part grows with both the
    // percentage and the number of lights.
    v.LightScale = 1.0f - static_cast<float>(Config.ambient) * 0.01f;
    v.LightAdd =
        static_cast<float>(Config.ambient) * static_cast<float>(lightCount) * kAmbientLightUnit;
    // The added one keeps the divisor above zero in a scene without lights.
    v.FadeScale = 1.0f / static_cast<float>(lightCount + 1);
    v.FadeFalloff = v.FadeScale / v.ViewRange2;
    v.InvVolNodes = 1.0f / static_cast<float>(Config.volnodes);
    ctx.target = ctx.request.target;
    SetGridValues(Config.gridsize);
    ResetFrameCounters();
    if (Config.flushperframe != 0) {
        for (auto& table : v.DebugCounterTables) table.fill(0);
        v.DebugCounters.fill(0);
    }
}

// One row of the per-grid-line object table per grid line of the frame.
void InitShaGridLineTable(const FrameContext& ctx) {
    const int32_t step = std::max(V().BlockSizeY, 1);
    // Rounds up, so a partial last grid line gets a row as well: height 200 with step 16 gives 215
    // / 16 = 13 rows. The step is held at 1 or more for this division.
    const int32_t rows = (ctx.height + step - 1) / step;
    // The object count is held to the bytes of one table row, so clearing a row cannot spill into
    // the next.
    const int32_t objects = Clamp(*ctx.links.objCount, 0, kGridLineRowBytes);
    ClearRect(rows, objects, step * kGridLineRowBytes, Buffers.ShaGridLineTable.get());
}

// InitVariables comes first because it sets the block size that InitShaGridLineTable divides by.
// The frustum rows and FrameTime were already filled by RenderFrame before any block ran.
void ClearBufferBlock(FrameContext& ctx) {
    InitVariables(ctx);
    const FrustumTable& f = V().FrustumPointTable;
    SetupLineValues(V().ScreenStepY, f.x[0], f.y[0], f.z[0], f.x[1], f.x[2], f.x[3], f.x[4], f.y[1],
                    f.y[2], f.y[3], f.y[4], f.z[1], f.z[2], f.z[3], f.z[4], ctx.width, ctx.height);
    SetupRayBox(ctx.height, static_cast<float>(ctx.width) / static_cast<float>(Config.gridsize));
    InitShaGridLineTable(ctx);
    ProceduralSpacesCalc(0, V().FrameTime);
    SetupGlobalObjTables();
    CalcTextureAdd();
    if (Config.arealightmaxnodes > 0) SetAreaLightData();
    if (Config.radiosity != 0) SetAreaRadioLightData(Lookup.AcosCentre, 0.0f, 0);
    SetupLightSampleBoxes();
}

void PreselectObjectsBlock(FrameContext& ctx) {
    const FrustumTable& f = V().FrustumPointTable;
    SetupNormBoxes();
    SetupBspViewPyramidPositions();
    GenActTexture(ctx.request.frameIndex);
    GenxyzDummy(ctx.request.frameIndex, 0.0f, 0.0f, 0.0f);
    SortShadowsTables();
    // The two count pointers go to this call, and blocks 4 and 5 work with the visible and light
    // lists afterwards. This is why the object preselection runs ahead of them.
    GenObjectVisibility(f.x[0], f.y[0], f.z[0], ctx.width, ctx.height, ctx.links.visObjCount,
                        ctx.links.topVisObjCount);
}

void PreselectVisibilityBlock(FrameContext& ctx) {
    BspSetupTable();
    BspRemoveUnseen();
    // With no planes there is nothing to search, so the two calls below are skipped. The table
    // setup and the removal above run either way.
    if (*ctx.links.bspPlaneCount != 0) {
        BspSearchHidden();
        BspUpdateLRTopTable();
    }
}

// Decides whether the frame has mirrors. MirrorFlag is written on both paths, so a value from the
// last frame cannot survive, and block 5 and the mirror part of block 11 then follow it. The
// tables are initialised even when reflection is off.
void PreselectMirrorObjectsBlock(FrameContext& ctx) {
    PreselectMirrorInitTables();
    if (Config.reflection == 0) {
        V().MirrorFlag = 0;
        return;
    }
    V().MirrorFlag = CheckCalcMirr(*ctx.links.visObjCount);
    if (V().MirrorFlag == 0) return;
    SetupPlaneCutBoxes(*ctx.links.visObjCount, ctx.links.visObjList, ctx.width, ctx.height,
                       V().BlockSizeX, V().BlockSizeY);
    FlushMirrBspTable();
    SetupNearMirrTable();
    SetupMirrObjPairTable(*ctx.links.visObjCount);
}

void PreselectLightsBlock(FrameContext& ctx) {
    const FrustumTable& f = V().FrustumPointTable;
    const int32_t mirror = V().MirrorFlag;
    LightSelectInit();
    LightSelectShadows(0.0f, mirror, ctx.width, ctx.height, f.x[0], f.y[0], f.z[0]);
    InitObjOkTable();
    LightShadowInitTables();
    if (mirror != 0) {
        SetupShadowAllTableMirr(*ctx.links.frameLightCount, ctx.width, ctx.height);
    } else {
        SetupShadowAllTable(*ctx.links.frameLightCount, ctx.width, ctx.height);
    }
    SetupShadowObjObjTable(mirror);
    // Moves the context's target down to the first row of the band, so the passes that follow can
    // count rows from 0. A screen of 480 rows with a render height of 240 gives bandTop 120 and a
    // move of 120 * pitch pixels. It happens once a frame, since InitVariables resets the target.
    if (Config.screenhalf != 0 && ctx.target.pixels) {
        ctx.target.pixels += static_cast<ptrdiff_t>(ctx.bandTop) * ctx.target.pitch;
    }
}

void RenderingPass1Block(FrameContext& ctx) {
    SetupExcludeTable();
    RaySetupxyzNull(*ctx.links.camX, *ctx.links.camY, *ctx.links.camZ);
    // With a one-pixel grid the line limit is one less than the height. That is also the setting
    // at which the gate of pass 2 stays shut.
    const int32_t lineLimit = Config.gridsize == 1 ? ctx.height - 1 : ctx.height;
    RayRenderPass1(ctx.width, ctx.height, lineLimit, ctx.target.pitch, ctx.width / 2,
                   ctx.target.pixels);
}

void RenderingPass2Block(FrameContext& ctx) {
    // Advances before the pass is drawn and wraps from 32767 to 0. It moves on only in frames
    // where the gate of pass 2 is open.
    V().Pass2FrameCounter = (V().Pass2FrameCounter + 1) % kPass2CounterWrap;
    RayRenderPass2(ctx.width, ctx.height, Config.gridsize, V().BlockSizeY, ctx.target.pitch,
                   ctx.target.pixels, V().ColumnRamp[1]);
}

void AntiAliasingBlock(FrameContext& ctx) {
    const int32_t g = Config.gridsize;
    uint32_t* frame = ctx.target.pixels;
    const int32_t pitch = ctx.target.pitch;
    // The gate lets in only 6 and 7, so the other branch is mode 6. Mode 7 works with the sample
    // buffer and fills its grid blocks first; mode 6 works with the frame alone.
    if (Config.alias == 7) {
        FillGridBlocks(frame, pitch, 0, 0, ctx.width, ctx.height, Buffers.SampleBuffer.get(), g, g,
                       ctx.width);
        AntiAliasIdEdges(frame, pitch, 0, 0, ctx.width, ctx.height, Buffers.SampleBuffer.get(), g,
                         g, ctx.width, ctx.height, kMaskColour);
    } else {
        SmoothMaskedPixels(frame, pitch, 0, 0, ctx.width, ctx.height, g, g, ctx.width, ctx.height,
                           kMaskColour);
    }
}

// Declared ahead because the prelude below asks these gates, which are defined further down.
bool DepthOfFieldOn();
bool VolumetricOn();

// The effects from here on work on the 4-pixel grid, whatever the render
// grid was.
void DepthOfFieldPrelude(FrameContext& ctx) {
    // Grids of 8 or 16 are filled in for the 4-pixel grid, but only if an effect will read it.
    // This uses Config.gridsize, the grid the frame was rendered with, before the block values are
    // overwritten.
    if (Config.gridsize > kDepthOfFieldBlock && (DepthOfFieldOn() || VolumetricOn()))
        FillCoarseGrid(ctx.width, ctx.height, Config.gridsize);
    // RenderFrame runs preludes whether or not the gate is open, so blocks 10 to 14 and the
    // epilogue see a block size of 4 even with depth of field off.
    FrameValues& v = V();
    v.BlockSizeX = v.BlockSizeY = kDepthOfFieldBlock;
    v.HalfBlockSizeX = v.HalfBlockSizeY = kDepthOfFieldBlock / 2;
    v.GridLevel = 2;
    v.GridLevelMinus1 = 1;
}

void DepthOfFieldBlock(FrameContext& ctx) {
    const float focus = ctx.links.focusTable[FrameSlot(ctx.request.frameIndex)];
    // Focus and both limits are squared distances. A factor of 0.001 on the squared range is about
    // 3.2 percent of the range itself.
    const float nearLimit = V().ViewRange2 * 0.001f;
    const float farLimit = V().ViewRange2 * 0.999f;
    // The setting is the number of passes. Each pass expands the frame again, so it starts from
    // what the pass before left there.
    for (int32_t pass = 0; pass < Config.depthoffield; ++pass) {
        DofExpandFrame(ctx.width, ctx.height, ctx.target.pixels, ctx.target.pitch);
        DepthOfField(ctx.width, ctx.height, kDepthOfFieldBlock, kDepthOfFieldBlock,
                     ctx.target.pixels, ctx.target.pitch, focus * focus, nearLimit, farLimit);
    }
}

void ObjectGlowPrelude(FrameContext&) {
    // Cleared in every frame, even with volumetric light off. The flag gates blocks 13 and 14, so
    // they run only if it is raised again during this frame.
    V().VolumetricDrawnFlag = 0;
    V().GlowFlags.fill(0);
}

void ObjectGlowBlock(FrameContext& ctx) {
    RayInitObjectGlow(ctx.width, ctx.height, V().BlockSizeX, V().BlockSizeY);
    RayCalcObjectGlow(ctx.width, ctx.height, V().BlockSizeX, V().BlockSizeY);
}

void VolumetricMirrorBlock(FrameContext& ctx) {
    VolSetupLightParams(V().InvVolNodes);
    VolSetupObjParams();
    // Lights seen in mirrors need both the setting and a mirror found by block 4. The parameters
    // above are set up in either case, ahead of block 12.
    if (Config.volumirror != 0 && V().MirrorFlag != 0) {
        VolSetupObjDist();
        VolCalcMirrorLights(ctx.width, ctx.height);
    }
}

void VolumetricBlock(FrameContext& ctx) {
    VolSetupObjParams2();
    VolSetupVerticalInit();
    VolCalcLights(ctx.width, ctx.height);
}

// Smooths the volume buffer before block 14 paints it into the frame. Both blocks take the same
// line offset and line flag tables.
void LightSmoothingBlock(FrameContext& ctx) {
    LightSmoothing(ctx.width, ctx.height, V().BlockSizeX, V().BlockSizeY,
                   Buffers.VolPixelBuffer.get(), ctx.links.lineOffset, ctx.links.lineVolFlag);
}

void PaintVolumetricBlock(FrameContext& ctx) {
    PaintVolumetric(ctx.width, ctx.height, V().BlockSizeX, V().BlockSizeY, V().GridLevel,
                    V().GridLevelMinus1, ctx.target.pitch, Buffers.VolPixelBuffer.get(),
                    ctx.target.pixels, ctx.links.lineOffset, ctx.links.lineVolFlag);
}

// Measures only the timer's own cost.
void EmptyBlock(FrameContext&) {
    ++V().EmptyBlockTally;
}

// --- Gates -----------------------------------------------------------------

bool CheckVisiblesOn() {
    return Config.checkvisibles >= 1;
}
bool RenderPass2On() {
    return Config.gridsize > 1 && Config.gridonly == 0;
}
bool AntiAliasOn() {
    return Config.alias == 7 || Config.alias == 6;
}
bool DepthOfFieldOn() {
    return Config.depthoffield > 0;
}
bool VolumetricOn() {
    return Config.volumetric != 0;
}
// Asked just before blocks 13 and 14, so it sees the flag as blocks 10 to 12 left it.
bool VolumetricDrawn() {
    return Config.volumetric != 0 && V().VolumetricDrawnFlag != 0;
}

// The fields are run order, name, time entry, gate, prelude and work. The time entry is not the
// run order: PreselectObjects runs second but is timed in entry 5. The entries use each of 1 to 15
// once, which AccumulateStageTimes relies on; a duplicate would lose one block's time and count
// another twice.
const std::array<StageBlock, kStageBlockCount> kBlocks{{
    {1, "ClearBuffer", 1, nullptr, nullptr, ClearBufferBlock},
    {2, "PreselectObjects", 5, nullptr, nullptr, PreselectObjectsBlock},
    {3, "PreselectVisibility", 10, CheckVisiblesOn, nullptr, PreselectVisibilityBlock},
    {4, "PreselectMirrorObjects", 11, nullptr, nullptr, PreselectMirrorObjectsBlock},
    {5, "PreselectLights", 12, nullptr, nullptr, PreselectLightsBlock},
    {6, "RenderingPass1", 2, nullptr, nullptr, RenderingPass1Block},
    {7, "RenderingPass2", 3, RenderPass2On, nullptr, RenderingPass2Block},
    {8, "AntiAliasing", 15, AntiAliasOn, nullptr, AntiAliasingBlock},
    {9, "DepthOfField", 13, DepthOfFieldOn, DepthOfFieldPrelude, DepthOfFieldBlock},
    {10, "ObjectGlow", 6, VolumetricOn, ObjectGlowPrelude, ObjectGlowBlock},
    {11, "VolumetricMirror", 14, VolumetricOn, nullptr, VolumetricMirrorBlock},
    {12, "Volumetric", 7, VolumetricOn, nullptr, VolumetricBlock},
    {13, "LightSmoothing", 8, VolumetricDrawn, nullptr, LightSmoothingBlock},
    {14, "PaintVolumetric", 9, VolumetricDrawn, nullptr, PaintVolumetricBlock},
    {15, nullptr, 4, nullptr, nullptr, EmptyBlock},
}};

// --- Epilogue --------------------------------------------------------------

void AccumulateStageTimes() {
    TimingState& t = Timing;
    // Both totals are rebuilt from zero, while StageTimeTable keeps growing from frame to frame.
    // Adding to GrandTotal without the reset would count earlier frames again.
    t.FrameTotal = 0;
    t.GrandTotal = 0;
    for (int k = 1; k <= kStageBlockCount; ++k) {
        t.FrameTotal += t.FrameStageTimes[k];
        t.StageTimeTable[k] += t.FrameStageTimes[k];
        t.GrandTotal += t.StageTimeTable[k];
    }
}

// Black lines over the incomplete last grid row and column.
void MaskLastGridLines(const FrameContext& ctx) {
    const FrameTarget& screen = ctx.request.target;
    // The block size is 4 by now, set by the prelude of block 9. For a 640 x 480 frame without a
    // band this blackens row 476 and column 636; the bounds that reach past the screen are clamped
    // by FillScreenRect.
    const int32_t block = V().BlockSizeY;
    const int32_t bandTop = ctx.bandTop;
    const int32_t row = bandTop + ctx.height - block;
    FillScreenRect(screen, 0, row, screen.screenWidth, row, 0, 0, 0, false);
    const int32_t column = screen.screenWidth - block;
    FillScreenRect(screen, column, bandTop - block, column, bandTop - block + ctx.height, 0, 0, 0,
                   false);
}

void DrawDebugCounters() {
    char text[32];
    for (int k = 0; k < kDebugCounterCount; ++k) {
        std::snprintf(text, sizeof text, "c%2d:%09d", k + 1, V().DebugCounters[k]);
        DrawOverlayText(kDebugTextX, k * kDebugTextRowStep, text);
    }
}

void RunEpilogue(const FrameContext& ctx) {
    // Overlays use the request's target, whose first pixel is the top left of the screen. The
    // context's target may have been moved down to the band.
    const FrameTarget& screen = ctx.request.target;
    DrawBanner(screen.pixels, screen.pitch, BannerPictureFor(ctx.width));
    if (Config.gridsize > 1) MaskLastGridLines(ctx);
    if (Config.editor == 0 && Config.showtimes != 0) DrawDebugCounters();
    if (Config.editor != 0) ShowObjectInfo(ctx.request.keyCode);
}

// Checks the fixed maximum size as well as the size of the allocated buffers. RenderFrame asks
// this before it changes anything, so a refused request leaves the frame values and times alone.
bool RequestFits(const FrameRequest& r) {
    if (r.renderWidth < 1 || r.renderWidth > kMaxScreenWidth) return false;
    if (r.renderHeight < 1 || r.renderHeight > kMaxScreenHeight) return false;
    return Buffers.Allocated() && r.renderWidth <= Buffers.width &&
           r.renderHeight <= Buffers.height;
}

}  // namespace

const std::array<StageBlock, kStageBlockCount>& StageBlocks() {
    return kBlocks;
}

void SetFrameBlockHook(FrameBlockHook hook) {
    gFrameBlockHook = hook;
}

bool RenderFrame(const FrameRequest& request) {
    if (!RequestFits(request)) return false;
    SetFpuRounding();
    FrameContext ctx;
    ctx.request = request;
    ctx.links = GetFrameLinks();
    ctx.target = request.target;
    ctx.width = request.renderWidth;
    ctx.height = request.renderHeight;
    if (Config.screenhalf != 0) {
        // Centres the render area vertically. A render height above the screen height would give a
        // negative offset, so that is held at 0.
        ctx.bandTop = std::max((request.target.screenHeight - ctx.height) / 2, 0);
    }

    SetViewValues(ctx);
    // AnimateFrame comes before RotateFrustum, which reads the camera position and angles through
    // the links at the time of its call.
    AnimateFrame(request.frameIndex, request.freeLookFlag, 0.0f, request.framePosition);
    RotateFrustum(ctx.links);
    AnimateMeshGroups(MeshGroupTime(request));

    for (const StageBlock& block : kBlocks) {
        const uint64_t start = ReadTimestamp();
        // The prelude runs before the gate is asked and whether or not it opens. Its cost counts
        // towards the block's time, and a skipped block still records the short time of this
        // check.
        if (block.prelude) block.prelude(ctx);
        if (!block.gate || block.gate()) block.work(ctx);
        const uint64_t end = ReadTimestamp();
        Timing.FrameStageTimes[block.timeEntry] = DurationHundredths(start, end, Startup.TimerUnit);
        if (gFrameBlockHook) gFrameBlockHook(block.order, ctx);
    }
    AccumulateStageTimes();
    RunEpilogue(ctx);
    RestoreFpuControl();
    return true;
}

// Clamping moves the corners onto the screen instead of rejecting the rectangle. One that lies
// wholly to the right of a 640-pixel screen thus becomes a line in column 639. Bounds still in
// reverse order after clamping draw nothing.
void FillScreenRect(const FrameTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    int32_t red, int32_t green, int32_t blue, bool blend) {
    if (!target.pixels || target.screenWidth < 1 || target.screenHeight < 1) return;
    x0 = Clamp(x0, 0, target.screenWidth - 1);
    x1 = Clamp(x1, 0, target.screenWidth - 1);
    y0 = Clamp(y0, 0, target.screenHeight - 1);
    y1 = Clamp(y1, 0, target.screenHeight - 1);
    if (y1 < y0 || x1 < x0) return;
    const uint32_t colour = (static_cast<uint32_t>(red & 0xFF) << 16) |
                            (static_cast<uint32_t>(green & 0xFF) << 8) |
                            static_cast<uint32_t>(blue & 0xFF);
    // The low bit of each channel is dropped before the shift, so it cannot slide into the channel
    // below. The halves add up to at most 127 + 127 = 254, so no carry crosses channels, and white
    // blended over white gives 254.
    const uint32_t halfColour = (colour & 0xFEFEFE) >> 1;
    for (int32_t y = y0; y <= y1; ++y) {
        uint32_t* row = target.pixels + static_cast<ptrdiff_t>(y) * target.pitch;
        for (int32_t x = x0; x <= x1; ++x) {
            row[x] = blend ? halfColour + ((row[x] >> 1) & 0x7F7F7F) : colour;
        }
    }
}

int32_t BannerPictureFor(int32_t renderWidth) {
    switch (renderWidth) {
        case 512:
            return 15;
        case 640:
            return 16;
        case 800:
            return 17;
        case 1024:
            return 18;
        case 1280:
            return 19;
        default:
            return 14;
    }
}
