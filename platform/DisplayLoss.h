#pragma once
// A display that goes away under a running program (the X server ended, or
// the connection to it broke). Xlib's own answer is exit(), whose static
// destructors and exit hooks reach SDL and, through it, the dead connection
// again: a crash, or a loop that never ends. Instead the program says what
// happened and ends at once.

// Exit code of a program whose display was lost.
constexpr int kExitDisplayLost = 4;

// To be called once SDL's video runs, with its current driver. On X11, from
// then on a lost connection writes "the display was lost", naming the
// display, to standard error and "error.log" and ends the process with
// kExitDisplayLost. Other drivers are left alone. Calling it again is
// harmless.
void EndProcessOnDisplayLoss(const char* videoDriver);
