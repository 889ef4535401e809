// A whole frame of a small gallery through the frame driver:
// preselection, both passes and the lighting together draw the frame.

#include <algorithm>

#include "FrameFixture.h"
#include "TraceScenes.h"

namespace {

class FrameTraceTest : public tracefix::FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        Load(tracefix::GalleryScene());
    }
};

TEST_F(FrameTraceTest, TheDriverDrawsTheSceneFromBothPasses) {
    const tracefix::Frame pixels = Shot(0);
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
    const auto drawn = std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p; });
    EXPECT_GT(drawn, kWidth * kHeight / 4);
    // The next frame of the tour renders as well.
    Render(50);
}

}  // namespace
