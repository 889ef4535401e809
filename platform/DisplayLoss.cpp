#include "DisplayLoss.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ErrorHandler.h"

namespace {

// Xlib as SDL loaded it: the library is found in the process, never linked,
// and its display stays opaque.
using XDisplay = void;
using IoErrorHandler = int (*)(XDisplay*);
using SetIoErrorHandlerFunction = IoErrorHandler (*)(IoErrorHandler);
using DisplayStringFunction = char* (*)(XDisplay*);

constexpr const char* kXlibName = "libX11.so.6";

DisplayStringFunction g_displayString = nullptr;

std::string DisplayLostText(XDisplay* display) {
    const char* name = g_displayString && display ? g_displayString(display) : nullptr;
    if (!name || !*name) return "the display was lost (connection to the X server broken)";
    return std::string("the display was lost (connection to X display ") + name + " broken)";
}

// Xlib calls this when the connection is gone; it must not return, or Xlib
// calls exit() itself. The program's own tear-down (the engine's end of a
// run) cannot be reached either: closing the window, the renderer and SDL
// all talk to the dead connection, and Xlib then loops or crashes. What a
// program keeps is already safe: the engine's log exists only for a
// completed run and every save replaces its file whole, so ending here
// leaves nothing half-written. _exit skips the destructors and exit hooks
// that would reach X again.
int EndOnDisplayLoss(XDisplay* display) {
    const std::string text = DisplayLostText(display);
    // The platform's box without a display: standard error and "error.log".
    // The installed box handler would try to open a box on the lost display.
    DefaultMessageBox(nullptr, text.c_str(), "ERROR", BoxIcon::Error);
    std::fflush(nullptr);
    ::_exit(kExitDisplayLost);
}

}  // namespace

void EndProcessOnDisplayLoss(const char* videoDriver) {
    if (!videoDriver || std::strcmp(videoDriver, "x11") != 0) return;
    // SDL's X11 driver has loaded Xlib by now; NOLOAD finds it and never
    // brings in a second copy.
    void* xlib = ::dlopen(kXlibName, RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    auto setHandler =
        reinterpret_cast<SetIoErrorHandlerFunction>(::dlsym(xlib, "XSetIOErrorHandler"));
    g_displayString = reinterpret_cast<DisplayStringFunction>(::dlsym(xlib, "XDisplayString"));
    if (setHandler) setHandler(EndOnDisplayLoss);
    // The reference is kept: the handler must outlive every connection.
}
