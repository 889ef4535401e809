#pragma once
// Whole frames of a small scene through the frame driver: the scene text is
// read as the engine reads it, then preselection, both passes and the
// lighting draw the frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AttributeFiles.h"
#include "ColorRamps.h"
#include "Config.h"
#include "EngineGlobals.h"
#include "FrameDriver.h"
#include "FrameHarness.h"
#include "MathTables.h"
#include "SceneFixtures.h"
#include "SceneReader.h"
#include "TempFolder.h"
#include "TextureTable.h"
#include "ViewPyramid.h"
#include "raymappinglight.h"
#include "raymoveprimitive.h"
#include "raypreselect.h"
#include "rayrender.h"

namespace tracefix {

using Frame = std::vector<uint32_t>;

class FrameTest : public ::testing::Test {
  protected:
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kHeight = 120;

    void SetUp() override { Reset(); }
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

    // Loads `sceneText` as scn\t\t.lws with the view distance `range`, with
    // the configuration as it stands (Config may be set before, e.g.
    // arealightmaxnodes).
    void Load(const std::string& sceneText, float range = 200.0f) {
        folder_.WriteHostFile("scn/t/t.lws", sceneText);
        folder_.WriteHostFile("Objects/tri.txt", fixture::TrianglePolyFile());
        Config.scene = "scn\\t\\t.lws";
        FrameVars.ViewRange2 = range * range;
        ASSERT_TRUE(AllocRenderBuffers(kWidth, kHeight, kWidth, kHeight));
        ASSERT_TRUE(InitMathTables());
        FillViewTableDefaults(Scene.ViewRangeTable, Scene.FocusTable, FrameVars.ViewRange2);
        ASSERT_TRUE(framefix::LoadSceneObjects());
        SetupColorRamps();
        SetupViewPyramid(1.0f);
    }

    // The scene's attribute file `extension` (".tex", ".gen", ...), one value
    // per object, for the next Load to read.
    void WriteAttributes(const std::string& extension, const std::vector<uint32_t>& values) {
        std::string bytes;
        for (uint32_t v : values) {
            for (int b = 0; b < 4; ++b) bytes += static_cast<char>((v >> (8 * b)) & 0xFF);
        }
        folder_.WriteHostFile("scn/t/t" + extension, bytes);
    }

    // The frame starts black (pass 2 leaves blocks that show nothing as they
    // are) from work buffers that hold nothing of an earlier frame.
    bool Render(int32_t frame) {
        const size_t pixels = size_t{kWidth} * kHeight;
        std::fill_n(Buffers.SampleBuffer.get(), pixels, SampleRecord{});
        std::fill_n(Buffers.DepthBuffer.get(), 2 * pixels, 0.0f);
        std::fill_n(Buffers.RayDirGrid.get(), Buffers.rayDirEntries, RayDirEntry{});
        std::fill(pixels_.begin(), pixels_.end(), 0u);
        return RenderFrame(framefix::RequestFor(frame, pixels_, kWidth, kHeight));
    }

    // A rendered frame to keep beside another.
    Frame Shot(int32_t frame = 0) {
        EXPECT_TRUE(Render(frame));
        return pixels_;
    }

    uint32_t Pixel(int32_t x, int32_t y) const {
        return pixels_[static_cast<size_t>(y * kWidth + x)];
    }
    static int32_t Brightness(uint32_t pixel) {
        return static_cast<int32_t>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) +
                                    (pixel & 0xFF));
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
    std::vector<uint32_t> pixels_ = std::vector<uint32_t>(kWidth * kHeight, 0);
};

}  // namespace tracefix
