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

// What the programs say then.
constexpr const char* kNoDisplayText =
    "no display found (neither DISPLAY nor WAYLAND_DISPLAY reaches one); "
    "for a run without a window set TESSARION_VIDEO=null";
