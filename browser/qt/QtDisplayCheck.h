#pragma once
// Whether Qt's platform will find no display. Qt, finding none, aborts the
// program with a note about reinstalling it; the browser says "no display
// found" first and ends, as the engine and the launcher do.

namespace browser {

// True when no Qt platform was chosen (QT_QPA_PLATFORM, or -platform on the
// command line), WAYLAND_DISPLAY names none, and the X display (-display on
// the command line, else DISPLAY) is unset or does not answer. A platform
// chosen on purpose is taken as meant.
bool QtFindsNoDisplay(int argc, char** argv);

}  // namespace browser
