// The whole preselection of one frame (line rays and corner box, objects in
// reach, camera-relative terms, visibility with screen spans, BSP, mirror
// lists, light selection, shadow tables, view-ray set-up) at 640 x 480, over
// frames of the demo scene's camera tour and of the scene test suite's scene;
// the shadow pair table's set-up over fields of 100 to 800 objects; and the
// two predicates every object meets each frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "AttributeFiles.h"
#include "Config.h"
#include "MathTables.h"
#include "PathResolver.h"
#include "PreselectFixture.h"
#include "SceneFixtures.h"
#include "SceneReader.h"
#include "TempFolder.h"
#include "ViewPyramid.h"

namespace {

using namespace preselectfixture;

// Loads a scene into the global Scene, then runs the preselection stages over it, either as a
// whole, block by block, or with a single stage timed alone. The stages pass their results on
// through the globals Scene, Motion, FrameVars, Preselect and Config, so their order matters and
// each benchmark calls ResetAll before and after its work. AnimateTo sets up the camera and
// frustum of a frame before its object stages run. The whole-frame and per-block runs share their
// loaders through a function pointer, and report averages per frame as counters.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
// Consecutive iterations are five frames apart, so a 300-frame scene is covered by 60 different
// frames before the tour repeats.
constexpr int32_t kDemoFrameStep = 5;

// What a loader hands back to the frame loops. frameCount is used as a modulus there, so it must
// stay above zero.
struct LoadedScene {
    const char* label = "";
    int32_t frameCount = 300;
};

// The run loop's set-up of a scene: view tables, load, attribute files, view
// pyramid.
void PrepareRun(const SceneLoadReport& report, bool withAttributes) {
    if (withAttributes) LoadObjectAttributes(report);
    for (int32_t o = 0; o < Scene.ObjCount; ++o) {
        // Each object starts out visible and gets its derived values here, after the optional
        // attribute files have been applied.
        Scene.ObjVisible[o] = 1;
        UpdateObjectDerived(o);
    }
    // zoomfaktor is a percentage: 100 becomes a factor of 1.0.
    SetupViewPyramid(static_cast<float>(Config.zoomfaktor) * 0.01f);
}

void LoadDemoScene(LoadedScene& scene) {
    const std::string previous = tnfs::WorkingFolder();
    // The scene paths below are relative to the run folder. The previous working folder is put
    // back once loading and the attribute files are done.
    tnfs::SetWorkingFolder(TESSARION_RUN_DIR);
    ReadSceneConfigFile("scn\\demo\\demo.cfg", Config);
    // Read only after the configuration file has been loaded. The view tables take the squared
    // distance: a falloff of 60 is passed as 3600.
    const float distance = static_cast<float>(Config.distancefalloff);
    FillViewTableDefaults(Scene.ViewRangeTable, Scene.FocusTable, distance * distance);
    // Has to be set before SceneSettingsFromConfig, which takes its settings from Config on the
    // next line.
    Config.scene = "scn\\demo\\demo.lws";
    const SceneLoadReport report = LoadLwsScene(Scene, SceneSettingsFromConfig(Config));
    PrepareRun(report, true);
    tnfs::SetWorkingFolder(previous);
    scene.label = "demo scene";
    // A length of zero or less falls back to 5950, which also keeps the modulus in the frame loops
    // valid.
    scene.frameCount = Config.lengthframe > 0 ? Config.lengthframe : 5950;
}

void LoadFixtureScene(LoadedScene& scene) {
    // The folder lives only for this call, so whatever the benchmark needs from the files must be
    // loaded before it returns.
    TempFolder folder;
    folder.WriteHostFile("scn/bench/bench.lws", fixture::EverythingScene());
    folder.WriteHostFile("Objects/tri.txt", fixture::TrianglePolyFile());
    FillViewTableDefaults(Scene.ViewRangeTable, Scene.FocusTable, 60.0f * 60.0f);
    SceneLoadSettings settings;
    settings.ScenePath = "scn\\bench\\bench.lws";
    const SceneLoadReport report = LoadLwsScene(Scene, settings);
    PrepareRun(report, false);
    scene.label = "test scene";
    scene.frameCount = 300;
}

// The frame driver's prologue: motion, view values, the turned frustum.
void AnimateTo(int32_t frame) {
    // Motion comes first, because the camera values read below are those of the frame just
    // animated.
    AnimateFrame(frame, 1, 0.0f, static_cast<float>(frame));
    AnimateMeshGroups(static_cast<float>(frame));
    const CameraState& c = Motion.Camera;
    View v;
    v.camX = c.CamX, v.camY = c.CamY, v.camZ = c.CamZ;
    v.range = Scene.ViewRangeTable[FrameSlot(frame)];
    v.width = kWidth, v.height = kHeight;
    SetView(v);
    // Turns the pyramid that PrepareRun set up by the camera's three angles, so PrepareRun must
    // have run for this scene.
    SetFrustum(ViewPyramidTable, c.CamAngle0, c.CamAngle1, c.CamAngle2);
    // One frame counts as 0.01, so frame 250 gives a FrameTime of 2.5.
    FrameVars.FrameTime = static_cast<float>(frame) * 0.01f;
}

void RunFrames(benchmark::State& state, void (*load)(LoadedScene&)) {
    ResetAll();
    LoadedScene scene;
    load(scene);
    int32_t frame = 0;
    int64_t visible = 0, inRange = 0, lights = 0, casters = 0, mirrors = 0, frames = 0;
    for (auto _ : state) {
        // Animation is left out of the measured time; only the preselection and the small sums
        // after it count.
        state.PauseTiming();
        AnimateTo(frame);
        state.ResumeTiming();
        RunPreselection(frame, kWidth, kHeight);
        visible += Preselect.VisObjCount;
        inRange += Preselect.RangeObjCount;
        lights += Preselect.FrameLightCount;
        casters += Preselect.ShaCasterCount;
        for (int32_t n = 0; n < Preselect.VisObjCount; ++n) {
            // Adds one for each visible object with a nonzero Reflect, whatever its value.
            mirrors += Scene.ObjTable[Preselect.VisObjList[n]].Reflect != 0;
        }
        ++frames;
        // Wraps at the end of the scene: with 300 frames, 295 is followed by 0.
        frame = (frame + kDemoFrameStep) % scene.frameCount;
    }
    state.SetLabel(scene.label);
    // Avoids a division by zero when no frame was run.
    const double n = frames > 0 ? static_cast<double>(frames) : 1.0;
    state.counters["objects"] = Scene.ObjCount;
    state.counters["in reach"] = static_cast<double>(inRange) / n;
    state.counters["visible"] = static_cast<double>(visible) / n;
    state.counters["lights"] = static_cast<double>(lights) / n;
    state.counters["casters"] = static_cast<double>(casters) / n;
    state.counters["mirrors"] = static_cast<double>(mirrors) / n;
    ResetAll();
}

// The same frames with each block of the frame driver timed on its own.
void RunFramesByBlock(benchmark::State& state, void (*load)(LoadedScene&)) {
    using Clock = std::chrono::steady_clock;
    // The benchmark's own time per iteration includes AnimateTo here, as timing is never paused.
    // The four counters are the figures to read, since they start at t0, after the animation.
    ResetAll();
    LoadedScene scene;
    load(scene);
    int32_t frame = 0;
    // Summed microseconds, in order: object stages, mirrors, light selection, shadow tables.
    double blocks[4] = {};
    int64_t frames = 0;
    for (auto _ : state) {
        AnimateTo(frame);
        const auto t0 = Clock::now();
        RunObjectStages(frame, kWidth, kHeight);
        const auto t1 = Clock::now();
        // Runs even in a frame without mirrors, so the mirror block is never quite empty. With a
        // MirrorFlag of 0 the four set-up calls below are skipped.
        PreselectMirrorInitTables();
        FrameVars.MirrorFlag = Config.reflection != 0 ? CheckCalcMirr(Preselect.VisObjCount) : 0;
        if (FrameVars.MirrorFlag != 0) {
            SetupPlaneCutBoxes(Preselect.VisObjCount, Preselect.VisObjList, kWidth, kHeight, 4, 4);
            FlushMirrBspTable();
            SetupNearMirrTable();
            SetupMirrObjPairTable(Preselect.VisObjCount);
        }
        const auto t2 = Clock::now();
        const FrustumTable& f = FrameVars.FrustumPointTable;
        LightSelectInit();
        // Takes point 0 of the frustum table, which belongs to the current frame only once
        // AnimateTo and the object stages have run.
        LightSelectShadows(0.0f, FrameVars.MirrorFlag, kWidth, kHeight, f.x[0], f.y[0], f.z[0]);
        const auto t3 = Clock::now();
        InitObjOkTable();
        LightShadowInitTables();
        // The mirror flag found in the second block also decides which shadow set-up runs, so the
        // cost of the last block depends on it too.
        if (FrameVars.MirrorFlag != 0) {
            SetupShadowAllTableMirr(Preselect.FrameLightCount, kWidth, kHeight);
        } else {
            SetupShadowAllTable(Preselect.FrameLightCount, kWidth, kHeight);
        }
        SetupShadowObjObjTable(FrameVars.MirrorFlag);
        const auto t4 = Clock::now();
        // Converts to a floating-point count, so fractions of a microsecond are not lost in the
        // sums.
        const auto us = [](Clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count();
        };
        blocks[0] += us(t1 - t0), blocks[1] += us(t2 - t1), blocks[2] += us(t3 - t2);
        blocks[3] += us(t4 - t3);
        ++frames;
        frame = (frame + kDemoFrameStep) % scene.frameCount;
    }
    state.SetLabel(scene.label);
    const double n = frames > 0 ? static_cast<double>(frames) : 1.0;
    state.counters["objects us"] = blocks[0] / n;
    state.counters["mirrors us"] = blocks[1] / n;
    state.counters["lights us"] = blocks[2] / n;
    state.counters["shadows us"] = blocks[3] / n;
    ResetAll();
}

bool DemoSceneBuilt() {
    // Looks for the scene file itself, under the same folder that LoadDemoScene makes its working
    // folder.
    return std::filesystem::exists(std::string(TESSARION_RUN_DIR) + "/scn/demo/demo.lws");
}

void BM_PreselectDemoFrame(benchmark::State& state) {
    if (!DemoSceneBuilt()) {
        state.SkipWithError("the demo scene is not built (target run_folder)");
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is what prevents the load.
        return;
    }
    RunFrames(state, LoadDemoScene);
}
BENCHMARK(BM_PreselectDemoFrame)->Unit(benchmark::kMicrosecond);

void BM_PreselectDemoBlocks(benchmark::State& state) {
    if (!DemoSceneBuilt()) {
        state.SkipWithError("the demo scene is not built (target run_folder)");
        return;
    }
    RunFramesByBlock(state, LoadDemoScene);
}
BENCHMARK(BM_PreselectDemoBlocks)->Unit(benchmark::kMicrosecond);

void BM_PreselectFixtureFrame(benchmark::State& state) {
    RunFrames(state, LoadFixtureScene);
}
BENCHMARK(BM_PreselectFixtureFrame)->Unit(benchmark::kMicrosecond);

// A floor under rows of 40 small spheres, lit by one light from above the
// field: `objects` objects in all.
std::string SphereFieldScene(int32_t objects) {
    using fixture::At;
    std::string t = fixture::Header();
    t += fixture::Object("unten.lwo", At(0, 0, 30, 60, 0, 80));
    // Starts at 1 because the floor already counts as an object. For 100 objects that leaves 99
    // spheres, in rows of 40, 40 and 19.
    int32_t placed = 1;
    for (int32_t row = 0; placed < objects; ++row) {
        for (int32_t col = 0; col < 40 && placed < objects; ++col, ++placed) {
            // Columns run from -19.5 to 19.5 in steps of 1, and odd rows are shifted by 0.3 so
            // that spheres do not line up exactly from row to row.
            const float x = -19.5f + static_cast<float>(col) + 0.3f * static_cast<float>(row % 2);
            const float z = 4.0f + 1.5f * static_cast<float>(row);
            // The remainder gives five heights from 0.45 to 1.45. Column 1 of row 0 has 7 % 5 = 2
            // and so lies at 0.95.
            const float y = 0.45f + 0.25f * static_cast<float>((col * 7 + row * 3) % 5);
            t += fixture::Object("sphere.lwo", At(x, y, z, 0.8f, 0.8f, 0.8f), {}, 3);
        }
    }
    fixture::Light light;
    light.motion = {At(-4, 6, 16)};
    light.range = 60;
    t += fixture::LightBlock(light);
    t += fixture::Camera({At(0, 7, -12, 1, 1, 1)});
    t += fixture::Footer();
    return t;
}

// Everything of a frame's preselection up to the shadow pair table.
void RunStagesBeforePairTable(int32_t frame) {
    // Keeps the same order of calls as RunFramesByBlock and stops just before
    // SetupShadowObjObjTable, which reads the state left behind here.
    AnimateTo(frame);
    RunObjectStages(frame, kWidth, kHeight);
    PreselectState& p = Preselect;
    PreselectMirrorInitTables();
    FrameVars.MirrorFlag = Config.reflection != 0 ? CheckCalcMirr(p.VisObjCount) : 0;
    if (FrameVars.MirrorFlag != 0) {
        SetupPlaneCutBoxes(p.VisObjCount, p.VisObjList, kWidth, kHeight, 4, 4);
        FlushMirrBspTable();
        SetupNearMirrTable();
        SetupMirrObjPairTable(p.VisObjCount);
    }
    const FrustumTable& f = FrameVars.FrustumPointTable;
    LightSelectInit();
    LightSelectShadows(0.0f, FrameVars.MirrorFlag, kWidth, kHeight, f.x[0], f.y[0], f.z[0]);
    InitObjOkTable();
    LightShadowInitTables();
    if (FrameVars.MirrorFlag != 0) {
        SetupShadowAllTableMirr(p.FrameLightCount, kWidth, kHeight);
    } else {
        SetupShadowAllTable(p.FrameLightCount, kWidth, kHeight);
    }
}

// SetupShadowObjObjTable alone, every object counting as moved (as after
// the motion step of every frame of a run), over a sphere field of
// state.range(0) objects. Under callgrind:
//   --toggle-collect=SetupShadowObjObjTable --benchmark_filter=PairTable
void BM_ShadowPairTable(benchmark::State& state) {
    ResetAll();
    const int32_t objects = static_cast<int32_t>(state.range(0));
    {
        // The inner block ends the temporary folder's life before the measured loop starts.
        TempFolder folder;
        folder.WriteHostFile("scn/bench/field.lws", SphereFieldScene(objects));
        FillViewTableDefaults(Scene.ViewRangeTable, Scene.FocusTable, 100.0f * 100.0f);
        SceneLoadSettings settings;
        settings.ScenePath = "scn\\bench\\field.lws";
        PrepareRun(LoadLwsScene(Scene, settings), false);
    }
    Config.shadows = 1;
    // The stages check this flag before looking for mirrors; with 0 the mirror tables would not be
    // set up.
    Config.reflection = 1;
    int64_t pairs = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Repeated before every measured call, untimed, so that each one starts from newly
        // prepared tables. The frame is always 0, which gives all iterations the same work.
        RunStagesBeforePairTable(0);
        state.ResumeTiming();
        SetupShadowObjObjTable(FrameVars.MirrorFlag);
        state.PauseTiming();
        const PreselectState& p = Preselect;
        for (int32_t k = 0; k < p.VisObjCount; ++k) {
            const uint8_t* row = p.ShadowPairFlags[p.VisObjList[k]];
            // Rows are indexed by the receiving object and columns by the caster's object number,
            // not by their places in the lists. Only bit 0 is counted; other bits in the flag byte
            // are ignored.
            for (int32_t n = 0; n < p.ShaCasterCount; ++n) pairs += row[p.ShaCasterList[n]] & 1;
        }
        ++frames;
        state.ResumeTiming();
    }
    const double n = frames > 0 ? static_cast<double>(frames) : 1.0;
    state.counters["objects"] = Scene.ObjCount;
    // Receivers and casters are those of the last iteration, which is enough as frame 0 is
    // repeated; pairs is an average over the iterations.
    state.counters["receivers"] = Preselect.VisObjCount;
    state.counters["casters"] = Preselect.ShaCasterCount;
    state.counters["pairs"] = static_cast<double>(pairs) / n;
    ResetAll();
}
BENCHMARK(BM_ShadowPairTable)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Unit(benchmark::kMicrosecond);

