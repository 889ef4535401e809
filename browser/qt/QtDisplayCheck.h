#pragma once
// Whether Qt's platform will find no display. Qt, finding none, aborts the
// program with a note about reinstalling it; the browser says "no display
// found" first and ends, as the engine and the launcher do.

#include <string>
#include <vector>

namespace browser {

// The platforms Qt tries in turn, as it chooses them on Linux: the last
// -platform (or --platform) on the command line, else QT_QPA_PLATFORM, else
// Wayland first where WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is
// "wayland", then X. Names in lower case, without their arguments.
std::vector<std::string> QtPlatformsTried(int argc, char** argv);

// The X display Qt's X platform opens: the last -display on the command
// line, else DISPLAY; empty when neither names one.
std::string QtXDisplayName(int argc, char** argv);

// True when none of the platforms Qt tries reaches a display: each is X or
// Wayland, and its display is not named or does not answer. Any other
// platform is chosen on purpose and taken as meant.
bool QtFindsNoDisplay(int argc, char** argv);

// What the browser says then: "no display found", why (the platforms chosen
// by -platform or QT_QPA_PLATFORM that found none, by name; else that
// neither DISPLAY nor WAYLAND_DISPLAY reaches one), and its unattended road.
std::string QtNoDisplayText(int argc, char** argv);

}  // namespace browser
