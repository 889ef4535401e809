#pragma once
// The content tools are given host paths on their command line, yet every
// file they touch still goes through tnfs. The working folder becomes the
// file-system root and a host path becomes a name below it.

#include <filesystem>
#include <string>

#include "PathResolver.h"

namespace tooling {

inline void UseHostPaths() {
    tnfs::SetWorkingFolder("/");
}

inline std::string HostName(const std::string& path) {
    std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    size_t start = absolute.find_first_not_of('/');
    return start == std::string::npos ? std::string() : absolute.substr(start);
}

// "dir/name.ext" -> "dir"
inline std::string HostFolderOf(const std::string& path) {
    return std::filesystem::absolute(path).parent_path().string();
}

}  // namespace tooling
