// Speed of the tracing core, single-threaded:
//  - view rays per second against one object of each kind, primary rays from
//    the camera (prepared terms) and reflected rays (terms from the origin);
//  - render pass 1, render pass 2 and the whole frame at 640 x 480, for a
//    small gallery of the tracing tests (no textures loaded, a mirror floor,
//    one light) and for the demo scene of the working folder with its
//    textures, when built.
// The scenes go through the run loop's own set-up and one frame of the frame
// driver, so the passes see the lists the preselection and lighting built.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AttributeFiles.h"
#include "ColorRamps.h"
#include "Config.h"
#include "DataPools.h"
#include "EngineGlobals.h"
#include "FrameHarness.h"
#include "FrameDriver.h"
#include "MathTables.h"
#include "ObjectBuilders.h"
#include "PathResolver.h"
#include "RayIntersect.h"
#include "SceneFixtures.h"
#include "SceneReader.h"
#include "TempFolder.h"
#include "TextureTable.h"
#include "TraceScenes.h"
#include "ViewPyramid.h"
#include "checkviewplane.h"
#include "raymappinglight.h"
#include "raymoveprimitive.h"
#include "raypreselect.h"
#include "rayrender.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

using framefix::ResetAll;

// --- Rays by kind --------------------------------------------------------

struct KindCase {
    const char* name;
    std::function<int32_t()> build;
};

const std::vector<KindCase>& KindCases() {
    static const std::vector<KindCase> cases = {
        {"sphere",
         [] {
             return AddSphereObject(Scene, {0, 0, 10}, {0, 0, 0}, 3, 0, KindSphere, 0, 0, 1);
         }},
        {"ellipsoid",
         [] {
             return AddEllipsoidObject(Scene, {0, 0, 10}, {0, 0, 0}, 3, {1, 0.5f, 0.7f}, 0,
                                       KindEllipsoid, 0, 0, {6, 3, 4.2f});
         }},
        {"y-plane",
         [] {
             return AddBoundedPrimitive(Scene, {-20, 20, 2, 2, 0, 40}, 0, {-20, 20, 2, 2, 0, 40},
                                        KindPlaneY, 0, 0, {0, 1, 0}, {0, 0, 1, 1}, 1, false);
         }},
        {"x-plane",
         [] {
             return AddBoundedPrimitive(Scene, {3, 3, -10, 10, 0, 40}, 0, {3, 3, -10, 10, 0, 40},
                                        KindPlaneX, 0, 0, {-1, 0, 0}, {0, 0, 1, 1}, 1, false);
         }},
        {"z-plane",
         [] {
             return AddBoundedPrimitive(Scene, {-4, 4, -3, 3, 10, 10}, 0, {-4, 4, -3, 3, 10, 10},
                                        KindPlaneZ, 0, 0, {0, 0, -1}, {0, 0, 1, 1}, 1, false);
         }},
        {"disc",
         [] {
             const int32_t n =
                 AddBoundedPrimitive(Scene, {-4, 4, -3, 3, 10, 10}, 0, {-4, 4, -3, 3, 10, 10},
                                     KindDiscZ, 0, 0, {0, 0, -1}, {0, 0, 1, 1}, 1, false);
             Scene.ObjTable[n].CutDist = 1;
             return n;
         }},
        {"cylinder y",
         [] {
             return AddTypedPrimitive(Scene, {0, 0, 10}, {0, 0, 0}, 2, 0, KindCylinderY, 0, 0,
                                      {-2, 2, -3, 3, 8, 12}, {0, 0, 1, 1});
         }},
        {"cylinder z",
         [] {
             return AddTypedPrimitive(Scene, {0, 1, 0}, {0, 0, 0}, 1, 0, KindCylinderZ, 0, 0,
                                      {-1, 1, -2, 0, 5, 20}, {0, 0, 1, 1});
         }},
        {"triangle",
         [] {
             const Point3 c[3] = {{-4, -3, 10}, {4, -3, 10}, {0, 3, 10}};
             return AddTriangleObject(Scene, KindTriangle, 0, 0, 0, 0, c, -1);
         }},
        {"diagonal",
         [] {
             const Point3 c[4] = {{-4, -3, 8}, {4, -3, 12}, {4, 3, 12}, {-4, 3, 8}};
             return AddCornerPrimitive(Scene, KindDiagonal, 0, 0, 0, 0, c);
         }},
    };
    return cases;
}

