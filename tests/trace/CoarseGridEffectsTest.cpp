// Glow and volumetric light at every grid size: from the depth of field on
// the effects work on a 4-pixel grid, so a frame traced on an 8- or 16-pixel
// grid must show them as the 4-pixel grid does, within interpolation error.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
constexpr int32_t kGlowSlot = 7;

// The gallery with a drifting fog sphere (a flare sphere that is no light)
// in the middle of the view.
std::string FogGalleryScene() {
    std::string t = tracefix::GalleryScene();
    t.resize(t.size() - fixture::Footer().size());
    fixture::Light fog;
    fog.motion = {fixture::At(1, 9, 6)};
    fog.red = 140, fog.green = 255, fog.blue = 200;
    fog.range = 12;
    fog.shadowType = 0;
    fog.flareLines = {"FlareIntensity 0.500000", "FlareDissolve 0.300000", "LensFlareFade 24"};
    t += fixture::LightBlock(fog);
    return t + fixture::Footer();
}

using Frame = std::vector<uint32_t>;

class CoarseGridEffectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Reset();
        folder_.WriteHostFile("scn/t/t.lws", FogGalleryScene());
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
        MakeBackWallGlow();
        Config.alias = 0;
        Config.depthoffield = 0;
        Config.volumirror = 0;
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
    // The far wall ("vorne") glows in a solid orange.
    void MakeBackWallGlow() {
        TextureTable.TexPixels[kGlowSlot] = glowTexels_.data();
        TextureTable.TexWidthMask[kGlowSlot] = 7;
        TextureTable.TexHeightMask[kGlowSlot] = 7;
        TextureTable.TexShift[kGlowSlot] = 3;
        ObjRecord& wall = Scene.ObjTable[1];
        ASSERT_EQ(wall.Kind, KindPlaneZ);
        wall.Glow = 0.6f;
        wall.GloBase = wall.GlowTex = kGlowSlot;
    }

    // The frame at a grid size, with volumetric effects on or off, from
    // work buffers that hold nothing of an earlier frame.
    Frame Render(int32_t gridsize, bool effects) {
        Config.gridsize = gridsize;
        Config.volumetric = effects ? 1 : 0;
        const size_t pixels = size_t{kWidth} * kHeight;
        std::fill_n(Buffers.SampleBuffer.get(), pixels, SampleRecord{});
        std::fill_n(Buffers.DepthBuffer.get(), 2 * pixels, 0.0f);
        std::fill_n(Buffers.RayDirGrid.get(), Buffers.rayDirEntries, RayDirEntry{});
        Frame frame(pixels, 0);
        FrameRequest r;
        r.renderWidth = kWidth;
        r.renderHeight = kHeight;
        r.target = {frame.data(), kWidth, kWidth, kHeight};
        EXPECT_TRUE(RenderFrame(r));
        return frame;
    }

    // What the effects added to each pixel: the channel sum with effects
    // minus the one without.
    std::vector<int> Added(int32_t gridsize) {
        const Frame with = Render(gridsize, true);
        const Frame without = Render(gridsize, false);
        std::vector<int> added(with.size());
        for (size_t i = 0; i < with.size(); ++i) added[i] = Sum(with[i]) - Sum(without[i]);
        return added;
    }
    static int Sum(uint32_t p) {
        return static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF));
    }

    TempFolder folder_;
    std::vector<uint16_t> glowTexels_ = std::vector<uint16_t>(64, 0xFC00);  // orange
};

// The inner area, clear of the black lines over the last grid row and column.
template <typename F>
void ForInner(F&& f) {
    for (int32_t y = 16; y < kHeight - 32; ++y) {
        for (int32_t x = 16; x < kWidth - 32; ++x) f(x, y);
    }
}

TEST_F(CoarseGridEffectsTest, CoarseGridsShowTheEffectsOfTheFourPixelGrid) {
    const std::vector<int> fine = Added(4);
    double fineSum = 0;
    int lit = 0;
    ForInner([&](int32_t x, int32_t y) {
        fineSum += fine[y * kWidth + x];
        lit += fine[y * kWidth + x] > 24 ? 1 : 0;
    });
    ASSERT_GT(lit, 2000) << "the fog sphere and the glowing wall light a large part";
    for (int32_t g : {8, 16}) {
        const std::vector<int> coarse = Added(g);
        double coarseSum = 0, error = 0;
        int missing = 0;
        ForInner([&](int32_t x, int32_t y) {
            const int a = fine[y * kWidth + x], b = coarse[y * kWidth + x];
            coarseSum += b;
            error += std::abs(a - b);
            // Where the 4-pixel grid shows strong light, so does the coarse one.
            if (a > 60 && b < a / 3) ++missing;
        });
        EXPECT_NEAR(coarseSum / fineSum, 1.0, 0.1) << "gridsize " << g;
        EXPECT_LT(error / fineSum, 0.15) << "gridsize " << g;
        EXPECT_LT(missing, lit / 50) << "gridsize " << g;
    }
}

}  // namespace
