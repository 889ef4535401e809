#include "QtDisplayCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "DisplayCheck.h"

namespace browser {
namespace {

bool Named(const char* value) {
    return value && *value;
}

// The value after the last of one of Qt's own options, which it takes with
// one dash or two ("-platform=xcb" is no option of Qt's).
const char* QtOption(int argc, char** argv, std::string_view option) {
    const char* value = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.starts_with("--")) argument.remove_prefix(1);
        if (argument == option) value = argv[++i];
    }
    return value;
}

std::vector<std::string> PlatformNames(std::string_view list) {
    std::vector<std::string> names;
    while (!list.empty()) {
        const size_t end = std::min(list.find(';'), list.size());
        std::string name(list.substr(0, std::min(list.find(':'), end)));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!name.empty()) names.push_back(name);
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return names;
}

bool ReachesItsDisplay(const std::string& platform, int argc, char** argv) {
    if (platform == "xcb") {
        const std::string display = QtXDisplayName(argc, argv);
        return !display.empty() && XDisplayAnswers(display.c_str());
    }
    if (platform.starts_with("wayland")) {
        return WaylandDisplayAnswers(std::getenv("WAYLAND_DISPLAY"));
    }
    return true;
}

}  // namespace

std::vector<std::string> QtPlatformsTried(int argc, char** argv) {
    if (const char* chosen = QtOption(argc, argv, "-platform")) return PlatformNames(chosen);
    const char* set = std::getenv("QT_QPA_PLATFORM");
    if (Named(set)) return PlatformNames(set);
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (std::getenv("WAYLAND_DISPLAY") || (session && std::string_view(session) == "wayland")) {
        return {"wayland", "xcb"};
    }
    return {"xcb"};
}

std::string QtXDisplayName(int argc, char** argv) {
    const char* display = QtOption(argc, argv, "-display");
    if (!display) display = std::getenv("DISPLAY");
    return Named(display) ? display : "";
}

bool QtFindsNoDisplay(int argc, char** argv) {
    for (const std::string& platform : QtPlatformsTried(argc, argv)) {
        if (ReachesItsDisplay(platform, argc, argv)) return false;
    }
    return true;
}

}  // namespace browser
