/*
 * Builds in memory two maps from file name to whole contents for a scene, and writes any such map
 * to disk as a separate step.
 */
#include "DemoFiles.h"

#include "DemoScene.h"
#include "PathResolver.h"
#include "SceneFiles.h"

namespace scenegen {
namespace {

// Shares its stem with kDemoScenePath, so a rename must change both or the scene's companion files
// lose its name.
constexpr const char* kDemoBase = "scn\\demo\\demo";

// Creates each folder of a name's path in turn.
bool MakeFoldersFor(const std::string& name) {
    // For "scn\demo\demo.lws" this tries "scn", then "scn\demo"; a name without a backslash needs
    // no folder.
    for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1)) {
        const std::string folder = name.substr(0, at);
        if (!tnfs::IsFolder(folder) && !tnfs::MakeFolder(folder)) return false;
    }
    return true;
}

}  // namespace

std::map<std::string, std::string> DemoSceneFiles(const Scene& scene) {
    std::map<std::string, std::string> files = PolyFiles(scene);
    files[kDemoScenePath] = SceneText(scene);
    files[std::string(kDemoBase) + ".cfg"] = SceneConfigText(DemoRunSettings());
    files[std::string(kDemoBase) + ".sdf"] = ScenePartText(scene.parts, DemoRunSettings());
    return files;
}

std::map<std::string, std::string> DemoAttributeFiles(const Scene& scene) {
    std::map<std::string, std::string> files;
    for (auto& [ext, bytes] : AttributeFiles(scene)) files[kDemoBase + ext] = bytes;
    return files;
}

bool WriteFiles(const std::map<std::string, std::string>& files, std::string& error) {
    for (const auto& [name, bytes] : files) {
        // Files go out in name order; the first failure ends the loop and leaves earlier ones
        // written.
        if (!MakeFoldersFor(name) || !tnfs::WriteWholeFile(name, bytes)) {
            error = "cannot write " + name;
            return false;
        }
    }
    return true;
}

}  // namespace scenegen
