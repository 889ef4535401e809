#pragma once
// The demo as the generator makes it, written into a temporary working
// folder together with the build's texture pool: the frame guard and the
// instruction counts render it so, because the attribute files of the
// working folder belong to the user (the engine and its editor rewrite
// them).

#include <filesystem>
#include <string>
#include <system_error>

#include "DemoFiles.h"
#include "DemoScene.h"
#include "TempFolder.h"

namespace framefix {

inline bool WriteGeneratedDemo(const TempFolder& folder, const std::string& runFolder,
                               std::string& error) {
    const scenegen::Scene scene = scenegen::BuildDemoScene();
    if (!scenegen::WriteFiles(scenegen::DemoSceneFiles(scene), error) ||
        !scenegen::WriteFiles(scenegen::DemoAttributeFiles(scene), error))
        return false;
    std::error_code failed;
    std::filesystem::create_directories(folder.HostPath("data"), failed);
    std::filesystem::copy_file(runFolder + "/data/ray.dat", folder.HostPath("data/ray.dat"),
                               failed);
    if (failed) error = "data/ray.dat: " + failed.message();
    return !failed;
}

}  // namespace framefix