// Per object and frame: the view test of GenObjectVisibility and the two
// screen-span searches of a visible object.
void BM_ObjectViewTestAndSpans(benchmark::State& state) {
    ResetAll();
    View v;
    SetView(v);
    for (int32_t i = 0; i < 64; ++i) {
        // An 8 x 8 grid at depth 30: object 0 sits at (-14, -10) and object 63 at (14, 11).
        const float x = static_cast<float>(i % 8) * 4.0f - 14.0f;
        const float y = static_cast<float>(i / 8) * 3.0f - 10.0f;
        AddSphereObject(Scene, {x, y, 30.0f}, {0, 0, 0}, 1.5f, 0, KindSphere, 0, 1, 1);
    }
    FinishObjects();
    // Runs once, outside the loop, to prepare the state of frame 0 that the view test and span
    // searches work on.
    RunObjectStages(0, kWidth, kHeight);
    for (auto _ : state) {
        for (int32_t i = 0; i < 64; ++i) {
            benchmark::DoNotOptimize(CheckObjectInView(i));
            // Both searches run for all 64 objects, whatever the view test returned. Rows are
            // limited by the height and columns by the width.
            CalcObjectScreenSpan(i, kHeight, ScreenAxisRows);
            CalcObjectScreenSpan(i, kWidth, ScreenAxisColumns);
        }
    }
    // Each iteration handles 64 objects, so the item rate is in objects, not in passes over the
    // grid.
    state.SetItemsProcessed(state.iterations() * 64);
    ResetAll();
}
BENCHMARK(BM_ObjectViewTestAndSpans)->Unit(benchmark::kMicrosecond);

}  // namespace
