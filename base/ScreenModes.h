#pragma once
// Screen sizes: the start-up table that turns the configured scrmode into the
// internal mode and window size, the run loop's frame size per internal mode
// with the letterbox band, and the display-mode flags.

#include <array>
#include <cstdint>
#include <span>

#include "EngineGlobals.h"

struct ScreenSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const ScreenSize&) const = default;
};

// The smallest frame the run loop renders.
constexpr ScreenSize kMinimumScreen{320, 240};

struct StartupMode {
    int32_t screenMode = -1;  // the internal mode, or scrmode unchanged
    ScreenSize size;          // the window size start-up opens
    bool known = false;       // scrmode is in the table
};

// scrmode 0..6 -> internal mode and size. Any other value keeps the mode
// unchanged and opens the window at the size the run loop renders then
// (320 x 240), never 0 x 0.
StartupMode MapScreenMode(int32_t scrmode);

// The run loop's frame size of an internal mode (320 x 240 for any other).
ScreenSize ModeFrameSize(int32_t screenMode);

// The letterbox band: three quarters of the mode height on a multiple of
// 4 rows (600 -> 448), or the mode height without screenhalf.
int32_t BandHeightFor(int32_t modeHeight, bool screenhalf);

// Sizes of a run derived from the internal mode and the settings.
struct FrameGeometry {
    int32_t modeWidth = 0;
    int32_t modeHeight = 0;
    int32_t bandHeight = 0;
    int32_t screenWidth = 0;  // the mode size raised to at least 320 x 240
    int32_t screenHeight = 0;
    int32_t renderWidth = 0;   // modeWidth >> sizefactor
    int32_t renderHeight = 0;  // bandHeight >> sizefactor
    int32_t bandTop = 0;       // first screen row of the render area
};
FrameGeometry ComputeFrameGeometry(int32_t screenMode, int32_t screenhalf, int32_t sizefactor);

// The sizes whose availability ScreenModeFlags records, in flag order.
constexpr std::array<ScreenSize, kCheckedScreenModes> kCheckedModeSizes{
    {{320, 240}, {512, 384}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}}};

// One display mode as the platform lists it.
struct DisplayModeEntry {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
};

// Flag k is 1 when a listed mode is exactly size k at 16 bits per pixel.
std::array<int32_t, kCheckedScreenModes> ScreenModeFlagsFor(
    std::span<const DisplayModeEntry> modes);
