#pragma once
// The current scene's description "scn\S\S.txt": six fixed records of 64 raw
// bytes, one per line of text, and the two text lines the window draws from
// the launcher's state.

#include <string>
#include <string_view>

#include "LauncherState.h"

namespace starter {

// Reads the description of the scene `SceneIndex` into `SceneDescription`.
// A missing file, a scene without a name and a name that cannot be a file
// name leave every line empty; records past the end of a short file stay empty.
void ReadSceneDescription(LauncherState& state);

// The text of description line k as drawn: up to its first NUL, CR or LF and
// never more than 61 characters.
std::string_view DescriptionLine(const LauncherState& state, int k);

// The title line "%d/%d: %s" of scene number, scene count and title, cut to
// the 254 characters of its buffer; the title stops at NUL, CR or LF.
std::string TitleLine(const LauncherState& state);

}  // namespace starter
