#pragma once
// The result browser as a program: one modal main dialog; the program ends
// when it closes.

namespace browser {

// Runs the browser with the process's arguments and returns its exit code:
// 0 after the dialog closed, 1 after an internal error (shown first) or
// where no display is found. A display lost while it runs ends the process
// with 4 from within (see QtDisplayLoss.h).
int RunBrowser(int argc, char** argv);

}  // namespace browser
