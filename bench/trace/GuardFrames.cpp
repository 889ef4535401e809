// Renders frames of the frame guard's settings, one after the other, for an
// instruction count of the render passes:
//   valgrind --tool=callgrind --toggle-collect='RenderFrame*' ./trace_guard_frames demo 4 500 600
//   ./trace_guard_frames <demo|area> <gridsize> <frame>...
// The demo runs as the frame guard renders it: as the generator makes it,
// with the texture pool of the working folder, at the launcher's settings
// (640 x 480 with the 16:9 band, shadows, reflections, anti-aliasing 6);
// "area" turns the area lights on. Each frame's checksum is printed in the
// guard's form.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FrameHarness.h"
#include "GeneratedDemo.h"
#include "TempFolder.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <demo|area> <gridsize> <frame>...\n", argv[0]);
        return 2;
    }
    const bool area = std::strcmp(argv[1], "area") == 0;
    const int32_t gridsize = std::atoi(argv[2]);
    if (!framefix::DemoBuilt(TESSARION_RUN_DIR)) {
        std::fprintf(stderr, "the demo scene is not built in %s\n", TESSARION_RUN_DIR);
        return 1;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
    for (int a = 3; a < argc; ++a) {
        framefix::ResetAll();
        const TempFolder folder;
        std::string error;
        if (!framefix::WriteGeneratedDemo(folder, TESSARION_RUN_DIR, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        Config.scene = scenegen::kDemoScenePath;
        ReadSceneConfig();
        Config.shadows = 1;
        Config.reflection = 1;
        Config.volumetric = 1;
        Config.screenhalf = 1;
        Config.gridsize = gridsize;
        Config.alias = gridsize == 1 ? 0 : 6;
        Config.depthoffield = 0;
        Config.arealightmaxnodes = area ? 9999 : 0;
        if (!framefix::SetUpScene(kWidth, kHeight, true)) return 1;
        const int32_t frame = std::atoi(argv[a]);
        if (!RenderFrame(framefix::RequestFor(frame, pixels, kWidth, kHeight))) return 1;
        std::printf("frame %d: %016llx\n", frame, static_cast<unsigned long long>(framefix::FrameChecksum(pixels)));
    }
    return 0;
}
