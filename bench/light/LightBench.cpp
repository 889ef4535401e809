// Hot paths of the lighting: per-hit lighting with n point lights, shadow
// tests by caster kind, the area-light node loops, and the glow and
// volumetric passes over a 640 x 480 frame. Single-threaded, on the engine's
// global tables, set up by hand (no scene file).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Config.h"
#include "FrameValues.h"
#include "ObjectBuilders.h"
#include "RayCalclight.h"
#include "RayIntersect.h"
#include "RayVolumCalc.h"
#include "RenderBuffers.h"
#include "SceneState.h"
#include "TextureTable.h"
#include "rayglowdepth.h"
#include "raymappinglight.h"
#include "raymoveprimitive.h"
#include "raypreselect.h"
#include "rayrender.h"
#include "rayshadow_fkt.h"

namespace {

// Times the lighting code by filling the engine's global tables by hand and calling its routines
// directly. Each benchmark starts with ResetWorld, then adds lights and objects, then writes the
// preselection lists and flags that the routines read in place of a scene load. The index returned
// by an Add function ties these together: it selects the record in the scene table and the row or
// column in the preselection tables. The hit benchmarks light one fixed point, while the frame
// passes work on ray, depth and sample buffers filled by FillGridRays. Because the state is
// global, the order of set-up matters and the runs cannot overlap.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kGrid = 4;

// One uniform 64 x 64 texture shared by the texture slots. It is global because ResetWorld stores
// a raw pointer to its texels, which must stay valid through every benchmark.
std::vector<uint16_t> g_texture(64 * 64, 0x8410);

void ResetWorld() {
    // The resets come first, since the assignments further down write into the same state and
    // would be lost if they ran earlier.
    ResetSceneState(Scene);
    ResetPreselectionState();
    ResetRayTracingState();
    ResetMotionState();
    FrameVars = FrameValues{};
    Config = ConfigSettings{};
    TextureTable = TextureTableState{};
    for (int32_t t = 0; t < 8; ++t) {
        TextureTable.TexPixels[t] = g_texture.data();
        // Mask and shift must both fit the 64-texel side: 70 & 63 wraps to 6, and a row index
        // shifted by 6 is multiplied by 64.
        TextureTable.TexWidthMask[t] = TextureTable.TexHeightMask[t] = 63;
        TextureTable.TexShift[t] = 6;
    }
    // The buffers are allocated once and kept across benchmarks, so their contents survive a
    // reset. A benchmark that depends on them has to fill them again.
    if (!Buffers.Allocated() || Buffers.width != kWidth) {
        AllocRenderBuffers(kWidth, kHeight, kWidth, kHeight);
        InitMathTables();
    }
    FrameVars.ViewRange = 1000.0f;
    // This is the square of the range above, 1000 * 1000, and has to change with it.
    FrameVars.ViewRange2 = 1.0e6f;
    FrameVars.BlockSizeX = FrameVars.BlockSizeY = kGrid;
    // Row y starts at y * 640, so row 2 starts at pixel 1280.
    for (int32_t y = 0; y < kHeight; ++y) LineTable.LineOffset[y] = y * kWidth;
    RayVars.SampleIndex = 0;
    RenderPass.LightRenderFlag = 1;
}

// A textured floor (light-space y 0, facing up) hit at the origin.
int32_t Floor() {
    const int32_t f =
        AddBoundedPrimitive(Scene, {-100, 100, 0, 0, -100, 100}, 0, {-100, 100, 0, 0, -100, 100},
                            KindPlaneY, 1, 1, {0, 1, 0}, {0, 0, 1, 1}, 1, false);
    ObjRecord& o = Scene.ObjTable[f];
    o.Pho = 0.5f, o.Phm = 0, o.Dii = 1.0f, o.Dim = 6;
    // The hit point and the hit object are written directly, as if a ray had just been traced,
    // because the lighting calls take them from global state.
    o.HitX = o.HitY = o.HitZ = 0.0f;
    RayVars.HitObj = f;
    RayVars.RayDir[1] = 1.0f;
    return f;
}

int32_t AddLightAbove(float x, float z) {
    // Above means negative y here: the light stands at y -20 over a floor at y 0. The result is
    // the light's index in Scene.LightTable.
    return AddLight(Scene, {x, -20.0f, z}, {1.0f, 0.8f, 0.6f}, 200.0f, 1, 0.0f, -1, 0, 0, false);
}

// --- Per-hit lighting -------------------------------------------------------

void BM_HitLightsPass1(benchmark::State& state) {
    ResetWorld();
    const int32_t floor = Floor();
    const int32_t n = static_cast<int32_t>(state.range(0));
    for (int32_t i = 0; i < n; ++i) {
        // The lights stand 5 apart along x: light 0 at -20, light 4 at 0 and light 8 at 20. The
        // offset of 7 in z keeps each of them from standing straight over the hit.
        Preselect.ObjLightList[floor][i] = AddLightAbove(static_cast<float>(i) * 5.0f - 20.0f, 7);
    }
    Preselect.ObjLightCount[floor] = n;
    for (auto _ : state) {
        RayCalcHitLightsPass1(0, 0);
        benchmark::DoNotOptimize(HitLight.LightSum[0]);
    }
    // An item is one lit hit, whatever the number of lights, so the time per item grows with the
    // argument.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitLightsPass1)->Arg(1)->Arg(3)->Arg(9);

// Pass 2 with the corners disagreeing, so each light traces a shadow ray
// against a short list of casters that miss.
void BM_HitLightsPass2Traced(benchmark::State& state) {
    ResetWorld();
    const int32_t floor = Floor();
    const int32_t n = static_cast<int32_t>(state.range(0));
    for (int32_t i = 0; i < n; ++i) {
        Preselect.ObjLightList[floor][i] = AddLightAbove(static_cast<float>(i) * 5.0f - 20.0f, 7);
    }
    Preselect.ObjLightCount[floor] = n;
    for (int32_t k = 0; k < 4; ++k) {
        // The casters stand at distances of 30 to 45 along x with radius 1, while the segments to
        // the lights stay within 20 of the origin, so none can block a light.
        const int32_t c =
            AddSphereObject(Scene, {30.0f + k * 5.0f, 5, 0}, {0, 0, 0}, 1, 0, KindSphere, 0, 1, 0);
        RenderPass.RowRadioList[RenderPass.RowRadioCount++] = c;
        Preselect.ShadowPairFlags[floor][c] = 3;
        // The loop index is used as the light's table index, which relies on the lights above
        // being the first ones added after the reset.
        for (int32_t l = 0; l < n; ++l) {
            Preselect.LightObjShaFlags[l][c] = 31;
            const LightRecord& r = Scene.LightTable[l];
            // This relation is computed from the caster's record and the light's position, so both
            // must exist first, and it has to be computed again if either one moves.
            Preselect.LightObjRel[l][c] =
                CalcLightObjRel(Scene.ObjTable[c], r.PosX, r.PosY, r.PosZ);
        }
    }
    // 0x1FF has the nine low bits set, enough for the largest run of nine lights.
    RenderPass.LitUnion = 0x1FF;
    RenderPass.BlockShadowMask = -1;
    // Only corner 0 is written here, which is how the corners come to disagree and the shadow rays
    // become necessary.
    RenderPass.CornerShadowMask[0] = 0x1FF;
    for (auto _ : state) {
        RayCalcHitLights(0);
        benchmark::DoNotOptimize(HitLight.LightSum[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitLightsPass2Traced)->Arg(1)->Arg(9);

// --- Shadow tests by kind -------------------------------------------------------

int32_t BuildCaster(int32_t kind) {
    // Each shape is placed about halfway between a hit at y 0 and a light at y -10. Centres and
    // corners are given as y 5 but bounds as y -5 or -6 to -4: the two use opposite signs for the
    // same height, as the cylinder shows by passing both.
    switch (kind) {
        case KindSphere:
            return AddSphereObject(Scene, {0, 5, 0}, {0, 0, 0}, 1, 0, KindSphere, 0, 1, 0);
        case KindPlaneY:
            return AddBoundedPrimitive(Scene, {-2, 2, -5, -5, -2, 2}, 0, {-2, 2, -5, -5, -2, 2},
                                       KindPlaneY, 0, 1, {0, 1, 0}, {0, 0, 1, 1}, 1, false);
        case KindCylinderZ:
            return AddTypedPrimitive(Scene, {0, 5, 0}, {0, 0, 0}, 1, 0, KindCylinderZ, 0, 1,
                                     {-1, 1, -6, -4, -2, 2}, {0, 0, 1, 1});
        case KindEllipsoid:
            return AddEllipsoidObject(Scene, {0, 5, 0}, {0, 0, 0}, 1, {1, 0.5f, 1}, 0,
                                      KindEllipsoid, 0, 1, {2, 1, 2});
        // Any kind without a case of its own also becomes a triangle.
        default: {
            const Point3 c[3] = {{-2, 5, -2}, {2, 5, -2}, {0, 5, 3}};
            return AddTriangleObject(Scene, KindTriangle, 0, 0, 1, 1, c, -1);
        }
    }
}

// range(0): kind; range(1): 1 when the caster lies on the segment.
void BM_ShadowTestByKind(benchmark::State& state) {
    ResetWorld();
    const int32_t light = AddLight(Scene, {0, -10, 0}, {1, 1, 1}, 100, 1, 0, -1, 0, 0, false);
    const int32_t caster = BuildCaster(static_cast<int32_t>(state.range(0)));
    const float hitX = state.range(1) != 0 ? 0.0f : 1.8f;
    const LightRecord& l = Scene.LightTable[light];
    // The test is handed a caster index, so the relation between this light and this caster must
    // be in the table before the loop.
    Preselect.LightObjRel[light][caster] =
        CalcLightObjRel(Scene.ObjTable[caster], l.PosX, l.PosY, l.PosZ);
    HitLightState& h = HitLight;
    // The vector runs from the hit to the light, and the two values below must be kept in step
    // with it. For hitX 1.8 it is (-1.8, -10, 0), with squared length 3.24 + 100 = 103.24 and
    // inverse length about 0.098.
    h.LightVecX = -hitX, h.LightVecY = -10.0f, h.LightVecZ = 0.0f;
    h.LightDist2 = hitX * hitX + 100.0f;
    h.LightInvDist = 1.0f / std::sqrt(h.LightDist2);
    for (auto _ : state) {
        // Code and filter start afresh in each pass, so a shadow found once cannot carry over into
        // the next test.
        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        RayRadioShadowTest(1, light, code, &caster, filter);
        benchmark::DoNotOptimize(code);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShadowTestByKind)
    ->ArgNames({"kind", "occludes"})
    ->ArgsProduct({{KindSphere, KindPlaneY, KindCylinderZ, KindEllipsoid, KindTriangle}, {0, 1}});

// The pass-1 point-light walk of one grid pixel over a line list of 64
// triangles beside the segment, of which range(0) in 64 pass the pixel's
// filters (pair flag, column range) in a scattered pattern: the walk's cost
// when most candidates are filtered out, as on the demo's lines.
void BM_ShadowTestPass1Filtered(benchmark::State& state) {
    ResetWorld();
    const int32_t light = AddLight(Scene, {0, -10, 0}, {1, 1, 1}, 100, 1, 0, -1, 0, 0, false);
    const int32_t receiver =
        AddSphereObject(Scene, {0, 0, 0}, {0, 0, 0}, 1, 0, KindSphere, 0, 1, 0);
    constexpr int32_t kCasters = 64;
    const int32_t column = 100;
    const int64_t passing = state.range(0);
    std::vector<int32_t> list;
    const LightRecord& l = Scene.LightTable[light];
    for (int32_t i = 0; i < kCasters; ++i) {
        // The triangles start at x 10 to 73 and are half a unit wide, so they stay clear of the
        // segment, which runs along x 0.
        const float x = 10.0f + static_cast<float>(i);
        const Point3 c[3] = {{x, 5, -2}, {x + 0.5f, 5, -2}, {x, 5, 3}};
        const int32_t caster = AddTriangleObject(Scene, KindTriangle, 0, 0, 1, 1, c, -1);
        list.push_back(caster);
        Preselect.LightObjRel[light][caster] =
            CalcLightObjRel(Scene.ObjTable[caster], l.PosX, l.PosY, l.PosZ);
        // A scattered choice: which candidate passes varies along the list,
        // and those that fail do so on different conditions.
        const bool pass = (i * 37 % kCasters) < passing;
        // A failing candidate fails on one condition only: 0 clears its pair flag, 1 starts its
        // column range at 101, just right of column 100, and 2 ends the range at 99, just left of
        // it.
        const int32_t failOn = i % 3;
        Preselect.ShadowPairFlags[receiver][caster] = pass || failOn != 0 ? 1 : 0;
        ObjLineRange& range = Preselect.LightObjLineRange[light][caster];
        range.FirstColumn = pass || failOn != 1 ? 0 : column + 1;
        range.LastColumn = pass || failOn != 2 ? 639 : column - 1;
        range.FirstRow = 0, range.LastRow = 479;
    }
    // The pair flags above are indexed by receiver first, so the hit object must be that same
    // receiver.
    RayVars.HitObj = receiver;
    HitLightState& h = HitLight;
    h.LightVecX = 0.0f, h.LightVecY = -10.0f, h.LightVecZ = 0.0f;
    h.LightDist2 = 100.0f;
    h.LightInvDist = 0.1f;
    for (auto _ : state) {
        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        RayShadowTestPass1(kCasters, light, code, list.data(), nullptr, column, filter);
        benchmark::DoNotOptimize(code);
    }
    // Items are candidates walked, including the filtered ones, so the rates of the three settings
    // can be compared directly.
    state.SetItemsProcessed(state.iterations() * kCasters);
}
BENCHMARK(BM_ShadowTestPass1Filtered)->ArgName("passing")->Arg(8)->Arg(32)->Arg(64);

// --- Area-light node loops ------------------------------------------------------

// A fresh world with the floor lit only by a 4 x 4 m area light of `nodes`
// nodes above it.
struct AreaLitFloor {
    // Index of the floor in the object table, also the first index of the shadow pair flags.
    int32_t floor;
    // Index of the light in the light table, also the second index of the line's caster lists.
    int32_t light;
};
AreaLitFloor AreaLightOverFloor(int64_t nodes) {
    ResetWorld();
    const int32_t floor = Floor();
    const int32_t light = AddLightAbove(0, 7);
    LightRecord& l = Scene.LightTable[light];
    l.AreaNodeLimit = static_cast<int32_t>(nodes);
    l.AreaSizeX = l.AreaSizeZ = 4.0f;
    l.NodeShadeOnce = 1;
    // This must follow the limit and the sizes, which are its input. RunNodeLoop later reads
    // NodeCount from the light instead of relying on the requested number.
    SetAreaLightData();
    Preselect.ObjLightList[floor][0] = light;
    Preselect.ObjLightCount[floor] = 1;
    return {floor, light};
}

// Lights the floor's first sample through the light's `candidates` line
// candidates, once per iteration; items are the light's nodes.
void RunNodeLoop(benchmark::State& state, int32_t light, int32_t candidates) {
    RenderPass.LineShaCount[0][light] = candidates;
    // Zeroed, with one byte for each possible object. The global pointer refers to this local
    // array, so the array has to last for the whole timed loop.
    uint8_t row[MaxObjects] = {};
    RenderPass.ShaLineRow = row;
    for (auto _ : state) {
        RayCalcHitLightsPass1(0, 0);
        benchmark::DoNotOptimize(HitLight.LightSum[0]);
    }
    const int32_t nodes = Scene.LightTable[light].NodeCount;
    state.counters["nodes"] = static_cast<double>(nodes);
    // The rate uses the light's actual node count, so it stays a cost per node even if that count
    // differs from the limit asked for.
    state.SetItemsProcessed(state.iterations() * nodes);
}

// range(0) nodes of a 4 x 4 m area light above the floor; range(1) casters
// on the line's list (they miss).
void BM_AreaLightNodeLoop(benchmark::State& state) {
    const auto [floor, light] = AreaLightOverFloor(state.range(0));
    const int32_t casters = static_cast<int32_t>(state.range(1));
    for (int32_t k = 0; k < casters; ++k) {
        const int32_t c =
            AddSphereObject(Scene, {30.0f + k * 5.0f, 5, 0}, {0, 0, 0}, 1, 0, KindSphere, 0, 1, 0);
        RenderPass.LineShaList[0][light][k] = c;
        Preselect.ShadowPairFlags[floor][c] = 1;
        // The range spans the whole frame and the pair flag is set, so neither filter drops a
        // caster before its geometry is tested.
        Preselect.LightObjLineRange[light][c] = {0, kWidth, 0, kHeight};
    }
    RunNodeLoop(state, light, casters);
}
BENCHMARK(BM_AreaLightNodeLoop)->Args({16, 0})->Args({16, 4})->Args({64, 4})->Args({256, 4});

// range(0) nodes of the same light; range(1) triangles and as many quads on
// the line's list, all off the segments from the hit to the nodes, as most
// of a scene's candidates are: the walks only need to skip them.
void BM_AreaLightNodeLoopBeside(benchmark::State& state) {
    const auto [floor, light] = AreaLightOverFloor(state.range(0));
    const int32_t casters = static_cast<int32_t>(state.range(1));
    int32_t count = 0;
    // Appends a caster to the line's list and opens both filters for it. The count is captured by
    // reference, so each call takes the next slot.
    auto add = [&](int32_t c) {
        RenderPass.LineShaList[0][light][count++] = c;
        Preselect.ShadowPairFlags[floor][c] = 1;
        Preselect.LightObjLineRange[light][c] = {0, kWidth, 0, kHeight};
    };
    for (int32_t k = 0; k < casters; ++k) {
        // The shapes form rows of ten: k = 23 gives x = 30 + 3 * 5 = 45 and z = 2 * 5 - 20 = -10.
        // The quads use the negated x, which puts them on the other side of the hit.
        const float x = 30.0f + static_cast<float>(k % 10) * 5.0f;
        const float z = static_cast<float>(k / 10) * 5.0f - 20.0f;
        const Point3 tri[3] = {{x, 5, z}, {x + 2, 5, z}, {x + 1, 6, z + 2}};
        add(AddTriangleObject(Scene, KindTriangle, 0, 0, 1, 1, tri, -1));
        const Point3 quad[4] = {{-x, 5, z}, {-x - 2, 5, z}, {-x - 2, 6, z + 2}, {-x, 6, z + 2}};
        add(AddQuadObject(Scene, KindQuad, 0, 0, 1, 1, quad, -1));
    }
    // The count passed on covers both shapes: 90 casters a kind make 180 candidates.
    RunNodeLoop(state, light, count);
}
BENCHMARK(BM_AreaLightNodeLoopBeside)->Args({16, 90})->Args({64, 90});

void BM_SetAreaLightData(benchmark::State& state) {
    ResetWorld();
    // Fills the light table to its capacity, so the timed call handles the largest number of
    // lights. These lights also extend in y, unlike the flat one used for the node loops.
    for (int32_t i = 0; i < MaxLights; ++i) {
        const int32_t light = AddLightAbove(static_cast<float>(i), 0);
        LightRecord& l = Scene.LightTable[light];
        l.AreaNodeLimit = 216;
        l.AreaSizeX = l.AreaSizeY = l.AreaSizeZ = 2.0f;
    }
    for (auto _ : state) {
        SetAreaLightData();
        benchmark::DoNotOptimize(Scene.LightTable[0].NodeX[0]);
    }
}
BENCHMARK(BM_SetAreaLightData);

// --- Frame passes at 640 x 480 ---------------------------------------------------

// Grid rays of a pinhole camera at the origin looking along file +z.
void FillGridRays() {
    for (int32_t y = 0; y < kHeight; y += kGrid) {
        for (int32_t x = 0; x < kWidth; x += kGrid) {
            // The picture plane lies at distance 1 and is 0.8 wide and 0.6 high: column 0 gives dx
            // -0.4, column 320 gives 0, and row 0 gives dy 0.3.
            const float dx = (static_cast<float>(x) - kWidth / 2) / kWidth * 0.8f;
            const float dy = (kHeight / 2 - static_cast<float>(y)) / kHeight * 0.6f;
            const float inv = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
            RayDirEntry& e = Buffers.RayDirGrid[RayDirGridIndex(x, y, kWidth)];
            // Unit directions are stored negated, so the pixel in the middle, (320, 240), looks
            // along z -1 although the camera faces +z in the file's axes.
            e.x = -dx * inv, e.y = -dy * inv, e.z = -inv;
        }
    }
    for (int32_t p = 0; p < kWidth * kHeight; ++p) {
        // Each pixel starts as empty background: the squared view range as its depth and -2 where
        // an object index would stand. The depth buffer holds two floats a pixel, and the first is
        // the one set here.
        Buffers.DepthBuffer[2 * p] = FrameVars.ViewRange2;
        Buffers.SampleBuffer[p].words[SampleObj] = -2;
        Buffers.SampleBuffer[p].words[SampleMirrObj] = -2;
    }
}

// Centre and radius in the file's axes, with the camera at the origin and +z ahead of it.
struct VolSphere {
    float x, y, z, r;
};
constexpr VolSphere kSpheres[] = {
    {-12, 4, 40, 6}, {10, -3, 35, 5}, {0, 0, 60, 10}, {-20, -8, 80, 8}, {25, 10, 90, 12}};

void BM_VolumetricPass(benchmark::State& state) {
    ResetWorld();
    FillGridRays();
    int32_t spheres[std::size(kSpheres)];
    int32_t k = 0;
    for (const VolSphere& s : kSpheres) {
        const int32_t o =
            AddSphereObject(Scene, {s.x, s.y, s.z}, {0, 0, 0}, s.r, 0, KindSphere, 0, 0, 0);
        ObjRecord& r = Scene.ObjTable[o];
        // The centre is negated to match the negated ray directions of FillGridRays, and VolDist
        // is its distance from the camera: about 42 for the first sphere, the root of 144 + 16 +
        // 1600.
        r.XyzDummy2 = -s.x, r.XyzDummy3 = -s.y, r.XyzDummy4 = -s.z;
        r.VolDist = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        r.MoveParam0 = 0.02f;
        r.VolColorR = 20000, r.VolColorG = 15000, r.VolColorB = 9000;
        r.VolSpaceKind = state.range(0) != 0 ? 6 : 0;
        r.VolSpaceScale = 0.1f;
        r.VolSpaceDrift = 1.0f;
        // A sphere within 5 of the middle counts for both halves of the frame: x 0 sets both bits,
        // x -12 only the left and x 10 only the right.
        Preselect.ColumnChunkBits[o] =
            (s.x < 5 ? VolLeftHalfBit : 0u) | (s.x > -5 ? VolRightHalfBit : 0u);
        spheres[k++] = o;
    }
    for (auto _ : state) {
        // The visible list and the line marks are put back before each pass, so no pass starts
        // from what the last one left. These few writes are part of the measured time.
        Preselect.VisObjCount = k;
        for (int32_t i = 0; i < k; ++i) {
            Preselect.VisObjList[i] = spheres[i];
            Volumetric.VolLineHit[spheres[i]] = Volumetric.VolPrevLineHit[spheres[i]] = -1;
        }
        VolCalcLights(kWidth, kHeight);
        benchmark::DoNotOptimize(Buffers.VolPixelBuffer[0].words[0]);
    }
    state.SetLabel(state.range(0) != 0 ? "5 spheres, density space" : "5 spheres");
}
BENCHMARK(BM_VolumetricPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ObjectGlowPass(benchmark::State& state) {
    ResetWorld();
    FillGridRays();
    const int32_t glowing =
        AddSphereObject(Scene, {0, 0, 30}, {0, 0, 0}, 10, 0, KindSphere, 2, 0, 0);
    Scene.ObjTable[glowing].Glow = 0.8f;
    Scene.ObjTable[glowing].GlowTex = 2;
    // The glow pass is given the visible list directly, with the sphere as its one entry.
    Preselect.VisObjList[0] = glowing;
    Preselect.VisObjCount = 1;
    // The sphere covers the middle third of the frame.
    for (int32_t y = kHeight / 3; y < 2 * kHeight / 3; ++y) {
        for (int32_t x = kWidth / 3; x < 2 * kWidth / 3; ++x) {
            Buffers.SampleBuffer[y * kWidth + x].words[SampleObj] = glowing;
            // Depths are squared distances: 900 is 30 * 30, for a sphere centred 30 ahead, against
            // a background at 1.0e6.
            Buffers.DepthBuffer[2 * (y * kWidth + x)] = 900.0f;
        }
    }
    for (auto _ : state) {
        // Cleared before each pass so that both calls start from the same flag every time; the
        // init call has to come before the calculation.
        FrameVars.GlowFlags[0] = 0;
        RayInitObjectGlow(kWidth, kHeight, kGrid, kGrid);
        RayCalcObjectGlow(kWidth, kHeight, kGrid, kGrid);
        benchmark::DoNotOptimize(Buffers.VolPixelBuffer[0].words[0]);
    }
}
BENCHMARK(BM_ObjectGlowPass)->Unit(benchmark::kMicrosecond);

}  // namespace
