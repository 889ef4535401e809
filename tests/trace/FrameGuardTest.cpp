// Frames that must stay the same, pixel for pixel, while the render passes
// are made faster: the demo at the launcher's settings and beside them, and a
// scene of many objects, with and without their shadows. Each frame is
// rendered from a fresh set-up and compared with the checksum recorded for
// it. A change that is meant to
// change pictures records them again:
//   TESSARION_RECORD_FRAME_GUARD=1 ./trace_frame_guard_tests
// prints the table rows to paste below, and with
//   TESSARION_GUARD_FRAMES=/some/folder
// each frame is also written there as a PPM picture to look at.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DemoFiles.h"
#include "FrameHarness.h"
#include "GeneratedDemo.h"
#include "GuardScenes.h"
#include "PathResolver.h"
#include "PpmFile.h"
#include "TempFolder.h"

namespace {

// 640 x 480 with the launcher's 16:9 band.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;

enum class GuardScene { Demo, DemoAreaLights, Spheres, CastingSpheres };

struct GuardCase {
    const char* name;
    GuardScene scene;
    int32_t frame;
    int32_t gridsize;
    int32_t alias;
    int32_t depthoffield;
    uint64_t checksum;
};

// clang-format off
const GuardCase kCases[] = {
    {"demo_500",            GuardScene::Demo,           500,  4, 6, 0, 0xd74da47e2fa1c9cdull},
    {"demo_600",            GuardScene::Demo,           600,  4, 6, 0, 0x048d16c68a6c21d1ull},
    {"demo_2500",           GuardScene::Demo,           2500, 4, 6, 0, 0xfe895d1c01601e91ull},
    {"demo_4500",           GuardScene::Demo,           4500, 4, 6, 0, 0x65462738e09f9869ull},
    {"demo_5500",           GuardScene::Demo,           5500, 4, 6, 0, 0x6aec3abc5c628dc1ull},
    {"demo_4980",           GuardScene::Demo,           4980, 4, 6, 0, 0xcb9380a83e59f677ull},
    {"demo_5800",           GuardScene::Demo,           5800, 4, 6, 0, 0x0dfb1bc616d29075ull},
    {"demo_2500_grid1",     GuardScene::Demo,           2500, 1, 0, 0, 0x319a31369ac677b0ull},
    {"demo_4500_grid8",     GuardScene::Demo,           4500, 8, 6, 0, 0xa99355fd34dcb8d3ull},
    {"demo_2500_dof",       GuardScene::Demo,           2500, 4, 6, 1, 0xe8271d1aa185d689ull},
    {"area_500",            GuardScene::DemoAreaLights, 500,  4, 6, 0, 0x361c1a52e673e872ull},
    {"area_4500",           GuardScene::DemoAreaLights, 4500, 4, 6, 0, 0xb92aaad4c3e21699ull},
    {"spheres_grid1",       GuardScene::Spheres,        0,    1, 0, 0, 0x34af438f8976c80dull},
    {"spheres_grid4",       GuardScene::Spheres,        0,    4, 6, 0, 0x03f378f9e4785131ull},
    {"casting_grid1",       GuardScene::CastingSpheres, 0,    1, 0, 0, 0xd014270d90dd00dbull},
    {"casting_grid4",       GuardScene::CastingSpheres, 0,    4, 6, 0, 0xe996f13e1bf9d18full},
};
// clang-format on

bool IsSpheres(GuardScene scene) {
    return scene == GuardScene::Spheres || scene == GuardScene::CastingSpheres;
}

bool Recording() {
    const char* v = std::getenv("TESSARION_RECORD_FRAME_GUARD");
    return v != nullptr && v[0] != '\0' && v[0] != '0';
}

class FrameGuardTest : public ::testing::TestWithParam<GuardCase> {
  protected:
    void SetUp() override { framefix::ResetAll(); }
    void TearDown() override { framefix::ResetAll(); }

    // Settings as the launcher writes them, then the case's own.
    static void ApplySettings(const GuardCase& c) {
        Config.shadows = 1;
        Config.reflection = 1;
        Config.volumetric = 1;
        Config.screenhalf = 1;
        Config.gridsize = c.gridsize;
        Config.alias = c.alias;
        Config.depthoffield = c.depthoffield;
        Config.arealightmaxnodes = c.scene == GuardScene::DemoAreaLights ? 9999 : 0;
    }

    bool LoadScene(const GuardCase& c) {
        folder_ = std::make_unique<TempFolder>();
        if (IsSpheres(c.scene)) {
            const framefix::SpheresSetup setup = c.scene == GuardScene::CastingSpheres
                                                     ? framefix::CastingSpheres()
                                                     : framefix::SpheresSetup{};
            folder_->WriteHostFile("scn/guard/guard.lws", framefix::SpheresScene(setup));
            Config.scene = "scn\\guard\\guard.lws";
        } else {
            if (!WriteDemo()) return false;
            Config.scene = scenegen::kDemoScenePath;
            ReadSceneConfig();
        }
        ApplySettings(c);
        return framefix::SetUpScene(kWidth, kHeight, !IsSpheres(c.scene));
    }

    bool WriteDemo() const {
        std::string error;
        const bool written = framefix::WriteGeneratedDemo(*folder_, TESSARION_RUN_DIR, error);
        EXPECT_TRUE(written) << error;
        return written;
    }

    std::unique_ptr<TempFolder> folder_;
};

TEST_P(FrameGuardTest, RendersTheRecordedPicture) {
    const GuardCase& c = GetParam();
    if (!IsSpheres(c.scene) && !framefix::DemoBuilt(TESSARION_RUN_DIR))
        GTEST_SKIP() << "the demo scene is not built in " << TESSARION_RUN_DIR;
    ASSERT_TRUE(LoadScene(c));
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
    ASSERT_TRUE(RenderFrame(framefix::RequestFor(c.frame, pixels, kWidth, kHeight)));
    const uint64_t checksum = framefix::FrameChecksum(pixels);
    if (const char* folder = std::getenv("TESSARION_GUARD_FRAMES"))
        test::WritePpm(std::string(folder) + "/" + c.name + ".ppm", pixels, kWidth, kHeight);
    if (Recording()) {
        std::printf("    {\"%s\", ..., 0x%016llxull},\n", c.name,
                    static_cast<unsigned long long>(checksum));
        return;
    }
    EXPECT_EQ(checksum, c.checksum) << c.name << ": the frame changed";
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameGuardTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
