// Glow and volumetric light at every grid size: from the depth of field on
// the effects work on a 4-pixel grid, so a frame traced on an 8- or 16-pixel
// grid must show them as the 4-pixel grid does, within interpolation error.

#include <cstdlib>
#include <vector>

#include "FrameFixture.h"
#include "TraceScenes.h"

namespace {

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

using tracefix::Frame;

class CoarseGridEffectsTest : public tracefix::FrameTest {
  protected:
    void SetUp() override {
        Reset();
        Load(FogGalleryScene());
        MakeBackWallGlow();
        Config.alias = 0;
        Config.depthoffield = 0;
        Config.volumirror = 0;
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

    Frame Render(int32_t gridsize, bool effects) {
        Config.gridsize = gridsize;
        Config.volumetric = effects ? 1 : 0;
        return Shot();
    }

    // What the effects added to each pixel: the channel sum with effects
    // minus the one without.
    std::vector<int> Added(int32_t gridsize) {
        const Frame with = Render(gridsize, true);
        const Frame without = Render(gridsize, false);
        std::vector<int> added(with.size());
        for (size_t i = 0; i < with.size(); ++i)
            added[i] = Brightness(with[i]) - Brightness(without[i]);
        return added;
    }
    std::vector<uint16_t> glowTexels_ = std::vector<uint16_t>(64, 0xFC00);  // orange
};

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
