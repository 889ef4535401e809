/*
 * Turns a system name with backslashes into an absolute host path for messages, and words the
 * reason why a file could not be read. DisplayPath tries an existing file first, then a place
 * where one could be written, and builds a path by hand when neither resolves. Nothing here
 * reports an error itself; the callers put the texts into their messages.
 */
#include "BrowserPaths.h"

#include <unistd.h>

#include <filesystem>

#include "BrowserStrings.h"
#include "PathResolver.h"

namespace browser {
namespace {

std::string CurrentFolder() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

std::string Absolute(std::string path) {
    if (!path.empty() && path.front() == '/') return path;
    // Drops a leading "./" so that the message reads "/x/Data" and not "/x/./Data".
    if (path.rfind("./", 0) == 0) path.erase(0, 2);
    return CurrentFolder() + "/" + path;
}

}  // namespace

std::string DisplayPath(std::string_view name) {
    if (auto path = tnfs::Resolve(name, tnfs::Access::Read)) return Absolute(*path);
    if (auto path = tnfs::Resolve(name, tnfs::Access::Write)) return Absolute(*path);
    std::string relative(name);
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    std::string folder = tnfs::WorkingFolder().empty() ? "." : tnfs::WorkingFolder();
    // With no working folder set and "/x" as current folder, "\Data\log.llf" becomes
    // "./Data/log.llf" and then "/x/Data/log.llf".
    return Absolute(folder + "/" + relative);
}

}  // namespace browser

namespace browser {

std::string PathWithReason(const std::string& path, const std::string& reason) {
    return path + " (" + reason + ")";
}

std::string ReadFailureReason(std::string_view name, size_t maxBytes,
                              const std::string& systemReason) {
    if (auto path = tnfs::Resolve(name, tnfs::Access::Read)) {
        std::error_code ec;
        // The error code overload does not throw; when the size can't be had, the system's reason
        // below is used.
        auto size = std::filesystem::file_size(*path, ec);
        if (!ec && size > maxBytes) return LoadString(kStrFileTooLarge);
    }
    return systemReason.empty() ? LoadString(kStrNoDescription) : systemReason;
}

}  // namespace browser
