// The effects script in whole runs of the engine (one process, the headless
// display, a fake clock): the timelines are read at startframe + frame number,
// the effects and overlays land in the shown frame, and demoeffects 0 turns
// them off.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectsScript.h"
#include "EngineStartup.h"
#include "EngineTestSupport.h"
#include "FakeClock.h"

namespace {

using enginetest::ConfigFile;
using enginetest::MakePicture;

constexpr int64_t kTicksPerSecond = 1'000'000'000;
constexpr uint16_t kOverlayTexel = 0xF81F;  // magenta
constexpr uint32_t kOverlayPixel = 0xF800F8;

class EffectsRun : public enginetest::EngineTest {
  protected:
    EffectsRun() {
        clock_.SetStepPerRead(kTicksPerSecond);
        std::vector<enginetest::PoolPicture> gfx = enginetest::GfxPoolPictures();
        gfx.push_back({MakePicture(16, 8, kOverlayTexel)});  // slot 26
        enginetest::WritePool("data/gfx.dat", gfx);
        enginetest::WritePool("data/menu.dat", {{MakePicture(4, 4, 0x1111)}});
        enginetest::WritePool("data/ray.dat", {{MakePicture(8, 8, 0x2222)}});
        folder_.WriteHostFile("scn/one/one.lws", enginetest::OneObjectScene());
        // Entry 102 only: the render area brightened to white, then picture 26
        // drawn in the middle over it.
        folder_.WriteHostFile("effects.cfg",
                              ConfigFile({"eff1 00102     01 001 000 2", "pic1 00102  26 07 001"}));
    }
    ~EffectsRun() override {
        EffectRecords = EffectRecordLists{};
        ClearTimelines(Timelines);
    }

    enginetest::ShownFrame RunFrames(const std::string& demoeffects) {
        folder_.WriteHostFile(
            "config.cfg",
            ConfigFile({"scene:scn\\one\\one.lws", "scrmode=1", "window=1", "framestep=001",
                        "startframe=00100", "lengthframe=00003", demoeffects}));
        Null().WriteFramesTo("frames");
        const EngineExit exit = RunEngine();
        EXPECT_EQ(exit.end, RunEnd::Completed);
        EXPECT_EQ(exit.memoryTotal, 0u);
        return enginetest::LastShownFrame(folder_);
    }

    FakeClock clock_;
};

TEST_F(EffectsRun, TheLastFrameShowsItsEntrysEffectAndOverlay) {
    const enginetest::ShownFrame shown = RunFrames("demoeffects=1");
    ASSERT_EQ(shown.width, 640);
    EXPECT_EQ(shown.At(320, 240), kOverlayPixel) << "picture 26 in the middle";
    EXPECT_EQ(shown.At(300, 240), 0xFFFFFFu) << "the render area brightened";
    EXPECT_EQ(shown.At(639, 479), 0u) << "the last columns and rows are not brightened";
}

TEST_F(EffectsRun, DemoEffectsOffLeavesTheFrameAsRendered) {
    const enginetest::ShownFrame shown = RunFrames("demoeffects=0");
    ASSERT_EQ(shown.width, 640);
    EXPECT_EQ(shown.At(320, 240), 0u);
    EXPECT_EQ(shown.At(300, 240), 0u);
}

}  // namespace
