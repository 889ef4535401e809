// The scene generator: writes the demo scene, its configuration records,
// its polygon object and its attribute files into a folder laid out like
// the working folder, and prints the ray pool list its textures need.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "DemoFiles.h"
#include "DemoScene.h"
#include "DemoTextures.h"
#include "PathResolver.h"
#include "ScenePreview.h"

namespace {

// Turns one command word into one job: writing the scene or attribute files, drawing a preview
// picture, listing the object table or printing the pool list. main checks the word and the
// argument count, so the helpers index argv without checking again. The scene is rebuilt in memory
// by BuildDemoScene for each job that needs it, and is never read back from written files. Results
// go to files or stdout and messages to stderr. The exit status is 0 for success, 1 for a failed
// job and 2 for a wrong command line.
constexpr const char* kTool = "tnscenegen";

int Usage() {
    std::fprintf(stderr,
                 "usage: %s scene <folder>       the scene, its .cfg and polygon files\n"
                 "       %s attributes <folder>  the 31 attribute files\n"
                 "       %s poollist             the ray pool list (content/pools/ray.txt)\n"
                 "       %s preview <frame> <out.ppm> [<width> <height> [quads]]\n"
                 "                               a rough picture of one frame\n"
                 "       %s look <frame> <out.ppm> <x y z> <target x y z> <zoom>\n"
                 "                               the same from any point\n"
                 "       %s list                 the engine objects and lights in table order\n",
                 kTool, kTool, kTool, kTool, kTool, kTool);
    return 2;
}

int Write(const std::string& command, const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A relative folder is resolved against the process's current directory before it becomes the
    // working folder.
    tnfs::SetWorkingFolder(std::filesystem::absolute(folder).string());
    const scenegen::Scene scene = scenegen::BuildDemoScene();
    // main lets only "scene" and "attributes" through, so the else branch means attributes.
    const auto files =
        command == "scene" ? scenegen::DemoSceneFiles(scene) : scenegen::DemoAttributeFiles(scene);
    std::string error;
    if (!scenegen::WriteFiles(files, error)) {
        std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
        return 1;
    }
    std::printf("%s: %zu files, %d objects, %zu mesh groups\n", folder.c_str(), files.size(),
                scene.objectCount, scene.meshGroups.size());
    return 0;
}

int Preview(int argc, char** argv) {
    scenegen::PreviewOptions options;
    // Both sizes must be given: with a width alone the defaults of 480 by 270 stay. atoi gives 0
    // for text that is no number, which the lower bound turns into 16.
    if (argc >= 6) {
        options.width = std::max(16, std::atoi(argv[4]));
        options.height = std::max(16, std::atoi(argv[5]));
    }
    options.drawQuads = argc >= 7 && std::string(argv[6]) == "quads";
    if (std::string(argv[1]) == "look") {
        if (argc != 11) return Usage();
        // For this command arguments 4 and 5 are eye coordinates, which the size parsing above has
        // already read as width and height. Starting from fresh options drops those values, so the
        // picture has the default size.
        options = {};
        options.freeLook = true;
        options.eye = {std::atof(argv[4]), std::atof(argv[5]), std::atof(argv[6])};
        options.target = {std::atof(argv[7]), std::atof(argv[8]), std::atof(argv[9])};
        options.zoom = std::atof(argv[10]);
    }
    const scenegen::Scene scene = scenegen::BuildDemoScene();
    const auto pixels = scenegen::RenderPreview(scene, std::atoi(argv[2]), options);
    std::string bytes =
        "P6\n" + std::to_string(options.width) + " " + std::to_string(options.height) + "\n255\n";
    // Binary PPM wants red, green and blue as one byte each, and the cast keeps only the low eight
    // bits: 0x00112233 gives 0x11, 0x22, 0x33. Zero bytes are fine, as the string carries its own
    // length.
    for (uint32_t rgb : pixels) {
        bytes += static_cast<char>(rgb >> 16);
        bytes += static_cast<char>(rgb >> 8);
        bytes += static_cast<char>(rgb);
    }
    // With the root as working folder, the absolute path minus its leading slash names the same
    // file: /tmp/a.ppm becomes tmp/a.ppm.
    tnfs::SetWorkingFolder("/");
    const std::string out = std::filesystem::absolute(argv[3]).string().substr(1);
    if (!tnfs::WriteWholeFile(out, bytes)) {
        std::fprintf(stderr, "%s: cannot write %s\n", kTool, argv[3]);
        return 1;
    }
    return 0;
}

// The object table as the engine will hold it: one line per entry.
int List() {
    const scenegen::Scene scene = scenegen::BuildDemoScene();
    for (const scenegen::Entry& e : scene.order) {
        if (e.type == scenegen::EntryType::Object) {
            const auto& o = scene.objects[e.index];
            const int n = static_cast<int>(o.built.size());
            // An object that built nothing has no last element for back() below, and its range
            // would end before it starts.
            if (n == 0) {
                std::printf("          %-22s builds nothing\n", o.name.c_str());
                continue;
            }
            // The range is inclusive: first object 12 with 3 built parts prints 12-14. The kind
            // shown is that of the last part.
            std::printf("%4d-%-4d %-22s kind %2d", o.firstObject, o.firstObject + n - 1,
                        o.name.c_str(), static_cast<int>(o.built.back().kind));
            // parentNull indexes scene.nulls, and a negative value means no parent. The number
            // printed is the null's own place in the object table.
            if (o.tags.parentNull >= 0) {
                std::printf("  on null %d", scene.nulls[o.tags.parentNull].object);
            }
            std::printf("\n");
        } else if (e.type == scenegen::EntryType::Null) {
            const auto& n = scene.nulls[e.index];
            std::printf("%4d      null%s\n", n.object,
                        n.unseenByRays ? " riding with the camera" : "");
        } else {
            const auto& l = scene.lights[e.index];
            if (l.volumeSphere) {
                std::printf("%4d      volume sphere %s\n", l.sphereObject, l.name.c_str());
            } else {
                std::printf("     light %d %s%s\n", l.lightIndex, l.name.c_str(),
                            l.sphereObject >= 0 ? " (flare sphere added at the end)" : "");
            }
        }
    }
    // Flare spheres come after all other entries, so they need a second pass. Volume spheres were
    // already printed at their place in the order.
    for (const auto& l : scene.lights) {
        if (!l.volumeSphere && l.sphereObject >= 0) {
            std::printf("%4d      flare sphere of %s\n", l.sphereObject, l.name.c_str());
        }
    }
    std::printf("%d objects, %d triangles and quads, light section from %d\n", scene.objectCount,
                scene.quadCount, scene.lightSectionFirst);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if ((command == "scene" || command == "attributes") && argc == 3) {
            return Write(command, argv[2]);
        }
        // Preview reads the frame and the output path unconditionally, hence at least four
        // arguments; it checks the exact count for "look" itself.
        if ((command == "preview" || command == "look") && argc >= 4) return Preview(argc, argv);
        if (command == "list" && argc == 2) return List();
        if (command == "poollist" && argc == 2) {
            std::fputs(scenegen::DemoPoolList().c_str(), stdout);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kTool, e.what());
        return 1;
    }
    return Usage();
}
