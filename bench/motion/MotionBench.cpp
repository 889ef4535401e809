// Per-frame motion (AnimateFrame and AnimateMeshGroups) over a scene with
// many moving kinds, and the run's set-up of the colour ramps and spaces.
// The scene is the demo scene of the working folder when it has been built,
// else the scene test suite's scene with every shape family.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ColorRamps.h"
#include "EngineGlobals.h"
#include "PathResolver.h"
#include "Procedural.h"
#include "SceneFixtures.h"
#include "SceneReader.h"
#include "TempFolder.h"
#include "TextureTable.h"
#include "raymoveprimitive.h"

namespace {

constexpr const char* kDemoScene = "scn\\demo\\demo.lws";

bool DemoSceneBuilt() {
    return std::filesystem::exists(std::string(TESSARION_RUN_DIR) + "/scn/demo/demo.lws");
}

// Loads the scene once per process into the engine's Scene.
const char* LoadBenchScene() {
    static const char* const name = [] {
        ResetEngineState();
        SceneLoadSettings settings;
        if (DemoSceneBuilt()) {
            const std::string previous = tnfs::WorkingFolder();
            tnfs::SetWorkingFolder(TESSARION_RUN_DIR);
            settings.ScenePath = kDemoScene;
            LoadLwsScene(Scene, settings);
            tnfs::SetWorkingFolder(previous);
            return "demo scene";
        }
        TempFolder folder;
        folder.WriteHostFile("scn/bench/bench.lws", fixture::EverythingScene());
        folder.WriteHostFile("Objects/tri.txt", fixture::TrianglePolyFile());
        settings.ScenePath = "scn\\bench\\bench.lws";
        LoadLwsScene(Scene, settings);
        return "test scene";
    }();
    return name;
}

void BM_AnimateFrameAndMeshGroups(benchmark::State& state) {
    state.SetLabel(LoadBenchScene());
    int32_t frame = 0;
    for (auto _ : state) {
        const float time = static_cast<float>(frame) + 0.5f;
        AnimateFrame(frame, 1, 0.0f, time);
        AnimateMeshGroups(time);
        frame = (frame + 5) % MaxFrames;
    }
    state.counters["objects"] = Scene.ObjCount;
    state.counters["lights"] = Scene.LightCount;
    state.counters["mesh groups"] = Scene.MeshGroupCount;
}
BENCHMARK(BM_AnimateFrameAndMeshGroups)->Unit(benchmark::kMicrosecond);

void BM_SetupColorRamps(benchmark::State& state) {
    auto s = std::make_unique<SceneState>();
    for (auto _ : state) {
        SetupColorRamps(*s);
        benchmark::DoNotOptimize(Procedural.ProceduralSpaces[0]);
    }
    FreeColorRamps(*s);
}
BENCHMARK(BM_SetupColorRamps)->Unit(benchmark::kMillisecond);

// One regeneration of every slot at a frame time, as a flagged frame would.
void BM_RegenerateAllSpaces(benchmark::State& state) {
    auto s = std::make_unique<SceneState>();
    SetupColorRamps(*s);
    float time = 0.0f;
    for (auto _ : state) {
        Procedural.SpaceRegenFlags.fill(1);
        ProceduralSpacesCalc(0, time);
        time += 0.05f;
    }
    FreeColorRamps(*s);
}
BENCHMARK(BM_RegenerateAllSpaces)->Unit(benchmark::kMicrosecond);

void BM_SpaceDensityFactor(benchmark::State& state) {
    const auto kind = static_cast<int32_t>(state.range(0));
    Vec3f a{0.1f, 0.2f, 0.3f}, b{1.7f, -0.4f, 2.2f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(SpaceDensityFactor(kind, a, b));
        a.x += 0.001f;
        b.z -= 0.001f;
    }
}
BENCHMARK(BM_SpaceDensityFactor)->Arg(1)->Arg(6)->Arg(12);

}  // namespace
