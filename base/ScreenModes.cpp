/*
 * Turns a configured or internal mode number into window, band and render sizes by table lookup,
 * and marks which sizes the display lists. The two numberings differ: configured mode 2 is
 * internal mode 4, so ModeFrameSize and ComputeFrameGeometry need the screenMode from
 * MapScreenMode, not scrmode. Numbers outside a table fall back to the size kMinimumScreen.
 */
#include "ScreenModes.h"

#include <algorithm>

namespace {

struct ModeRow {
    int32_t internalMode;
    ScreenSize size;
};

// Indexed by scrmode 0..6.
constexpr ModeRow kStartupModes[] = {
    {1, {512, 384}},   {2, {640, 480}},   {4, {1024, 768}},  {3, {800, 600}},
    {5, {1280, 1024}}, {5, {1280, 1024}}, {6, {1600, 1200}},
};

// Indexed by the internal mode 0..6.
constexpr ScreenSize kModeSizes[] = {
    {320, 240}, {512, 384}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200},
};

}  // namespace

StartupMode MapScreenMode(int32_t scrmode) {
    if (scrmode < 0 || scrmode >= static_cast<int32_t>(std::size(kStartupModes))) {
        return {scrmode, kMinimumScreen, false};
    }
    const ModeRow& row = kStartupModes[scrmode];
    return {row.internalMode, row.size, true};
}

ScreenSize ModeFrameSize(int32_t screenMode) {
    if (screenMode < 0 || screenMode >= static_cast<int32_t>(std::size(kModeSizes))) {
        return kMinimumScreen;
    }
    return kModeSizes[screenMode];
}

int32_t BandHeightFor(int32_t modeHeight, bool screenhalf) {
    if (!screenhalf) return modeHeight;
    return (modeHeight * 3 / 4) & ~3;
}

FrameGeometry ComputeFrameGeometry(int32_t screenMode, int32_t screenhalf, int32_t sizefactor) {
    FrameGeometry g;
    ScreenSize mode = ModeFrameSize(screenMode);
    g.modeWidth = mode.width;
    g.modeHeight = mode.height;
    g.bandHeight = BandHeightFor(mode.height, screenhalf != 0);
    g.screenWidth = std::max(mode.width, kMinimumScreen.width);
    g.screenHeight = std::max(mode.height, kMinimumScreen.height);
    // Limits the reduction to full, half or quarter size.
    int32_t shift = std::clamp(sizefactor, 0, 2);
    g.renderWidth = g.modeWidth >> shift;
    g.renderHeight = g.bandHeight >> shift;
    // The reduced height is what gets centred: 800 x 600 with screenhalf and sizefactor 1 has band
    // 448, render height 224 and bandTop (600 - 224) / 2 = 188.
    g.bandTop = screenhalf != 0 ? (g.screenHeight - g.renderHeight) / 2 : 0;
    return g;
}

std::array<int32_t, kCheckedScreenModes> ScreenModeFlagsFor(
    std::span<const DisplayModeEntry> modes) {
    std::array<int32_t, kCheckedScreenModes> flags{};
    for (const DisplayModeEntry& mode : modes) {
        // A size listed at several depths counts through its 16-bit entry alone; repeated entries
        // set the same flag again.
        if (mode.bitsPerPixel != 16) continue;
        for (size_t k = 0; k < kCheckedModeSizes.size(); ++k) {
            if (kCheckedModeSizes[k] == ScreenSize{mode.width, mode.height}) flags[k] = 1;
        }
    }
    return flags;
}
