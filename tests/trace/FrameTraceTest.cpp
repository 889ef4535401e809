// A whole frame of a small gallery through the frame driver:
// preselection, both passes and the lighting together draw the frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AttributeFiles.h"
#include "ColorRamps.h"
#include "Config.h"
#include "EngineGlobals.h"
#include "FrameDriver.h"
#include "MathTables.h"
#include "SceneFixtures.h"
#include "SceneReader.h"
#include "TempFolder.h"
#include "TextureTable.h"
#include "TraceScenes.h"
#include "ViewPyramid.h"
#include "raymappinglight.h"
#include "raymoveprimitive.h"
#include "raypreselect.h"
#include "rayrender.h"

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

class FrameTraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Reset();
        folder_.WriteHostFile("scn/t/t.lws", tracefix::GalleryScene());
        folder_.WriteHostFile("Objects/tri.txt", fixture::TrianglePolyFile());
        Config.scene = "scn\\t\\t.lws";
        FrameVars.ViewRange2 = 200.0f * 200.0f;
        ASSERT_TRUE(AllocRenderBuffers(kWidth, kHeight, kWidth, kHeight));
        ASSERT_TRUE(InitMathTables());
        FillViewTableDefaults(Scene.ViewRangeTable, Scene.FocusTable, FrameVars.ViewRange2);
        const SceneLoadReport report = LoadLwsScene();
        ASSERT_TRUE(report.Opened);
        LoadObjectAttributes(report);
        AttributeFiles.SaveAllowed = false;
        for (int32_t o = 0; o < Scene.ObjCount; ++o) {
            Scene.ObjVisible[o] = 1;
            UpdateObjectDerived(o);
        }
        CalcTextureAdd();
        SetupColorRamps();
        SetupViewPyramid(1.0f);
    }
    void TearDown() override {
        FreeColorRamps();
        Reset();
    }
    static void Reset() {
        FreeTextureTable();
        ResetEngineState();
        ResetSceneState(Scene);
        ResetMotionState();
        ResetPreselectionState();
        ResetRayTracingState();
    }
    bool Render(int32_t frame) {
        FrameRequest r;
        r.renderWidth = kWidth;
        r.renderHeight = kHeight;
        r.frameIndex = frame;
        r.framePosition = static_cast<float>(frame);
        r.target = {pixels_.data(), kWidth, kWidth, kHeight};
        return RenderFrame(r);
    }

    TempFolder folder_;
    std::vector<uint32_t> pixels_ = std::vector<uint32_t>(kWidth * kHeight, 0);
};

TEST_F(FrameTraceTest, TheDriverDrawsTheSceneFromBothPasses) {
    ASSERT_TRUE(Render(0));
    const int32_t grid = (kWidth / 4) * (kHeight / 4);
    EXPECT_GT(RenderPass.TracedRayCount, grid) << "pass 2 traced the edges";
    EXPECT_LT(RenderPass.TracedRayCount, kWidth * kHeight / 2) << "and filled the rest";
    // Whatever a grid point hit is drawn, and it is an object of the scene.
    int32_t hits = 0;
    for (int32_t y = 0; y < kHeight - 4; y += 4) {
        for (int32_t x = 0; x < kWidth - 4; x += 4) {
            const SampleRecord& r = Buffers.SampleBuffer[static_cast<size_t>(y * kWidth + x)];
            const int32_t object = r.words[SampleObj];
            if (object == SampleNone) continue;
            ++hits;
            ASSERT_GE(object, 0);
            ASSERT_LT(object, Scene.ObjCount);
        }
    }
    EXPECT_GT(hits, grid / 4);
    const auto drawn = std::count_if(pixels_.begin(), pixels_.end(), [](uint32_t p) { return p; });
    EXPECT_GT(drawn, kWidth * kHeight / 4);
    // The next frame of the tour renders as well.
    ASSERT_TRUE(Render(50));
}

}  // namespace
