#pragma once
// A scene file loaded whole and rendered through the frame driver, as the
// engine does: for tests that compare whole frames under different settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

namespace tracefix {

using Frame = std::vector<uint32_t>;

class SceneFrameTest : public ::testing::Test {
  protected:
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kHeight = 120;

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

    // Loads `scene` with the configuration as it stands (Config may be set
    // before, e.g. arealightmaxnodes).
    void Load(const std::string& scene) {
        folder_.WriteHostFile("scn/t/t.lws", scene);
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

    // A frame from work buffers that hold nothing of an earlier frame.
    Frame Render(int32_t frameIndex = 0) {
        const size_t pixels = size_t{kWidth} * kHeight;
        std::fill_n(Buffers.SampleBuffer.get(), pixels, SampleRecord{});
        std::fill_n(Buffers.DepthBuffer.get(), 2 * pixels, 0.0f);
        std::fill_n(Buffers.RayDirGrid.get(), Buffers.rayDirEntries, RayDirEntry{});
        Frame frame(pixels, 0);
        FrameRequest r;
        r.renderWidth = kWidth;
        r.renderHeight = kHeight;
        r.frameIndex = frameIndex;
        r.framePosition = static_cast<float>(frameIndex);
        r.target = {frame.data(), kWidth, kWidth, kHeight};
        EXPECT_TRUE(RenderFrame(r));
        return frame;
    }

    static int ChannelSum(uint32_t p) {
        return static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF));
    }

    // The inner area, clear of the black lines over the last grid row and
    // column and of the banner.
    template <typename F>
    static void ForInner(F&& f) {
        for (int32_t y = 16; y < kHeight - 32; ++y) {
            for (int32_t x = 16; x < kWidth - 32; ++x) f(x, y);
        }
    }

    TempFolder folder_;
};

}  // namespace tracefix
