// Loading a scene: the reader, the builders and, above all, the smoothing of
// the step envelopes (10,000 frames, windows of up to 2 x "obj ma size" + 1).

#include <benchmark/benchmark.h>

#include <vector>

#include "Envelopes.h"
#include "SceneFixtures.h"
#include "SceneReader.h"
#include "TempFolder.h"

namespace {

// The test scene: every shape family, five lights, camera and fog envelopes.
void BM_LoadTestScene(benchmark::State& state) {
    TempFolder folder;
    folder.WriteHostFile("scn/bench/bench.lws",
                         fixture::WithLineEnds(fixture::EverythingScene(), "\r\n"));
    folder.WriteHostFile("Objects/tri.txt", fixture::TrianglePolyFile());
    SceneLoadSettings settings;
    settings.ScenePath = "scn\\bench\\bench.lws";
    settings.AreaLightMaxNodes = 16;
    auto scene = fixture::FreshScene();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadLwsScene(*scene, settings));
        benchmark::DoNotOptimize(scene->ObjCount);
    }
}
BENCHMARK(BM_LoadTestScene)->Unit(benchmark::kMillisecond);

// 40 null objects on 20-key paths: the smoothing dominates.
void BM_LoadMovingNulls(benchmark::State& state) {
    TempFolder folder;
    std::string text = fixture::Header();
    for (int n = 0; n < 40; ++n) {
        std::vector<fixture::Key> keys;
        for (int k = 0; k < 20; ++k) {
            fixture::Key key = fixture::At(n + k, k * 0.5f, -k);
            key.frame = k * 250;
            keys.push_back(key);
        }
        text += fixture::NullObject(keys);
    }
    text += fixture::Footer();
    folder.WriteHostFile("scn/bench/nulls.lws", text);
    SceneLoadSettings settings;
    settings.ScenePath = "scn\\bench\\nulls.lws";
    settings.SplineAccuracy = static_cast<int32_t>(state.range(0));
    auto scene = fixture::FreshScene();
    for (auto _ : state) benchmark::DoNotOptimize(LoadLwsScene(*scene, settings));
}
BENCHMARK(BM_LoadMovingNulls)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// One path of three channels with full windows.
void BM_SmoothTables(benchmark::State& state) {
    auto scene = fixture::FreshScene();
    std::fill(std::begin(scene->SmoothWindowTable), std::end(scene->SmoothWindowTable), 100);
    std::vector<float> x(MaxFrames), y(MaxFrames), z(MaxFrames);
    for (int i = 0; i < MaxFrames; ++i) x[i] = y[i] = z[i] = static_cast<float>(i / 250);
    for (auto _ : state) {
        const EnvelopeTables tables = {x.data(), y.data(), z.data()};
        SmoothTables(*scene, 100, 1, tables);
        benchmark::DoNotOptimize(x[5000]);
    }
}
BENCHMARK(BM_SmoothTables)->Unit(benchmark::kMillisecond);

}  // namespace
