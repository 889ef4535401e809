#pragma once
// A working folder for a built program, made from the build's working
// folder: the engine's pools and font, the scenes and objects, and any other
// folder a test names (the launcher's pictures, say). The caller removes it.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

inline std::filesystem::path MakeProgramFolder(const std::filesystem::path& run,
                                               const std::vector<std::string>& moreTrees = {}) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tessarion-program-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    const fs::path folder = pattern;
    fs::create_directories(folder / "data");
    fs::create_directories(folder / "shots");
    for (const auto& entry : fs::directory_iterator(run / "data")) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".dat" || ext == ".tff") fs::copy(entry.path(), folder / "data");
    }
    std::vector<std::string> trees = {"scn", "Objects"};
    trees.insert(trees.end(), moreTrees.begin(), moreTrees.end());
    for (const std::string& tree : trees) {
        if (fs::exists(run / tree))
            fs::copy(run / tree, folder / tree, fs::copy_options::recursive);
    }
    return folder;
}
