#include "QtDisplayCheck.h"

#include <cstdlib>
#include <string_view>

#include "DisplayCheck.h"

namespace browser {
namespace {

bool Named(const char* value) {
    return value && *value;
}

// The value after one of Qt's own options, which it takes with one dash or two.
const char* QtOption(int argc, char** argv, std::string_view option) {
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.starts_with("--")) argument.remove_prefix(1);
        if (argument == option) return argv[i + 1];
    }
    return nullptr;
}

}  // namespace

bool QtFindsNoDisplay(int argc, char** argv) {
    if (Named(std::getenv("QT_QPA_PLATFORM")) || QtOption(argc, argv, "-platform")) return false;
    // A Wayland display is not asked: where it does not answer, Qt says so
    // itself, as it always did.
    if (Named(std::getenv("WAYLAND_DISPLAY"))) return false;
    const char* display = QtOption(argc, argv, "-display");
    if (!display) display = std::getenv("DISPLAY");
    return !Named(display) || !XDisplayAnswers(display);
}

}  // namespace browser
