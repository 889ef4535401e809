#pragma once
// The files of a scene as the engine reads them: the scene text, the
// scene's own configuration records, the polygon object files and the 31
// per-object attribute files.

#include <map>
#include <string>

#include "SceneModel.h"

namespace scenegen {

// The scene file's text, lines ending in CR LF. Throws SceneError when a
// line that is not meant to start a section would be taken for one by the
// engine's line tests.
std::string SceneText(const Scene& scene);

// The scene's ".cfg": 32-byte records with the run's frame step, length,
// start frame, view distance and zoom, then "end".
struct RunSettings {
    int frameStep = 5;
    int lengthFrame = 5950;
    int startFrame = 0;
    int distanceFalloff = 9000;
    int zoomFaktor = 100;
};
std::string SceneConfigText(const RunSettings& run);
// The scene-part file (".sdf") the result browser reads: frame numbers there
// count rendered frames, so scene frames are divided by the frame step.
std::string ScenePartText(const std::vector<ScenePart>& parts, const RunSettings& run);

// Attribute file bytes by extension (".tex" ... ".uvt"), in the writer's
// order of the engine.
std::map<std::string, std::string> AttributeFiles(const Scene& scene);
// The extensions in the engine's order.
const char* const* AttributeExtensions(int& count);

// "Objects\<name>.txt" name -> text of every polygon object.
std::map<std::string, std::string> PolyFiles(const Scene& scene);

}  // namespace scenegen
