// Renders frames of the frame guard's settings, one after the other, for an
// instruction count of the render passes:
//   valgrind --tool=callgrind --toggle-collect='RenderFrame*' ./trace_guard_frames demo 4 500 600
//   ./trace_guard_frames <demo|area|spheres|spheres800> <gridsize> <frame>...
// The demo runs as the frame guard renders it: as the generator makes it,
// with the texture pool of the working folder, at the launcher's settings
// (640 x 480 with the 16:9 band, shadows, reflections, anti-aliasing 6);
// "area" turns the area lights on. "spheres" is the guard's many-object
// scene; "spheres800" the same field with spheres that cast shadows, under a
// light high above it: the shadow walk of every lit point goes through a long
// list of casters. Each frame's checksum is
// printed in the guard's form; with TESSARION_GUARD_FRAMES=/some/folder
// each frame is also written there as a PPM picture. With
// TESSARION_GUARD_RUN_ON=1 the scene is set up once and the frames follow one
// another as in a run, so that state carried from frame to frame shows.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FrameHarness.h"
#include "GeneratedDemo.h"
#include "GuardScenes.h"
#include "PpmFile.h"
#include "TempFolder.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;

enum class GuardScene { Demo, DemoAreaLights, Spheres, SpheresHighLight };

bool ParseScene(const char* name, GuardScene& scene) {
    const struct {
        const char* name;
        GuardScene scene;
    } kNames[] = {{"demo", GuardScene::Demo},
                  {"area", GuardScene::DemoAreaLights},
                  {"spheres", GuardScene::Spheres},
                  {"spheres800", GuardScene::SpheresHighLight}};
    for (const auto& n : kNames) {
        if (std::strcmp(name, n.name) == 0) {
            scene = n.scene;
            return true;
        }
    }
    return false;
}

// Writes the scene into the working folder and names it in Config.scene.
bool WriteScene(GuardScene scene, const TempFolder& folder) {
    if (scene == GuardScene::Spheres || scene == GuardScene::SpheresHighLight) {
        const framefix::SpheresSetup setup = scene == GuardScene::SpheresHighLight
                                                 ? framefix::CastingSpheres()
                                                 : framefix::SpheresSetup{};
        folder.WriteHostFile("scn/guard/guard.lws", framefix::SpheresScene(setup));
        Config.scene = "scn\\guard\\guard.lws";
        return true;
    }
    std::string error;
    if (!framefix::WriteGeneratedDemo(folder, TESSARION_RUN_DIR, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    Config.scene = scenegen::kDemoScenePath;
    ReadSceneConfig();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <demo|area|spheres|spheres800> <gridsize> <frame>...\n",
                     argv[0]);
        return 2;
    }
    GuardScene scene = GuardScene::Demo;
    if (!ParseScene(argv[1], scene)) {
        std::fprintf(stderr, "unknown scene %s\n", argv[1]);
        return 2;
    }
    const bool demo = scene == GuardScene::Demo || scene == GuardScene::DemoAreaLights;
    const int32_t gridsize = std::atoi(argv[2]);
    if (demo && !framefix::DemoBuilt(TESSARION_RUN_DIR)) {
        std::fprintf(stderr, "the demo scene is not built in %s\n", TESSARION_RUN_DIR);
        return 1;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
    const bool runOn = std::getenv("TESSARION_GUARD_RUN_ON") != nullptr;
    std::optional<TempFolder> folder;
    for (int a = 3; a < argc; ++a) {
        if (!runOn || a == 3) {
            framefix::ResetAll();
            folder.reset();
            folder.emplace();
            if (!WriteScene(scene, *folder)) return 1;
            Config.shadows = 1;
            Config.reflection = 1;
            Config.volumetric = 1;
            Config.screenhalf = 1;
            Config.gridsize = gridsize;
            Config.alias = gridsize == 1 ? 0 : 6;
            Config.depthoffield = 0;
            Config.arealightmaxnodes = scene == GuardScene::DemoAreaLights ? 9999 : 0;
            if (!framefix::SetUpScene(kWidth, kHeight, demo)) return 1;
        }
        const int32_t frame = std::atoi(argv[a]);
        if (!RenderFrame(framefix::RequestFor(frame, pixels, kWidth, kHeight))) return 1;
        std::printf("frame %d: %016llx\n", frame,
                    static_cast<unsigned long long>(framefix::FrameChecksum(pixels)));
        if (const char* pictures = std::getenv("TESSARION_GUARD_FRAMES")) {
            test::WritePpm(
                std::string(pictures) + "/" + argv[1] + "_" + std::to_string(frame) + ".ppm",
                pixels, kWidth, kHeight);
        }
    }
    return 0;
}
