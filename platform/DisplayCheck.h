#pragma once
// Whether a start reached a display a person can see. Without one (no X or
// Wayland display, e.g. a start over ssh) SDL falls back to a driver that
// shows nothing; a program would then wait for clicks nobody can make. The
// headless drivers count as a display only when chosen on purpose.

#include <string_view>

// SDL's drivers that draw into memory only.
bool IsInvisibleVideoDriver(std::string_view driver);

// True when SDL started on an invisible driver that nobody asked for;
// `requested` is the driver the user named (SDL_VIDEODRIVER or the hint),
// null or empty when none.
bool NoDisplayReached(const char* current, const char* requested);

// Whether the X display `name` accepts a connection (null: DISPLAY's).
// Asked through the X connection library where it is installed; without it
// the answer is yes, and the program finds out itself.
bool XDisplayAnswers(const char* name);

// Whether the Wayland display `name` (WAYLAND_DISPLAY's value; null or empty
// means "wayland-0") accepts a connection, looked for as Wayland clients do:
// an absolute socket path, else a socket in XDG_RUNTIME_DIR; a socket handed
// over in WAYLAND_SOCKET counts as one.
bool WaylandDisplayAnswers(const char* name);

// What the engine and the launcher say then, with the road that works
// without a display: the engine headless. The launcher itself is of no use
// without one.
constexpr const char* kNoDisplayText =
    "no display found (neither DISPLAY nor WAYLAND_DISPLAY reaches one); "
    "for an unattended run without a window start the engine as "
    "TESSARION_VIDEO=null ./Tessarion.dat";
