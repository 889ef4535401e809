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
#include <filesystem>
#include <string>
#include <vector>

#include "DemoFiles.h"
#include "DemoScene.h"
#include "FrameHarness.h"
#include "TempFolder.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;

uint64_t Fnv1a(const std::vector<uint32_t>& pixels) {
    uint64_t h = 14695981039346656037ull;
    for (uint32_t p : pixels) {
        for (int b = 0; b < 4; ++b) {
            h ^= (p >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// The generated demo and the working folder's texture pool in `folder`.
bool WriteDemo(const TempFolder& folder) {
    const scenegen::Scene scene = scenegen::BuildDemoScene();
    std::string error;
    if (!scenegen::WriteFiles(scenegen::DemoSceneFiles(scene), error) ||
        !scenegen::WriteFiles(scenegen::DemoAttributeFiles(scene), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::error_code failed;
    std::filesystem::create_directories(folder.HostPath("data"), failed);
    std::filesystem::copy_file(std::string(TESSARION_RUN_DIR) + "/data/ray.dat",
                               folder.HostPath("data/ray.dat"), failed);
    return !failed;
}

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
        if (!WriteDemo(folder)) return 1;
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
        std::printf("frame %d: %016llx\n", frame, static_cast<unsigned long long>(Fnv1a(pixels)));
    }
    return 0;
}
