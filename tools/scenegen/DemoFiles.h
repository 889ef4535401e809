#pragma once
// Every file of the demo scene by the name the engine opens it under,
// relative to the working folder, and writing them through the path
// resolver.

#include <map>
#include <string>

#include "SceneModel.h"

namespace scenegen {

constexpr const char* kDemoScenePath = "scn\\demo\\demo.lws";

// The scene text, its ".cfg", its scene parts (".sdf") and the polygon
// object files: the build replaces these on every run.
std::map<std::string, std::string> DemoSceneFiles(const Scene& scene);
// The 31 attribute files: the engine rewrites them after every run, so the
// build only seeds them.
std::map<std::string, std::string> DemoAttributeFiles(const Scene& scene);

// Writes the files below the resolver's working folder, creating their
// folders; each file is replaced whole or not at all.
bool WriteFiles(const std::map<std::string, std::string>& files, std::string& error);

}  // namespace scenegen
