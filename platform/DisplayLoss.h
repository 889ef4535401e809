#pragma once
// A display that goes away under a running program (the X server ended, or
// the connection to it broke). Xlib's own answer is exit(), whose static
// destructors and exit hooks reach SDL and, through it, the dead connection
// again: a crash, or a loop that never ends. Libraries that talk to the
// server without Xlib's error path (the GL driver opening a renderer) may
// crash outright on the dead connection. Instead the program says what
// happened and ends at once.

#include <string>

// Exit code of a program whose display was lost.
constexpr int kExitDisplayLost = 4;

// To be called before the program's first connection to the X display
// `displayName` (DISPLAY's value, or the one named on the command line).
// From then on, the loss of a connection to it writes "the display was
// lost", naming the display, to standard error and "error.log" (led by
// `caption`, as the program's boxes are; a log that is no regular file is
// left out) and ends the process with kExitDisplayLost: when Xlib reports
// the connection broken, and when a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT, SIGPIPE) comes while a connection of the process to that display,
// made since the watch began, has been closed by the server. Sockets already
// open then (inherited ones, say) never count. Any other crash stays the
// crash it is. Nothing happens for a null or empty name. Calling it again
// during the watch takes the new names.
void WatchDisplay(const char* displayName, const char* caption);

// Ends the watch for crashes, for a program that did not reach an X display
// or has closed its connections; Xlib's handler stays, it only ever speaks
// for a broken connection.
void StopWatchingDisplay();

// Once SDL's video runs: on any driver but X11 (or none) the watch ends.
void KeepWatchingOnX11Only(const char* videoDriver);

// Whether the server has closed a connection of this process to the watched
// display (the last one watched; any X display before the first watch) that
// was not open when the watch began. Safe in a signal handler.
bool XConnectionClosedByServer();

// The message of a lost display: "the display was lost (connection to X
// display :1 broken)".
std::string DisplayLostText(const char* displayName);

// Says that the display was lost, as WatchDisplay does, and ends the process
// with kExitDisplayLost. Not for a signal handler.
[[noreturn]] void EndOnDisplayLoss(const char* displayName, const char* caption);