// Ray directions of a 64 x 48 pinhole, in the RayDir convention.
std::vector<std::array<float, 3>> PinholeDirections() {
    std::vector<std::array<float, 3>> d;
    for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const float ax = 2.0f * x / 64 - 1, ay = (2.0f * y - 48) / 64, az = 1;
            const float n = std::sqrt(ax * ax + ay * ay + az * az);
            d.push_back({-ax / n, ay / n, -az / n});
        }
    }
    return d;
}

void SetUpKind(const KindCase& c) {
    ResetAll();
    FrameVars.ViewRange2 = 1.0e6f;
    const int32_t n = c.build();
    Preselect.RangeObjList[0] = n;
    Preselect.RangeObjCount = 1;
    ViewPlane.ObjColumnSpan[n] = {0, kWidth};
    GenxyzDummy(0, 0, 0, 0);
    RaySetupxyzNull(0, 0, 0);
}

void BM_PrimaryRay(benchmark::State& state) {
    const KindCase& c = KindCases()[static_cast<size_t>(state.range(0))];
    state.SetLabel(c.name);
    SetUpKind(c);
    int32_t list[1] = {0};
    int32_t count = 1;
    RenderPass.CurChunkList = list;
    RenderPass.CurChunkCount = &count;
    const auto directions = PinholeDirections();
    int64_t hits = 0;
    for (auto _ : state) {
        for (const auto& d : directions) {
            RayVars.RayDir[0] = d[0], RayVars.RayDir[1] = d[1], RayVars.RayDir[2] = d[2];
            CalcRaySlopes();
            RayIntersectPrimary(0);
            hits += RayVars.HitObj == 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(directions.size()));
    state.counters["hit share"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations() * directions.size());
    ResetAll();
}
BENCHMARK(BM_PrimaryRay)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

void BM_ReflectedRay(benchmark::State& state) {
    const KindCase& c = KindCases()[static_cast<size_t>(state.range(0))];
    state.SetLabel(c.name);
    SetUpKind(c);
    RenderPass.MirrSeenBox[0] = {-10, 1000, -10, 1000};
    int32_t list[1] = {0};
    Intersect.MirrCandList = list;
    Intersect.MirrCandCount = 1;
    Intersect.MirrRayOrigin[0] = Intersect.MirrRayOrigin[1] = Intersect.MirrRayOrigin[2] = 0;
    const auto directions = PinholeDirections();
    for (auto _ : state) {
        for (const auto& d : directions) {
            RayVars.RayDir[0] = d[0], RayVars.RayDir[1] = d[1], RayVars.RayDir[2] = d[2];
            Intersect.NearestDist2 = 1.0e6f;
            RayIntersectMirrorPass2(0, 0);
            benchmark::DoNotOptimize(RayVars.MirrHitObj);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(directions.size()));
    ResetAll();
}
BENCHMARK(BM_ReflectedRay)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

// --- Whole passes over a scene ---------------------------------------------

// The demo scene with area lights loads with arealightmaxnodes 9999, as a
// start without the launcher (the scene reader limits the lights' nodes by it).
enum SceneId : int64_t { FixtureScene = 0, DemoScene = 1, AreaDemoScene = 2 };

struct LoadedScene {
    int64_t id = -1;
    std::unique_ptr<TempFolder> folder;  // the fixture scene's files
    std::string previousFolder;
    std::vector<uint32_t> frame = std::vector<uint32_t>(kWidth * kHeight);
};

LoadedScene& Loaded() {
    static LoadedScene loaded;
    return loaded;
}

// The run loop's set-up of a scene for a 640 x 480 frame, without a display.
bool LoadBenchScene(int64_t id) {
    LoadedScene& l = Loaded();
    if (l.id == id) return true;
    ResetAll();
    l.folder.reset();
    if (l.previousFolder.empty()) l.previousFolder = tnfs::WorkingFolder();
    tnfs::SetWorkingFolder(l.previousFolder);
    l.id = -1;
    if (id != FixtureScene) {
        if (!framefix::DemoBuilt(TESSARION_RUN_DIR)) return false;
        tnfs::SetWorkingFolder(TESSARION_RUN_DIR);
        Config.scene = "scn\\demo\\demo.lws";
        ReadSceneConfig();
        if (id == AreaDemoScene) Config.arealightmaxnodes = 9999;
    } else {
        l.folder = std::make_unique<TempFolder>();
        l.folder->WriteHostFile("scn/bench/bench.lws", tracefix::GalleryScene());
        l.folder->WriteHostFile("Objects/tri.txt", fixture::TrianglePolyFile());
        Config.scene = "scn\\bench\\bench.lws";
    }
    if (!framefix::SetUpScene(kWidth, kHeight, id != FixtureScene)) return false;
    l.id = id;
    return true;
}

FrameRequest RequestFor(int32_t frameIndex) {
    return framefix::RequestFor(frameIndex, Loaded().frame, kWidth, kHeight);
}

const char* SceneName(int64_t id) {
    return id == DemoScene ? "demo scene" : "gallery";
}

// Frames worth measuring: the gallery's camera walks in over 300 frames; the
// demo's tour passes the hall, the well and the crystal.
int32_t FrameOf(int64_t id, int64_t shot) {
    static const int32_t demoFrames[] = {1000, 2500, 4500};
    return id == DemoScene ? demoFrames[shot % 3] : static_cast<int32_t>(shot * 150);
}

bool PrepareFrame(benchmark::State& state) {
    const int64_t id = state.range(0);
    if (!LoadBenchScene(id)) {
        state.SkipWithError("the demo scene is not built");
        return false;
    }
    const int32_t frame = FrameOf(id, state.range(1));
    RenderFrame(RequestFor(frame));
    state.SetLabel(std::string(SceneName(id)) + ", frame " + std::to_string(frame));
    return true;
}

void Pass1() {
    RayRenderPass1(kWidth, kHeight, kHeight, kWidth, kWidth / 2, Loaded().frame.data());
}
void Pass2() {
    RayRenderPass2(kWidth, kHeight, 4, 4, kWidth, Loaded().frame.data(), 1.0f / kWidth);
}

void CountRays(benchmark::State& state, int64_t rays) {
    state.counters["rays"] = static_cast<double>(rays);
    state.counters["rays/s"] = benchmark::Counter(static_cast<double>(rays) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

// Times pass 1 over the frame set up last; counts the rays one pass traces.
void TimePass1(benchmark::State& state) {
    int64_t rays = 0;
    for (auto _ : state) {
        RenderPass.TracedRayCount = 0;
        Pass1();
        rays = RenderPass.TracedRayCount;
    }
    CountRays(state, rays);
}

void BM_RenderPass1(benchmark::State& state) {
    if (!PrepareFrame(state)) return;
    TimePass1(state);
}

void BM_RenderPass2(benchmark::State& state) {
    if (!PrepareFrame(state)) return;
    int64_t rays = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Pass1();  // pass 2 consumes what pass 1 leaves (mirror lists, marks)
        RenderPass.TracedRayCount = 0;
        state.ResumeTiming();
        Pass2();
        rays = RenderPass.TracedRayCount;
    }
    CountRays(state, rays);
}

void BM_RenderFrame(benchmark::State& state) {
    if (!PrepareFrame(state)) return;
    const int32_t frame = FrameOf(state.range(0), state.range(1));
    for (auto _ : state) RenderFrame(RequestFor(frame));
}

// Pass 1 of the demo scene with its area lights on at frame range(0), from
// the stretch a short run of the demo covers: the node shadow tests dominate.
void BM_RenderPass1AreaLights(benchmark::State& state) {
    if (!LoadBenchScene(AreaDemoScene)) {
        state.SkipWithError("the demo scene is not built");
        return;
    }
    const auto frame = static_cast<int32_t>(state.range(0));
    RenderFrame(RequestFor(frame));
    state.SetLabel("demo scene, area lights, frame " + std::to_string(frame));
    TimePass1(state);
}

void SceneShots(benchmark::internal::Benchmark* b) {
    for (int64_t scene : {FixtureScene, DemoScene}) {
        for (int64_t shot = 0; shot < 3; ++shot) b->Args({scene, shot});
    }
    b->ArgNames({"scene", "shot"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_RenderPass1)->Apply(SceneShots);
BENCHMARK(BM_RenderPass2)->Apply(SceneShots);
BENCHMARK(BM_RenderFrame)->Apply(SceneShots);
BENCHMARK(BM_RenderPass1AreaLights)
    ->ArgName("frame")
    ->Arg(0)
    ->Arg(150)
    ->Arg(250)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
