#pragma once
// The browser's X display going away while it runs. Qt's X platform, finding
// its connection broken, says "The X11 connection broke" and ends the program
// with 1; a display lost while Qt starts ends in an abort. The browser says
// "the display was lost", naming the display, on standard error and in
// "error.log" instead, and ends with 4, as the engine and the launcher do.
// The database is saved only when the dialog closes, so it stays as it was.

#include <string>

namespace browser {

// To be called before QApplication is made, with the X display Qt may open
// (empty: none, and nothing is watched).
void WatchQtDisplay(const std::string& xDisplay);

// Once Qt's platform runs: on any platform but X the watch ends.
void KeepWatchOnlyOnX();

}  // namespace browser
