// A whole run of the scene's part, in the run loop's order, over the scene
// test suite's scene: load, attribute files, textures, colour ramps, view
// pyramid, frames of motion, attribute files written back, tear-down.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "AttributeFiles.h"
#include "ColorRamps.h"
#include "EngineGlobals.h"
#include "MemoryManager.h"
#include "SceneFixtures.h"
#include "SceneReader.h"
#include "TempFolder.h"
#include "TextureTable.h"
#include "ViewPyramid.h"
#include "raymoveprimitive.h"

namespace {

int32_t IntAt(const std::string& bytes, size_t index) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + 4 * index, 4);
    return v;
}

class SceneRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineState();
        ResetMotionState();
        ResetSceneState(Scene);
        AttributeFiles = AttributeFileState{};
        // A scene that reports problems keeps its attribute files: this one
        // loads clean.
        folder.WriteHostFile("scn/run/run.lws", fixture::EverythingScene(false));
        folder.WriteHostFile("Objects/tri.txt", fixture::TrianglePolyFile());
        Config.scene = "scn\\run\\run.lws";
    }
    void TearDown() override {
        FreeColorRamps();
        FreeTextureTable();
        FreeObjectPaths(Scene);
        ResetSceneState(Scene);
        AttributeFiles = AttributeFileState{};
        ResetMotionState();
        ResetEngineState();
    }
    std::string Attribute(const char* extension) const {
        return folder.ReadHostFile(std::string("scn/run/run") + extension);
    }
    TempFolder folder;
};

TEST_F(SceneRunTest, AnimatedRunWritesAttributeFilesThatMatchTheTables) {
    // Files of an earlier run: every object gets texture 3 and radiosity
    // depth 4 from them.
    const SceneLoadReport report = LoadLwsScene(Scene, SceneSettingsFromConfig(Config));
    ASSERT_TRUE(report.Opened);
    ASSERT_EQ(report.Errors, 0);
    const int32_t count = Scene.ObjCount;
    ASSERT_GT(count, 400);
    std::string tex, rd1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t three = 3, four = 4;
        tex.append(reinterpret_cast<const char*>(&three), 4);
        rd1.append(reinterpret_cast<const char*>(&four), 4);
    }
    folder.WriteHostFile("scn/run/run.tex", tex);
    folder.WriteHostFile("scn/run/run.rd1", rd1);

    LoadObjectAttributes(report);
    EXPECT_EQ(Scene.ObjTable[count - 1].Tex, 3);
    TextureSource emptyPool;  // no ray pool: every texture shows the placeholder
    SetupTextureTable(0, emptyPool);
    SetupColorRamps();
    SetupViewPyramid(static_cast<float>(Config.zoomfaktor) * 0.01f);
    for (int32_t frame = 0; frame < 300; frame += 5) {
        const float time = static_cast<float>(frame);
        AnimateFrame(frame, 1, 0.0f, time);
        AnimateMeshGroups(time);
    }
    // The sphere on the camera-riding null (file position (1, 7, 3)) follows
    // the camera, whose key at frame 150 is (5, 10, -20).
    AnimateFrame(150, 1, 0.0f, 150.0f);
    const ObjRecord& sphere = Scene.ObjTable[2];
    EXPECT_NEAR(sphere.PosX, 6.0f, 1e-3);
    EXPECT_NEAR(sphere.PosY, 17.0f, 1e-3);
    EXPECT_NEAR(sphere.PosZ, -17.0f, 1e-3);
    EXPECT_NEAR(Motion.Camera.CamX, 5.0f, 1e-3);
    EXPECT_NEAR(Motion.Camera.CamY, -10.0f, 1e-3);

    Scene.ObjTable[5].TexBase = 9;  // an edit during the run
    SaveObjectAttributes();
    const std::string saved = Attribute(".tex");
    ASSERT_EQ(saved.size(), 4u * count);
    for (int32_t i = 0; i < count; ++i) {
        ASSERT_EQ(IntAt(saved, i), Scene.ObjTable[i].TexBase) << i;
    }
    EXPECT_EQ(IntAt(saved, 5), 9);
    EXPECT_EQ(Attribute(".rd1"), rd1);
    const std::string rd2 = Attribute(".rd2");
    for (int32_t i = 0; i < count; ++i) ASSERT_EQ(IntAt(rd2, i), 2) << i;
    // The light section holds the flare spheres the lights brought.
    const int32_t first = LightSectionFirst(Scene);
    EXPECT_LT(first, count);
    EXPECT_EQ(Attribute(".ltex").size(), 4u * (count - first));
    EXPECT_EQ(Attribute(".uvt").size(), 32u * count);
}

}  // namespace
