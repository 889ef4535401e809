/*
 * Works out which platforms Qt will try, asks the X or Wayland display behind each whether it
 * answers, and words the message for when none does. ChoosePlatforms makes the choice for both
 * QtFindsNoDisplay and QtNoDisplayText, which read the arguments and the environment afresh at
 * each call, so neither may change in between. The text takes for granted that QtFindsNoDisplay
 * has returned true.
 */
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
    // Stops one short of the end, since an option in last place has no value to give.
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.starts_with("--")) argument.remove_prefix(1);
        // Stepping over the value keeps it from being read as an option: in "-display -platform
        // xcb" the display is "-platform" and no platform is chosen.
        if (argument == option) value = argv[++i];
    }
    return value;
}

std::vector<std::string> PlatformNames(std::string_view list) {
    std::vector<std::string> names;
    while (!list.empty()) {
        const size_t end = std::min(list.find(';'), list.size());
        // The colon may belong to a later entry: in "xcb;wayland:a" it is found at 11, but the
        // first name has to end at the semicolon, at 3.
        std::string name(list.substr(0, std::min(list.find(':'), end)));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!name.empty()) names.push_back(name);
        // The last entry may have no semicolon after it, and remove_prefix may not take more than
        // is left.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return names;
}

// Qt's Wayland platforms all go by names that begin so ("wayland-egl").
bool IsWayland(const std::string& platform) {
    return platform.starts_with("wayland");
}

bool ReachesItsDisplay(const std::string& platform, int argc, char** argv) {
    if (platform == "xcb") {
        const std::string display = QtXDisplayName(argc, argv);
        return !display.empty() && XDisplayAnswers(display.c_str());
    }
    if (IsWayland(platform)) {
        return WaylandDisplayAnswers(std::getenv("WAYLAND_DISPLAY"));
    }
    // No display is asked for here, so one such name in the list is enough to make
    // QtFindsNoDisplay false.
    return true;
}

struct PlatformChoice {
    std::vector<std::string> names;
    // Where the names were chosen: "-platform" or "QT_QPA_PLATFORM"; null
    // when Qt goes by the session.
    const char* chosenBy = nullptr;
};

PlatformChoice ChoosePlatforms(int argc, char** argv) {
    if (const char* chosen = QtOption(argc, argv, "-platform")) {
        return {PlatformNames(chosen), "-platform"};
    }
    const char* set = std::getenv("QT_QPA_PLATFORM");
    if (Named(set)) return {PlatformNames(set), "QT_QPA_PLATFORM"};
    const char* session = std::getenv("XDG_SESSION_TYPE");
    // WAYLAND_DISPLAY counts even when set to nothing, unlike QT_QPA_PLATFORM above.
    if (std::getenv("WAYLAND_DISPLAY") || (session && std::string_view(session) == "wayland")) {
        return {{"wayland", "xcb"}};
    }
    return {{"xcb"}};
}

// "wayland", "wayland and xcb", "a, b and c".
std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
        list += names[i];
    }
    return list;
}

// Why no display was found, for the platforms chosen on purpose.
std::string ChosenPlatformsFindNone(const PlatformChoice& choice) {
    const std::string chosen = NameList(choice.names) + ", chosen by " + choice.chosenBy;
    if (choice.names.size() != 1) return "the Qt platforms " + chosen + ", find no display";
    // A single name here is either Wayland's or "xcb", as any other would have counted as reaching
    // a display.
    const char* kind = IsWayland(choice.names[0]) ? "Wayland" : "X";
    return "the Qt platform " + chosen + ", finds no " + kind + " display";
}

}  // namespace

std::vector<std::string> QtPlatformsTried(int argc, char** argv) {
    return ChoosePlatforms(argc, argv).names;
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

std::string QtNoDisplayText(int argc, char** argv) {
    const PlatformChoice choice = ChoosePlatforms(argc, argv);
    const std::string why = choice.chosenBy ? ChosenPlatformsFindNone(choice)
                                            : "neither DISPLAY nor WAYLAND_DISPLAY reaches one";
    return "no display found (" + why +
           "); for an unattended run set QT_QPA_PLATFORM=offscreen and "
           "TESSARION_BROWSER_AUTOCLOSE_MS=<milliseconds>";
}

}  // namespace browser
