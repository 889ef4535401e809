/*
 * Loads the current scene's description into fixed records in LauncherState and turns that state
 * into strings to draw. ReadSceneDescription must run again after SceneIndex changes, because
 * DescriptionLine only views what was loaded last, while TitleLine builds its text from the lists
 * at each call.
 */
#include "SceneDescription.h"

#include <cstdio>
#include <cstring>

#include "ConfigWriter.h"
#include "PathResolver.h"

namespace starter {
namespace {

constexpr size_t kFormatBuffer = 255;

// Text of a fixed-width field up to its first NUL, CR or LF.
std::string_view FieldText(const char* field, size_t width) {
    size_t n = 0;
    while (n < width && field[n] != '\0' && field[n] != '\r' && field[n] != '\n') ++n;
    // The view points into the caller's field, so reloading the state changes the text under it.
    return std::string_view(field, n);
}

}  // namespace

void ReadSceneDescription(LauncherState& state) {
    std::memset(state.SceneDescription, 0, sizeof state.SceneDescription);
    const char* scene = "";
    if (state.SceneIndex >= 0 && state.SceneIndex < kListCapacity) {
        scene = state.lists.SceneNames[state.SceneIndex];
    }
    // The name becomes a path: only a name that could be written to
    // "config.cfg" is looked up.
    if (scene[0] == '\0' || !IsValidSceneName(scene)) return;
    std::string path = std::string("scn\\") + scene + "\\" + scene + ".txt";
    FILE* file = tnfs::Open(path, "rb");
    if (!file) return;
    for (auto& line : state.SceneDescription) {
        size_t got = std::fread(line, 1, kDescriptionRecord, file);
        // The bytes after the cut are still read, which keeps the next record aligned in the file.
        line[kDescriptionShown] = '\0';
        // A short record keeps the bytes it got; the lines after it stay zero from the memset.
        if (got < static_cast<size_t>(kDescriptionRecord)) break;
    }
    std::fclose(file);
}

std::string_view DescriptionLine(const LauncherState& state, int k) {
    if (k < 0 || k >= kDescriptionLines) return {};
    return FieldText(state.SceneDescription[k], kDescriptionShown);
}

std::string TitleLine(const LauncherState& state) {
    std::string_view title;
    if (state.SceneIndex >= 0 && state.SceneIndex < kListCapacity) {
        title = FieldText(state.lists.SceneTitles[state.SceneIndex], kTitleWidth);
    }
    // SceneIndex counts from 0, so index 0 of 12 scenes starts the line with "1/12: ".
    std::string line = std::to_string(state.SceneIndex + 1) + "/" +
                       std::to_string(state.lists.SceneCount) + ": " + std::string(title);
    if (line.size() > kFormatBuffer - 1) line.resize(kFormatBuffer - 1);
    return line;
}

}  // namespace starter
