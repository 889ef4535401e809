/*
 * Checks how a scene's tables are cleared, how a null path is laid out in memory, and how a load
 * goes from the global Config through SceneSettingsFromConfig into the global Scene. Two tests
 * work on a fresh scene of their own, while the last one writes to both globals and so has to
 * restore them before it ends.
 */
#include <gtest/gtest.h>

#include "Config.h"
#include "SceneFixtures.h"
#include "SceneReader.h"
#include "TempFolder.h"

namespace {

TEST(SceneState, ResetKeepsTheViewTablesOnlyWhenAsked) {
    auto s = fixture::FreshScene();
    // Object 3 needs a path here, or the null checks after the reset would say nothing about
    // clearing one.
    AllocateNullPath(*s, 3);
    s->ObjCount = 4;
    s->ViewRangeTable[10] = 500.0f;
    s->FocusTable[10] = 2.0f;
    s->ZoomTable[10] = 1.0f;
    ResetSceneTables(*s);
    EXPECT_EQ(s->ObjCount, 0);
    EXPECT_EQ(s->ObjTable[3].PathX, nullptr);
    EXPECT_EQ(s->NullPathStore[3], nullptr);
    EXPECT_EQ(s->ZoomTable[10], 0.0f);
    EXPECT_EQ(s->ViewRangeTable[10], 500.0f);
    EXPECT_EQ(s->FocusTable[10], 2.0f);
    ResetSceneState(*s);
    EXPECT_EQ(s->ViewRangeTable[10], 0.0f);
}

TEST(SceneState, NullPathsAreThreeZeroedTables) {
    auto s = fixture::FreshScene();
    float* x = AllocateNullPath(*s, 0);
    const ObjRecord& o = s->ObjTable[0];
    EXPECT_EQ(o.PathX, x);
    // The returned pointer is the start of one block, with Y and Z at MaxFrames and 2 * MaxFrames
    // floats behind X.
    EXPECT_EQ(o.PathY, x + MaxFrames);
    EXPECT_EQ(o.PathZ, x + 2 * MaxFrames);
    EXPECT_EQ(o.PathZ[MaxFrames - 1], 0.0f);
    FreeObjectPaths(*s);
    EXPECT_EQ(s->ObjTable[0].PathX, nullptr);
}

// The engine's road: the global scene from the global configuration.
TEST(SceneState, EngineLoadReadsTheConfiguration) {
    TempFolder folder;
    folder.WriteHostFile("scn/cfg/cfg.lws",
                         fixture::Header() + fixture::Object("sphere.lwo", fixture::At(1, 2, 3)) +
                             fixture::Footer());
    const ConfigSettings saved = Config;
    Config.scene = "scn\\cfg\\cfg.lws";
    // Given in hundredths, so ZoomTable[0] ends at 2.5; the spline accuracy of 0 is raised to 1.
    Config.zoomfaktor = 250;
    Config.splineaccuracy = 0;
    Config.bspmode = 1;
    const SceneLoadSettings settings = SceneSettingsFromConfig(Config);
    EXPECT_EQ(settings.ScenePath, "scn\\cfg\\cfg.lws");
    EXPECT_EQ(settings.SplineAccuracy, 1);
    EXPECT_TRUE(settings.BspMode);

    const SceneLoadReport report = LoadLwsScene(0.0f);
    EXPECT_TRUE(report.Opened);
    EXPECT_EQ(Scene.ObjCount, 1);
    EXPECT_EQ(Scene.ObjTable[0].PosZ, 3.0f);
    EXPECT_FLOAT_EQ(Scene.ZoomTable[0], 2.5f);
    Config = saved;
    ResetSceneState(Scene);
}

}  // namespace
