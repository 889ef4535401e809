// The demo scene's parts as the result browser reads them: one after
// another over every frame of a run with the demo's own settings, each with
// a name, within the browser's sixteen.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "DemoScene.h"
#include "SceneData.h"
#include "SceneFiles.h"

namespace {

TEST(DemoParts, CoverEveryRenderedFrameInOrder) {
    const scenegen::RunSettings run = scenegen::DemoRunSettings();
    const scenegen::Scene scene = scenegen::BuildDemoScene();
    ASSERT_LE(scene.parts.size(), static_cast<size_t>(browser::kMaxSceneParts));

    browser::CSceneData data;
    data.ParseText(scenegen::ScenePartText(scene.parts, run));
    std::array<std::array<int32_t, 2>, browser::kMaxSceneParts> ranges{};
    ASSERT_TRUE(data.GetPartRanges(ranges));

    const int32_t frames = (run.lengthFrame - run.startFrame) / run.frameStep;
    int32_t next = 0;
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        EXPECT_EQ(ranges[i][0], next) << "part " << i;
        EXPECT_GE(ranges[i][1], ranges[i][0]) << "part " << i;
        next = ranges[i][1] + 1;

        std::string name;
        float fpsA = 0, fpsB = 0;
        ASSERT_TRUE(data.GetPartStats(ranges[i][0], name, fpsA, fpsB, nullptr, nullptr));
        EXPECT_EQ(name, scene.parts[i].name);
        EXPECT_FALSE(name.empty());
    }
    EXPECT_EQ(next, frames);
}

}  // namespace
